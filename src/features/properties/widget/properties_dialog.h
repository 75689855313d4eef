#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/properties/cubit/properties_view/properties_view_cubit.h"

class QStackedLayout;
class QTabBar;

namespace corvanta {

class Clock;
class CorvantaDialog;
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
    // The new name, none when the rename was cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QWidget*, FileManagerFile,
                                                      std::shared_ptr<IFileManagerRepository>)>
        rename;
    // True once deleted.
    std::function<QCoro::Task<bool>(QWidget*, FileManagerFile,
                                    std::shared_ptr<IFileManagerRepository>)>
        remove;
    // Opens the dialog of another item (an attached file) over this one.
    std::function<void(QWidget* context, PropertiesArgs args)> openItem;
    // The document chat; none: no chat segment or tab (the chat is not built yet).
    std::function<QWidget*(QWidget* parent, const PropertiesViewState& state)> chatPage;
    std::function<void(QWidget* context, const PropertiesViewState& state)> showChatDialog;
    // Says something short to the user (a translated text).
    std::function<void(QWidget* context, const QString& text)> toast;
    // The header's document-type actions (edit when allowed, export) for the state's type and
    // document; `changed` gets a type the user saved there. None: no actions.
    std::function<QWidget*(QWidget* parent, const PropertiesViewState& state,
                           std::function<void(BackEndDocumentTypeResult)> changed)>
        documentTypeActions;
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
