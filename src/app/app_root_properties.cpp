// The properties dialog's services from the registry, and the one entry every caller uses.
#include "app/document_properties.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>

#include "app/app_root.h"
#include "app/app_root_smart_upload.h"
#include "app/app_router.h"
#include "app/injection.h"
#include "features/document_chat/widget/chat_dialog.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/utils/general_connector_api.h"
#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/cubit/tabs_manager_singleton.h"
#include "features/file_manager/utils/avatar_photo_cache.h"
#include "features/file_manager/utils/file_manager_extensions.h"
#include "features/file_manager/utils/path_crumbs.h"
#include "features/file_manager/widget/file_dialog_picker.h"
#include "features/file_manager/widgets/item_dialogs.h"
#include "features/history/widget/history_dialog.h"
#include "features/sharing/widget/share_dialog.h"
#include "features/sharing/widget/share_dialog_info.h"
#include "features/smart_search/cubit/smart_search/smart_search_cubit.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/task_board/cubit/task_board_cubit.h"
#include "features/transfers/cubit/copy_action/copy_action_cubit.h"
#include "features/transfers/cubit/download/download_file_cubit.h"
#include "features/transfers/cubit/upload/upload_file_cubit.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/in_app_notification_utils.h"
#include "utils/service_registry.h"

namespace corvanta {

// Builds the callbacks of the document properties dialog from the registered services and opens
// that dialog. Listing rows and search hits are first turned into PropertiesArgs, with a
// navigation object when their position is known, and then go through openDocumentProperties,
// which checks for the backend and collects fresh services. A dialog can open a further item
// through openItem, which leads back to the same entry. Callbacks of missing services stay unset
// or do nothing. The callbacks hold raw pointers to the registry and its services, so both have to
// outlive an open dialog.
PropertiesDialogServices propertiesDialogServices(ServiceRegistry& registry) {
    PropertiesDialogServices s;
    auto* listings = registry.find<FileManagerSingleton>();
    auto* libraries = registry.find<DocumentLibrariesCubit>();
    auto* downloads = registry.find<DownloadFileCubit>();
    auto* uploads = registry.find<UploadFileCubit>();
    auto* notifications = registry.find<InAppNotificationUtils>();
    auto* clock = registry.find<Clock>();
    s.clock = clock;
    s.holder.backend = registry.find<BackendClient>();
    if (listings)
        s.holder.repository = [listings](const QString& library,
                                         const std::optional<QString>& tenant) {
            // The repository registered for the library and tenant is preferred; the lookup for
            // external files is only the second choice.
            auto repo = listings->getRepository(library, tenant);
            if (!repo) repo = listings->getRepositoryForExternalFile(library, tenant);
            return repo;
        };
    if (libraries)
        s.holder.isLocal = [libraries](const std::optional<QString>& library,
                                       const std::optional<QString>& tenant) {
            // The library's own connection decides when it can be found. Otherwise the tenant is
            // searched in the connection list, so an unknown library with the tenant of a local
            // connection still gives true. If neither is known, the answer is false.
            const auto& state = libraries->state();
            if (library)
                if (const auto info = state.getLibrary(*library))
                    if (const auto connection = state.tryTenantOf(*info))
                        return connection->isLocalConnection();
            if (tenant)
                for (const TenantInfo& c : state.connectionList())
                    if (c.tenantId == *tenant) return c.isLocalConnection();
            return false;
        };
    if (downloads) {
        s.holder.downloadForViewing = [downloads](FileManagerFile file,
                                                  std::shared_ptr<IFileManagerRepository> repo)
            -> QCoro::Task<std::optional<QString>> {
            return downloads->downloadFile(DownloadFileAction::downloadInApp, std::move(file),
                                           std::nullopt, std::move(repo));
        };
        s.openFile = [downloads, notifications](QWidget*, const FileManagerFile& file,
                                                std::shared_ptr<IFileManagerRepository> repo) {
            if (!repo) return;
            // The result is not waited for, so the notice below appears once the download has been
            // started and not when the file opens.
            downloads->downloadFile(DownloadFileAction::open, file, std::nullopt, repo);
            if (notifications) notifications->showOpenInfo();
        };
        s.download = [downloads, notifications](QWidget* context, const FileManagerFile& file,
                                                std::shared_ptr<IFileManagerRepository> repo) {
            if (!repo) return;
            // The coroutine is a lambda without captures that takes its data as parameters.
            // Parameters are copied into the coroutine's frame, whereas captures would stay in
            // this temporary closure, which is gone after the first suspension.
            [](DownloadFileCubit* d, InAppNotificationUtils* n, FileManagerFile f,
               std::shared_ptr<IFileManagerRepository> r,
               QPointer<QWidget> screen) -> QCoro::Task<void> {
                // A local of the coroutine, so the picker lives until the awaited download has
                // ended; DownloadCommands is built around it.
                FileDialogPicker picker(screen);
                std::vector<FileManagerFile> files;
                files.push_back(std::move(f));
                co_await downloadFiles(DownloadCommands{*d, picker, n}, std::move(files),
                                       std::move(r));
            }(downloads, notifications, file, std::move(repo), context);
        };
    }
    if (uploads)
        s.holder.queueUpload = [uploads](AttachmentUpload upload,
                                         std::function<void(std::optional<FileManagerFile>)> done) {
            UploadRequest request;
            request.filename = upload.fileName;
            request.localPath = upload.localPath;
            request.repository = upload.repository;
            // The target library is taken from the repository itself. Without a repository it is
            // left unset and the request goes out as it is.
            if (upload.repository)
                request.selectedLibrary = LibrarySelectionItem{upload.repository->tenantId(),
                                                               upload.repository->driveId(),
                                                               QString(), QString(), QString()};
            request.smartPathComponents = upload.folderPath;
            request.onFinished = [done](const std::optional<FileManagerFile>& file) { done(file); };
            // The queueing does not wait for the upload; the stored file is reported later through
            // onFinished.
            request.waitUntilFinished = false;
            try {
                // An exception thrown by this call ends in the log and does not reach the dialog
                // that asked for the upload.
                uploads->uploadFile(std::move(request));
            } catch (const std::exception& e) {
                qWarning().noquote() << "The attachment could not be queued:" << e.what();
            }
        };
    if (listings) {
        // Copied into both lambdas, since this local is gone when they run. The notifications and
        // the clock in it may be null.
        const ItemDialogServices dialogs{itemActionServices(registry), notifications, clock};
        s.rename = [dialogs](QWidget* context, FileManagerFile file,
                             std::shared_ptr<IFileManagerRepository> repo)
            -> QCoro::Task<std::optional<RenamedItem>> {
            return showRenameDialog(context, dialogs, ItemActionScope{nullptr, std::move(repo)},
                                    false, file.id);
        };
        s.remove = [dialogs](QWidget* context, FileManagerFile file,
                             std::shared_ptr<IFileManagerRepository> repo) -> QCoro::Task<bool> {
            return [](QWidget* c, ItemDialogServices d, FileManagerFile f,
                      std::shared_ptr<IFileManagerRepository> r) -> QCoro::Task<bool> {
                // The dialog takes two id lists. This one holds the single file, and the other is
                // passed empty.
                IdList files;
                files.push_back(f.id);
                // Named: GCC 12 destroys an aggregate made within an awaiting statement twice,
                // which let go of the repository once too often.
                ItemActionScope scope{nullptr, std::move(r)};
                const auto answer =
                    co_await showDeleteDialog(c, d, std::move(scope), IdList{}, std::move(files));
                // A dialog closed without an answer counts as "not deleted".
                co_return answer.value_or(false);
            }(context, dialogs, std::move(file), std::move(repo));
        };
    }
    // The properties toolbar's version history, share link and sharing information.
    {
        ServiceRegistry* r = &registry;
        s.history = [r](QWidget* context, QString fileId,
                        std::shared_ptr<IFileManagerRepository> repo) {
            if (!repo) return;
            // The widget is the context of the continuation; as that is empty, the dialog's result
            // is not used.
            QCoro::connect(showHistoryDialog(context, std::move(fileId), std::move(repo),
                                             historyServicesOf(*r)),
                           context, [] {});
        };
        s.share = [notifications](QWidget* context, const FileManagerFile& file,
                                  std::shared_ptr<IFileManagerRepository> repo) {
            if (!repo) return;
            QCoro::connect(showShareDialog(context, AnyItem(file), std::move(repo), notifications),
                           context, [] {});
        };
        s.shareInfo = [notifications](QWidget* context, const FileManagerFile& file,
                                      std::shared_ptr<IFileManagerRepository> repo) {
            // Some repositories have no sharing information to show, so for them the request ends
            // here without a dialog.
            if (!repo || !repo->hasSharingInformation()) return;
            QCoro::connect(
                showShareDialogInfo(context, AnyItem(file), std::move(repo), notifications),
                context, [] {});
        };
        if (libraries)
            s.sharingMode = [libraries] { return libraries->appMode() == AppMode::sharing; };
    }
    if (auto* transfers = registry.find<CopyActionCubit>())
        s.smartUpload = [transfers](QWidget* context, const FileManagerFile& file,
                                    std::shared_ptr<IFileManagerRepository> repo) {
            transfers->runSmartUpload(file.id, std::move(repo), context);
        };
    // A task's attachments go through smart upload when its board names smart-upload types,
    // and a stored attachment is added to the task's card.
    {
        ServiceRegistry* r = &registry;
        s.holder.smartUpload = [r](QStringList paths, PropertiesTaskBoard board, QString itemId) {
            TaskSmartUpload task;
            task.documentTypes = board.smartUploadDocumentTypes;
            task.tenantId = board.tenantId;
            task.boardId = board.id;
            task.taskId = itemId;
            // Tied to the application object because this callback is given no widget; the upload
            // does not depend on the dialog staying open.
            QCoro::connect(smartUploadForTask(*r, std::move(paths), std::move(task)),
                           QCoreApplication::instance(), [] {});
        };
        s.holder.addFileToItem = [r](QString itemId, int boardId,
                                     BackEndExternalDocumentResult record) {
            // The board is looked up when the attachment has been stored. If it is not registered,
            // the card is left as it is and no error is shown.
            if (auto* boards = r->find<TaskBoardCubit>())
                boards->addFileToItem(itemId, boardId, record);
        };
    }
    if (notifications) {
        // The widget parameter is ignored, as the notification service is not told where to show
        // the text.
        s.toast = [notifications](QWidget*, const QString& text) {
            notifications->showFlushbarError(text);
        };
        s.errorToRead = [notifications](QWidget*, const QString& text) {
            notifications->showErrorToRead(text);
        };
    }
    // The path bar opens a crumb's place in a new tab of the file manager.
    if (auto* router = registry.find<AppRouter>(); router && listings && libraries)
        s.crumbs = std::make_shared<PathCrumbOpener>(PathCrumbOpener::Services{
            libraries, registry.find<TabsManagerSingleton>(), listings,
            [router] { router->navigateToHomeChild(QStringLiteral("FileManagerTabRoute")); }});
    s.photos = registry.find<AvatarPhotoCache>();
    if (auto* connectors = registry.find<GeneralConnecorApi>())
        s.libraryItems = [connectors](QString tenantId) {
            return connectors->getLibrarySelectionItems(std::move(tenantId));
        };
    if (listings)
        s.repositoryForLibrary =
            [listings](
                LibrarySelectionItem item) -> QCoro::Task<std::shared_ptr<IFileManagerRepository>> {
            // A repository that is already registered is reused; only for an unregistered library
            // is a temporary one awaited.
            if (auto registered = listings->getRepository(item.id1)) co_return registered;
            co_return co_await listings->getTempRepository(std::move(item));
        };
    if (registry.find<BackendClient>()) s.documentTypes = documentTypesServicesOf(registry);
    // The document chat: the backend's messages of the item, mentions from its service's people.
    if (auto* backend = registry.find<BackendClient>()) {
        // Copies the repository lookup and the photo cache as they are now, so both have to be
        // assigned above this point. The dialog's state, in contrast, is passed in at each call,
        // so the target matches the item shown then.
        const auto target = [libraries, repositoryOf = s.holder.repository,
                             photos = s.photos](const PropertiesViewState& state) {
            ChatTarget chat =
                documentChatTarget(state, libraries ? &libraries->state() : nullptr, repositoryOf);
            chat.photos = photos;
            return chat;
        };
        s.chatPage = [backend, target](QWidget* parent,
                                       const PropertiesViewState& state) -> QWidget* {
            // Without a document id there is nothing to attach messages to. The page is then null,
            // and the dialog variant below does nothing.
            if (!documentIdOf(state)) return nullptr;
            return new ChatPage(*backend, target(state), parent);
        };
        s.showChatDialog = [backend, target](QWidget* context, const PropertiesViewState& state) {
            if (!documentIdOf(state)) return;
            QCoro::connect(showChatDialog(context, *backend, target(state)), context, [] {});
        };
    }
    ServiceRegistry* r = &registry;
    s.openItem = [r](QWidget* context, PropertiesArgs args) {
        // Collects the services again for the next item instead of reusing those of the current
        // dialog.
        openDocumentProperties(*r, context, std::move(args));
    };
    return s;
}

// Works out what the chat needs from the dialog's state: the ids, the writer's login, the people
// search and the title. The state can be partly filled, so each value has its own order of
// fallbacks. `libraries` may be null and `repositoryOf` may be empty.
ChatTarget documentChatTarget(const PropertiesViewState& state,
                              const DocumentLibrariesState* libraries,
                              const PropertiesServices::RepositoryLookup& repositoryOf) {
    ChatTarget chat;
    chat.documentId = documentIdOf(state).value_or(QString());
    const auto& record = state.externalFile;
    // The library given to the dialog wins over the repository's, and the record's comes last.
    // With none of the three the id is empty, which also skips the first repository lookup below.
    chat.driveId = state.docLibId ? *state.docLibId
                   : state.repo   ? state.repo->driveId()
                   : record       ? record->documentLibraryGuid
                                  : QString();
    // The chat's connection: the one of the record's library, else the one the dialog was
    // given, else its repository's.
    const std::optional<QString> recordTenant =
        record && record->library && !record->library->tenantId.isEmpty()
            ? std::optional(record->library->tenantId)
            : std::nullopt;
    // Empty ids do not count for the record and the dialog: a record with "" and a dialog opened
    // with "B" give "B". The repository's id is taken as it is.
    chat.tenantId = recordTenant                                   ? recordTenant
                    : state.tenantId && !state.tenantId->isEmpty() ? state.tenantId
                    : state.repo ? std::optional(state.repo->tenantId())
                                 : std::nullopt;
    // Who is writing: the login of the library's connection (or of the record's).
    if (libraries) {
        // The candidates are tried in this order: the connection of the library, that of the
        // record, then the chat's own. Duplicates do no harm, as the search stops at the first
        // match.
        QStringList tenants;
        try {
            // The lookup may throw when it does not find the library. The list then starts with
            // the next candidate instead of ending the whole call.
            tenants << libraries
                           ->getLibraryWithTenant(chat.driveId, chat.tenantId.value_or(QString()))
                           .tenantIdText();
        } catch (const std::exception&) {
        }
        if (recordTenant) tenants << *recordTenant;
        if (chat.tenantId) tenants << *chat.tenantId;
        for (const QString& tenant : tenants) {
            if (tenant.isEmpty()) continue;
            const auto& list = libraries->connectionList();
            // The comparison ignores case, so "AB12" finds a connection stored as "ab12".
            const auto it = std::find_if(list.begin(), list.end(), [&](const TenantInfo& c) {
                return c.tenantId.compare(tenant, Qt::CaseInsensitive) == 0;
            });
            // If no candidate matches a connection, the loop runs out and ownLogin keeps its
            // default.
            if (it != list.end()) {
                chat.ownLogin = it->login;
                break;
            }
        }
    }
    // The people for "@": of the library's repository, else of the one that serves the record.
    std::shared_ptr<IFileManagerRepository> repo;
    // Three steps, each taken only if the one before gave nothing: the chosen library, the
    // record's library, the dialog's repository. With the dialog on library X and a record from Y,
    // X is asked first and then Y with the record's own tenant.
    if (repositoryOf && !chat.driveId.isEmpty()) repo = repositoryOf(chat.driveId, chat.tenantId);
    if (!repo && repositoryOf && record)
        repo = repositoryOf(record->documentLibraryGuid, recordTenant);
    if (!repo) repo = state.repo;
    // The lambda shares the ownership of the repository, so the people search works for as long as
    // the chat keeps the target. The document part is computed once here and does not follow later
    // changes of the state.
    if (repo)
        chat.searchUsers = [repo, document = peopleSearchDocument(state)](QString query) {
            return repo->searchUsers(std::move(query), document);
        };
    chat.title = state.file ? state.file->name
                 : record   ? record->documentName.value_or(QString())
                            : QString();
    return chat;
}

// The arguments are taken by value because this is a coroutine and they must survive its
// suspensions. The registry is a reference and has to outlive the dialog. Several callers drop the
// returned task and do not wait for the dialog to close.
QCoro::Task<void> openDocumentProperties(ServiceRegistry& registry, QWidget* context,
                                         PropertiesArgs args,
                                         std::unique_ptr<PropertiesNavigation> navigation) {
    // Without a backend nothing is shown; the task completes and leaves only a log line.
    if (!registry.isRegistered<BackendClient>()) {
        qInfo().noquote() << "The properties dialog needs the backend";
        co_return;
    }
    co_await showPropertiesDialog(context, propertiesDialogServices(registry), std::move(args),
                                  std::move(navigation));
}

// Opens the properties of a row in a folder listing. A negative sortedIndex means that the
// position is unknown.
void openListingProperties(ServiceRegistry& registry, QWidget* context,
                           std::shared_ptr<FileManagerCubit> listing, FileManagerFile file,
                           int sortedIndex) {
    if (!listing) return;
    PropertiesArgs args;
    args.docLibId = listing->repository().driveId();
    args.tenantId = listing->repository().tenantId();
    args.file = file;
    args.fileId = file.id;
    // The index and the navigation are set under the same condition. Index 0 is a valid first row,
    // while -1 opens the file alone without stepping to its neighbours.
    if (sortedIndex >= 0) args.currentIndex = sortedIndex;
    auto navigation = sortedIndex >= 0 ? folderNavigation(listing) : nullptr;
    openDocumentProperties(registry, context, std::move(args), std::move(navigation));
}

// Opens the properties of a search result, which may come from a library without a registered
// repository; the whole hit is therefore passed along with the ids.
void openSearchHitProperties(ServiceRegistry& registry, QWidget* context,
                             BackEndExternalDocumentResult hit, int index) {
    PropertiesArgs args;
    args.docLibId = hit.documentLibraryGuid;
    args.fileId = hit.documentGuid;
    // Without library details the tenant stays unset and is not guessed.
    if (hit.library) args.tenantId = hit.library->tenantId;
    args.backEndFile = hit;
    std::unique_ptr<PropertiesNavigation> navigation;
    // Stepping through the results needs both the search cubit and a valid index. If either is
    // missing, the hit opens alone, without an index.
    if (auto* search = registry.find<SmartSearchCubit>(); search && index >= 0) {
        args.currentIndex = index;
        navigation = searchNavigation(*search);
    }
    openDocumentProperties(registry, context, std::move(args), std::move(navigation));
}

}  // namespace corvanta
