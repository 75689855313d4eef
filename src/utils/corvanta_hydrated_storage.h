#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "utils/clock.h"
#include "utils/json.h"

struct sqlite3;
struct sqlite3_stmt;

namespace corvanta {

// What the change throttle needs of the workspace synchronisation.
class IWorkspaceSync {
public:
    virtual ~IWorkspaceSync() = default;
    // The connection registry is registered (it is not during a workspace reset).
    virtual bool connectionRegistryReady() const = 0;
    virtual bool allTenantsAuthenticated() const = 0;
    virtual QCoro::Task<bool> checkForWorkspaceChanged() = 0;
    virtual QCoro::Task<void> saveWorkspace() = 0;
};

// The one store of all persisted state holders: a key-value box "hydrated_box" on SQLite in
// WAL mode. Each value's JSON text is kept in memory and parsed when read; writes, deletes and
// clears are durable and atomic and pass one lock in call order.
class CorvantaHydratedStorage {
public:
    static constexpr const char* kBoxName = "hydrated_box";
    // The single JSON file of the earlier storage format.
    static constexpr const char* kLegacyFileName = ".hydrated_bloc.json";
    static constexpr std::chrono::milliseconds kThrottlePeriod{2000};

    // Opens the store in `folder` on the first call and returns the same store afterwards.
    // The earlier format is migrated from `folder` and from each of `legacyFolders`. The change
    // throttle takes its timer from `clock` (null: a system clock of the store's own).
    static std::shared_ptr<CorvantaHydratedStorage> build(const QString& folder,
                                                          const QStringList& legacyFolders = {},
                                                          Clock* clock = nullptr);

    // Lets the next build open a store afresh (tests open stores in several folders).
    static void forgetSingleStore();

    ~CorvantaHydratedStorage();
    CorvantaHydratedStorage(const CorvantaHydratedStorage&) = delete;
    CorvantaHydratedStorage& operator=(const CorvantaHydratedStorage&) = delete;

    bool isOpen() const { return db_ != nullptr; }
    QString folder() const { return folder_; }

    // Nullopt for a missing key or a stored text that is not JSON.
    std::optional<json> read(const std::string& key) const;
    // The stored text itself, shared rather than copied, for holders that read it their own
    // way; null when the key is not stored.
    std::shared_ptr<const std::string> readText(const std::string& key) const;
    void write(const std::string& key, const json& value);
    // For holders that write their JSON text themselves; `text` must be JSON. Takes the text,
    // so a large state is not copied.
    void writeText(const std::string& key, std::string text);
    // "delete" of the store; the word is taken in C++.
    void remove(const std::string& key);
    // Empties the box and forgets the single store, so that a later build opens a new one.
    void clear();
    // Every stored key, one whose text does not parse included.
    std::vector<std::string> keys() const;

    bool changed() const { return changed_; }
    void setChanged(bool changed) { changed_ = changed; }
    void setWorkspaceSync(std::shared_ptr<IWorkspaceSync> sync) { sync_ = std::move(sync); }
    bool throttleRunning() const { return changeTimer_ && changeTimer_->isActive(); }

private:
    CorvantaHydratedStorage(QString folder, Clock* clock);
    bool open();
    void load();
    void migrateLegacyFile(const QString& folder, bool requireOwnFile);
    void storeRow(const std::string& key, const std::string& text);
    void changedThrottle();
    void onThrottleTick();
    QCoro::Task<void> checkWorkspace(std::shared_ptr<IWorkspaceSync> sync);

    QString folder_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    std::unordered_map<std::string, std::shared_ptr<const std::string>> memory_;
    bool changed_ = false;
    std::unique_ptr<Clock> ownClock_;
    Clock* clock_;
    std::unique_ptr<Timer> changeTimer_;
    std::shared_ptr<IWorkspaceSync> sync_;
};

}  // namespace corvanta
