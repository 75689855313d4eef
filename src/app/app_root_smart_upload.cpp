// Smart upload's place in the program: its services from the registry and its entries (drawer,
// upload sheet, "Smart Upload" of a stored file, links, drops).
#include "app/app_root_smart_upload.h"

#include "features/task_board/cubit/task_board_cubit.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "app/app_root.h"
#include "app/app_router.h"
#include "features/auth/cubit/auth_cubit.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/interfaces/document_library_services.h"
#include "features/document_library/utils/general_connector_api.h"
#include "features/document_types_management/widgets/path_selection_dialog.h"
#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/utils/avatar_photo_cache.h"
#include "features/file_manager/utils/metadata_readers.h"
#include "features/home/utils/home_launchers.h"
#include "features/smart_upload/pages/smart_upload_page.h"
#include "features/smart_upload/utils/smart_upload_intake.h"
#include "features/smart_upload/widget/smart_upload_dialog.h"
#include "features/smart_upload/widget/smart_upload_drop_region.h"
#include "features/theme/theme_cubit.h"
#include "features/transfers/cubit/copy_action/conversion_services.h"
#include "features/transfers/cubit/copy_action/copy_action_cubit.h"
#include "features/transfers/cubit/file_exists/file_exists_cubit.h"
#include "features/transfers/cubit/upload/upload_file_cubit.h"
#include "features/transfers/widget/file_upload/file_upload_dialog.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/localization.h"
#include "utils/log_utils.h"
#include "utils/service_registry.h"
#include "utils/toast_sink.h"

namespace corvanta {
namespace {

// The sink is looked up at each call. Without a registered one the message is dropped silently.
void showErrorToast(ServiceRegistry* registry, const QString& message) {
    if (auto* toasts = registry->find<ToastSink>()) {
        Toast t;
        t.kind = Toast::Kind::error;
        t.message = message;
        toasts->showToast(t);
    }
}

// The result is null in three cases: the holder is not registered, the chosen callback is not set,
// or the callback itself has no tab to give. Callers have to expect null.
FileManagerCubit* fileManagerOf(ServiceRegistry* registry, bool lastSelected) {
    auto* managers = registry->find<SmartUploadFileManagers>();
    if (!managers) return nullptr;
    const auto& which = lastSelected ? managers->lastSelected : managers->selected;
    return which ? which() : nullptr;
}

// The picker, then smart upload; files continued as plain uploads go to the folder of the last
// selected file-manager tab, if there is one.
QCoro::Task<void> runPicker(ServiceRegistry* registry, QPointer<QWidget> context,
                            std::vector<BackEndDocumentTypeResult> types = {}) {
    auto services = smartUploadDialogServices(*registry);
    // The offer of a plain upload is settled before the picker opens, by whether there is a last
    // selected tab at that moment.
    services.plainUploadAvailable = fileManagerOf(registry, true) != nullptr;
    const auto plain =
        co_await SmartUplaodPickerUtils::document(context, std::move(services), std::move(types));
    // The widget may have been destroyed while the picker was open, and the guarded pointer is
    // then null. An empty answer means there is nothing to continue as a plain upload.
    if (!plain || !context) co_return;
    // The tab is asked for again because it may have changed or closed during the wait. A null one
    // is handled by the called function, which then does nothing.
    co_await continueAsPlainUpload(*registry, context, fileManagerOf(registry, true), *plain);
}

// What happens to dropped paths: the plain upload for folders into the selected tab's folder,
// otherwise smart upload of the files, offering the plain upload only where it has a target.
QCoro::Task<void> handleDroppedPaths(ServiceRegistry* registry, QPointer<QWidget> context,
                                     QStringList paths) {
    // The tab is fixed at the time of the drop, so switching tabs while a dialog is open does not
    // redirect the files. If that tab is destroyed in the meantime the guarded pointer becomes
    // null and the plain upload is not started.
    QPointer<FileManagerCubit> tab(fileManagerOf(registry, false));
    const DropPlan plan = planDroppedPaths(paths, tab != nullptr);
    // The skipped paths are reported first and do not stop the rest: with one skipped path and two
    // usable ones, the toast appears and the two go on below.
    if (!plan.skipped.isEmpty())
        showErrorToast(registry, corvanta::tr("file_manager.smart_upload.skipped") + u' ' +
                                     plan.skipped.join(QStringLiteral(", ")));
    // When the plan holds plain-upload paths, only those are handled and the smart-upload part
    // below is not reached.
    if (!plan.plainUpload.isEmpty()) {
        co_await continueAsPlainUpload(*registry, context, tab, plan.plainUpload);
        co_return;
    }
    if (plan.smartUpload.isEmpty() || !context) co_return;
    SmartUploadOptions options;
    options.showContinueWhitoutSmartUpload = plan.offerPlainUpload;
    const auto result = co_await showSmartUploadDialog(
        context, smartUploadDialogServices(*registry), plan.smartUpload, std::move(options));
    // Only a result of true goes on to the plain upload, with the same paths that smart upload was
    // given. The context is tested again since the dialog may have outlasted it.
    if (result == true && context)
        co_await continueAsPlainUpload(*registry, context, tab, plan.smartUpload);
}

}  // namespace

// The clock is the one service fetched with get and so required. The others are looked up with
// find, and a missing one leaves the callbacks that depend on it unset. The callbacks keep plain
// pointers to the registry and its services, so they must not be called once the registry is
// destroyed. Each dialog gets a freshly built set.
SmartUploadDialogServices smartUploadDialogServices(ServiceRegistry& registry) {
    SmartUploadDialogServices d;
    // This is a reference into the result, so whatever is set on it below ends up in the holder of
    // the returned value.
    SmartUploadServices& s = d.holder;
    ServiceRegistry* r = &registry;
    s.clock = &registry.get<Clock>();
    if (auto* libraries = registry.find<DocumentLibrariesCubit>()) {
        // The state is read at each call, so connections and libraries that change after this set
        // was built are still seen.
        s.cloudConnections = [libraries] { return libraries->state().cloudConnections(); };
        s.libraries = [libraries] {
            std::vector<std::pair<QString, QString>> out;
            for (const auto& l : libraries->state().myLibraries)
                out.emplace_back(l.lib.id, l.tenantIdText());
            return out;
        };
        s.libraryInfo = [libraries](const QString& id) { return libraries->getLibrary(id); };
    }
    auto* backend = registry.find<BackendClient>();
    if (backend) {
        addBackendServices(s, *backend);
        d.suggestions =
            [backend](
                int field, int type, QString text, std::optional<QString> tenant,
                std::optional<QString> library) -> QCoro::Task<std::vector<BackEndTagSuggestion>> {
            // The coroutine is an inner lambda without captures that receives everything as
            // parameters. Parameters are copied into the coroutine's frame and survive its
            // suspensions, while captures live in the closure object, which may be gone by the
            // time the coroutine resumes.
            return [](BackendClient* b, int f, int t, QString typed, std::optional<QString> tn,
                      std::optional<QString> l) -> QCoro::Task<std::vector<BackEndTagSuggestion>> {
                try {
                    // Awaiting inside the try block is what brings the exception of a failed
                    // request here. Returning the task unawaited would let it pass by the handler.
                    co_return co_await b->getCustomFieldTagSuggestionsV2(f, t, typed, tn, l);
                } catch (const std::exception&) {
                    // A failed request counts as no suggestions, so typing in the field goes on
                    // without an error.
                    co_return std::vector<BackEndTagSuggestion>{};
                }
            }(backend, field, type, std::move(text), std::move(tenant), std::move(library));
        };
    }
    // People fields show their people's photos, as the properties dialog's do.
    d.photos = registry.find<AvatarPhotoCache>();
    if (auto* connectors = registry.find<GeneralConnecorApi>())
        s.librarySelectionItems = [connectors](QString tenantId) {
            return connectors->getLibrarySelectionItems(std::move(tenantId));
        };
    // The two metadata readers need no registered service and are therefore set unconditionally.
    s.emailMeta = [](QString path) { return getEmailMeta(std::move(path)); };
    s.imageMeta = [](QString path) { return getImageMeta(std::move(path)); };
    if (auto* exists = registry.find<FileExistsCubit>())
        s.registerBatch = [exists](bool several) { return exists->registerNewBatch(several); };
    if (auto* uploads = registry.find<UploadFileCubit>())
        s.uploadFile = [uploads](UploadRequest request) -> QCoro::Task<void> {
            // The pointer and the request are passed as parameters for the same reason as in the
            // suggestions above: the frame must own them across the await.
            return [](UploadFileCubit* u, UploadRequest req) -> QCoro::Task<void> {
                co_await u->uploadFile(std::move(req));
            }(uploads, std::move(request));
        };
    if (auto* listings = registry.find<FileManagerSingleton>()) {
        // A document type without a library id has no repository to look up and gives null, as the
        // optional id must not be dereferenced when empty.
        s.repositoryOf = [listings](const BackEndDocumentTypeResult& type) {
            return type.documentLibraryGuid
                       ? listings->getRepository(*type.documentLibraryGuid, type.tenantId)
                       : nullptr;
        };
        s.tempRepository = [listings](LibrarySelectionItem item) {
            return listings->getTempRepository(std::move(item));
        };
    }
    // An uploaded attachment reaches its task's card: through the hook the task boards fill, or
    // the board holder itself.
    s.addFileToItem = [r](QString taskId, int boardId, BackEndExternalDocumentResult doc) {
        // A filled hook takes precedence, and the board holder is used only when the hook is
        // missing or empty, so the document is added once and not twice. With neither present it
        // is dropped. Both are looked up at the time of the call, so a hook filled after this set
        // was built still counts.
        if (auto* hook = r->find<SmartUploadTaskBoardHook>(); hook && hook->addFileToItem)
            hook->addFileToItem(taskId, boardId, std::move(doc));
        else if (auto* boards = r->find<TaskBoardCubit>())
            boards->addFileToItem(taskId, boardId, doc);
    };
    // Looked up when an upload ends: the sink outlives no registry.
    s.toast = [r](const Toast& toast) {
        if (auto* toasts = r->find<ToastSink>()) toasts->showToast(toast);
    };
    d.viewer = defaultFileViewerServices(registry.get<Clock>(), backend, registry.find<LogUtils>());
    // This has to follow the assignment of the whole viewer set above, which would otherwise
    // overwrite it.
    d.viewer.showError = [r](QWidget*, const QString& message) { showErrorToast(r, message); };
    d.pickFolder = [](QWidget* context, std::shared_ptr<IFileManagerRepository> repository,
                      QString base) {
        return showPathSelectionDialog(context, std::move(repository), std::move(base));
    };
    d.showError = [r](QWidget*, const QString& message) { showErrorToast(r, message); };
    if (backend) d.documentTypes = documentTypesServicesOf(registry);
    // A template's card is edited like the set-up wizard's, its folder picked in its library.
    if (auto* libraries = registry.find<DocumentLibrariesCubit>(); backend && libraries) {
        // Template editing needs references to both the backend and the libraries. If either is
        // missing the field stays unset.
        SetupViewServices editing;
        editing.clock = &registry.get<Clock>();
        editing.editServices = documentTypeEditServices(*backend, *libraries);
        editing.selectDirectory = templateDirectoryPicker(registry);
        d.templateEditing = std::move(editing);
    }
    return d;
}

// The returned function looks up the listings and the repository when it is called, so libraries
// added later can be picked from too. The registry must outlive it.
std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString driveId)>
templateDirectoryPicker(ServiceRegistry& registry) {
    ServiceRegistry* r = &registry;
    return [r](QWidget* context, QString driveId) -> QCoro::Task<std::optional<QString>> {
        auto* listings = r->find<FileManagerSingleton>();
        auto repository = listings ? listings->getRepository(driveId) : nullptr;
        // Without listings or without a repository for this drive the answer is empty and no
        // dialog opens.
        if (!repository) co_return std::nullopt;
        // The captured registry pointer is read only before this await. Using it afterwards would
        // depend on the caller keeping the function object alive until the dialog closes.
        co_return co_await showPathSelectionDialog(context, repository);
    };
}

// Entries are attached only to services already registered at this point, so the task boards, home
// launchers and conversion services have to be registered first. The window function is stored and
// called at each use, so every entry opens over the window that is current then.
void registerSmartUploadEntries(ServiceRegistry& registry, std::function<QWidget*()> window) {
    // An existing holder is kept, since registering a new one would lose the callbacks already set
    // on it. After these two checks the get calls below can rely on the hook being there.
    if (!registry.isRegistered<SmartUploadTaskBoardHook>())
        registry.registerSingleton(std::make_unique<SmartUploadTaskBoardHook>());
    if (!registry.isRegistered<SmartUploadFileManagers>())
        registry.registerSingleton(std::make_unique<SmartUploadFileManagers>());
    // A file uploaded for a task shows on its card.
    if (auto* boards = registry.find<TaskBoardCubit>()) {
        // The hook may outlive the board holder, so the callback keeps a guarded pointer and does
        // nothing once the holder is destroyed.
        QPointer<TaskBoardCubit> holder(boards);
        registry.get<SmartUploadTaskBoardHook>().addFileToItem =
            [holder](QString taskId, int boardId, BackEndExternalDocumentResult document) {
                if (holder) holder->addFileToItem(taskId, boardId, document);
            };
    }
    registry.get<SmartUploadTaskBoardHook>().window = window;
    ServiceRegistry* r = &registry;
    if (auto* launchers = registry.find<HomeLaunchers>())
        launchers->set(QString::fromLatin1(HomeLaunchers::smartUpload),
                       [r, window] { runPicker(r, QPointer<QWidget>(window())); });
    if (auto* conversion = registry.find<ConversionServices>())
        conversion->showSmartUploadDialog = [r, window](QStringList paths) -> QCoro::Task<void> {
            // The window is resolved here, when the dialog is requested, and handed over as a
            // parameter together with the paths, so that the coroutine's frame holds them during
            // the wait.
            return [](ServiceRegistry* reg, QPointer<QWidget> context,
                      QStringList p) -> QCoro::Task<void> {
                SmartUploadOptions options;
                // The caller gets no result back, so a choice to continue as a plain upload would
                // have nowhere to go and is not offered.
                options.showContinueWhitoutSmartUpload = false;
                co_await showSmartUploadDialog(context, smartUploadDialogServices(*reg), p,
                                               std::move(options));
            }(r, QPointer<QWidget>(window()), std::move(paths));
        };
}

QCoro::Task<void> smartUploadForTask(ServiceRegistry& registry, QStringList paths,
                                     TaskSmartUpload task) {
    auto* hook = registry.find<SmartUploadTaskBoardHook>();
    // The window given by the hook comes first, and the active window replaces it when the hook,
    // its function or the window itself is missing. The context can still be null after both.
    QPointer<QWidget> context(hook && hook->window ? hook->window() : nullptr);
    if (!context) context = QApplication::activeWindow();
    SmartUploadOptions options;
    options.documentTypes = std::move(task.documentTypes);
    options.showContinueWhitoutSmartUpload = false;
    options.taskBoardId = task.boardId;
    options.taskId = task.taskId;
    // The task's tenant selects the connection, ignoring case: a task with "AB12" matches a
    // connection with "ab12". If several match, the last one stays selected, and with no match or
    // no tenant no connection is preselected.
    if (auto* libraries = registry.find<DocumentLibrariesCubit>(); libraries && task.tenantId)
        for (const auto& c : libraries->state().connectionList())
            if (c.tenantId.compare(*task.tenantId, Qt::CaseInsensitive) == 0)
                options.selectedConnection = c;
    co_await showSmartUploadDialog(context, smartUploadDialogServices(registry), std::move(paths),
                                   std::move(options));
}

// The paths are filtered, the user is asked, and only a confirmed request opens the upload dialog.
// The registry is held by reference across both waits and must outlive them.
QCoro::Task<void> openSmartUploadFromLink(ServiceRegistry& registry, QWidget* context,
                                          QStringList paths) {
    // The flag is shared by all calls, whichever window they come from. The box does not block the
    // event loop, so a second link can arrive while the first one waits, and it is dropped instead
    // of stacking another box.
    static bool confirming = false;
    if (confirming) {
        qDebug() << "A smart-upload link is already waiting for confirmation; this one is dropped";
        co_return;
    }
    QStringList skipped;
    const QStringList files = smartUploadFiles(paths, &skipped);
    // Unusable paths are named in a toast, and the remaining files are still offered. If none
    // remain, no question is asked.
    if (!skipped.isEmpty())
        showErrorToast(&registry, QStringLiteral("Smart upload cannot open: ") +
                                      skipped.join(QStringLiteral(", ")));
    if (files.isEmpty()) co_return;
    QPointer<QWidget> guard(context);
    // The flag is set only after the early returns above, which would otherwise leave it on and
    // block later links.
    confirming = true;
    auto* box =
        new QMessageBox(QMessageBox::Question, corvanta::tr("file_manager.toolbar.smartUpload"),
                        QStringLiteral("A link asks to upload this file with smart upload. "
                                       "Nothing is sent before you confirm.\n\n") +
                            files.join(u'\n'),
                        QMessageBox::NoButton, context ? context->window() : nullptr);
    box->setObjectName(QStringLiteral("smartUploadLinkConfirm"));
    // The text contains file names taken from the link. As plain text, a name that looks like
    // markup is shown letter for letter instead of being rendered.
    box->setTextFormat(Qt::PlainText);
    auto* ok =
        box->addButton(corvanta::tr("file_manager.toolbar.smartUpload"), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("smartUploadLinkOpen"));
    ok->setAccessibleName(ok->text());
    auto* cancel = box->addButton(corvanta::tr("common.cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("smartUploadLinkCancel"));
    cancel->setAccessibleName(cancel->text());
    // The box deletes itself on closing, so neither it nor its buttons may be used after the wait
    // below. The answer is kept in a local variable for that reason.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // Anything other than a click on the smart upload button, such as Cancel, leaves this false.
    bool accepted = false;
    // The slot writes to a local variable of the coroutine by reference. That variable stays alive
    // because the coroutine is suspended until the box has finished.
    QObject::connect(box, &QMessageBox::buttonClicked,
                     [&accepted, ok](QAbstractButton* b) { accepted = b == ok; });
    // This returns at once, and the coroutine waits on the next line while the program keeps
    // handling events. With window modality only the window of the context is blocked, along with
    // its parents.
    box->open();
    co_await dialogFinished(box);
    confirming = false;
    // The page the link was opened over may have been destroyed while the question was open, in
    // which case even an accepted request ends here.
    if (!accepted || !guard) co_return;
    SmartUploadOptions options;
    options.showContinueWhitoutSmartUpload = false;
    co_await showSmartUploadDialog(guard, smartUploadDialogServices(registry), files,
                                   std::move(options));
}

// The drop callback holds the page by a guarded pointer and ignores drops once it is gone. The
// returned task is not awaited: handling goes on by itself after the callback returns.
void installSmartUploadDropRegion(ServiceRegistry& registry, QWidget* page) {
    ServiceRegistry* r = &registry;
    QPointer<QWidget> guard(page);
    new SmartUplaodDropRegion(page, [r, guard](QStringList paths) {
        if (guard) handleDroppedPaths(r, guard, std::move(paths));
    });
}

// A request that lacks the tab, the context or any of the four services ends quietly, without a
// message to the user. Callers can therefore pass a tab that may have closed.
QCoro::Task<void> continueAsPlainUpload(ServiceRegistry& registry, QPointer<QWidget> context,
                                        QPointer<FileManagerCubit> tab, QStringList paths) {
    auto* listings = registry.find<FileManagerSingleton>();
    auto* uploads = registry.find<UploadFileCubit>();
    auto* copies = registry.find<CopyActionCubit>();
    auto* exists = registry.find<FileExistsCubit>();
    if (!tab || !listings || !uploads || !copies || !exists || !context) co_return;
    // The dialog takes shared ownership, but the caller has only a guarded pointer. The owning
    // pointer is found by address among the listed tabs, because making a new shared pointer from
    // the raw one would give the tab a second, independent owner. A tab that is no longer listed
    // is not uploaded to.
    std::shared_ptr<FileManagerCubit> holder;
    for (const auto& c : listings->cubits())
        if (c.get() == tab.data()) holder = c;
    if (!holder) co_return;
    co_await showFileUploadDialog(FileUploadTargets{*uploads, *copies, *exists}, std::move(holder),
                                  std::move(paths), {}, context);
}

// The route gets its builder only when sign-in and backend are both registered, so this has to run
// after them. The page's other services are looked up when it is built and may be missing.
void App::registerSmartUploadPage() {
    auto* auth = registry_.find<AuthCubit>();
    auto* backend = registry_.find<BackendClient>();
    if (!auth || !backend) return;
    // Reached by opening the program at its address only, as the stand-alone library page is.
    router_->setPageBuilder(
        QStringLiteral("SmartUploadRoute"),
        [this, auth, backend](const RouteMatch&, const StackEntry& entry, QWidget*) -> QWidget* {
            auto* libraries = registry_.find<DocumentLibrariesCubit>();
            auto* factory = registry_.find<IRepositoryFactory>();
            auto* listings = registry_.find<FileManagerSingleton>();
            SmartUploadPageServices services;
            services.signIn = [auth](std::optional<QString> hint) {
                return auth->runWebFlow(std::move(hint));
            };
            services.lookUp = [this](QString driveId, QString siteId) {
                return lookUpLibrary(std::move(driveId), std::move(siteId));
            };
            services.documentTypes = [backend](DocumentLibraryInfo library) {
                return backend->loadDocumentTypesByDocLib({library.lib.id}, true, std::nullopt);
            };
            // The callback reports whether the library now has a repository. Each false return
            // comes before anything is stored, so a failed attempt leaves the listings unchanged.
            services.registerLibrary = [libraries, factory,
                                        listings](const DocumentLibraryInfo& found) {
                if (!libraries || !factory || !listings) return false;
                DocumentLibraryInfo library = found;
                const auto primary = libraries->getPrimaryTenant();
                // A library found without a tenant takes the primary one, which the search below
                // needs. For example, with no tenant and a primary "T1", the library becomes "T1"
                // and matches the connection "t1", as case is ignored.
                if (!library.tenantId && primary) library.tenantId = primary->tenantId;
                std::optional<TenantInfo> connection;
                for (const auto& c : libraries->state().connectionList())
                    if (c.tenantId.compare(library.tenantIdText(), Qt::CaseInsensitive) == 0)
                        connection = c;
                // Without a matching connection there is nothing to build the repository from, and
                // the optional below must not be dereferenced empty.
                if (!connection) return false;
                auto repository = factory->fromConfig(library, *connection);
                if (!repository) return false;
                // The completed copy is stored, not the library as found, so the listing carries
                // the tenant filled in above.
                listings->setRepository(library, repository);
                return true;
            };
            services.setTheme = [this](ThemeMode mode) { theme_->changeTheme(mode); };
            ServiceRegistry* r = &registry_;
            services.pickAndUpload = [r](QWidget* context,
                                         std::vector<BackEndDocumentTypeResult> types) {
                return runPicker(r, QPointer<QWidget>(context), std::move(types));
            };
            services.transfersPanel = transfersPanel();
            services.leave = [this] { router_->replaceAll(QStringLiteral("/")); };
            return new SmartUploadPage(SmartUploadPageArgs::fromQuery(entry.query),
                                       std::move(services));
        });
}

}  // namespace corvanta
