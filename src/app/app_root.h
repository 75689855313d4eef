#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/window_events.h"
#include "corvanta_ui/scaffold.h"
#include "features/storage/models/file_manager_file.h"

class QNetworkAccessManager;

namespace corvanta {

class AddConnectionFlow;
struct AddConnectionServices;
class AppRouter;
class HostChecks;
struct SignInPageHooks;
struct TenantInfo;
class RouterView;
class SetupCubit;
struct FileManagerTab;
struct HomePageServices;
struct HistoryServices;
struct HomeStartHooks;
struct SetupViewServices;
class ServiceRegistry;
class SplashServices;
class ThemeCubit;
class ThumbnailsCache;
class AutoFormLibraryFieldHook;
class ItemActionRunner;
struct ItemActionCall;
namespace file_manager {
class ToolbarCubit;
}
struct LibraryViewServices;
struct ItemDialogHooks;
struct DocumentLibraryInfo;
class FileDragDropCubit;
class IFileManagerRepository;
class NotificationsCubit;
struct DestinationServices;
class QueuedAction;
struct SearchHitCall;
struct SmartSearchEntry;
struct SmartSearchScreenServices;
class SmartChatCubit;
struct SmartChatScreenServices;
struct SmartChatSourceDocument;
struct HomePageHolders;
struct ToolbarServices;
namespace file_manager {
enum class ItemAction;
}
struct DocumentTypesServices;
// The services of the document-type and tag screens, from the registry.
DocumentTypesServices documentTypesServicesOf(ServiceRegistry& registry);
// The auto form's library kind built as the connection screens' library choice, over the
// registry's connections; installed while the result lives.
std::unique_ptr<AutoFormLibraryFieldHook> autoFormLibraryField(ServiceRegistry& registry);
struct TaskBoardScreenServices;
struct TaskPropertiesRequest;
enum class TaskBoardListDialogType;

// The routed application: the application-wide holders, the theme, the window's border and drag
// area, and the window's events. Its page builders take what each page needs from `registry`;
// every page frame below it asks the registry's window effects for the window's backdrop.
class App : public QWidget, public WindowEffectsHolder {
public:
    explicit App(ServiceRegistry& registry, QWidget* parent = nullptr);
    ~App() override;

    // The ThemeCubit this root provides to every screen below it.
    static ThemeCubit* themeOf(const QWidget* widget);

    ThemeCubit& theme() const { return *theme_; }
    AppRouter& router() const { return *router_; }
    RouterView* routerView() const { return routerView_; }
    bool opaqueBackground() const { return opaqueBackground_; }
    void handleWindowEvent(WindowEvent event);
    WindowEffectSink* windowEffects() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyTheme();
    void registerPages();
    void registerFileManagerPages();
    // The dialogs of the entries that open one; empty hooks hide their entries.
    ItemDialogHooks itemDialogHooks();
    // The share-link, sharing-information and history dialogs' hooks; also what a dialog that
    // hosts them (the properties dialog) hands them.
    void addSharingHooks(ItemDialogHooks& hooks);
    HistoryServices historyServices();
    void registerHomePage();
    // The home page's app bar, end drawer and notifications; its quick-setup listener.
    void addAppBarServices(HomePageServices& services);
    // The user menu and the notifications' opener, of the app bar and of the wide toolbar;
    // empty without their services.
    std::function<QWidget*(QWidget* parent)> userMenuBuilder();
    std::function<void(QWidget* context, NotificationsCubit* news)> notificationsOpener();
    // The bell of a page's toolbar over `parent`: the count of `news` and the notifications it
    // opens.
    void addNotificationHooks(ToolbarServices& bar, QWidget* parent, NotificationsCubit* news);
    // The transfers side panel of wide windows (search and file manager); empty without
    // transfers.
    std::function<QWidget*(QWidget* parent)> transfersPanel();
    // Where a pressed transfer row leads: its folder in a tab of its library.
    DestinationServices destinationServices();
    std::function<void(const std::shared_ptr<const QueuedAction>&)> transferDestinationOpener();
    void addQuickSetupHooks(HomeStartHooks& start, std::shared_ptr<QPointer<QWidget>> page);
    // The add-connection dialog and where it opens; nothing without sign-in.
    void registerConnectionDialogs();
    std::optional<AddConnectionServices> addConnectionServices();
    QCoro::Task<bool> showAddConnection(QWidget* context, std::optional<QString> code);
    QWidget* firstRunConnections();
    SignInPageHooks signInPageHooks();
    // The guest-tenant dialog of a SharePoint connection, or without one the administrator
    // consent; the workspace menu's and the user menu's entries open it.
    QCoro::Task<void> showGuestOrAdminConsent(QWidget* context,
                                              std::optional<TenantInfo> connection);
    void registerSetupPage();
    SetupViewServices setupViewServices();
    std::function<QWidget*(const FileManagerTab&, QWidget*)> tabSetupCard();
    // A listing's error cover checks every connection's sign-in before it reloads.
    std::function<QCoro::Task<void>()> listingSignInCheck();
    // The library screens' services, and the dialogs of library management and lapsed sign-ins.
    LibraryViewServices libraryViewServices();
    QCoro::Task<void> showManageLibraries(QWidget* context);
    QCoro::Task<void> showSetupConnections(QWidget* context);
    // A library of the primary connection by drive and site (the stand-alone pages).
    QCoro::Task<DocumentLibraryInfo> lookUpLibrary(QString driveId, QString siteId);
    // The smart search (app_root_search.cpp): its pages, the home page's entries, what a hit's
    // press, menu and drag run.
    void registerSmartSearchPages();
    // The stand-alone smart upload ("/smart-upload").
    void registerSmartUploadPage();
    void addSmartSearchHooks(HomePageServices& services);
    const SmartSearchScreenServices* smartSearchServices();
    SmartSearchEntry smartSearchEntry();
    QCoro::Task<void> openDocumentHit(SearchHitCall call);
    void openFolderHit(const SearchHitCall& call);
    // A crumb of a hit's path: the hit's library at `folders` (none: its root).
    void openHitCrumb(const SearchHitCall& call, const QStringList& folders);
    void openHitPlace(const std::shared_ptr<IFileManagerRepository>& repository,
                      const QStringList& walk);
    // A listing's tag chip: the search with that chip alone selected.
    void searchByListingTag(const FileTag& tag, const QString& text);
    QCoro::Task<void> openHitMenu(SearchHitCall call, QPoint globalPos);
    void runHitAction(file_manager::ItemAction action, SearchHitCall call,
                      std::shared_ptr<IFileManagerRepository> repository);
    void dragHit(const SearchHitCall& call);
    // The screens of document types and tags: their services from the registry.
    DocumentTypesServices documentTypesServices();
    // The task boards (app_root_task_boards.cpp): their page, the home page's "+" and the list
    // dialogs of the menus.
    void registerTaskBoardPages();
    TaskBoardScreenServices* taskBoardServices();
    void showTaskBoardList(QWidget* context, TaskBoardListDialogType type);
    // The AI chat (app_root_chat.cpp): its page, the home page's holder and drawer, and the
    // file manager toolbar's "Smart chat".
    void registerSmartChatPage();
    void addSmartChatHooks(HomePageServices& services);
    void addSmartChatToolbarHooks(ToolbarServices& services);
    QWidget* smartChatPage(SmartChatCubit& chat, file_manager::ToolbarCubit* toolbar);
    SmartChatScreenServices smartChatScreens(SmartChatCubit& chat,
                                             file_manager::ToolbarCubit* toolbar);
    // The chat holder of the shown home page; null without one.
    QPointer<SmartChatCubit> smartChat_;

public:
    // Opens the properties of an AI chat source that has no link (the properties dialog's
    // owner sets it); empty: nothing opens.
    std::function<void(QWidget* context, const SmartChatSourceDocument& source)>
        openChatSourceProperties_;

private:
    ServiceRegistry& registry_;
    // The first-run wizard's holder of the setup page.
    std::unique_ptr<SetupCubit> setup_;
    // The pictures of the file manager's rows, shared by its pages.
    std::unique_ptr<ThumbnailsCache> thumbnails_;
    QNetworkAccessManager* thumbnailNetwork_ = nullptr;
    // The connection screens' library choice as the auto form's library kind, while this root
    // lives.
    std::unique_ptr<AutoFormLibraryFieldHook> libraryField_;
    // The file manager tab's page over a page's toolbar holder (null: the page's own); empty
    // without the file manager.
    // `news`: the page's news counter shown on the toolbar's bell; null: none.
    std::function<QWidget*(file_manager::ToolbarCubit* toolbar, NotificationsCubit* news)>
        fileManagerTabPage_;
    // The file manager's toolbar, menu and key actions; null without a clipboard.
    std::unique_ptr<ItemActionRunner> itemActions_;
    // The sign-in and registration of new connections, and the host checks of their steps.
    std::unique_ptr<AddConnectionFlow> addConnectionFlow_;
    std::unique_ptr<HostChecks> hostChecks_;
    // Sign-in's side of the splash page, or a signed-out stand-in without sign-in.
    std::unique_ptr<SplashServices> signedOut_;
    std::unique_ptr<ThemeCubit> theme_;
    // The search screens' services, made once.
    std::unique_ptr<SmartSearchScreenServices> searchServices_;
    // The shown home page's toolbar holder and news counter, for the pages it builds without
    // them (the search); null while no home page is shown.
    QPointer<file_manager::ToolbarCubit> homeToolbar_;
    QPointer<NotificationsCubit> homeNews_;
    // What the current drag carries, one for the listings and the search hits, so that a hit
    // dropped on a listing is known there; made when first asked for.
    FileDragDropCubit& drags();
    std::unique_ptr<FileDragDropCubit> drags_;
    // The task boards' screen services, made once, and the hook that opens a task's properties
    // dialog and completes when it closed (empty: the controls that would open it are left out).
    std::unique_ptr<TaskBoardScreenServices> taskBoardServices_;
    std::function<QCoro::Task<void>(QWidget* context, TaskPropertiesRequest request)>
        taskProperties_;
    QPointer<AppRouter> router_;
    RouterView* routerView_ = nullptr;
    QPointer<QWidget> watchedWindow_;
    bool opaqueBackground_ = false;
};

// Holds the App and can throw it away and build it anew (after a workspace reset).
class AppRestart : public QWidget {
public:
    explicit AppRestart(ServiceRegistry& registry, QWidget* parent = nullptr);
    // The AppRestart above a widget, or null.
    static AppRestart* of(QWidget* widget);
    void restartApp();
    App* app() const { return app_; }
    int key() const { return key_; }

private:
    ServiceRegistry& registry_;
    App* app_ = nullptr;
    int key_ = 0;
};

// Whether a press at this point of the window should move the window: in the 45 pixels at the
// top, on nothing that takes clicks itself.
bool isWindowDragPoint(QWidget* target, const QPoint& windowPos);

}  // namespace corvanta
