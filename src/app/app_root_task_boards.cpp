// The task boards' page, list dialogs and toolbar, from the registry.
#include "app/app_root.h"
#include "app/app_router.h"
#include "app/document_properties.h"
#include "app/router_view.h"
#include "app/task_board_wiring.h"
#include "features/auth/cubit/auth_cubit.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/utils/general_connector_api.h"
#include "features/document_types_management/widgets/document_types_services.h"
#include "features/file_manager/cubit/toolbar_state.h"
#include "features/file_manager/widget/file_dialog_picker.h"
#include "features/file_manager/widget/toolbar/item_action_runner.h"
#include "features/file_manager/widget/toolbar/toolbar.h"
#include "features/home/utils/home_launchers.h"
#include "features/notifications/cubit/notifications_cubit.h"
#include "features/permissions/permission_cubit.h"
#include "features/smart_search/widgets/filter/document_type_filter_dialog.h"
#include "features/task_board/cubit/task_board_cubit.h"
#include "features/task_board/widget/task_board_dialogs.h"
#include "features/task_board/widget/task_board_page.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "features/transfers/cubit/actions_view/actions_view_cubit.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/service_registry.h"
#include "utils/toast_sink.h"

namespace corvanta {

// Builds the arguments in layers: the board's connection and library first, then the record's own
// over them. An attached file takes precedence over a task when the request holds both, and the
// board is not read for it.
PropertiesArgs taskBoardPropertiesArgs(const TaskPropertiesRequest& request) {
    PropertiesArgs args;
    args.filesTabSelected = request.filesTab;
    // A record's own library and connection, where it names them.
    const auto place = [&args](const BackEndExternalDocumentResult& record) {
        // An empty library or connection leaves what is already in the arguments: the board's
        // value for a task, nothing for an attached file. A task naming library L2 but no
        // connection, on a board at L1 and T1, ends up with L2 and T1.
        if (!record.documentLibraryGuid.isEmpty()) args.docLibId = record.documentLibraryGuid;
        if (record.library && !record.library->tenantId.isEmpty())
            args.tenantId = record.library->tenantId;
    };
    if (request.file) {
        // A card's attached file opens as the document it is, on its preview.
        args.backEndFile = request.file;
        args.fileId = request.file->documentGuid;
        place(*request.file);
        // Returning here leaves the task board, document type and initial values unset, so the
        // dialog treats the record as a document and not as a task.
        return args;
    }
    const TaskBoard& board = request.board;
    PropertiesTaskBoard taskBoard;
    // A board without an id goes on as 0.
    taskBoard.id = board.id.value_or(0);
    taskBoard.documentType = board.documentType;
    taskBoard.titleField = board.titleCustomField;
    // Files attached to its items go through smart upload with these types.
    taskBoard.smartUploadDocumentTypes = board.smartUploadDocumentTypes;
    if (board.libraryInfo) taskBoard.tenantId = board.libraryInfo->tenantId;
    args.taskBoard = std::move(taskBoard);
    args.docType = board.documentType;
    if (board.libraryInfo) {
        args.tenantId = board.libraryInfo->tenantId;
        args.docLibId = board.libraryInfo->docLibId;
    }
    if (request.task) {
        // An existing task: its id deletes it and reads its values and attachments.
        args.backEndFile = request.task;
        args.fileId = request.task->documentGuid;
        // Has to come after the board's library and connection are set, or those would overwrite
        // the task's own.
        place(*request.task);
    }
    // A new task has neither file nor id, so these presets are what sets it apart: a column's
    // request with cf_12 set to "Open" arrives with that value. They are copied for an existing
    // task too.
    for (auto it = request.initialValues.cbegin(); it != request.initialValues.cend(); ++it)
        args.initialValues.insert(it.key(), it.value());
    return args;
}

// Builds the services on the first call that finds both cubits and the clock, then returns the
// same object, which the app owns. A null result is not remembered, so a later call tries again.
// The backend, permissions, toasts and sign-in state are looked up during that one build;
// registering them afterwards does not reach the services.
TaskBoardScreenServices* App::taskBoardServices() {
    if (taskBoardServices_) return taskBoardServices_.get();
    auto* cubit = registry_.find<TaskBoardCubit>();
    auto* libraries = registry_.find<DocumentLibrariesCubit>();
    if (!cubit || !libraries || !registry_.isRegistered<Clock>()) return nullptr;
    // The import's open-file dialog: the platform's, over the active window.
    static FileDialogPicker picker(nullptr);
    // The cubit gets a bare pointer, which stays valid after this function returns because the
    // picker is static.
    cubit->setFilePicker(&picker);
    auto s = std::make_unique<TaskBoardScreenServices>();
    s->cubit = cubit;
    s->clock = &registry_.get<Clock>();
    s->backend = registry_.find<BackendClient>();
    auto* permissions = registry_.find<PermissionCubit>();
    // Captures the cubit, not its lists, so each call reads the current rights. Without a
    // permission cubit nobody counts as an admin.
    s->adminTenantIds = [permissions] {
        return permissions ? permissions->state().adminTenantIds : QStringList();
    };
    s->adminDriveIds = [permissions] {
        return permissions ? permissions->state().adminDriveIds : QStringList();
    };
    // Ids match regardless of case. A custom name wins unless it is missing or empty, then the
    // display name is used; an unknown connection gives an empty label.
    s->connectionLabel = [libraries](const QString& tenantId) {
        for (const auto& c : libraries->state().connectionList())
            if (c.tenantId.compare(tenantId, Qt::CaseInsensitive) == 0)
                return c.customName && !c.customName->isEmpty() ? *c.customName : c.displayName;
        return QString();
    };
    s->connectionIcon = [libraries](const QString& tenantId) {
        for (const auto& c : libraries->state().connectionList())
            if (c.tenantId.compare(tenantId, Qt::CaseInsensitive) == 0) return c.iconPath();
        return QString();
    };
    s->pickers = documentTypesServices().pickers;
    BackendClient* backend = s->backend;
    s->documentTypes = libraryDocumentTypeSource(*libraries, backend);
    s->librarySelectionItems = libraryChoicesOf(registry_);
    // The connector API is looked up on each call, unlike the backend above, so one registered
    // later is still found.
    s->libraryIdOf = [this](LibrarySelectionItem item) {
        return taskBoardLibraryId(registry_.find<GeneralConnecorApi>(), std::move(item));
    };
    // A task, one of its files, or a new task of a column opens in the properties dialog: a
    // file as the document it is, a task with its board's type and title field.
    if (!taskProperties_ && registry_.find<BackendClient>())
        taskProperties_ = [this](QWidget* context,
                                 TaskPropertiesRequest request) -> QCoro::Task<void> {
            co_await openDocumentProperties(registry_, context, taskBoardPropertiesArgs(request));
        };
    // Stays unset when no opener existed before and there is no backend to open with.
    s->openProperties = taskProperties_;
    if (auto* toasts = registry_.find<ToastSink>())
        s->toast = [toasts](const Toast& toast) { toasts->showToast(toast); };
    // Runs once for each toolbar wanted. The toolbar's state holder is a child of the same parent,
    // so it is deleted along with it.
    s->appToolbar = [this, cubit](QWidget* parent) -> QWidget* {
        auto* holder = new file_manager::ToolbarCubit(parent);
        ToolbarServices bar{*holder, registry_.get<Clock>(), itemActions_.get(),
                            itemActions_ ? itemActions_->clipboard() : nullptr};
        bar.actionsView = registry_.find<ActionsViewCubit>();
        bar.queue = registry_.find<ActionsQueueCubit>();
        // The bell counts and opens the home page's notifications, as on the other pages.
        addNotificationHooks(bar, parent, homeNews_);
        // The account menu closes the row on every page of a wide window.
        bar.userMenu = userMenuBuilder();
        // Becomes null when the cubit is destroyed, so a toolbar that outlives it neither reloads
        // nor shows loading.
        QPointer<TaskBoardCubit> boards(cubit);
        bar.refreshPage = [boards] {
            if (boards) boards->loadBoards();
        };
        bar.pageHolder = cubit;
        bar.pageLoading = [boards] { return boards && boards->state().loading; };
        return new Toolbar(std::move(bar), file_manager::ToolbarMode::taskBoard, parent);
    };
    s->transfersView = transfersPanel();
    s->librariesHolder = libraries;
    // Copied from the document type source, so that has to be assigned first.
    s->libraryIds = s->documentTypes.libraryIds;
    auto* auth = registry_.find<AuthCubit>();
    // Without a sign-in cubit only the app mode decides; in sharing mode reloading is refused even
    // with every connection signed in.
    s->reloadAllowed = [auth, libraries] {
        return (!auth || auth->allTenantsAuthenticated()) &&
               libraries->appMode() != AppMode::sharing;
    };
    taskBoardServices_ = std::move(s);
    return taskBoardServices_.get();
}

void App::showTaskBoardList(QWidget* context, TaskBoardListDialogType type) {
    // Returns without waiting for the dialog, which works on the services by reference, so they
    // must stay alive while it is open.
    if (auto* services = taskBoardServices())
        QCoro::connect(showTaskBoardListDialog(context, *services, type), this, [] {});
}

// Needs the cubits and the clock registered beforehand; otherwise neither the route nor the
// launcher is set up.
void App::registerTaskBoardPages() {
    if (!taskBoardServices()) return;
    router_->setPageBuilder(QStringLiteral("TaskBoardRoute"),
                            [this](const RouteMatch&, const StackEntry&, QWidget*) -> QWidget* {
                                // Dereferenced without a check because the test above has already
                                // built and stored the services.
                                return new TaskBoardPage(*taskBoardServices());
                            });
    if (auto* launchers = registry_.find<HomeLaunchers>())
        launchers->set(QString::fromLatin1(HomeLaunchers::createTaskBoard), [this] {
            // The view is read when the launcher runs, so the launcher may be set before the view
            // exists; until then it does nothing.
            if (routerView_) showTaskBoardList(routerView_, TaskBoardListDialogType::create);
        });
}

}  // namespace corvanta
