#include "utils/corvanta_hydrated_storage.h"

#include <sqlite3.h>
#include <unistd.h>

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "utils/json_text_writer.h"
#include "utils/logger.h"

namespace corvanta {
namespace {

// Serialises every change of the box and the first opening, as the store promises.
std::mutex& storeLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<CorvantaHydratedStorage>& singleStore() {
    static std::shared_ptr<CorvantaHydratedStorage> store;
    return store;
}

bool exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK) return true;
    logger().e(QStringLiteral("Persisted state: %1").arg(QString::fromUtf8(sql)),
               QString::fromUtf8(error ? error : "unknown error"));
    sqlite3_free(error);
    return false;
}

void writeTree(JsonTextWriter& w, const json& value) {
    switch (value.type()) {
        case json::value_t::object:
            w.beginObject();
            for (auto it = value.begin(); it != value.end(); ++it) {
                w.key(it.key());
                writeTree(w, it.value());
            }
            w.endObject();
            break;
        case json::value_t::array:
            w.beginArray();
            for (const json& item : value) writeTree(w, item);
            w.endArray();
            break;
        case json::value_t::string:
            w.value(std::string_view(value.get_ref<const std::string&>()));
            break;
        case json::value_t::boolean:
            w.value(value.get<bool>());
            break;
        case json::value_t::number_integer:
            w.value(value.get<long long>());
            break;
        case json::value_t::number_float:
            w.value(value.get<double>());
            break;
        case json::value_t::null:
            w.null();
            break;
        default:  // unsigned numbers and the rest: the library's own form
            w.value(value);
    }
}

// The JSON text of a value. The tree is walked with the text writer, which copies runs of plain
// bytes at once where the library's printer decodes every byte; a large state is written
// several times faster. A text that is not UTF-8 goes to the library's printer, which refuses
// it as it always did, so no undecodable text is ever stored.
std::string jsonText(const json& value, std::size_t expectedSize) {
    // Room for a state that grew a little since its last write.
    JsonTextWriter w(expectedSize + expectedSize / 8);
    writeTree(w, value);
    std::string text = w.take();
    if (!QByteArrayView(text).isValidUtf8()) return value.dump();
    return text;
}

}  // namespace

std::shared_ptr<CorvantaHydratedStorage> CorvantaHydratedStorage::build(
    const QString& folder, const QStringList& legacyFolders, Clock* clock) {
    std::shared_ptr<CorvantaHydratedStorage> store;
    {
        std::lock_guard guard(storeLock());
        if (singleStore()) return singleStore();
        store.reset(new CorvantaHydratedStorage(folder, clock));
        if (store->open()) {
            store->load();
            // The store's own folder first, then the older places (the temporary folder).
            store->migrateLegacyFile(folder, false);
            for (const auto& legacy : legacyFolders) {
                if (QDir(legacy).absolutePath() != QDir(folder).absolutePath())
                    store->migrateLegacyFile(legacy, true);
            }
        }
        singleStore() = store;
    }
    return store;
}

void CorvantaHydratedStorage::forgetSingleStore() {
    std::shared_ptr<CorvantaHydratedStorage> forgotten;
    std::lock_guard guard(storeLock());
    // Released after the lock: the store's destructor takes it to write what is unsaved.
    forgotten = std::move(singleStore());
}

CorvantaHydratedStorage::CorvantaHydratedStorage(QString folder, Clock* clock)
    : folder_(std::move(folder)),
      ownClock_(clock ? nullptr : std::make_unique<SystemClock>()),
      clock_(clock ? clock : ownClock_.get()) {}

CorvantaHydratedStorage::~CorvantaHydratedStorage() {
    // A last try, so that a change refused a moment ago is not lost at the end of the process.
    if (db_ && !unsaved_.empty() && !retryUnsaved())
        logger().e(QStringLiteral("Persisted state: %1 changes not stored").arg(unsaved_.size()));
    sqlite3_finalize(upsert_);
    sqlite3_finalize(delete_);
    if (db_) sqlite3_close(db_);
}

bool CorvantaHydratedStorage::open() {
    if (!QDir().mkpath(folder_)) {
        logger().e(QStringLiteral("Persisted state: cannot create %1").arg(folder_));
        return false;
    }
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path =
        QDir(folder_).filePath(QString::fromLatin1(kBoxName) + ".sqlite").toUtf8();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        logger().e(QStringLiteral("Persisted state: cannot open %1").arg(QString::fromUtf8(path)),
                   QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, int(kBusyTimeout.count()));
    // WAL with full sync: every finished write survives a crash of the process or the machine,
    // and a write cut off half-way leaves the previous value.
    // Large pages: a listing's state is a megabyte or more, and SQLite's cost of a write grows
    // with the number of pages it spans (a tenth of the CPU time of 4 KiB pages). Set before
    // WAL, which fixes the page size of a new database.
    if (!exec(db, "PRAGMA page_size=65536") || !exec(db, "PRAGMA journal_mode=WAL") ||
        !exec(db, "PRAGMA synchronous=FULL") ||
        !exec(
            db,
            "CREATE TABLE IF NOT EXISTS box(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)") ||
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO box(key, value) VALUES(?1, ?2)", -1,
                           &upsert_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "DELETE FROM box WHERE key = ?1", -1, &delete_, nullptr) !=
            SQLITE_OK) {
        sqlite3_finalize(upsert_);
        sqlite3_finalize(delete_);
        upsert_ = delete_ = nullptr;
        sqlite3_close(db);
        return false;
    }
    db_ = db;
    return true;
}

void CorvantaHydratedStorage::load() {
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM box", -1, &select, nullptr) != SQLITE_OK)
        return;
    while (sqlite3_step(select) == SQLITE_ROW) {
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)),
                        size_t(sqlite3_column_bytes(select, 0)));
        // Parsed when read: a start-up with large listings stored stays quick.
        memory_[key].text = std::make_shared<const std::string>(
            reinterpret_cast<const char*>(sqlite3_column_text(select, 1)),
            size_t(sqlite3_column_bytes(select, 1)));
    }
    sqlite3_finalize(select);
}

void CorvantaHydratedStorage::migrateLegacyFile(const QString& folder, bool requireOwnFile) {
    const QString path = QDir(folder).filePath(QString::fromLatin1(kLegacyFileName));
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return;
    // The temporary folder is shared by every user: only a plain file of our own is trusted.
    if (requireOwnFile && (info.isSymLink() || !info.isFile() || info.ownerId() != ::getuid())) {
        logger().w(
            QStringLiteral("Persisted state: ignoring %1, not a file of this user").arg(path));
        return;
    }
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        auto decoded = parseJson(file.readAll().toStdString());
        // Runs inside build, which holds the lock.
        if (decoded && decoded->is_object()) {
            for (const auto& [key, text] : decoded->items()) {
                if (!text.is_string()) continue;
                auto value = parseJson(text.get<std::string>());
                if (!value) continue;
                auto valueText = std::make_shared<const std::string>(value->dump());
                if (!storeRow(key, *valueText)) markUnsaved(key);
                memory_.insert_or_assign(key, Value{std::move(valueText), nullptr});
            }
        }
        file.close();
    }
    QFile::remove(path);
}

bool CorvantaHydratedStorage::storeRow(const std::string& key, const std::string& text) {
    sqlite3_reset(upsert_);
    sqlite3_bind_text(upsert_, 1, key.data(), int(key.size()), SQLITE_STATIC);
    sqlite3_bind_text(upsert_, 2, text.data(), int(text.size()), SQLITE_STATIC);
    const bool stored = sqlite3_step(upsert_) == SQLITE_DONE;
    if (!stored) {
        logger().e(
            QStringLiteral("Persisted state: write of %1 failed").arg(QString::fromStdString(key)),
            QString::fromUtf8(sqlite3_errmsg(db_)));
    }
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    return stored;
}

bool CorvantaHydratedStorage::deleteRow(const std::string& key) {
    sqlite3_reset(delete_);
    sqlite3_bind_text(delete_, 1, key.data(), int(key.size()), SQLITE_STATIC);
    const bool deleted = sqlite3_step(delete_) == SQLITE_DONE;
    if (!deleted) {
        logger().e(
            QStringLiteral("Persisted state: delete of %1 failed").arg(QString::fromStdString(key)),
            QString::fromUtf8(sqlite3_errmsg(db_)));
    }
    sqlite3_reset(delete_);
    sqlite3_clear_bindings(delete_);
    return deleted;
}

void CorvantaHydratedStorage::markUnsaved(const std::string& key) {
    unsaved_.insert(key);
    if (!retryTimer_) retryTimer_ = clock_->createTimer();
    if (!retryTimer_->isActive())
        retryTimer_->start(kRetryPeriod, /*periodic=*/true, [this] { retryUnsaved(); });
}

bool CorvantaHydratedStorage::retryUnsaved() {
    std::lock_guard guard(storeLock());
    for (auto it = unsaved_.begin(); it != unsaved_.end();) {
        const auto value = memory_.find(*it);
        const bool done =
            value != memory_.end() ? storeRow(*it, *value->second.text) : deleteRow(*it);
        // What refused one key (a lock, a full disk) refuses the others too: try again later.
        if (!done) return false;
        it = unsaved_.erase(it);
    }
    if (retryTimer_) retryTimer_->stop();
    return true;
}

std::shared_ptr<const json> CorvantaHydratedStorage::readShared(const std::string& key) const {
    if (!db_) return nullptr;
    auto it = memory_.find(key);
    if (it == memory_.end()) return nullptr;
    const Value& value = it->second;
    if (!value.tree && !value.unreadable) {
        if (auto parsed = parseJson(*value.text))
            value.tree = std::make_shared<const json>(std::move(*parsed));
        else
            value.unreadable = true;
    }
    return value.tree;
}

std::optional<json> CorvantaHydratedStorage::read(const std::string& key) const {
    auto tree = readShared(key);
    if (!tree) return std::nullopt;
    return std::optional<json>(std::in_place, *tree);
}

std::shared_ptr<const std::string> CorvantaHydratedStorage::readText(const std::string& key) const {
    if (!db_) return nullptr;
    auto it = memory_.find(key);
    return it == memory_.end() ? nullptr : it->second.text;
}

std::size_t CorvantaHydratedStorage::storedSize(const std::string& key) const {
    auto it = memory_.find(key);
    return it == memory_.end() ? 0 : it->second.text->size();
}

bool CorvantaHydratedStorage::write(const std::string& key, const json& value) {
    if (!db_) return false;
    auto text = std::make_shared<const std::string>(jsonText(value, storedSize(key)));
    return store(key, Value{std::move(text), nullptr});
}

bool CorvantaHydratedStorage::write(const std::string& key, json&& value) {
    if (!db_) return false;
    auto text = std::make_shared<const std::string>(jsonText(value, storedSize(key)));
    return store(key, Value{std::move(text), std::make_shared<const json>(std::move(value))});
}

bool CorvantaHydratedStorage::writeText(const std::string& key, std::string text) {
    if (!db_) return false;
    return store(key, Value{std::make_shared<const std::string>(std::move(text)), nullptr});
}

bool CorvantaHydratedStorage::store(const std::string& key, Value value) {
    changed_ = true;
    changedThrottle();
    std::lock_guard guard(storeLock());
    const bool stored = storeRow(key, *value.text);
    // Reads see the new value either way: it is what the holder holds.
    memory_.insert_or_assign(key, std::move(value));
    if (stored)
        unsaved_.erase(key);
    else
        markUnsaved(key);
    return stored;
}

bool CorvantaHydratedStorage::remove(const std::string& key) {
    if (!db_) return false;
    std::lock_guard guard(storeLock());
    memory_.erase(key);
    const bool deleted = deleteRow(key);
    if (deleted)
        unsaved_.erase(key);
    else
        markUnsaved(key);
    return deleted;
}

bool CorvantaHydratedStorage::clear() {
    if (!db_) return false;
    std::shared_ptr<CorvantaHydratedStorage> forgotten;
    bool cleared = false;
    {
        std::lock_guard guard(storeLock());
        cleared = exec(db_, "DELETE FROM box");
        if (cleared) {
            unsaved_.clear();
        } else {
            // Every row is deleted again later; unsaved keys no longer in memory are deleted too.
            for (const auto& entry : memory_) markUnsaved(entry.first);
        }
        memory_.clear();
        if (singleStore().get() == this) forgotten = std::move(singleStore());
    }
    // A copy: a listener may add or remove listeners.
    const auto listeners = clearListeners_;
    for (const auto& entry : listeners) entry.second();
    return cleared;
}

int CorvantaHydratedStorage::addClearListener(std::function<void()> listener) {
    clearListeners_.emplace_back(++nextClearListener_, std::move(listener));
    return nextClearListener_;
}

void CorvantaHydratedStorage::removeClearListener(int id) {
    std::erase_if(clearListeners_, [id](const auto& entry) { return entry.first == id; });
}

void CorvantaHydratedStorage::setBusyTimeout(std::chrono::milliseconds timeout) {
    if (db_) sqlite3_busy_timeout(db_, int(timeout.count()));
}

std::vector<std::string> CorvantaHydratedStorage::keys() const {
    std::vector<std::string> out;
    out.reserve(memory_.size());
    for (const auto& entry : memory_) out.push_back(entry.first);
    return out;
}

void CorvantaHydratedStorage::changedThrottle() {
    if (!changeTimer_) changeTimer_ = clock_->createTimer();
    changeTimer_->start(kThrottlePeriod, /*periodic=*/true, [this] { onThrottleTick(); });
}

void CorvantaHydratedStorage::onThrottleTick() {
    if (!sync_) {
        // Nothing to synchronise with yet.
        changeTimer_->stop();
        return;
    }
    if (!sync_->connectionRegistryReady() || !sync_->allTenantsAuthenticated()) return;
    // Stopped before the check so that a slow check or upload is never started twice.
    changeTimer_->stop();
    checkWorkspace(sync_);
}

QCoro::Task<void> CorvantaHydratedStorage::checkWorkspace(std::shared_ptr<IWorkspaceSync> sync) {
    // Each task is made in a statement of its own: GCC 12 destroys temporaries inside a
    // co_await expression too early when the awaited work really suspends.
    QCoro::Task<bool> checking = sync->checkForWorkspaceChanged();
    const bool changed = co_await std::move(checking);
    if (!changed) co_return;
    QCoro::Task<void> saving = sync->saveWorkspace();
    co_await std::move(saving);
}

}  // namespace corvanta
