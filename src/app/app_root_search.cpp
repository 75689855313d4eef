// The smart search's pages and hooks: what the search screens take from the service registry,
// what a hit's press, menu and drag run, and the home page's entries into the search.
#include <qcoro/qcorosignal.h>
#include <QDebug>
#include <QMenu>
#include <QTimer>

#include "app/app_root.h"
#include "app/app_router.h"
#include "app/document_properties.h"
#include "app/injection.h"
#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/icon_cache.h"
#include "features/app_settings/app_settings_cubit.h"
#include "features/auth/cubit/auth_cubit.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/interfaces/document_library_services.h"
#include "features/extensions/extensions_controller.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/cubit/tabs_manager_singleton.h"
#include "features/file_manager/cubit/thumbnails_cache.h"
#include "features/file_manager/cubit/toolbar_actions.h"
#include "features/file_manager/cubit/toolbar_state.h"
#include "features/file_manager/utils/avatar_photo_cache.h"
#include "features/file_manager/utils/file_manager_extensions.h"
#include "features/file_manager/widget/file_dialog_picker.h"
#include "features/file_manager/widget/toolbar/item_action_runner.h"
#include "features/file_manager/widget/toolbar/toolbar.h"
#include "features/file_manager/widgets/item_dialogs.h"
#include "features/home/cubit/drawer_resize_cubit.h"
#include "features/home/widget/home_page.h"
#include "features/smart_search/cubit/smart_search/smart_search_cubit.h"
#include "features/smart_search/cubit/smart_search/smart_search_favorites_adapter.h"
#include "features/smart_search/pages/smart_search_page.h"
#include "features/smart_search/utils/search_grid_logic.h"
#include "features/smart_search/widgets/smart_search.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/theme/theme_cubit.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "features/transfers/cubit/actions_view/actions_view_cubit.h"
#include "features/transfers/cubit/copy_action/copy_action_cubit.h"
#include "features/transfers/cubit/download/download_file_cubit.h"
#include "features/transfers/cubit/file_drop/file_drag_drop_cubit.h"
#include "features/transfers/cubit/upload/upload_file_cubit.h"
#include "features/transfers/widget/drag_and_drop/file_drag_and_drop.h"
#include "features/transfers/widget/file_upload/actions_view_listener_view.h"
#include "features/transfers/widget/file_upload/file_upload_list.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/in_app_notification_utils.h"
#include "utils/localization.h"
#include "utils/service_registry.h"
#include "utils/temporary_downloads.h"
#include "utils/toast_sink.h"

namespace corvanta {

namespace {

using file_manager::ItemAction;

// The repository of a hit's library; null when none of the user's connections holds it.
std::shared_ptr<IFileManagerRepository> hitRepository(ServiceRegistry& registry,
                                                      const BackEndExternalDocumentResult& hit) {
    auto* listings = registry.find<FileManagerSingleton>();
    if (!listings) return nullptr;
    // A hit without a library record passes nullopt rather than an empty tenant, so the lookup can
    // tell "connection unknown" from a named one.
    const std::optional<QString> tenant =
        hit.library ? std::optional<QString>(hit.library->tenantId) : std::nullopt;
    return listings->getRepositoryForExternalFile(hit.documentLibraryGuid, tenant);
}

// Unknown counts as local: without the libraries cubit, or when no connection is found for the
// repository, the answer is true. Callers then take the restrictive way, so the hit menu drops its
// download entry and a breadcrumb press does nothing.
bool localRepository(ServiceRegistry& registry, const IFileManagerRepository& repository) {
    auto* libraries = registry.find<DocumentLibrariesCubit>();
    if (!libraries) return true;
    const auto connection = libraries->state().tryTenantOf(repository.info());
    return !connection || connection->isLocalConnection();
}

// Downloads the hit with the open action. Hit and repository are taken by value because the
// coroutine suspends in the download and may outlive the caller's objects. A missing download
// cubit or a null repository ends it before any notice is shown.
QCoro::Task<void> openHitFile(ServiceRegistry& registry, BackEndExternalDocumentResult hit,
                              std::shared_ptr<IFileManagerRepository> repository) {
    auto* downloads = registry.find<DownloadFileCubit>();
    if (!downloads || !repository) co_return;
    if (auto* notifications = registry.find<InAppNotificationUtils>())
        notifications->showOpenInfo();
    const auto clock = registry.find<Clock>();
    // The registered clock wins so that the time can be controlled from outside; the system time
    // is only the fallback. The time is needed because a hit is turned into a listing file as of a
    // given moment.
    const QDateTime now = clock ? clock->now() : QDateTime::currentDateTime();
    co_await downloads->downloadFile(DownloadFileAction::open, smart_search::hitFile(hit, now),
                                     std::nullopt, std::move(repository));
}

// Saves the hit through a file dialog on the screen. The screen comes as a QPointer, so it reads
// as null rather than dangling if the widget is destroyed.
QCoro::Task<void> downloadHit(ServiceRegistry& registry, BackEndExternalDocumentResult hit,
                              std::shared_ptr<IFileManagerRepository> repository,
                              QPointer<QWidget> screen) {
    auto* downloads = registry.find<DownloadFileCubit>();
    if (!downloads || !repository) co_return;
    FileDialogPicker picker(screen);
    // The commands refer to the picker and the cubit instead of owning them. Awaiting the download
    // in this coroutine keeps the picker alive in its frame until the download has ended.
    const DownloadCommands commands{*downloads, picker, registry.find<InAppNotificationUtils>()};
    co_await downloadExternalFile(commands, hit.documentGuid, hit.documentName.value_or(QString()),
                                  std::move(repository));
}

// Bundles what the rename and delete dialogs need. The notifications and the clock are looked up
// with find, so either may be null here.
ItemDialogServices hitDialogServices(ServiceRegistry& registry) {
    return {itemActionServices(registry), registry.find<InAppNotificationUtils>(),
            registry.find<Clock>()};
}

// Shows the rename dialog for the hit and passes the new name on to the search results. The search
// must not be null; runHitAction checks that before it starts this.
QCoro::Task<void> renameHit(ServiceRegistry& registry, SmartSearchCubit* search, SearchHitCall call,
                            std::shared_ptr<IFileManagerRepository> repository) {
    if (!call.screen) co_return;
    const ItemDialogServices dialogs = hitDialogServices(registry);
    // The scope holds the repository in the coroutine frame, so it stays alive for as long as the
    // dialog is awaited.
    const ItemActionScope scope{nullptr, std::move(repository)};
    const auto renamed =
        co_await showRenameDialog(call.screen, dialogs, scope, false, call.hit.documentGuid);
    // An empty result means that nothing was renamed, and the hit keeps its name in the results.
    // The name shown is the one the dialog gave back, not the text of the original hit.
    if (renamed) search->setResultAsRenamed(call.hit.documentGuid, renamed->name);
}

// Works like renameHit, with the hit as the only file and an empty list of folders. The search
// must not be null here either.
QCoro::Task<void> deleteHit(ServiceRegistry& registry, SmartSearchCubit* search, SearchHitCall call,
                            std::shared_ptr<IFileManagerRepository> repository) {
    if (!call.screen) co_return;
    const ItemDialogServices dialogs = hitDialogServices(registry);
    const ItemActionScope scope{nullptr, std::move(repository)};
    const IdList files{call.hit.documentGuid};
    const auto deleted = co_await showDeleteDialog(call.screen, dialogs, scope, IdList{}, files);
    // Only an explicit true marks the hit as deleted; any other outcome leaves it in the results.
    if (deleted == true) search->setResultAsDeleted(call.hit.documentGuid);
}

// Runs the PDF conversion for one file id. The caller does not await this task, and an exception
// would stay unseen inside it, so it is caught and logged here. The transfers cubit must not be
// null.
QCoro::Task<void> convertHit(CopyActionCubit* transfers, QString id,
                             std::shared_ptr<IFileManagerRepository> repository) {
    try {
        co_await transfers->runPDFConvertionUpload(std::move(id), std::move(repository), nullptr);
    } catch (const std::exception& error) {
        qDebug() << QStringLiteral("The file could not be converted to PDF:") << error.what();
    }
}

// The wrapper owns its copy of the hit while the clipboard copy runs, so the menu's call data may
// go away in the meantime. The transfers cubit must not be null.
QCoro::Task<void> copyHit(CopyActionCubit* transfers, BackEndExternalDocumentResult hit) {
    co_await transfers->copyToClipboardFromSearch(std::move(hit));
}

// A task that is already finished. The search hooks return it when the app is gone, so their
// callers can await the result without a special case.
QCoro::Task<void> nothing() {
    co_return;
}

// The libraries, then the saved views (coroutines take their values as parameters).
QCoro::Task<void> loadThenViews(std::function<QCoro::Task<void>()> load, SmartSearchCubit* search) {
    // An empty load function is skipped and the views load at once. If the load throws, the
    // exception leaves through this task and the views are not requested.
    if (load) co_await load();
    co_await search->loadSearchViews();
}

}  // namespace

// The actions menu of a document hit: the toolbar's entries for one file, on the hit's
// repository; it reports renames and deletes back to the search.
QCoro::Task<void> App::openHitMenu(SearchHitCall call, QPoint globalPos) {
    // The lookup runs first because nearly every fact below is read from the repository. No menu
    // opens when the hit has no repository or its screen is already destroyed.
    auto repository = hitRepository(registry_, call.hit);
    if (!repository || !call.screen) co_return;
    file_manager::ActionFacts facts;
    facts.mode = file_manager::DisplayMode::singleFile;
    facts.hasTab = true;
    facts.writable = true;
    facts.menuFileCount = 1;
    // The same name goes into both fields, since the hit is the single file the menu is for. A hit
    // without a document name gives an empty string in both.
    facts.searchHitName = call.hit.documentName.value_or(QString());
    facts.firstFileName = facts.searchHitName;
    file_manager::fillRepositoryFacts(facts, *repository, nullptr);
    // Without item actions the clipboard facts and the dialog flag keep their defaults, and the
    // menu is still built.
    if (itemActions_) {
        if (auto* clipboard = itemActions_->clipboard())
            file_manager::fillClipboardFacts(facts, clipboard->state());
        facts.withoutDialog = itemActions_->withoutDialog();
    }
    // This must be set before menuEntries reads the facts, and the filter below uses it again for
    // the download entry.
    facts.localConnection = localRepository(registry_, *repository);
    auto* libraries = registry_.find<DocumentLibrariesCubit>();
    facts.sharingMode = libraries && libraries->appMode() == AppMode::sharing;
    auto entries = file_manager::menuEntries(facts, file_manager::DisplayMode::singleFile);
    // The search's own entries: no listing-only entries, and download only off the device.
    std::erase_if(entries, [&](const file_manager::ActionEntry& e) {
        return e.action == ItemAction::paste || e.action == ItemAction::cut ||
               (e.action == ItemAction::download && facts.localConnection);
    });
    // The filter can remove the last entry; an empty popup is not shown then.
    if (entries.empty()) co_return;
    auto* menu = new QMenu(call.screen);
    menu->setObjectName(QStringLiteral("searchHitMenu"));
    menu->setAccessibleName(corvanta::tr("file_manager.toolbar.actions"));
    // The menu deletes itself when it closes. That is why the code below watches it through a
    // QPointer and the handlers keep their own copies of what they need.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const CVThemeData& theme = cvThemeOf(call.screen);
    QPointer<App> self(this);
    for (const auto& e : entries) {
        // The caption is either finished text or a translation key; the literal flag decides
        // whether it goes through the translation. The two colours are the icon's normal and
        // disabled tints.
        QAction* action =
            menu->addAction(cv::materialQIcon(e.icon, 20, theme.onSurface(), theme.disabled),
                            e.literal ? e.caption : corvanta::tr(e.caption));
        action->setEnabled(!e.disabled);
        const ItemAction kind = e.action;
        // The call and the repository are captured by value, so a chosen action does not depend on
        // this coroutine, which may already have ended when the handler runs. The menu as context
        // object drops the connection together with the menu.
        QObject::connect(action, &QAction::triggered, menu, [self, kind, call, repository] {
            // Runs once the menu has closed.
            QTimer::singleShot(0, [self, kind, call, repository] {
                // The app can be destroyed between the click and this deferred call, so the
                // guarded pointer is tested only now.
                if (self) self->runHitAction(kind, call, repository);
            });
        });
    }
    QPointer<QMenu> guard(menu);
    menu->popup(globalPos);
    // popup returns at once, so the wait for aboutToHide is what makes the task last as long as
    // the menu is open. The guard avoids waiting on a menu that is already destroyed.
    if (guard) co_await qCoro(menu, &QMenu::aboutToHide);
}

// Runs one chosen action on a hit. The coroutines started here are not awaited: a QCoro task
// starts running at the call and goes on after its Task object is dropped, which is why they take
// their values as parameters. Actions whose cubit is not registered do nothing.
void App::runHitAction(file_manager::ItemAction action, SearchHitCall call,
                       std::shared_ptr<IFileManagerRepository> repository) {
    auto* search = registry_.find<SmartSearchCubit>();
    auto* transfers = registry_.find<CopyActionCubit>();
    switch (action) {
        case ItemAction::properties:
            // With a backend client the properties open from the hit itself. Without one the case
            // falls through on purpose and uses the listing's properties hook, in the same way as
            // history and sharing. Neither way uses the repository parameter.
            if (registry_.isRegistered<BackendClient>()) {
                openSearchHitProperties(registry_, call.screen, call.hit, call.index);
                return;
            }
            [[fallthrough]];
        case ItemAction::history:
        case ItemAction::share:
        case ItemAction::shareInfo: {
            // The hooks are kept in a local variable because the reference chosen below points
            // into it; it must live until the hook has been called.
            const ItemDialogHooks hooks = itemDialogHooks();
            const auto& hook = action == ItemAction::properties ? hooks.properties
                               : action == ItemAction::history  ? hooks.history
                               : action == ItemAction::share    ? hooks.share
                                                                : hooks.shareInfo;
            if (!hook) return;
            // The hooks expect a call from a file listing, so the hit is dressed up as one: its
            // document id is the item and the only selected file, and its index in the results
            // stands in for the sorted position.
            ItemActionCall itemCall;
            itemCall.request.action = action;
            itemCall.request.itemId = call.hit.documentGuid;
            itemCall.request.fileIds = {call.hit.documentGuid};
            itemCall.request.files = {
                smart_search::hitFile(call.hit, QDateTime::currentDateTime())};
            itemCall.request.sortedIndex = call.index;
            itemCall.screen = call.screen;
            if (auto* listings = registry_.find<FileManagerSingleton>()) {
                try {
                    // The listing for the hit's library and connection; a hit without a library
                    // asks with an empty tenant. If the lookup throws, the action is dropped.
                    // Without a listings registry the hook still runs, with the tab left at its
                    // default.
                    itemCall.tab = listings->getCubitByDriveId(
                        call.hit.documentLibraryGuid,
                        call.hit.library ? call.hit.library->tenantId : QString());
                } catch (const std::exception&) {
                    return;
                }
            }
            hook(itemCall);
            return;
        }
        case ItemAction::open:
            openHitFile(registry_, call.hit, repository);
            return;
        case ItemAction::openBrowser:
            // The lambda captures nothing and takes everything as parameters. The lambda object is
            // gone at the end of this statement while its coroutine may still be suspended, so
            // captures would dangle, whereas parameters are kept in the coroutine frame.
            if (repository)
                [](std::shared_ptr<IFileManagerRepository> repo, FileManagerFile file,
                   InAppNotificationUtils* notifications) -> QCoro::Task<void> {
                    try {
                        co_await repo->openFileInBrowser(AnyItem(std::move(file)));
                    } catch (const std::exception& error) {
                        qDebug() << QStringLiteral("The item could not be opened in the browser:")
                                 << error.what();
                        // Nobody awaits this coroutine, so a failure can reach the user only from
                        // here. It is always logged, and shown as well when notifications are
                        // registered.
                        if (notifications)
                            notifications->showErrorToRead(QString::fromUtf8(error.what()));
                    }
                }(repository, smart_search::hitFile(call.hit, QDateTime::currentDateTime()),
                                                          registry_.find<InAppNotificationUtils>());
            return;
        case ItemAction::rename:
            if (search) renameHit(registry_, search, call, repository);
            return;
        case ItemAction::remove:
            if (search) deleteHit(registry_, search, call, repository);
            return;
        case ItemAction::download:
            downloadHit(registry_, call.hit, repository, call.screen);
            return;
        case ItemAction::smartUpload:
            // The screen is handed over as a plain pointer, which is null if the screen has been
            // destroyed since the menu opened.
            if (transfers)
                transfers->runSmartUpload(call.hit.documentGuid, repository, call.screen.data());
            return;
        case ItemAction::convertPdf:
            if (transfers) convertHit(transfers, call.hit.documentGuid, repository);
            return;
        case ItemAction::copy:
            if (transfers) copyHit(transfers, call.hit);
            return;
        default:
            return;
    }
}

// A folder hit: a new tab of its connection that walks to the folder.
void App::openFolderHit(const SearchHitCall& call) {
    // The walk is worked out before anything is opened, so a hit without a repository, a path that
    // throws or an empty walk leaves tabs and workspace as they were.
    auto repository = hitRepository(registry_, call.hit);
    if (!repository) return;
    std::optional<QStringList> walk;
    try {
        walk = smart_search::folderHitWalk(*repository, call.hit,
                                           localRepository(registry_, *repository));
    } catch (const std::exception&) {
        return;
    }
    if (walk) openHitPlace(repository, *walk);
}

// Opens the folder behind one breadcrumb of a hit. Only the number of crumb folders is used; the
// names come from the repository. With components A, B, C and a crumb of two folders, the walk is
// A, B.
void App::openHitCrumb(const SearchHitCall& call, const QStringList& folders) {
    auto repository = hitRepository(registry_, call.hit);
    if (!repository || localRepository(registry_, *repository)) return;
    // The repository's own reading of the path (decoded), as far as the crumb goes.
    QStringList components;
    try {
        components = repository->pathComponents(call.hit.externalPath.value_or(QString()), true);
    } catch (const std::exception&) {
        return;
    }
    // A crumb deeper than the repository's own path cannot be matched: four crumb folders against
    // three components stop here. It also keeps the count passed to first() within the list.
    if (folders.size() > components.size()) return;
    const QStringList walk = components.first(folders.size());
    // A path that climbs or stands still never picks a folder on its own.
    for (const QString& part : walk)
        if (part == QLatin1String("..") || part == QLatin1String(".")) return;
    openHitPlace(repository, walk);
}

// Opens a new tab on the repository's connection and walks it down the given folder names.
// Everything that can be missing is checked before the first change, so an unknown connection
// leaves the workspace and the tabs untouched.
void App::openHitPlace(const std::shared_ptr<IFileManagerRepository>& repository,
                       const QStringList& walk) {
    auto* libraries = registry_.find<DocumentLibrariesCubit>();
    auto* listings = registry_.find<FileManagerSingleton>();
    auto* tabsRegistry = registry_.find<TabsManagerSingleton>();
    if (!libraries || !listings || !tabsRegistry) return;
    TenantInfo connection;
    try {
        connection = libraries->getTenantById(repository->tenantId());
    } catch (const std::exception&) {
        return;
    }
    // The workspace is selected before the tab is created, so the new tab belongs to the
    // connection that is now selected.
    libraries->setSelectedWorkspace(connection);
    TabsManagerCubit& tabs = tabsRegistry->getTabsManagerCubit(connection.tenantId);
    const FileManagerTab opened = tabs.openNewTab();
    // The walking holder is registered before the tab gets its library: a shown tab view builds
    // the tab's listing then, and would otherwise list the root with a holder of its own.
    auto registered = listings->getRepository(repository->driveId());
    // A repository already registered for this drive is preferred, so the new tab shares it with
    // the other users of the registry. The one from the hit is used only when none is registered.
    auto holder = std::make_shared<FileManagerCubit>(registered ? registered : repository,
                                                     opened.id, listings->environment(), false);
    listings->setCubit(holder);
    if (!tabs.setTabConfig(opened, repository->info())) return;
    router_->navigateToHomeChild(QStringLiteral("FileManagerRouter"));
    // The walk starts last, once the holder is registered, the tab has its library and the file
    // manager page has been asked for.
    holder->navigateToByPath(walk);
}

// A document hit: its properties when they can be shown, else it opens as "open" does.
QCoro::Task<void> App::openDocumentHit(SearchHitCall call) {
    // Whether a properties hook is set decides the way. The hit's repository may be null on either
    // branch: the properties action does not read it, and openHitFile returns without doing
    // anything.
    const ItemDialogHooks hooks = itemDialogHooks();
    if (hooks.properties) {
        runHitAction(ItemAction::properties, call, hitRepository(registry_, call.hit));
        co_return;
    }
    co_await openHitFile(registry_, call.hit, hitRepository(registry_, call.hit));
}

// The drag cubit is created on first use and then kept, so setting a drag item and running the
// drag work on the same state. The app owns it; callers get only a reference.
FileDragDropCubit& App::drags() {
    if (!drags_) drags_ = std::make_unique<FileDragDropCubit>();
    return *drags_;
}

// Starts a drag of the hit out of the results. The file is offered through virtual mime data over
// the repository, with the temporary download folder as its place. It needs both a repository and
// a living screen.
void App::dragHit(const SearchHitCall& call) {
    auto repository = hitRepository(registry_, call.hit);
    if (!repository || !call.screen) return;
    const auto clock = registry_.find<Clock>();
    const FileManagerFile file =
        smart_search::hitFile(call.hit, clock ? clock->now() : QDateTime::currentDateTime());
    FileDragStart start;
    // The drag item is registered first because its id is written into the mime data below, which
    // ties the data to this app's own drag.
    start.dragId = drags().setDragItem(repository, nullptr, std::nullopt, call.hit);
    start.data = new VirtualFileMimeData(repository, file, temporaryDownloadFolder());
    // The key is the prefix followed by the document id, for example "file_doc-1" for the document
    // "doc-1".
    setOwnDrag(*start.data, {start.dragId, QStringLiteral("file_") + call.hit.documentGuid});
    start.image = fileDragSnapshot(file.name, cvThemeOf(call.screen));
    start.files = {file};
    runFileDrag(call.screen, std::move(start), drags());
}

// Starts a search for a tag that was pressed in a file listing, together with the given text.
void App::searchByListingTag(const FileTag& tag, const QString& text) {
    auto* search = registry_.find<SmartSearchCubit>();
    auto* libraries = registry_.find<DocumentLibrariesCubit>();
    if (!search || !libraries) return;
    BackEndQuickResult chip;
    try {
        // The tag becomes a search chip by way of JSON, so the two types have to agree on their
        // JSON keys. The conversion runs before any navigation: if it throws, the user stays on
        // the listing.
        chip = BackEndQuickResult::fromJson(json(tag));
    } catch (const std::exception& error) {
        qDebug() << QStringLiteral("The tag could not be read:") << error.what();
        return;
    }
    // The page is switched and the folder tab and workspace are deselected before the search
    // starts, so the results do not appear with a library still marked as current.
    router_->navigateToHomeChild(QStringLiteral("SmartSearchTabRoute"));
    if (homeToolbar_) homeToolbar_->clearSelectedFileManager();
    libraries->deselectSelectedWorkspace();
    search->searchByChip(chip, text);
}

// Builds the services of the search screens once and returns the same object from then on. It
// gives null while the search, libraries or settings cubit is missing; that result is not stored,
// so a later call tries again. The app keeps ownership.
const SmartSearchScreenServices* App::smartSearchServices() {
    if (searchServices_) return searchServices_.get();
    auto* search = registry_.find<SmartSearchCubit>();
    auto* libraries = registry_.find<DocumentLibrariesCubit>();
    auto* settings = registry_.find<AppSettingsCubit>();
    if (!search || !libraries || !settings) return nullptr;
    searchServices_ = std::make_unique<SmartSearchScreenServices>(
        SmartSearchScreenServices{*search, *libraries, *settings, registry_.get<Clock>()});
    SmartSearchScreenServices& s = *searchServices_;
    s.backend = registry_.find<BackendClient>();
    s.extensions = registry_.find<ExtensionsController>();
    s.toasts = registry_.find<ToastSink>();
    s.listings = registry_.find<FileManagerSingleton>();
    s.thumbnails = thumbnails_.get();
    s.photos = registry_.find<AvatarPhotoCache>();
    // The hooks are stored and may be called late, so they hold the app through a guarded pointer
    // and turn into no-ops when it is gone.
    QPointer<App> self(this);
    s.openDocument = [self](SearchHitCall call) {
        return self ? self->openDocumentHit(std::move(call)) : nothing();
    };
    s.openFolder = [self](SearchHitCall call) {
        if (self) self->openFolderHit(call);
    };
    s.openCrumb = [self](SearchHitCall call, QStringList folders) {
        if (self) self->openHitCrumb(call, folders);
    };
    s.openMenu = [self](SearchHitCall call, QPoint at) {
        return self ? self->openHitMenu(std::move(call), at) : nothing();
    };
    s.dragHit = [self](SearchHitCall call) {
        if (self) self->dragHit(call);
    };
    // Without a backend client these hooks stay empty functions, so whoever uses them has to test
    // them before a call.
    if (BackendClient* backend = s.backend) {
        s.documentTypesByIds = [backend](std::vector<int> ids, std::optional<QString> tenant) {
            return backend->getDocumentTypesByIds(std::move(ids), std::move(tenant));
        };
        s.indexingDrives = [backend]() { return backend->getIndexingStatusByDriveIds(); };
        s.canMakePublic = [backend](QStringList drives, std::optional<QString> tenant) {
            return backend->userCanMakeSearchViewPublic(std::move(drives), std::move(tenant));
        };
        s.deleteView = [backend](SearchView view) {
            return backend->deleteSearchView(std::move(view));
        };
    }
    if (auto* resize = registry_.find<DrawerResizeCubit>()) {
        s.resizeHolder = resize;
        s.resizing = [resize] { return resize->state().userIsResizing; };
    }
    s.transfersView = transfersPanel();
    // The wide window's toolbar in its search form: the bell, the transfers toggle and a refresh
    // of the search.
    s.toolbar = [self, search](QWidget* parent) -> QWidget* {
        if (!self) return nullptr;
        // The toolbar needs its state holder at construction, so the holder is created without a
        // parent and handed to the toolbar afterwards; from then on Qt destroys it along with the
        // toolbar.
        auto* holder = new file_manager::ToolbarCubit();
        ToolbarServices bar{*holder, self->registry_.get<Clock>(), self->itemActions_.get(),
                            self->itemActions_ ? self->itemActions_->clipboard() : nullptr};
        bar.actionsView = self->registry_.find<ActionsViewCubit>();
        bar.queue = self->registry_.find<ActionsQueueCubit>();
        self->addNotificationHooks(bar, parent, self->homeNews_);
        // The account menu closes the row on every page of a wide window.
        bar.userMenu = self->userMenuBuilder();
        // Refresh and the loading state come from the search instead of a file listing, and the
        // page holder is the search cubit for the same reason.
        bar.refreshPage = [search] { search->refresh(); };
        bar.pageHolder = search;
        bar.pageLoading = [search] { return search->state().loading(); };
        auto* toolbar = new Toolbar(std::move(bar), file_manager::ToolbarMode::smartSearch, parent);
        toolbar->setObjectName(QStringLiteral("smartSearchToolbar"));
        holder->setParent(toolbar);
        return toolbar;
    };
    return searchServices_.get();
}

// Gives a builder for the transfers list, or an empty function when any of the four transfer
// cubits is missing. The cubits are looked up once here and the builder reuses them for each
// widget it makes.
std::function<QWidget*(QWidget* parent)> App::transfersPanel() {
    auto* queue = registry_.find<ActionsQueueCubit>();
    auto* views = registry_.find<ActionsViewCubit>();
    auto* uploads = registry_.find<UploadFileCubit>();
    auto* downloads = registry_.find<DownloadFileCubit>();
    if (!queue || !views || !uploads || !downloads) return {};
    return [this, queue, views, uploads, downloads](QWidget* parent) -> QWidget* {
        TransferListActions actions{*queue, *uploads, *downloads, views,
                                    transferDestinationOpener()};
        return new ActionsViewListenerView(std::move(actions), parent,
                                           registry_.find<DrawerResizeCubit>());
    };
}

SmartSearchEntry App::smartSearchEntry() {
    auto& search = registry_.get<SmartSearchCubit>();
    // The last lambda captures this reference by reference, which binds to the cubit in the
    // registry and not to a local variable. It therefore stays valid after the return, for as long
    // as the registry keeps the cubit.
    auto& libraries = registry_.get<DocumentLibrariesCubit>();
    QPointer<App> self(this);
    return SmartSearchEntry{
        search, libraries, registry_.get<Clock>(),
        [self] {
            if (self) self->router_->navigateToHomeChild(QStringLiteral("SmartSearchTabRoute"));
        },
        // No folder tab counts as active while the search is shown.
        [self] {
            if (self && self->homeToolbar_) self->homeToolbar_->clearSelectedFileManager();
        },
        [&libraries] { libraries.deselectSelectedWorkspace(); }};
}

// Registers the two search routes. Neither is added when the screen services cannot be built,
// which also ensures that the later dereferences of smartSearchServices() have an object to work
// on.
void App::registerSmartSearchPages() {
    if (!smartSearchServices()) return;
    // The favourites open a view in the search.
    if (auto* adapter = registry_.find<SmartSearchFavoritesAdapter>()) {
        QPointer<App> self(this);
        adapter->setNavigate([self] {
            // The router view is read when a favourite is opened, not now, because it may not
            // exist yet at registration or may be gone later.
            if (self && self->routerView_)
                handleNavigateToSmartSearch(self->routerView_, self->smartSearchEntry());
        });
    }
    router_->setPageBuilder(QStringLiteral("SmartSearchTabRoute"),
                            [this](const RouteMatch&, const StackEntry&, QWidget*) -> QWidget* {
                                QPointer<App> self(this);
                                auto* page = new SmartSearch(*smartSearchServices(), [self] {
                                    if (self && self->routerView_)
                                        handleNavigateToSmartSearch(self->routerView_,
                                                                    self->smartSearchEntry());
                                });
                                return page;
                            });
    // The start link's page needs sign-in, so its route is left out when no auth cubit is
    // registered; the tab route above works without it.
    if (!registry_.isRegistered<AuthCubit>()) return;
    // Reached by a start link "corvanta://smart-search?…" (main.cpp) or the route's address.
    router_->setPageBuilder(
        QStringLiteral("SmartSearchRoute"),
        [this](const RouteMatch&, const StackEntry& entry, QWidget*) -> QWidget* {
            auto& auth = registry_.get<AuthCubit>();
            auto& libraries = registry_.get<DocumentLibrariesCubit>();
            auto& search = registry_.get<SmartSearchCubit>();
            // These two may be missing; registerLibrary below then reports false instead of
            // failing, and the page itself still opens.
            auto* factory = registry_.find<IRepositoryFactory>();
            auto* listings = registry_.find<FileManagerSingleton>();
            SmartSearchPageServices services;
            services.signIn = [&auth](std::optional<QString> hint) {
                return auth.runWebFlow(std::move(hint));
            };
            services.lookUp = [this](QString driveId, QString siteId) {
                return lookUpLibrary(std::move(driveId), std::move(siteId));
            };
            services.registerLibrary = [&libraries, factory,
                                        listings](const DocumentLibraryInfo& found) {
                // The found library is copied so that a missing tenant can be filled in with the
                // primary one before its connection is searched.
                DocumentLibraryInfo library = found;
                const auto primary = libraries.getPrimaryTenant();
                if (!library.tenantId && primary) library.tenantId = primary->tenantId;
                std::optional<TenantInfo> connection;
                // Tenant ids are compared without regard to case, so "T2" finds a connection
                // stored as "t2". The loop does not stop at a hit, so the last matching connection
                // is used.
                for (const auto& c : libraries.state().connectionList())
                    if (c.tenantId.compare(library.tenantIdText(), Qt::CaseInsensitive) == 0)
                        connection = c;
                if (!connection || !factory || !listings) return false;
                auto repository = factory->fromConfig(library, *connection);
                if (!repository) return false;
                // The repository is registered before the library is added, so whoever reacts to
                // the new library can already find its repository.
                listings->setRepository(library, repository);
                libraries.addNewLibrary(library);
                return true;
            };
            services.setTheme = [this](ThemeMode mode) { theme_->changeTheme(mode); };
            services.searchScreen = [this](QWidget* parent) -> QWidget* {
                return new SmartSearch(*smartSearchServices(), {}, parent);
            };
            services.startSearch = [&search] { search.search(QString()); };
            services.leave = [this] { router_->replaceAll(QStringLiteral("/")); };
            return new SmartSearchPage(SmartSearchPageArgs::fromQuery(entry.query),
                                       std::move(services));
        });
}

// Adds the search to the home page's services. When the search cannot run, the services are
// returned to the caller unchanged and the home page keeps its own hooks.
void App::addSmartSearchHooks(HomePageServices& services) {
    auto* search = registry_.find<SmartSearchCubit>();
    if (!search || !smartSearchServices()) return;
    QPointer<App> self(this);
    services.enterSmartSearch = [self](QWidget* context) {
        if (self) handleNavigateToSmartSearch(context, self->smartSearchEntry());
    };
    services.bottomBar.startEmptySearch = [search] {
        // An empty search starts only when there is none yet. Coming back to a search that exists
        // keeps its state and does not request the document types again.
        if (!search->state().search) {
            search->search(QString());
            search->loadAllDocumentTypes();
        }
    };
    services.searchInput = [self, search](QWidget* parent) -> QWidget* {
        return new SmartSearchInput(
            *search, 34, 0,
            [self, parent] {
                if (self) handleNavigateToSmartSearch(parent, self->smartSearchEntry());
            },
            parent);
    };
    services.refreshSearch = [search] { search->refresh(); };
    // The views come with the libraries, and again when a connection goes.
    HomeStartHooks& start = services.start;
    // The earlier hook is moved out before the field is replaced and is then held by the new
    // function. Reading the field from inside the new hook would make it call itself.
    auto load = std::move(start.loadWorkspaces);
    start.loadWorkspaces = [load, search]() { return loadThenViews(load, search); };
    auto removed = std::move(start.onConnectionRemoved);
    start.onConnectionRemoved = [removed, search] {
        // The earlier handler may be empty, hence the test. It runs before the views are requested
        // again, so that they are loaded after its reaction to the lost connection has begun.
        if (removed) removed();
        search->loadSearchViews();
    };
}

}  // namespace corvanta
