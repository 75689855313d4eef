#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "utils/clock.h"
#include "utils/json.h"

struct sqlite3;
struct sqlite3_stmt;

namespace corvanta {

class JsonTextWriter;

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
// WAL mode. Each value's JSON text is kept in memory, and its tree once it was read or written
// as one; writes, deletes and clears are durable and atomic and pass one lock in call order.
// A large value is kept in a file of its own in the folder "hydrated_box.values", its row naming
// the file: SQLite would copy it into its log and again into the database. Each such key has two
// files used in turn: a new value overwrites the file the row does not name, is synced, and then
// the row is changed to name it, so a crash leaves the old value or the new one. A large value
// given as a tree or a writer is written to its file in pieces as it is made, never whole in
// memory; its text is read back from the file when asked for.
// A change the database refuses (locked past the busy time-out, a full disk) is reported to the
// caller, stays in memory marked unsaved and is written again every `kRetryPeriod`.
// Built to defer a new store, where none exists yet (a new user, nothing to migrate), the
// database is not made at once: making it and writing the holders' first states syncs the disk
// some twenty times, all before the first window. The values written meanwhile are kept in
// memory, unsaved, until `createDeferred` (called once the window shows), the first retry or the
// store's end makes the database and writes them in one transaction.
class CorvantaHydratedStorage {
public:
    static constexpr const char* kBoxName = "hydrated_box";
    // The single JSON file of the earlier storage format.
    static constexpr const char* kLegacyFileName = ".hydrated_bloc.json";
    static constexpr std::chrono::milliseconds kThrottlePeriod{2000};
    static constexpr std::chrono::milliseconds kRetryPeriod{5000};
    // How long a change waits for another connection's write lock before it counts as failed.
    static constexpr std::chrono::milliseconds kBusyTimeout{5000};
    // Values of this many bytes or more are kept in a file of their own.
    static constexpr std::size_t kFileValueSize = 64 * 1024;
    // A text made by the store is written to its file in pieces of this size; a shorter one is
    // kept in memory as a whole.
    static constexpr std::size_t kWritePieceSize = 256 * 1024;
    // The folder of those files, beside the database.
    static constexpr const char* kValuesFolderName = "hydrated_box.values";

    // Opens the store in `folder` on the first call and returns the same store afterwards.
    // The earlier format is migrated from `folder` and from each of `legacyFolders`. The change
    // throttle takes its timer from `clock` (null: a system clock of the store's own). With
    // `deferNew`, a store that does not exist yet is made later (see the class comment).
    static std::shared_ptr<CorvantaHydratedStorage> build(const QString& folder,
                                                          const QStringList& legacyFolders = {},
                                                          Clock* clock = nullptr,
                                                          bool deferNew = false);

    // Lets the next build open a store afresh (tests open stores in several folders).
    static void forgetSingleStore();

    ~CorvantaHydratedStorage();
    CorvantaHydratedStorage(const CorvantaHydratedStorage&) = delete;
    CorvantaHydratedStorage& operator=(const CorvantaHydratedStorage&) = delete;

    bool isOpen() const { return db_ != nullptr || deferred_; }
    // Whether the database is still to be made (see above).
    bool isDeferred() const { return deferred_; }
    // Makes the database of a store whose making was put off and writes what it holds; true when
    // everything is on the disk. Nothing happens for a store already made.
    bool createDeferred();
    QString folder() const { return folder_; }

    // A copy of the value; nullopt for a missing key or a stored text that is not JSON.
    std::optional<json> read(const std::string& key) const;
    // The value itself, shared rather than copied; null for a missing key or a text that is not
    // JSON. A stored text is parsed on its first read only.
    std::shared_ptr<const json> readShared(const std::string& key) const;
    // The stored text itself, shared rather than copied, for holders that read it their own
    // way; null when the key is not stored.
    std::shared_ptr<const std::string> readText(const std::string& key) const;
    // Store the value; the answer is that of writeText. The tree of a moved value is kept, so
    // reading it back parses nothing.
    bool write(const std::string& key, const json& value);
    bool write(const std::string& key, json&& value);
    // For holders that write their JSON text themselves; `text` must be JSON. Takes the text,
    // so a large state is not copied. Reads see the new value at once. True when it is on the
    // disk; false on a closed box or when the database refused it: the value then stays marked
    // unsaved and is written again later.
    bool writeText(const std::string& key, std::string text);
    // For holders that write their JSON text with a writer: `write` writes the whole value and
    // may be called again (once more after a refused write, to keep the text for the retry).
    // A large text goes to the disk as it is written, not built in memory first.
    bool writeWith(const std::string& key, const std::function<void(JsonTextWriter&)>& write);
    // "delete" of the store; the word is taken in C++. False as for writeText, the removal then
    // being done again later.
    bool remove(const std::string& key);
    // Empties the box and forgets the single store, so that a later build opens a new one.
    // Then tells every clear listener, so holders drop what they hold of the cleared state.
    bool clear();
    // Called after each clear; answers an id for removeClearListener.
    int addClearListener(std::function<void()> listener);
    void removeClearListener(int id);
    // Every stored key, one whose text does not parse included.
    std::vector<std::string> keys() const;
    // Keys whose value (or removal) has not reached the disk yet.
    bool hasUnsaved() const { return !unsaved_.empty(); }
    bool isUnsaved(const std::string& key) const { return unsaved_.contains(key); }

    // How long a change waits for another connection's write lock (tests shorten it).
    void setBusyTimeout(std::chrono::milliseconds timeout);

    bool changed() const { return changed_; }
    void setChanged(bool changed) { changed_ = changed; }
    void setWorkspaceSync(std::shared_ptr<IWorkspaceSync> sync) { sync_ = std::move(sync); }
    bool throttleRunning() const { return changeTimer_ && changeTimer_->isActive(); }

private:
    struct Value {
        // Null for a text streamed to the key's file: read from there when asked for.
        std::shared_ptr<const std::string> text;
        std::size_t size = 0;
        // Parsed on the first read (or kept from the write); null until then.
        mutable std::shared_ptr<const json> tree;
        mutable bool unreadable = false;
    };

    CorvantaHydratedStorage(QString folder, Clock* clock);
    bool open();
    // Makes the database put off at build and writes the values kept meanwhile in one
    // transaction (those kept in files after it); false when it cannot be made yet.
    bool createDeferredLocked();
    void finalizeStatements();
    void load();
    void migrateLegacyFile(const QString& folder, bool requireOwnFile);
    bool store(const std::string& key, Value value);
    // Stores the text `produce` writes: a short one in the row (or file) and in `value`, a long
    // one streamed to the key's file as it is written.
    bool storeProduced(const std::string& key, const std::function<void(JsonTextWriter&)>& produce,
                       Value value);
    bool storeWritten(const std::string& key, const std::function<void(JsonTextWriter&)>& produce,
                      Value& value);
    bool storeTree(const std::string& key, const json& tree, std::shared_ptr<const json> kept);
    // Makes `value` the key's value in memory, marked unsaved unless `stored`.
    void keep(const std::string& key, Value value, bool stored);
    // The value's text, read from its file when it was streamed there; null when it cannot be.
    std::shared_ptr<const std::string> textOf(const std::string& key, const Value& value) const;
    // Stores the text in the row, or in the key's file when it is large.
    bool storeRow(const std::string& key, const std::string& text);
    bool storeInRow(const std::string& key, const std::string& text);
    bool storeInFile(const std::string& key, const std::string& text);
    bool deleteRow(const std::string& key);
    // The key's files, its value now being in its row (or the row deleted): removed.
    void dropValueFile(const std::string& key);
    // Files of the values folder that no row names: left by a crash half-way through a write.
    void removeStrayValueFiles();
    // Lets go of the large value a write of `key` replaces on a thread of its own, joined when
    // the answer goes, while the new value is written: freeing a tree of many thousand nodes
    // takes as long as writing its text. Reads meanwhile take the value from its file. Not
    // started (an empty thread) for a small value, one not on the disk, or one a holder shares.
    std::jthread releaseReplaced(const std::string& key);
    // The length of the key's stored text, the likely length of its next one; 0 without one.
    std::size_t storedSize(const std::string& key) const;
    void markUnsaved(const std::string& key);
    // Writes every unsaved key again (making a deferred database first); true when none is left.
    bool retryUnsaved();
    bool retryUnsavedLocked();
    void changedThrottle();
    void onThrottleTick();
    QCoro::Task<void> checkWorkspace(std::shared_ptr<IWorkspaceSync> sync);

    QString folder_;
    sqlite3* db_ = nullptr;
    // The database is to be made on the first write-out (see the class comment).
    bool deferred_ = false;
    std::chrono::milliseconds busyTimeout_ = kBusyTimeout;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    // The steps of a write to a value file, prepared once rather than parsed again on every
    // write (parsing allocates a large state, which also makes the allocator gather up the
    // nodes of a value being let go beside the write, on the writing thread).
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* fileOf_ = nullptr;
    // The values folder, open for syncing its entries; -1 without one.
    int valuesFolder_ = -1;
    // Keys whose row names a file, with the file's slot ('a' or 'b').
    std::unordered_map<std::string, char> inFile_;
    std::unordered_map<std::string, Value> memory_;
    std::unordered_set<std::string> unsaved_;
    bool changed_ = false;
    std::unique_ptr<Clock> ownClock_;
    Clock* clock_;
    std::unique_ptr<Timer> changeTimer_;
    std::unique_ptr<Timer> retryTimer_;
    std::shared_ptr<IWorkspaceSync> sync_;
    std::vector<std::pair<int, std::function<void()>>> clearListeners_;
    int nextClearListener_ = 0;
};

}  // namespace corvanta
