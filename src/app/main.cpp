#include "app/main.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include "app/app_root.h"
#include "app/app_router.h"
#include "app/auto_updater.h"
#include "app/engine_context.h"
#include "app/injection.h"
#include "app/web_view_title_bar.h"
#include "app/window_events.h"
#include "app/workspace_services.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/file_manager/widget/file_exists/file_exists_dialog.h"
#include "features/workspace_sync/widget/copy_workspace_changed_dialog.h"
#include "features/workspace_sync/workspace_sync.h"
#include "platform_implementation/ipc_controller.h"
#include "platform_implementation/protocol_handler.h"
#include "utils/auth/token_storage.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/corvanta_hydrated_storage.h"
#include "utils/hydrated_cubit.h"
#include "utils/in_app_notification_utils.h"
#include "utils/localization.h"
#include "utils/logger.h"
#include "utils/my_http_overrides.h"
#include "utils/preferences_store.h"
#include "utils/service_registry.h"
#include "utils/service_settings.h"
#include "utils/widgets/dialog_user_asker.h"
#include "utils/widgets/flushbar_toasts.h"

namespace corvanta {

std::optional<WebViewTitleBarArguments> parseWebViewTitleBarArguments(
    const std::vector<QString>& arguments) {
    if (arguments.size() < 2 || arguments[0] != QLatin1String("web_view_title_bar"))
        return std::nullopt;
    bool ok = false;
    const int id = arguments[1].toInt(&ok);
    if (!ok) return std::nullopt;
    WebViewTitleBarArguments result{id, 0};
    if (arguments.size() >= 3) {
        const int padding = arguments[2].toInt(&ok);
        if (ok) result.topPadding = padding;
    }
    return result;
}

void registerServices() {
    getIt.registerSingleton(std::make_unique<PreferencesStore>());
    // The screens' side of questions and toasts from the services; registered before them so
    // that it outlives them.
    getIt.registerSingleton<UserAsker>(std::make_unique<DialogUserAsker>());
    getIt.registerSingleton<FileExistsPrompt>(std::make_unique<FileExistsDialogPrompt>());
    auto& toasts = getIt.registerSingleton(std::make_unique<FlushbarToasts>());
    // Tokens of sharing mode are kept apart: the mode is read from the registry at every call.
    getIt.registerSingleton(std::make_unique<TokenStorage>([] {
        return getIt.isRegistered<DocumentLibrariesCubit>() &&
               getIt.get<DocumentLibrariesCubit>().appMode() == AppMode::sharing;
    }));
    configureDependencies();
    getIt.get<InAppNotificationUtils>().setSink(&toasts);
    // The connection registry restores itself; the services it calls are looked up when used,
    // so it starts even while some of them are not registered yet.
    getIt.registerSingleton(std::make_unique<DocumentLibrariesCubit>());
    getIt.registerSingleton(std::make_unique<BackendClient>());
    getIt.get<DocumentLibrariesCubit>().setAppMode(AppMode::normal);
    // Row f: the router with its guards.
    getIt.registerSingleton(std::make_unique<AppRouter>(std::make_unique<AuthGuard>(),
                                                        std::make_unique<SmartUploadOnlyGuard>()));
}

void onWindowReady(QWidget* window) {
    window->setMinimumSize(950, 768);
    // The size stored when the window last closed.
    if (getIt.isRegistered<PreferencesStore>()) {
        if (auto size = storedWindowSize(getIt.get<PreferencesStore>())) window->resize(*size);
    }
    if (QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window->setWindowTitle(QString::fromLatin1(kWindowTitle));
    window->show();
    // The single-instance listener, once the window has a handle.
    if (window->winId()) {
        if (IpcControllerDefault* ipc = IpcControllerDefault::instance())
            ipc->startSmartUploadListener([window = QPointer<QWidget>(window)] {
                if (!window) return;
                if (window->isMinimized()) window->showNormal();
                window->show();
                window->raise();
                window->activateWindow();
            });
    }
}

namespace {

void putIntoView(QWidget* view, QWidget* content) {
    auto* layout = view->layout();
    if (!layout) {
        layout = new QVBoxLayout(view);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    layout->addWidget(content);
}

// The screens' side of the workspace synchronisation: the question, and the reset that refills
// the registry and rebuilds the application below the restart holder.
class ScreenWorkspaceAdoption : public IWorkspaceAdoption {
public:
    explicit ScreenWorkspaceAdoption(QWidget* view) : view_(view) {}
    QCoro::Task<std::optional<bool>> askAdoptOtherWorkspace() override {
        QCoro::Task<std::optional<bool>> asking =
            CopyWorkspaceChangedDialog::ask(view_ ? view_->window() : nullptr);
        co_return co_await std::move(asking);
    }
    void resetAndRestart() override {
        getIt.reset();
        registerServices();
        if (auto program = program_.lock()) registerWorkspaceLoader(program);
        if (!view_) return;
        for (QWidget* child : view_->findChildren<QWidget*>()) {
            if (auto* restart = dynamic_cast<AppRestart*>(child)) restart->restartApp();
        }
    }
    void setProgram(std::weak_ptr<ProgramWorkspaceSync> program) { program_ = std::move(program); }

private:
    QPointer<QWidget> view_;
    std::weak_ptr<ProgramWorkspaceSync> program_;
};

AutoUpdater& processUpdater() {
    static AppcastUpdater updater;
    return updater;
}

}  // namespace

QCoro::Task<void> main(std::vector<QString> arguments, StartupOptions options) {
    QWidget* view = options.view
                        ? options.view
                        : (EngineContext::host() ? EngineContext::host()->view() : nullptr);

    // 1. The web view's title-bar window runs instead of the application.
    if (auto titleBar = parseWebViewTitleBarArguments(arguments)) {
        if (view) putIntoView(view, new WebViewTitleBar(titleBar->webViewId, titleBar->topPadding));
        co_return;
    }

    // 3. Update check.
    const QString executable = options.executablePath.isEmpty()
                                   ? QCoreApplication::applicationFilePath()
                                   : options.executablePath;
    startUpdateCheck(executable,
                     ServiceSettings::instance().value(ServiceSettings::kUpdateFeedBase),
                     options.updater ? *options.updater : processUpdater());

    // 4. Process-wide HTTP settings.
    MyHttpOverrides::install();

    // 5. The persisted-state store lives in the user's data folder: the temporary folder is
    // emptied by the system. Older installations kept it there, so it is migrated from there.
    const QString storeFolder =
        options.storeFolder.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
            : options.storeFolder;
    const QStringList legacy = options.legacyStoreFolders.isEmpty() ? QStringList{QDir::tempPath()}
                                                                    : options.legacyStoreFolders;
    auto store = CorvantaHydratedStorage::build(storeFolder, legacy);
    HydratedStorage::set(store);
    logger().i(QStringLiteral("Corvanta %1 started").arg(QCoreApplication::applicationVersion()));

    // 7. Services, and the workspace synchronisation, which lives as long as the store.
    registerServices();
    auto adoption = std::make_unique<ScreenWorkspaceAdoption>(view);
    ScreenWorkspaceAdoption& screens = *adoption;
    const auto workspace = installWorkspaceSync(*store, Clock::instance(), std::move(adoption));
    screens.setProgram(workspace);
    registerWorkspaceLoader(workspace);

    // 8. The URL scheme.
    co_await ProtocolHandlerDefault::instance().registerScheme(QStringLiteral("corvanta"),
                                                               executable);

    // 9. The app root, in the locale saved at an earlier start or the system's.
    Localization::instance().loadStartLocale(&getIt.get<PreferencesStore>());
    if (view) putIntoView(view, new AppRestart);

    // 10. Once the first frame is due, the window is made ready and shown.
    if (view) {
        QPointer<QWidget> window = view->window();
        QTimer::singleShot(0, window, [window] {
            if (window) onWindowReady(window);
        });
    }
    co_return;
}

}  // namespace corvanta
