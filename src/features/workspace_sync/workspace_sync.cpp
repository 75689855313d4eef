#include "features/workspace_sync/workspace_sync.h"

#include <QDebug>
#include <algorithm>
#include <unordered_set>

#include "models/document_libraries_state.h"
#include "utils/json_text_writer.h"
#include "utils/logger.h"

namespace corvanta {
namespace {

constexpr const char* kRegistryKey = "DocumentLibrariesCubit";

// A workspace document of this program: its connection registry with a list of connections.
bool holdsConnectionRegistry(const json& document) {
    const auto registry = document.find(kRegistryKey);
    if (registry == document.end() || !registry->is_object()) return false;
    const auto connections = registry->find("connections");
    return connections != registry->end() && connections->is_array();
}

// The JSON text of a member name.
std::string quoted(const std::string& name) {
    JsonTextWriter w(name.size() + 2);
    w.value(std::string_view(name));
    return w.take();
}

}  // namespace

WorkspaceSync::WorkspaceSync(WorkspaceSyncServices services, QObject* parent)
    : QObject(parent), s_(std::move(services)) {}

WorkspaceSync::~WorkspaceSync() {
    *alive_ = false;
}

bool WorkspaceSync::connectionRegistryReady() const {
    return s_.holders.connectionRegistry() != nullptr;
}

bool WorkspaceSync::allTenantsAuthenticated() const {
    return s_.holders.allTenantsAuthenticated();
}

TempWorkspace WorkspaceSync::storageFingerprint() const {
    return tempWorkspaceFromStorage(s_.store, s_.holders.connectionRegistry());
}

QString WorkspaceSync::thisDevice() const {
    return s_.deviceId ? s_.deviceId().value_or(QString()) : QString();
}

bool WorkspaceSync::differsFrom(const TempWorkspace& current, const TempWorkspace& last) const {
    if (current.connections != last.connections ||
        current.cloudLibraryIds != last.cloudLibraryIds || current.tabs != last.tabs ||
        current.customNames != last.customNames || current.favoritesHash != last.favoritesHash ||
        current.currentMode != last.currentMode)
        return true;
    const DocumentLibrariesState* registry = s_.holders.connectionRegistry();
    std::optional<QString> primary;
    if (registry) {
        if (auto tenant = registry->getPrimaryTenant()) primary = tenant->tenantId;
    }
    return last.primaryTenantId != primary;
}

bool WorkspaceSync::checkForWorkspaceChangedNow() {
    if (!lastWorkspace_) return false;
    TempWorkspace current = storageFingerprint();
    const bool changed = differsFrom(current, *lastWorkspace_);
    if (changed) beforeUpload_ = lastWorkspace_;
    lastWorkspace_ = std::move(current);
    return changed;
}

std::string WorkspaceSync::buildUpload() {
    const DocumentLibrariesState* registry = s_.holders.connectionRegistry();
    std::vector<std::string> keys = s_.store.keys();
    std::sort(keys.begin(), keys.end());

    // Tab holders of connections that are gone are dropped (ids compared ignoring case, as
    // connections are looked up).
    auto isConnection = [registry](const QString& id) {
        if (!registry) return false;
        const auto& list = registry->connectionList();
        return std::any_of(list.begin(), list.end(), [&](const TenantInfo& c) {
            return c.tenantId.compare(id, Qt::CaseInsensitive) == 0;
        });
    };
    std::vector<std::string> dropped;
    std::unordered_set<QString> tabIds;
    for (const auto& key : keys) {
        const auto tenantId = memberSuffix(key, kTabsManagerPrefix);
        if (!tenantId) continue;
        if (!isConnection(*tenantId)) {
            dropped.push_back(key);
            continue;
        }
        const auto holder = s_.store.readShared(key);
        if (!holder || !holder->is_object()) continue;
        const auto panes = holder->find("tabViews");
        if (panes == holder->end() || !panes->is_array()) continue;
        for (const json& pane : *panes) {
            if (!pane.is_array()) continue;
            for (const json& tab : pane) {
                const auto id = tab.is_object() ? tab.find("id") : tab.end();
                if (tab.is_object() && id != tab.end() && id->is_string())
                    tabIds.insert(QString::fromStdString(id->get<std::string>()));
            }
        }
    }
    for (const auto& key : keys) {
        const auto tabId = memberSuffix(key, kFileManagerPrefix);
        if (tabId && !tabIds.contains(*tabId)) dropped.push_back(key);
    }

    std::string out = "{";
    bool first = true;
    auto add = [&](const std::string& key, const std::string& text) {
        if (!first) out += ',';
        first = false;
        out += quoted(key);
        out += ':';
        out += text;
    };
    for (const auto& key : keys) {
        if (key == kSyncDeviceIdKey || key == kUnsentWorkspaceKey) continue;
        if (std::find(dropped.begin(), dropped.end(), key) != dropped.end()) continue;
        const auto text = s_.store.readText(key);
        if (!text) continue;
        if (!memberSuffix(key, kFileManagerPrefix)) {
            // Copied as stored; a text that does not read as JSON stays out.
            if (s_.store.readShared(key)) add(key, *text);
            continue;
        }
        // A cached listing goes up empty; the store keeps it.
        auto listing = parseJson(*text);
        if (!listing) continue;
        if (listing->is_object()) {
            auto directory = listing->find("directory");
            if (directory != listing->end() && directory->is_object()) {
                (*directory)["directories"] = json::array();
                (*directory)["files"] = json::array();
            }
        }
        JsonTextWriter w;
        w.value(*listing);
        add(key, w.take());
    }
    add(kSyncDeviceIdKey, quoted(thisDevice().toStdString()));
    out += '}';
    for (const auto& key : dropped) s_.store.remove(key);
    return out;
}

QCoro::Task<void> WorkspaceSync::saveWorkspace() {
    co_await upload();
}

QCoro::Task<bool> WorkspaceSync::upload() {
    if (uploadRunning_ || !s_.store.isOpen() || !s_.store.changed() ||
        !s_.holders.allTenantsAuthenticated())
        co_return false;
    const DocumentLibrariesState* registry = s_.holders.connectionRegistry();
    if (!registry || registry->cloudConnections().empty()) co_return false;
    uploadRunning_ = true;
    std::string text = buildUpload();
    // What this upload carries: a change made while it is sent is not in it.
    TempWorkspace sent = storageFingerprint();
    // Cleared before sending: a write during the upload makes the next one.
    s_.store.setChanged(false);
    auto alive = alive_;
    // GCC 12 mishandles temporaries inside a co_await expression: the task is made first.
    QCoro::Task<bool> sending = s_.backend.changeWorkspace(QString::fromStdString(text));
    const bool stored = co_await std::move(sending);
    if (!*alive) co_return stored;
    uploadRunning_ = false;
    if (stored) {
        beforeUpload_.reset();
        lastWorkspace_ = std::move(sent);
        // A change made while sending goes up next: at the next check, else at the next device
        // check, and it is kept over the backend's copy if the program ends first.
        uploadPending_ = s_.store.changed() && differsFrom(storageFingerprint(), *lastWorkspace_);
        if (!uploadPending_ && s_.store.readText(kUnsentWorkspaceKey))
            s_.store.remove(kUnsentWorkspaceKey);
    } else {
        // Nothing is lost: the change stays a change and goes up at the next device check.
        s_.store.setChanged(true);
        uploadPending_ = true;
        if (beforeUpload_) lastWorkspace_ = beforeUpload_;
        logger().w(QStringLiteral("The workspace upload failed; it is tried again"));
    }
    Q_EMIT uploaded(stored);
    co_return stored;
}

void WorkspaceSync::onClosing() {
    // Before the first load there is no backend copy to keep in step with.
    if (!lastWorkspace_) return;
    if (uploadRunning_ || uploadPending_ || checkForWorkspaceChangedNow())
        s_.store.write(kUnsentWorkspaceKey, json(true));
}

QCoro::Task<void> WorkspaceSync::loadWorkspace() {
    auto alive = alive_;
    if (s_.store.readText(kUnsentWorkspaceKey)) {
        // The last session closed before its change reached the backend: the backend's copy is
        // older than the local one, which is kept and sent (at once, else at the next device
        // check, once every connection is signed in).
        s_.holders.reInitRegistry();
        lastWorkspace_ = storageFingerprint();
        s_.store.setChanged(true);
        uploadPending_ = true;
        if (!deviceCheckTimer_) startTimer();
        QCoro::Task<bool> sending = upload();
        co_await std::move(sending);
        co_return;
    }
    const std::optional<QString> answer = co_await s_.backend.getWorkspace();
    if (!*alive) co_return;
    // Decoded before any holder is touched: a text that is no object, or holds no connections,
    // leaves everything as it is. Loading it would drop the connections stored here.
    std::optional<json> document;
    if (answer && !answer->isEmpty()) {
        document = parseJson(answer->toStdString());
        if (document && !document->is_object()) document.reset();
        if (!document) {
            logger().w(QStringLiteral("The stored workspace is no JSON object; ignored"));
        } else if (!holdsConnectionRegistry(*document)) {
            logger().w(QStringLiteral("The stored workspace holds no connections; ignored"));
            document.reset();
        }
    }
    if (document) {
        s_.holders.closeReplacedHolders();
        s_.store.remove(kRegistryKey);
        s_.store.remove(kFavoritesKey);
        for (auto& [name, value] : document->items()) {
            if (name == kSyncDeviceIdKey || name == kUnsentWorkspaceKey) continue;
            s_.store.write(name, std::move(value));
        }
        s_.holders.restoreReplacedHolders();
    }
    s_.holders.reInitRegistry();
    lastWorkspace_ = storageFingerprint();
    if (!deviceCheckTimer_) startTimer();
}

void WorkspaceSync::startTimer() {
    if (!deviceCheckTimer_) deviceCheckTimer_ = s_.clock.createTimer();
    deviceCheckTimer_->start(kDeviceCheckPeriod, /*periodic=*/true,
                             [this] { onDeviceCheckTick(); });
}

QCoro::Task<void> WorkspaceSync::onDeviceCheckTick() {
    if (checkRunning_ || !s_.holders.allTenantsAuthenticated()) co_return;
    checkRunning_ = true;
    auto alive = alive_;
    bool adopt = false;
    try {
        if (uploadPending_) co_await upload();
        if (!*alive) co_return;
        if (co_await workspaceChangedByAnotherDevice()) {
            if (!*alive) co_return;
            const std::optional<bool> answer = co_await s_.adoption.askAdoptOtherWorkspace();
            if (!*alive) co_return;
            if (answer == false) skip_.ignoreNewConfig();
            adopt = answer == true;
        }
    } catch (const std::exception& e) {
        logger().e(QStringLiteral("Workspace device check failed"), QString::fromUtf8(e.what()));
    }
    if (!*alive) co_return;
    checkRunning_ = false;
    if (adopt) s_.adoption.resetAndRestart();
    Q_EMIT deviceChecked();
}

QCoro::Task<bool> WorkspaceSync::workspaceChangedByAnotherDevice() {
    auto alive = alive_;
    const std::optional<QString> answer = co_await s_.backend.getWorkspace();
    if (!*alive || !answer || answer->isEmpty()) co_return false;
    const auto document = parseJson(answer->toStdString());
    if (!document || !document->is_object()) co_return false;
    const auto device = document->find(kSyncDeviceIdKey);
    if (device == document->end()) co_return false;
    auto remote = tempWorkspaceFromMap(*document, s_.holders.connectionRegistry());
    if (!remote) co_return false;
    skip_.pending = remote;
    if (skip_.ignored && workspacesEquals(*remote, *skip_.ignored)) co_return false;
    const bool equal = lastWorkspace_ && workspacesEquals(*remote, *lastWorkspace_);
    const bool sameDevice =
        device->is_string() && QString::fromStdString(device->get<std::string>()) == thisDevice();
    if (!equal) co_return !sameDevice;
    if (remote->selectedWorkspaceId != lastWorkspace_->selectedWorkspaceId ||
        remote->openTabIds != lastWorkspace_->openTabIds)
        co_await upload();
    co_return false;
}

}  // namespace corvanta
