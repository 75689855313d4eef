#include "app/main.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "app/app_root.h"
#include "app/app_router.h"
#include "app/auto_updater.h"
#include "app/injection.h"
#include "app/web_view_title_bar.h"
#include "app/window_events.h"
#include "app/workspace_services.h"
#include "corvanta_engine/engine_messenger.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/transfers/widget/file_exists/file_exists_dialog.h"
#include "features/workspace_sync/widget/copy_workspace_changed_dialog.h"
#include "features/workspace_sync/workspace_sync.h"
#include "platform_implementation/ipc_controller.h"
#include "platform_implementation/protocol_handler.h"
#include "utils/clock.h"
#include "utils/corvanta_hydrated_storage.h"
#include "utils/localization.h"
#include "utils/logger.h"
#include "utils/memory_reuse.h"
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

void onWindowReady(QWidget* window, ServiceRegistry& registry) {
    window->setMinimumSize(950, 768);
    // The size stored when the window last closed.
    if (auto* preferences = registry.find<PreferencesStore>()) {
        if (auto size = storedWindowSize(*preferences)) window->resize(*size);
    }
    if (QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window->setWindowTitle(QString::fromLatin1(kWindowTitle));
    window->show();
    // The single-instance listener brings this window to the front, so it needs its handle.
    if (window->winId() && registry.isRegistered<IpcControllerDefault>()) {
        registry.get<IpcControllerDefault>().startSmartUploadListener(
            [window = QPointer<QWidget>(window)] {
                if (!window) return;
                if (window->isMinimized()) window->showNormal();
                window->show();
                window->raise();
                window->activateWindow();
            });
    }
}

namespace {

// Does the writes put off at start-up (a new user's store, a mimeapps.list holding other
// programs' entries) once the window has been exposed: their disk syncs come after the first
// frame, not before it.
class WriteWhenExposed : public QObject {
public:
    WriteWhenExposed(QWindow* window, std::function<void()> write)
        : QObject(window), write_(std::move(write)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            // After the frame of this expose has been drawn.
            QTimer::singleShot(0, this, [this] {
                write_();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> write_;
};

void writeOnceShown(QWidget* window, const std::weak_ptr<CorvantaHydratedStorage>& store,
                    QPointer<ProtocolHandlerDefault> protocol) {
    const auto made = store.lock();
    const bool storeDeferred = made && made->isDeferred();
    if (!storeDeferred && !(protocol && protocol->hasDeferredWrite())) return;
    const auto write = [store, protocol] {
        if (const auto deferred = store.lock()) deferred->createDeferred();
        if (protocol) protocol->writeDeferred();
    };
    if (QWindow* handle = window->windowHandle())
        new WriteWhenExposed(handle, write);
    else
        write();
}

void putIntoView(QWidget* view, QWidget* content) {
    auto* layout = view->layout();
    if (!layout) {
        layout = new QVBoxLayout(view);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    layout->addWidget(content);
}

// The screens that main() put into the view, which shutdown() removes before the services.
QPointer<QWidget>& appRoot() {
    static QPointer<QWidget> root;
    return root;
}

// The time of the running program: every timer of every service comes from it.
Clock& processClock() {
    static SystemClock clock;
    return clock;
}

// The screens' side of the workspace synchronisation: the question, and the reset that makes
// every holder take up the loaded workspace and rebuilds the application below the restart
// holder.
class ScreenWorkspaceAdoption : public IWorkspaceAdoption {
public:
    ScreenWorkspaceAdoption(QWidget* view, ServiceRegistry& registry)
        : view_(view), registry_(registry) {}
    QCoro::Task<std::optional<bool>> askAdoptOtherWorkspace() override {
        QCoro::Task<std::optional<bool>> asking =
            CopyWorkspaceChangedDialog::ask(view_ ? view_->window() : nullptr);
        co_return co_await std::move(asking);
    }
    void resetAndRestart() override {
        resetWorkspace(registry_);
        if (!view_) return;
        for (QWidget* child : view_->findChildren<QWidget*>()) {
            if (auto* restart = dynamic_cast<AppRestart*>(child)) restart->restartApp();
        }
    }

private:
    QPointer<QWidget> view_;
    ServiceRegistry& registry_;
};

AutoUpdater& processUpdater() {
    static AppcastUpdater updater(processClock());
    return updater;
}

}  // namespace

QCoro::Task<void> main(std::vector<QString> arguments, StartupOptions options) {
    ServiceRegistry& registry = options.registry ? *options.registry : getIt;
    QWidget* view = options.view ? options.view : (options.host ? options.host->view() : nullptr);

    // The web view's title-bar window runs instead of the application: no store, no registry
    // and no window set-up.
    if (auto titleBar = parseWebViewTitleBarArguments(arguments)) {
        if (view) putIntoView(view, new WebViewTitleBar(titleBar->webViewId, titleBar->topPadding));
        co_return;
    }

    // The update check runs in the background from the start on; store and side-by-side
    // installations are left to update themselves.
    const QString executable = options.executablePath.isEmpty()
                                   ? QCoreApplication::applicationFilePath()
                                   : options.executablePath;
    startUpdateCheck(executable,
                     ServiceSettings::instance().value(ServiceSettings::kUpdateFeedBase),
                     options.updater ? *options.updater : processUpdater());

    // Every HTTP client made from here on verifies TLS certificates the same way, so the
    // settings come before the services that make clients.
    MyHttpOverrides::install();
    keepFreedMemoryForReuse();

    // The persisted-state store comes before any holder: holders restore themselves from it
    // when they are built. It lives in the user's data folder, since the temporary folder is
    // emptied by the system; older installations kept it there, so it is migrated from there.
    Clock& clock = options.clock ? *options.clock : processClock();
    const QString storeFolder =
        options.storeFolder.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
            : options.storeFolder;
    const QStringList legacy = options.legacyStoreFolders.isEmpty() ? QStringList{QDir::tempPath()}
                                                                    : options.legacyStoreFolders;
    // A new user's store is made once the first window shows.
    auto store = CorvantaHydratedStorage::build(storeFolder, legacy, &clock, /*deferNew=*/true);
    logger().i(QStringLiteral("Corvanta %1 started").arg(QCoreApplication::applicationVersion()));

    // Every service and holder, built once. Without an engine the platform channels get a
    // messenger that nobody answers.
    engine::BinaryMessenger* messenger = options.host ? options.host->messenger() : nullptr;
    if (!messenger) {
        messenger = &registry.registerSingleton(
            std::make_unique<engine::EngineMessenger>(QCoreApplication::instance()));
    }
    ProcessServices process{clock,
                            store,
                            *messenger,
                            options.preferencesFile.isEmpty()
                                ? nullptr
                                : std::make_unique<PreferencesStore>(options.preferencesFile),
                            applicationDataFolder(),
                            nullptr,
                            {}};
    // The screens' side of questions and toasts from the services; registered before them so
    // that it outlives them.
    process.asker = &registry.registerSingleton<UserAsker>(std::make_unique<DialogUserAsker>());
    process.toasts = &registry.registerSingleton(std::make_unique<FlushbarToasts>(clock));
    process.fileExistsPrompt =
        &registry.registerSingleton<FileExistsPrompt>(std::make_unique<FileExistsDialogPrompt>());
    process.workspaceAdoption = std::make_unique<ScreenWorkspaceAdoption>(view, registry);
    registerServices(registry, std::move(process));
    // A start link to a stand-alone page (smart upload, smart search) opens the program there.
    for (const QString& argument : arguments)
        if (auto location = startLocationOfLink(argument)) {
            registry.registerSingleton(std::make_unique<StartLocation>(StartLocation{location}));
            break;
        }
    // The desktop program always runs in normal mode; a workspace reset keeps the mode it finds.
    registry.get<DocumentLibrariesCubit>().setAppMode(AppMode::normal);

    // The URL scheme is registered anew at every start, for this executable's path; its entries
    // stay after the program ends. Start-up waits for it before the app root runs; a change of a
    // mimeapps.list that holds other programs' entries is synced, and waits for the window.
    co_await registry.get<ProtocolHandlerDefault>().registerScheme(QStringLiteral("corvanta"),
                                                                   executable, view != nullptr);

    // The app root, in the locale saved at an earlier start, else the system's.
    Localization::instance().loadStartLocale(&registry.get<PreferencesStore>());
    if (view) {
        appRoot() = new AppRestart(registry);
        putIntoView(view, appRoot());
    }

    // The window is made ready and shown once the first frame is due, so it never shows empty.
    if (view) {
        QPointer<QWidget> window = view->window();
        ServiceRegistry* services = &registry;
        std::weak_ptr<CorvantaHydratedStorage> shownStore = store;
        QPointer<ProtocolHandlerDefault> protocol = &registry.get<ProtocolHandlerDefault>();
        QTimer::singleShot(0, window, [window, services, shownStore, protocol] {
            if (!window) return;
            onWindowReady(window, *services);
            writeOnceShown(window, shownStore, protocol);
        });
    }
    co_return;
}

void shutdown(ServiceRegistry& registry) {
    // A new user's store not made yet (the window closed at once) is made now, while the
    // process's services are all there.
    if (auto* store = registry.find<CorvantaHydratedStorage>()) store->createDeferred();
    // So is the mimeapps.list put off for the window.
    if (auto* protocol = registry.find<ProtocolHandlerDefault>()) protocol->writeDeferred();
    delete appRoot().data();
    registry.reset();
    // The event loop has ended: what the services released with deleteLater (the network
    // accesses and their open TLS connections among them) goes now, while Qt's plug-ins are
    // still loaded, not at the process's end.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // And a client that lives on (the update check's, made once for the process) closes its
    // connections now.
    MyHttpOverrides::closeConnections();
}

}  // namespace corvanta
