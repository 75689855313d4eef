/*
 * Runs the home page's start-up work and reacts to changes in sign-in, libraries, received links
 * and quick setup. HomeStart reaches the rest of the program through its hooks and skips a step
 * whose hook is not set. Work that waits goes through after() or a coroutine; the coroutines of
 * HomeStart check a shared alive flag before they touch the object again. The free functions below
 * handle a received link: runHomeDeepLinkAction checks it and decides what opens, and
 * homeLinkLookups supplies its look-ups.
 */
#include "features/home/utils/home_start.h"

#include <QDebug>
#include <QPointer>

#include "features/storage/repositories/i_file_manager_repository.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/cubit.h"

namespace corvanta {

HomeStart::HomeStart(HomeStartHooks hooks, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)), workspaces_([this]() -> QCoro::Task<void> {
          // A missing sign-in hook counts as ready and a missing sharing hook as not sharing, so
          // neither holds back the load.
          const bool ready = !hooks_.allTenantsAuthenticated || hooks_.allTenantsAuthenticated();
          const bool sharing = hooks_.sharingMode && hooks_.sharingMode();
          if (!ready || sharing || !hooks_.loadWorkspaces) co_return;
          co_await hooks_.loadWorkspaces();
      }) {
    // The starting counts are taken before the signals are connected, so the first change is
    // compared with the real number and not taken for a difference.
    if (hooks_.connectionCount) lastConnectionCount_ = hooks_.connectionCount();
    if (hooks_.credentialsNeedingSignIn) lastNeedingSignIn_ = hooks_.credentialsNeedingSignIn();
    if (hooks_.auth) {
        connect(hooks_.auth, &CubitBase::changed, this, [this] {
            loadWorkspaces();
            checkSecondaryConnections();
            if (hooks_.credentialsNeedingSignIn) {
                const int now = hooks_.credentialsNeedingSignIn();
                // A change in either direction asks for the check: 0 to 1 as well as 1 to 0.
                if (now != lastNeedingSignIn_ && hooks_.checkPermissions) hooks_.checkPermissions();
                lastNeedingSignIn_ = now;
            }
        });
    }
    if (hooks_.libraries && hooks_.connectionCount) {
        connect(hooks_.libraries, &CubitBase::changed, this, [this] {
            const int now = hooks_.connectionCount();
            // Only a falling count is a removal: 3 to 2 calls the hook, 2 to 3 just moves the
            // remembered count.
            if (now < lastConnectionCount_ && hooks_.onConnectionRemoved)
                hooks_.onConnectionRemoved();
            lastConnectionCount_ = now;
        });
    }
    if (hooks_.watcher)
        connect(hooks_.watcher, &CubitBase::changed, this, [this] { onWatcherChanged(); });
    if (hooks_.quickSetup)
        connect(hooks_.quickSetup, &CubitBase::changed, this, [this] { onQuickSetupChanged(); });
}

HomeStart::~HomeStart() {
    *alive_ = false;
}

void HomeStart::after(int ms, std::function<void()> run) {
    // Without a clock the delay falls away and run is called before this method returns.
    if (!hooks_.clock) return run();
    // Timers that fired are dropped here, never from inside their own tick.
    std::erase_if(timers_, [](const auto& t) { return !t->isActive(); });
    timers_.push_back(hooks_.clock->createTimer());
    timers_.back()->start(std::chrono::milliseconds(ms), false, std::move(run));
}

void HomeStart::start() {
    if (started_) return;
    started_ = true;
    after(kStartDelayMs, [this] {
        loadWorkspaces();
        checkSecondaryConnections();
        // The start link names one request of the user; it is acted on once per run.
        if (hooks_.run && hooks_.run->startLinkRead) return;
        // Set before the links are read, so another HomeStart that shares this run object still
        // loads its workspaces but leaves the links alone.
        if (hooks_.run) hooks_.run->startLinkRead = true;
        if (hooks_.readInitialLinks) hooks_.readInitialLinks();
    });
}

void HomeStart::checkSecondaryConnections() {
    // Each sign-in change leads here, so setupOpen_ keeps a second dialog from opening while the
    // first is awaited.
    if (setupOpen_ || !hooks_.secondaryConnectionsNeedingSignIn) return;
    if (hooks_.secondaryConnectionsNeedingSignIn() < 1 || !hooks_.showSetupConnections) return;
    openSetupConnections();
}

QCoro::Task<void> HomeStart::openSetupConnections() {
    setupOpen_ = true;
    // The copy lives in the coroutine's frame. After the wait this object may be gone, and then
    // alive_ itself could not be read.
    const auto alive = alive_;
    try {
        co_await hooks_.showSetupConnections();
    } catch (const std::exception& error) {
        qWarning().noquote() << "Setup connections failed:" << error.what();
    }
    // Reached after a failure too, so a later sign-in change can open the dialog again.
    if (*alive) setupOpen_ = false;
}

void HomeStart::onWatcherChanged() {
    // The state is copied before clear() empties the watcher, because the delayed action still
    // needs it.
    const SmartUploadWatcherState received = hooks_.watcher->state();
    if (!received.paths && !received.deepLinkStart) return;
    hooks_.watcher->clear();
    after(kLinkDelayMs, [this, received] {
        qDebug().noquote() << "Deep link received";
        if (hooks_.runDeepLinkAction) hooks_.runDeepLinkAction(received);
    });
}

QCoro::Task<void> HomeStart::onQuickSetupChanged() {
    if (!hooks_.quickSetupHost) co_return;
    const std::optional<QString> host = hooks_.quickSetupHost();
    if (!host || host->isEmpty() || !hooks_.checkConnectionAlreadyExists) co_return;
    const auto alive = alive_;
    const bool exists = co_await hooks_.checkConnectionAlreadyExists(*host);
    // The flag is tested before hooks_ is used again, as the object may have been destroyed during
    // the wait.
    if (!*alive || exists) co_return;
    if (hooks_.pageShown && !hooks_.pageShown()) co_return;
    if (hooks_.openAddConnection) hooks_.openAddConnection(*host);
}

// Hooks and state are taken by value so that they last while the coroutine is suspended; shown
// refers to that copy. Paths go first: a state with paths does not get as far as its document
// link.
QCoro::Task<void> runHomeDeepLinkAction(HomeLinkHooks hooks, SmartUploadWatcherState state) {
    const auto shown = [&hooks] { return !hooks.pageShown || hooks.pageShown(); };
    if (state.paths) {
        for (const QString& path : *state.paths) {
            // One unsuitable path rejects the whole link: of three files with one missing, none is
            // opened.
            if (!isSafeSmartUploadPath(path)) {
                qWarning().noquote() << "Smart-upload link ignored: not an existing local file";
                co_return;
            }
        }
        if (!shown()) co_return;
        if (!hooks.openSmartUpload) {
            qInfo().noquote() << "Smart-upload link received; smart upload is not available";
            co_return;
        }
        hooks.openSmartUpload(*state.paths);
        co_return;
    }
    if (!state.deepLinkStart) co_return;
    const DeepLinkStart link = *state.deepLinkStart;
    if (!isSafeLinkDocumentId(link.documentId)) {
        qWarning().noquote() << "Open-file link ignored: the document id is not a plain id";
        co_return;
    }
    if (!hooks.hasRepository || !hooks.hasRepository(link.driveId, link.tenantId)) {
        if (shown() && hooks.showMissingLibrary) hooks.showMissingLibrary(link.siteName);
        co_return;
    }
    // The marker in the id picks the look-up, and later also whether a miss is reported.
    const bool backend = link.documentId.contains(QLatin1String("Corvanta_"));
    bool found = false;
    try {
        if (backend) {
            if (hooks.findBackendDocument)
                found = co_await hooks.findBackendDocument(link.driveId, link.tenantId,
                                                           link.documentId);
        } else if (hooks.findFile) {
            found = co_await hooks.findFile(link.driveId, link.tenantId, link.documentId);
        }
    } catch (const std::exception& error) {
        qWarning().noquote() << "Open-file link: the look-up failed:" << error.what();
        // A failed look-up goes on as "not found".
        found = false;
    }
    if (!shown()) co_return;
    if (!found) {
        // A missing file is reported with the site's name; a missing backend document ends without
        // a message.
        if (!backend && hooks.showMissingLibrary) hooks.showMissingLibrary(link.siteName);
        co_return;
    }
    if (!hooks.openProperties) {
        qInfo().noquote() << "Open-file link: document found; its properties are not available";
        co_return;
    }
    hooks.openProperties(link, backend);
}

PropertiesArgs linkPropertiesArgs(const DeepLinkStart& link, bool backendDocument) {
    PropertiesArgs args;
    args.docLibId = link.driveId;
    args.tenantId = link.tenantId;
    args.fileId = link.documentId;
    args.openChat = !backendDocument;
    return args;
}

HomeLinkHooks homeLinkLookups(LinkRepositoryLookup repository, BackendClient* backend) {
    HomeLinkHooks links;
    links.hasRepository = [repository](const QString& driveId, const QString& tenantId) {
        return repository && repository(driveId, tenantId) != nullptr;
    };
    // The ids are taken by value because the caller's strings may be gone while the coroutine
    // waits.
    links.findFile = [repository](QString driveId, QString tenantId,
                                  QString documentId) -> QCoro::Task<bool> {
        auto found = repository ? repository(driveId, tenantId) : nullptr;
        if (!found) co_return false;
        const auto file = co_await found->getFile(documentId);
        co_return file.has_value();
    };
    // Holds the bare backend pointer, so the client must outlive these hooks.
    links.findBackendDocument = [backend](QString driveId, QString tenantId,
                                          QString documentId) -> QCoro::Task<bool> {
        if (!backend) co_return false;
        QStringList ids;
        ids << documentId;
        const auto documents = co_await backend->getExternalDocumentsByIds(driveId, ids, tenantId);
        co_return !documents.empty();
    };
    return links;
}

}  // namespace corvanta
