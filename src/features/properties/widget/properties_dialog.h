#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/document_types_management/widgets/document_types_services.h"
#include "features/file_manager/cubit/item_actions.h"
#include "features/properties/cubit/properties_view/properties_view_cubit.h"
#include "models/library_selection_item.h"

class QStackedLayout;
class QTabBar;

namespace corvanta {

class AvatarPhotoCache;
class Clock;
class CorvantaDialog;
class PathCrumbOpener;
class PropertiesDialogHeader;
class PropertiesSaveButtons;

// What the dialog's screens use besides the holder. Each hook may be empty; its entry is not
// offered then.
struct PropertiesDialogServices {
    PropertiesServices holder;
    Clock* clock = nullptr;
    using FileAction = std::function<void(QWidget* context, const FileManagerFile& file,
                                          std::shared_ptr<IFileManagerRepository> repository)>;
    FileAction openFile;
    FileAction download;
    FileAction smartUpload;
    // The renamed item, none when the rename was cancelled.
    std::function<QCoro::Task<std::optional<RenamedItem>>(QWidget*, FileManagerFile,
                                                          std::shared_ptr<IFileManagerRepository>)>
        rename;
    // True once deleted.
    std::function<QCoro::Task<bool>(QWidget*, FileManagerFile,
                                    std::shared_ptr<IFileManagerRepository>)>
        remove;
    // The versions and metadata history of a file (by id); none: no entry.
    std::function<void(QWidget* context, QString fileId,
                       std::shared_ptr<IFileManagerRepository> repository)>
        history;
    // The share-link dialog and the sharing information (who has access, links) of a file;
    // none: no entry.
    FileAction share;
    FileAction shareInfo;
    // The program runs in sharing mode: no share entries.
    std::function<bool()> sharingMode;
    // Opens the dialog of another item (an attached file) over this one.
    std::function<void(QWidget* context, PropertiesArgs args)> openItem;
    // The document chat; none: no chat segment or tab (the chat is not built yet).
    std::function<QWidget*(QWidget* parent, const PropertiesViewState& state)> chatPage;
    std::function<void(QWidget* context, const PropertiesViewState& state)> showChatDialog;
    // Says something short to the user (a translated text).
    std::function<void(QWidget* context, const QString& text)> toast;
    // An error the user has to act on, shown until read or closed; none: as `toast`.
    std::function<void(QWidget* context, const QString& text)> errorToRead;
    // The path bar's crumbs open their place in the file manager; none: the path as text.
    std::shared_ptr<PathCrumbOpener> crumbs;
    // The people's photos; null: initials only.
    AvatarPhotoCache* photos = nullptr;
    // The document type's edit and export actions in the header; none: no actions.
    std::optional<DocumentTypesServices> documentTypes;
    // The libraries a new item's library field offers, by connection; none: none offered.
    std::function<QCoro::Task<std::vector<LibrarySelectionItem>>(QString tenantId)> libraryItems;
    // The repository of a chosen library (registered, else made for the choice); raises or
    // answers null when none can be made.
    std::function<QCoro::Task<std::shared_ptr<IFileManagerRepository>>(LibrarySelectionItem)>
        repositoryForLibrary;
};

// What the user chose when a move or a close would drop unsaved values.
enum class UnsavedAnswer { save, discard, cancel };
// Asks whether to save the changes first.
QCoro::Task<UnsavedAnswer> askUnsavedChanges(QWidget* context);

// The dialog's body: header, action row, preview or description, details and files, in the
// wide layout side by side and in the narrow one (under 768 px) as tabs.
class PropertiesDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNarrowBelow = 768;

    PropertiesDialog(PropertiesViewCubit& cubit, PropertiesDialogServices services, bool openChat,
                     QWidget* parent = nullptr);

    PropertiesViewCubit& cubit() const { return cubit_; }
    const PropertiesDialogServices& services() const { return services_; }
    PropertiesDialogHeader* header() const { return header_; }
    // The bottom buttons (close, save or create), placed by the dialog frame.
    QWidget* actionRow() const { return actions_; }
    QTabBar* tabs() const { return tabs_; }
    int narrowTab() const { return narrowTab_; }
    // Moves to the previous or next item, asking first when values are unsaved.
    QCoro::Task<void> navigate(bool next);
    // Closes, asking first when values are unsaved.
    QCoro::Task<void> requestClose();
    // Shows the narrow or wide layout (the dialog does so by its width).
    void setNarrow(bool narrow);
    // The libraries a new item's library field offers (loaded when the dialog opens).
    const std::vector<LibrarySelectionItem>& libraryItems() const { return libraryItems_; }
    // A new item's library was chosen: its repository becomes the item's target. The target
    // stays when no repository can be made.
    QCoro::Task<void> chooseTarget(LibrarySelectionItem item);

Q_SIGNALS:
    void closeDialog();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void scheduleRebuild();
    QWidget* buildWide();
    QWidget* buildNarrow();
    QWidget* buildActions();
    QString layoutKey() const;
    QCoro::Task<void> loadLibraryItems();

    PropertiesViewCubit& cubit_;
    PropertiesDialogServices services_;
    PropertiesDialogHeader* header_ = nullptr;
    QWidget* actions_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    QPointer<QWidget> body_;
    QTabBar* tabs_ = nullptr;
    int narrowTab_ = 0;
    QString shownKey_;
    bool rebuildPending_ = false;
    std::vector<LibrarySelectionItem> libraryItems_;
    quint64 targetChoice_ = 0;
};

// Opens the properties dialog of one item over `context`'s window and completes when it is
// closed. `navigation`: the listing or search the item comes from.
QCoro::Task<void> showPropertiesDialog(QWidget* context, PropertiesDialogServices services,
                                       PropertiesArgs args,
                                       std::unique_ptr<PropertiesNavigation> navigation = nullptr);
// The same without waiting; the dialog (for tests and callers that keep it).
CorvantaDialog* openPropertiesDialog(QWidget* context, PropertiesDialogServices services,
                                     PropertiesArgs args,
                                     std::unique_ptr<PropertiesNavigation> navigation = nullptr);

}  // namespace corvanta
