#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/file_manager/cubit/tabs_manager_state.h"
#include "features/storage/models/file_manager_file.h"
#include "models/document_library_info.h"

class QHBoxLayout;

class QLabel;
class QStackedLayout;

namespace corvanta {

class AppSettingsCubit;
class AuthCubit;
class Clock;
class DocumentLibrariesCubit;
class FileDragDropCubit;
class ItemActionRunner;
class TabsManagerCubit;
class FileManagerCubit;
class FileManagerSingleton;
class IFileManagerFavorites;
class IRepositoryFactory;
class TabsManagerSingleton;
class TabsManagerView;
class ThumbnailsCache;
class AvatarPhotoCache;
enum class ThemeMode;
namespace file_manager {
class ToolbarCubit;
}

// What the file manager area needs to show a connection's tabs.
struct FileManagerAreaServices {
    DocumentLibrariesCubit& libraries;
    TabsManagerSingleton& tabs;
    FileManagerSingleton& listings;
    AppSettingsCubit& settings;
    Clock& clock;
    ThumbnailsCache* thumbnails = nullptr;
    // Checks the sign-in of the connections again (a listing's retry); none: nothing to check.
    std::function<QCoro::Task<void>()> checkAuth;
    // The chooser shown in a tab without library; none: an empty card.
    std::function<QWidget*(const FileManagerTab& tab, QWidget* parent)> libraryChooser;
    // The favourite folders; null: the tabs show none.
    IFileManagerFavorites* favorites = nullptr;
    // The actions of the context menus and clipboard keys (and, with a clipboard, drag and
    // drop); null: none of them.
    ItemActionRunner* actions = nullptr;
    // What the current drag carries, shared with the program's other drag sources (a search
    // hit dropped on a listing); null: the page keeps its own.
    FileDragDropCubit* drag = nullptr;
    // Builds the toolbar over the tabs of a connection; none: no toolbar.
    std::function<QWidget*(file_manager::ToolbarCubit& toolbar, TabsManagerCubit& tabs,
                           QWidget* parent)>
        toolbar = {};
    // The transfers side panel beside the tabs (it shows and hides itself); none: no panel.
    std::function<QWidget*(QWidget* parent)> transfersPanel = {};
    // A press on a file's tag chip in a listing; none: chips do nothing.
    std::function<void(const FileTag& tag, const QString& text)> tagPressed = {};
    // Users' photos for the list views' people columns; null: initials.
    AvatarPhotoCache* photos = nullptr;
    // In sharing mode, a listing refused with 403: the link-expired notice; none: nothing.
    std::function<void()> linkExpired = {};
    // The sign-in holder; a tab lists again when its connection signs in anew. Null: never.
    AuthCubit* auth = nullptr;
};

// The file manager area of the home screen: the tabs of the selected connection, an empty area
// while none is selected. Another selected connection gets a new tabs view. `toolbar` is the
// page's active-tab holder; null: the area makes its own.
class FileManagerTabPage : public QWidget {
public:
    FileManagerTabPage(FileManagerAreaServices services, file_manager::ToolbarCubit* toolbar,
                       QWidget* parent = nullptr);
    ~FileManagerTabPage() override;
    // The shown tabs view, null while no connection is selected.
    TabsManagerView* tabsView() const { return view_; }
    // The toolbar over the tabs, null without one.
    QWidget* toolbarView() const { return toolbarView_; }
    // The box of the transfers side panel, shown in the wide layout only; null without a panel.
    QWidget* transfersPanelBox() const { return panelBox_; }
    const QString& connectionId() const { return connectionId_; }

protected:
    // A new locale makes the toolbar anew; the tabs and their listings stay.
    void changeEvent(QEvent* event) override;

private:
    void follow(const std::optional<QString>& selected);
    // Hides a replaced view at once and deletes it after the event being handled, which may be
    // one of its own; the page's end deletes what is still waiting, before its members.
    void retire(QWidget* widget);
    FileManagerAreaServices services_;
    std::unique_ptr<file_manager::ToolbarCubit> ownToolbar_;
    file_manager::ToolbarCubit* toolbar_;
    // What the page's current drag carries.
    std::unique_ptr<FileDragDropCubit> drag_;
    QWidget* toolbarView_ = nullptr;
    TabsManagerView* view_ = nullptr;
    // The tabs and the transfers panel at their side.
    QHBoxLayout* bodyRow_ = nullptr;
    QWidget* panelBox_ = nullptr;
    QList<QPointer<QWidget>> retired_;
    QString connectionId_;
};

// The parameters of the stand-alone library address: a folder path inside the library ("/A/B"
// names the folders A and B from the root down), the library and site ids, the sign-in's login
// hint and the theme mode ("light", "dark", otherwise the system's).
struct FileManagerPageArgs {
    QStringList folderNames;
    QString driveId;
    QString siteId;
    QString upn;
    ThemeMode themeMode;
    static FileManagerPageArgs fromQuery(const QUrlQuery& query);
};

// What the stand-alone library page calls on its way in.
struct FileManagerPageServices {
    FileManagerAreaServices area;
    IRepositoryFactory& repositories;
    // The browser sign-in with a login hint; throws when it failed.
    std::function<QCoro::Task<void>(std::optional<QString> loginHint)> signIn;
    // The library of a drive on a site, read with the primary connection's sign-in; throws when
    // it cannot be read.
    std::function<QCoro::Task<DocumentLibraryInfo>(QString driveId, QString siteId)> lookUp;
    std::function<void(ThemeMode)> setTheme;
    // The way back from a failed start (the home screen or the welcome page).
    std::function<void()> leave;
};

// Opens one library given by address: signs in, looks the library up, registers it, opens it in
// a tab of its own and then shows the file manager area. Nothing is registered or stored unless
// the sign-in and the look-up succeeded; a failed step shows its error with a way back.
class FileManagerPage : public QWidget {
    Q_OBJECT
public:
    FileManagerPage(FileManagerPageArgs args, FileManagerPageServices services,
                    QWidget* parent = nullptr);
    ~FileManagerPage() override;

    bool loading() const { return loading_; }
    // The failed step's message; empty while none failed.
    QString errorText() const;
    FileManagerTabPage* area() const { return area_; }
    // The listing holder of the library's tab, null until it is made.
    FileManagerCubit* holder() const { return holder_.get(); }
    QWidget* backButton() const { return back_; }

Q_SIGNALS:
    // The start ended: shown the library, or failed.
    void finished(bool ok);

private:
    QCoro::Task<void> init();
    void fail(const QString& message);
    FileManagerPageArgs args_;
    FileManagerPageServices services_;
    std::unique_ptr<file_manager::ToolbarCubit> toolbar_;
    std::shared_ptr<FileManagerCubit> holder_;
    QStackedLayout* stack_;
    QWidget* loadingView_;
    QWidget* errorView_;
    QLabel* error_;
    QWidget* back_;
    FileManagerTabPage* area_ = nullptr;
    bool loading_ = true;
};

}  // namespace corvanta
