#include "utils/corvanta_hydrated_storage.h"

#include <sqlite3.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    std::lock_guard guard(storeLock());
    singleStore().reset();
}

CorvantaHydratedStorage::CorvantaHydratedStorage(QString folder, Clock* clock)
    : folder_(std::move(folder)),
      ownClock_(clock ? nullptr : std::make_unique<SystemClock>()),
      clock_(clock ? clock : ownClock_.get()) {}

CorvantaHydratedStorage::~CorvantaHydratedStorage() {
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
    sqlite3_busy_timeout(db, 5000);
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
        memory_[key] = std::make_shared<const std::string>(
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
                std::string valueText = value->dump();
                storeRow(key, valueText);
                memory_[key] = std::make_shared<const std::string>(std::move(valueText));
            }
        }
        file.close();
    }
    QFile::remove(path);
}

void CorvantaHydratedStorage::storeRow(const std::string& key, const std::string& text) {
    sqlite3_reset(upsert_);
    sqlite3_bind_text(upsert_, 1, key.data(), int(key.size()), SQLITE_STATIC);
    sqlite3_bind_text(upsert_, 2, text.data(), int(text.size()), SQLITE_STATIC);
    if (sqlite3_step(upsert_) != SQLITE_DONE) {
        logger().e(
            QStringLiteral("Persisted state: write of %1 failed").arg(QString::fromStdString(key)),
            QString::fromUtf8(sqlite3_errmsg(db_)));
    }
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
}

std::optional<json> CorvantaHydratedStorage::read(const std::string& key) const {
    if (!db_) return std::nullopt;
    auto it = memory_.find(key);
    if (it == memory_.end()) return std::nullopt;
    return parseJson(*it->second);
}

std::shared_ptr<const std::string> CorvantaHydratedStorage::readText(const std::string& key) const {
    if (!db_) return nullptr;
    auto it = memory_.find(key);
    return it == memory_.end() ? nullptr : it->second;
}

void CorvantaHydratedStorage::write(const std::string& key, const json& value) {
    if (!db_) return;
    writeText(key, value.dump());
}

void CorvantaHydratedStorage::writeText(const std::string& key, std::string text) {
    if (!db_) return;
    changed_ = true;
    changedThrottle();
    std::lock_guard guard(storeLock());
    storeRow(key, text);
    memory_[key] = std::make_shared<const std::string>(std::move(text));
}

void CorvantaHydratedStorage::remove(const std::string& key) {
    if (!db_) return;
    std::lock_guard guard(storeLock());
    sqlite3_reset(delete_);
    sqlite3_bind_text(delete_, 1, key.data(), int(key.size()), SQLITE_STATIC);
    if (sqlite3_step(delete_) != SQLITE_DONE) {
        logger().e(
            QStringLiteral("Persisted state: delete of %1 failed").arg(QString::fromStdString(key)),
            QString::fromUtf8(sqlite3_errmsg(db_)));
    }
    sqlite3_reset(delete_);
    memory_.erase(key);
}

void CorvantaHydratedStorage::clear() {
    if (!db_) return;
    {
        std::lock_guard guard(storeLock());
        exec(db_, "DELETE FROM box");
        memory_.clear();
        if (singleStore().get() == this) singleStore().reset();
    }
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
    if (co_await sync->checkForWorkspaceChanged()) co_await sync->saveWorkspace();
}

}  // namespace corvanta
