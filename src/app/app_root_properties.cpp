// The properties dialog's services from the registry, and the one entry every caller uses.
#include "app/document_properties.h"

#include <QDebug>
#include <QPointer>

#include "app/app_root.h"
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
#include "features/smart_search/cubit/smart_search/smart_search_cubit.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/transfers/cubit/copy_action/copy_action_cubit.h"
#include "features/transfers/cubit/download/download_file_cubit.h"
#include "features/transfers/cubit/upload/upload_file_cubit.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/in_app_notification_utils.h"
#include "utils/service_registry.h"

namespace corvanta {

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
            auto repo = listings->getRepository(library, tenant);
            if (!repo) repo = listings->getRepositoryForExternalFile(library, tenant);
            return repo;
        };
    if (libraries)
        s.holder.isLocal = [libraries](const std::optional<QString>& library,
                                       const std::optional<QString>& tenant) {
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
            downloads->downloadFile(DownloadFileAction::open, file, std::nullopt, repo);
            if (notifications) notifications->showOpenInfo();
        };
        s.download = [downloads, notifications](QWidget* context, const FileManagerFile& file,
                                                std::shared_ptr<IFileManagerRepository> repo) {
            if (!repo) return;
            [](DownloadFileCubit* d, InAppNotificationUtils* n, FileManagerFile f,
               std::shared_ptr<IFileManagerRepository> r,
               QPointer<QWidget> screen) -> QCoro::Task<void> {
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
            if (upload.repository)
                request.selectedLibrary = LibrarySelectionItem{upload.repository->tenantId(),
                                                               upload.repository->driveId(),
                                                               QString(), QString(), QString()};
            request.smartPathComponents = upload.folderPath;
            request.onFinished = [done](const std::optional<FileManagerFile>& file) { done(file); };
            request.waitUntilFinished = false;
            try {
                uploads->uploadFile(std::move(request));
            } catch (const std::exception& e) {
                qWarning().noquote() << "The attachment could not be queued:" << e.what();
            }
        };
    if (listings) {
        const ItemDialogServices dialogs{itemActionServices(registry), notifications, clock};
        s.rename = [dialogs](QWidget* context, FileManagerFile file,
                             std::shared_ptr<IFileManagerRepository> repo)
            -> QCoro::Task<std::optional<QString>> {
            return showRenameDialog(context, dialogs, ItemActionScope{nullptr, std::move(repo)},
                                    false, file.id);
        };
        s.remove = [dialogs](QWidget* context, FileManagerFile file,
                             std::shared_ptr<IFileManagerRepository> repo) -> QCoro::Task<bool> {
            return [](QWidget* c, ItemDialogServices d, FileManagerFile f,
                      std::shared_ptr<IFileManagerRepository> r) -> QCoro::Task<bool> {
                IdList files;
                files.push_back(f.id);
                const auto answer = co_await showDeleteDialog(
                    c, d, ItemActionScope{nullptr, std::move(r)}, IdList{}, std::move(files));
                co_return answer.value_or(false);
            }(context, dialogs, std::move(file), std::move(repo));
        };
    }
    if (auto* transfers = registry.find<CopyActionCubit>())
        s.smartUpload = [transfers](QWidget* context, const FileManagerFile& file,
                                    std::shared_ptr<IFileManagerRepository> repo) {
            transfers->runSmartUpload(file.id, std::move(repo), context);
        };
    if (notifications)
        s.toast = [notifications](QWidget*, const QString& text) {
            notifications->showFlushbarError(text);
        };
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
            if (auto registered = listings->getRepository(item.id1)) co_return registered;
            co_return co_await listings->getTempRepository(std::move(item));
        };
    if (registry.find<BackendClient>()) s.documentTypes = documentTypesServicesOf(registry);
    // The document chat: the backend's messages of the item, mentions from its service's people.
    if (auto* backend = registry.find<BackendClient>()) {
        const auto target = [libraries](const PropertiesViewState& state) {
            ChatTarget chat;
            chat.documentId = documentIdOf(state).value_or(QString());
            if (state.repo) {
                chat.driveId = state.repo->driveId();
                chat.tenantId = state.repo->tenantId();
                if (libraries)
                    if (const auto connection = libraries->state().tryTenantOf(state.repo->info()))
                        chat.ownLogin = connection->login;
                chat.searchUsers = [repo = state.repo,
                                    document = peopleSearchDocument(state)](QString query) {
                    return repo->searchUsers(std::move(query), document);
                };
            } else {
                chat.driveId = state.docLibId.value_or(QString());
                chat.tenantId = state.tenantId;
            }
            chat.title = state.file           ? state.file->name
                         : state.externalFile ? state.externalFile->documentName.value_or(QString())
                                              : QString();
            return chat;
        };
        s.chatPage = [backend, target](QWidget* parent,
                                       const PropertiesViewState& state) -> QWidget* {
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
        openDocumentProperties(*r, context, std::move(args));
    };
    return s;
}

QCoro::Task<void> openDocumentProperties(ServiceRegistry& registry, QWidget* context,
                                         PropertiesArgs args,
                                         std::unique_ptr<PropertiesNavigation> navigation) {
    if (!registry.isRegistered<BackendClient>()) {
        qInfo().noquote() << "The properties dialog needs the backend";
        co_return;
    }
    co_await showPropertiesDialog(context, propertiesDialogServices(registry), std::move(args),
                                  std::move(navigation));
}

void openListingProperties(ServiceRegistry& registry, QWidget* context,
                           std::shared_ptr<FileManagerCubit> listing, FileManagerFile file,
                           int sortedIndex) {
    if (!listing) return;
    PropertiesArgs args;
    args.docLibId = listing->repository().driveId();
    args.tenantId = listing->repository().tenantId();
    args.file = file;
    args.fileId = file.id;
    if (sortedIndex >= 0) args.currentIndex = sortedIndex;
    auto navigation = sortedIndex >= 0 ? folderNavigation(listing) : nullptr;
    openDocumentProperties(registry, context, std::move(args), std::move(navigation));
}

void openSearchHitProperties(ServiceRegistry& registry, QWidget* context,
                             BackEndExternalDocumentResult hit, int index) {
    PropertiesArgs args;
    args.docLibId = hit.documentLibraryGuid;
    args.fileId = hit.documentGuid;
    if (hit.library) args.tenantId = hit.library->tenantId;
    args.backEndFile = hit;
    std::unique_ptr<PropertiesNavigation> navigation;
    if (auto* search = registry.find<SmartSearchCubit>(); search && index >= 0) {
        args.currentIndex = index;
        navigation = searchNavigation(*search);
    }
    openDocumentProperties(registry, context, std::move(args), std::move(navigation));
}

}  // namespace corvanta
