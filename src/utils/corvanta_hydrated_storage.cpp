#include "utils/corvanta_hydrated_storage.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArrayView>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "utils/json_text_writer.h"
#include "utils/logger.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace corvanta {
namespace {

// Serialises every change of the box and the first opening, as the store promises.
std::mutex& storeLock() {
    static std::mutex lock;
    return lock;
}

// The room a large value's text is written into on its way to its file, kept between writes
// (under the store's lock): freeing a block this large makes the allocator gather up every small
// block freed before it, such as the nodes of the value just replaced, on the writing thread.
std::string& pieceBuffer() {
    // Never destroyed: a store that ends with the process may still write.
    static auto* buffer = new std::string;
    return *buffer;
}

std::shared_ptr<CorvantaHydratedStorage>& singleStore() {
    static std::shared_ptr<CorvantaHydratedStorage> store;
    return store;
}

bool exec(sqlite3* db, const char* sql);

// Adds the column naming a value's file to a box made before values were kept in files.
bool addFileColumn(sqlite3* db) {
    sqlite3_stmt* probe = nullptr;
    const bool has =
        sqlite3_prepare_v2(db, "SELECT file FROM box LIMIT 0", -1, &probe, nullptr) == SQLITE_OK;
    sqlite3_finalize(probe);
    return has || exec(db, "ALTER TABLE box ADD COLUMN file TEXT");
}

bool exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK) return true;
    logger().e(QStringLiteral("Persisted state: %1").arg(QString::fromUtf8(sql)),
               QString::fromUtf8(error ? error : "unknown error"));
    sqlite3_free(error);
    return false;
}

// Thrown by writeTree on a text that is not UTF-8.
struct NotUtf8Text {};

// Plain ASCII, checked eight bytes at a time: nearly every name and id of a state is, and
// needs no further check.
bool plainAscii(std::string_view text) {
    std::uint64_t bits = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        bits |= word;
    }
    for (; i < text.size(); ++i) bits |= static_cast<unsigned char>(text[i]);
    return (bits & 0x8080808080808080ULL) == 0;
}

std::string_view utf8OrThrow(const std::string& text) {
    if (!plainAscii(text) && !QByteArrayView(text).isValidUtf8()) throw NotUtf8Text{};
    return text;
}

// Writes the JSON text of a value with the text writer, which copies runs of plain bytes at
// once where the library's printer decodes every byte; a large state is written several times
// faster.
void writeTree(JsonTextWriter& w, const json& value) {
    switch (value.type()) {
        case json::value_t::object:
            w.beginObject();
            for (auto it = value.begin(); it != value.end(); ++it) {
                w.key(utf8OrThrow(it.key()));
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
            w.value(utf8OrThrow(value.get_ref<const std::string&>()));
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

// The name of one of a key's two value files (`slot` 'a' or 'b'): a hash, as keys may hold any
// character.
std::string valueFileName(const std::string& key, char slot) {
    return QCryptographicHash::hash(QByteArrayView(key), QCryptographicHash::Sha256)
               .toHex()
               .toStdString() +
           '.' + slot + ".json";
}

void logFileError(const char* what, const std::string& key) {
    logger().e(QStringLiteral("Persisted state: %1 of %2 failed")
                   .arg(QString::fromLatin1(what), QString::fromStdString(key)),
               QString::fromLocal8Bit(std::strerror(errno)));
}

bool readWholeFile(int folder, const std::string& name, std::string& text) {
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    bool read = size >= 0;
    if (read) {
        text.resize(std::size_t(size));
        std::size_t done = 0;
        while (read && done < text.size()) {
            const ssize_t n = ::pread(fd, text.data() + done, text.size() - done, off_t(done));
            if (n < 0 && errno == EINTR) continue;
            read = n > 0;
            if (read) done += std::size_t(n);
        }
    }
    ::close(fd);
    return read;
}

// Syncs a folder's entries (a file made, renamed or removed in it).
bool syncFolder(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

QString databasePath(const QString& folder) {
    return QDir(folder).filePath(QString::fromLatin1(CorvantaHydratedStorage::kBoxName) +
                                 ".sqlite");
}

// No database in `folder` and no file of the earlier format to migrate: nothing on the disk for
// the store to keep yet. A folder that cannot be made or written to is not: the store's failure
// to open shows at once.
bool isFirstStart(const QString& folder, const QStringList& legacyFolders) {
    if (!QDir().mkpath(folder) || ::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        return false;
    struct stat info {};
    if (::lstat(QFile::encodeName(databasePath(folder)).constData(), &info) == 0 || errno != ENOENT)
        return false;
    QStringList folders = legacyFolders;
    folders.prepend(folder);
    for (const QString& legacy : folders) {
        const QByteArray path = QFile::encodeName(
            QDir(legacy).filePath(QString::fromLatin1(CorvantaHydratedStorage::kLegacyFileName)));
        if (::lstat(path.constData(), &info) == 0 || errno != ENOENT) return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<CorvantaHydratedStorage> CorvantaHydratedStorage::build(
    const QString& folder, const QStringList& legacyFolders, Clock* clock, bool deferNew) {
    std::shared_ptr<CorvantaHydratedStorage> store;
    {
        std::lock_guard guard(storeLock());
        if (singleStore()) return singleStore();
        store.reset(new CorvantaHydratedStorage(folder, clock));
        if (deferNew && isFirstStart(folder, legacyFolders)) {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            store->deferred_ = true;
        } else if (store->open()) {
            store->load();
            store->removeStrayValueFiles();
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
    // A last try, so that a change refused a moment ago (or kept until the database is made) is
    // not lost at the end of the process.
    if (isOpen() && !unsaved_.empty() && !retryUnsaved())
        logger().e(QStringLiteral("Persisted state: %1 changes not stored").arg(unsaved_.size()));
    finalizeStatements();
    if (db_) sqlite3_close(db_);
    if (valuesFolder_ >= 0) ::close(valuesFolder_);
}

void CorvantaHydratedStorage::finalizeStatements() {
    for (sqlite3_stmt** statement : {&upsert_, &delete_, &begin_, &commit_, &rollback_, &fileOf_}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
}

bool CorvantaHydratedStorage::open() {
    if (!QDir().mkpath(folder_)) {
        logger().e(QStringLiteral("Persisted state: cannot create %1").arg(folder_));
        return false;
    }
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // SQLite takes UTF-8 names.
    const QByteArray path = databasePath(folder_).toUtf8();
    sqlite3* db = nullptr;
    // SQLite's page cache otherwise sets out its first twenty pages at once, 1.3 MB with these
    // large pages, and touches each of them; pages are taken one at a time as they are read.
    // Only possible before SQLite's first use in the process, so tried once.
    static const bool unbulked =
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0) == SQLITE_OK;
    Q_UNUSED(unbulked);
    if (sqlite3_open_v2(path.constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        logger().e(QStringLiteral("Persisted state: cannot open %1").arg(QString::fromUtf8(path)),
                   QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, int(busyTimeout_.count()));
    // WAL with full sync: every finished write survives a crash of the process or the machine,
    // and a write cut off half-way leaves the previous value.
    // Pages are read through a mapping of the file rather than copied into the cache: the
    // whole store is read at start-up. Writes still go through the log.
    exec(db, "PRAGMA mmap_size=268435456");
    // Large pages: a listing's state is a megabyte or more, and SQLite's cost of a write grows
    // with the number of pages it spans (a tenth of the CPU time of 4 KiB pages). Set before
    // WAL, which fixes the page size of a new database.
    if (!exec(db, "PRAGMA page_size=65536") || !exec(db, "PRAGMA journal_mode=WAL") ||
        !exec(db, "PRAGMA synchronous=FULL") ||
        !exec(db,
              "CREATE TABLE IF NOT EXISTS box(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL, "
              "file TEXT)") ||
        !addFileColumn(db) ||
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO box(key, value, file) VALUES(?1, ?2, ?3)",
                           -1, &upsert_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "DELETE FROM box WHERE key = ?1", -1, &delete_, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "COMMIT", -1, &commit_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "ROLLBACK", -1, &rollback_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "SELECT file FROM box WHERE key = ?1", -1, &fileOf_, nullptr) !=
            SQLITE_OK) {
        finalizeStatements();
        sqlite3_close(db);
        return false;
    }
    db_ = db;
    // Without the values folder large values stay in their rows.
    const QString values = QDir(folder_).filePath(QString::fromLatin1(kValuesFolderName));
    const bool made = !QFileInfo::exists(values);
    if (QDir().mkpath(values) && (!made || syncFolder(folder_))) {
        QFile::setPermissions(values, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        valuesFolder_ =
            ::open(QFile::encodeName(values).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (valuesFolder_ < 0)
        logger().e(QStringLiteral("Persisted state: cannot open %1").arg(values));
    return true;
}

void CorvantaHydratedStorage::load() {
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, value, file FROM box", -1, &select, nullptr) !=
        SQLITE_OK)
        return;
    while (sqlite3_step(select) == SQLITE_ROW) {
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)),
                        size_t(sqlite3_column_bytes(select, 0)));
        if (sqlite3_column_type(select, 2) != SQLITE_NULL) {
            // Only the file the store itself names: the row cannot point elsewhere.
            const std::string file(reinterpret_cast<const char*>(sqlite3_column_text(select, 2)),
                                   size_t(sqlite3_column_bytes(select, 2)));
            const char slot = file == valueFileName(key, 'a')   ? 'a'
                              : file == valueFileName(key, 'b') ? 'b'
                                                                : 0;
            std::string text;
            if (!slot || valuesFolder_ < 0 || !readWholeFile(valuesFolder_, file, text)) {
                logFileError("read", key);
                continue;
            }
            inFile_[key] = slot;
            memory_[key].size = text.size();
            memory_[key].text = std::make_shared<const std::string>(std::move(text));
            continue;
        }
        // Parsed when read: a start-up with large listings stored stays quick.
        memory_[key].size = size_t(sqlite3_column_bytes(select, 1));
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
                const std::size_t size = valueText->size();
                memory_.insert_or_assign(key, Value{std::move(valueText), size, nullptr});
            }
        }
        file.close();
    }
    QFile::remove(path);
}

bool CorvantaHydratedStorage::storeRow(const std::string& key, const std::string& text) {
    // Kept unsaved until the database is made.
    if (!db_) return false;
    return text.size() >= kFileValueSize && valuesFolder_ >= 0 ? storeInFile(key, text)
                                                               : storeInRow(key, text);
}

namespace {

// Writes one row; `file` names the value's file, its text then being empty.
bool upsertRow(sqlite3* db, sqlite3_stmt* upsert, const std::string& key, std::string_view text,
               const std::string* file) {
    sqlite3_reset(upsert);
    sqlite3_bind_text(upsert, 1, key.data(), int(key.size()), SQLITE_STATIC);
    sqlite3_bind_text(upsert, 2, text.data(), int(text.size()), SQLITE_STATIC);
    if (file)
        sqlite3_bind_text(upsert, 3, file->data(), int(file->size()), SQLITE_STATIC);
    else
        sqlite3_bind_null(upsert, 3);
    const bool stored = sqlite3_step(upsert) == SQLITE_DONE;
    if (!stored) {
        logger().e(
            QStringLiteral("Persisted state: write of %1 failed").arg(QString::fromStdString(key)),
            QString::fromUtf8(sqlite3_errmsg(db)));
    }
    sqlite3_reset(upsert);
    sqlite3_clear_bindings(upsert);
    return stored;
}

// Runs a prepared statement that answers no rows; false, logged, when it fails.
bool runStatement(sqlite3* db, sqlite3_stmt* statement) {
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    if (!done) {
        logger().e(
            QStringLiteral("Persisted state: %1").arg(QString::fromUtf8(sqlite3_sql(statement))),
            QString::fromUtf8(sqlite3_errmsg(db)));
    }
    sqlite3_reset(statement);
    return done;
}

// The statements of a write to a value file, prepared once by the store.
struct FileWriteStatements {
    sqlite3_stmt* upsert;
    sqlite3_stmt* begin;
    sqlite3_stmt* commit;
    sqlite3_stmt* rollback;
    // The file a key's row names.
    sqlite3_stmt* fileOf;
};

// A new text of a key kept in files, written to the file the row does not name in pieces and
// synced before the row names it, all under the database's write lock so that changes of
// several connections stay in order: until the commit a reopened store reads the old value.
// Left unfinished (a failure, an exception), it rolls back and the row keeps naming the old file.
// The file is overwritten rather than made anew: the disk is spared allocating its blocks.
class ValueFileWrite {
public:
    ValueFileWrite(sqlite3* db, const FileWriteStatements& statements, int folder,
                   const std::string& key)
        : db_(db), statements_(statements), folder_(folder), key_(key) {}
    ~ValueFileWrite() {
        if (fd_ >= 0) ::close(fd_);
        if (begun_ && !sqlite3_get_autocommit(db_)) runStatement(db_, statements_.rollback);
    }
    ValueFileWrite(const ValueFileWrite&) = delete;
    ValueFileWrite& operator=(const ValueFileWrite&) = delete;

    bool put(std::string_view piece) {
        if (!begun_ && !begin()) return false;
        while (ok_ && !piece.empty()) {
            const ssize_t n = ::pwrite(fd_, piece.data(), piece.size(), size_);
            if (n < 0 && errno == EINTR) continue;
            ok_ = n > 0;
            if (ok_) piece.remove_prefix(std::size_t(n)), size_ += off_t(n);
        }
        if (!ok_) logFileError("write", key_);
        return ok_;
    }
    // Cuts the file to the text, syncs it (and a new file's name) and changes the row to name
    // it; true when committed.
    bool commit() {
        if (!begun_ || !ok_) return false;
        struct stat info {};
        ok_ = ::fstat(fd_, &info) == 0 && (info.st_size == size_ || ::ftruncate(fd_, size_) == 0) &&
              ::fsync(fd_) == 0;
        ok_ = ::close(fd_) == 0 && ok_;
        fd_ = -1;
        ok_ = ok_ && (!made_ || ::fsync(folder_) == 0);
        if (!ok_) logFileError("write", key_);
        return ok_ && upsertRow(db_, statements_.upsert, key_, "", &file_) &&
               runStatement(db_, statements_.commit);
    }
    char slot() const { return slot_; }
    std::size_t size() const { return std::size_t(size_); }

private:
    bool begin() {
        begun_ = true;
        ok_ = runStatement(db_, statements_.begin);
        if (!ok_) return false;
        // The row is asked rather than the store's memory: another connection may have written
        // the key since.
        slot_ = namedFile() == valueFileName(key_, 'a') ? 'b' : 'a';
        file_ = valueFileName(key_, slot_);
        fd_ = ::openat(folder_, file_.c_str(), O_WRONLY | O_CLOEXEC);
        made_ = fd_ < 0 && errno == ENOENT;
        if (made_)
            fd_ = ::openat(folder_, file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ok_ = fd_ >= 0;
        if (!ok_) logFileError("write", key_);
        return ok_;
    }

    // The file the key's row names; empty without one.
    std::string namedFile() {
        sqlite3_stmt* select = statements_.fileOf;
        std::string file;
        sqlite3_bind_text(select, 1, key_.data(), int(key_.size()), SQLITE_STATIC);
        if (sqlite3_step(select) == SQLITE_ROW && sqlite3_column_text(select, 0)) {
            file.assign(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)),
                        size_t(sqlite3_column_bytes(select, 0)));
        }
        sqlite3_reset(select);
        sqlite3_clear_bindings(select);
        return file;
    }

    sqlite3* db_;
    FileWriteStatements statements_;
    int folder_;
    const std::string& key_;
    std::string file_;
    int fd_ = -1;
    char slot_ = 0;
    off_t size_ = 0;
    bool begun_ = false;
    bool made_ = false;
    bool ok_ = true;
};

}  // namespace

bool CorvantaHydratedStorage::createDeferred() {
    std::lock_guard guard(storeLock());
    return !deferred_ || (createDeferredLocked() && retryUnsavedLocked());
}

bool CorvantaHydratedStorage::createDeferredLocked() {
    if (!open()) return false;
    deferred_ = false;
    removeStrayValueFiles();
    // The values of the start in one transaction: one sync of the log rather than one a value.
    // Those kept in files have transactions of their own and follow as retries.
    if (unsaved_.empty() || !runStatement(db_, begin_)) return true;
    std::vector<std::string> written;
    for (const std::string& key : unsaved_) {
        const auto value = memory_.find(key);
        if (value == memory_.end() || !value->second.text ||
            (value->second.text->size() >= kFileValueSize && valuesFolder_ >= 0))
            continue;
        if (!upsertRow(db_, upsert_, key, *value->second.text, nullptr)) {
            runStatement(db_, rollback_);
            return true;
        }
        written.push_back(key);
    }
    if (!runStatement(db_, commit_)) {
        runStatement(db_, rollback_);
        return true;
    }
    for (const std::string& key : written) unsaved_.erase(key);
    return true;
}

bool CorvantaHydratedStorage::storeInRow(const std::string& key, const std::string& text) {
    const bool stored = upsertRow(db_, upsert_, key, text, nullptr);
    if (stored) dropValueFile(key);
    return stored;
}

bool CorvantaHydratedStorage::storeInFile(const std::string& key, const std::string& text) {
    ValueFileWrite file(db_, {upsert_, begin_, commit_, rollback_, fileOf_}, valuesFolder_, key);
    if (!file.put(text) || !file.commit()) return false;
    inFile_[key] = file.slot();
    return true;
}

void CorvantaHydratedStorage::dropValueFile(const std::string& key) {
    // A crash before the removal leaves stray files, removed when the store opens next.
    if (!inFile_.erase(key)) return;
    for (const char slot : {'a', 'b'})
        ::unlinkat(valuesFolder_, valueFileName(key, slot).c_str(), 0);
}

void CorvantaHydratedStorage::removeStrayValueFiles() {
    if (valuesFolder_ < 0) return;
    // Both files of a key in a file stay: the next value overwrites the one not named.
    std::unordered_set<std::string> kept;
    for (const auto& entry : inFile_) {
        for (const char slot : {'a', 'b'}) kept.insert(valueFileName(entry.first, slot));
    }
    QDir values(QDir(folder_).filePath(QString::fromLatin1(kValuesFolderName)));
    for (const QString& entry :
         values.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!kept.contains(QFile::encodeName(entry).toStdString())) values.remove(entry);
    }
}

bool CorvantaHydratedStorage::deleteRow(const std::string& key) {
    // A store not made yet has no row to delete.
    if (!db_) return deferred_;
    sqlite3_reset(delete_);
    sqlite3_bind_text(delete_, 1, key.data(), int(key.size()), SQLITE_STATIC);
    const bool deleted = sqlite3_step(delete_) == SQLITE_DONE;
    if (deleted) dropValueFile(key);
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
    if (deferred_ && !createDeferredLocked()) return false;
    return retryUnsavedLocked();
}

bool CorvantaHydratedStorage::retryUnsavedLocked() {
    for (auto it = unsaved_.begin(); it != unsaved_.end();) {
        const auto value = memory_.find(*it);
        bool done = true;
        if (value == memory_.end()) {
            done = deleteRow(*it);
        } else if (const auto text = textOf(*it, value->second)) {
            done = storeRow(*it, *text);
        }
        // What refused one key (a lock, a full disk) refuses the others too: try again later.
        if (!done) return false;
        it = unsaved_.erase(it);
    }
    if (retryTimer_) retryTimer_->stop();
    return true;
}

std::shared_ptr<const json> CorvantaHydratedStorage::readShared(const std::string& key) const {
    if (!isOpen()) return nullptr;
    auto it = memory_.find(key);
    if (it == memory_.end()) return nullptr;
    const Value& value = it->second;
    if (!value.tree && !value.unreadable) {
        const auto text = textOf(key, value);
        if (auto parsed = text ? parseJson(*text) : std::nullopt)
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
    if (!isOpen()) return nullptr;
    auto it = memory_.find(key);
    return it == memory_.end() ? nullptr : textOf(key, it->second);
}

std::shared_ptr<const std::string> CorvantaHydratedStorage::textOf(const std::string& key,
                                                                   const Value& value) const {
    if (value.text) return value.text;
    const auto slot = inFile_.find(key);
    std::string text;
    if (slot == inFile_.end() ||
        !readWholeFile(valuesFolder_, valueFileName(key, slot->second), text)) {
        logFileError("read", key);
        return nullptr;
    }
    return std::make_shared<const std::string>(std::move(text));
}

std::jthread CorvantaHydratedStorage::releaseReplaced(const std::string& key) {
    const auto it = memory_.find(key);
    // Only a value whose text its file holds: a write that fails half-way leaves that file as
    // it is, and reads take the value from there again. One not on the disk yet stays.
    if (it == memory_.end() || it->second.size < kFileValueSize || !inFile_.contains(key) ||
        unsaved_.contains(key))
        return {};
    Value& old = it->second;
    // What a holder shares is not freed by the store anyway.
    if (old.tree.use_count() != 1 && old.text.use_count() != 1) return {};
    try {
        return std::jthread([tree = std::move(old.tree), text = std::move(old.text)]() mutable {
            tree.reset();
            text.reset();
        });
    } catch (const std::system_error&) {
        // No thread to be had: released here, as the write would.
        return {};
    }
}

std::size_t CorvantaHydratedStorage::storedSize(const std::string& key) const {
    auto it = memory_.find(key);
    return it == memory_.end() ? 0 : it->second.size;
}

bool CorvantaHydratedStorage::write(const std::string& key, const json& value) {
    if (!isOpen()) return false;
    return storeTree(key, value, nullptr);
}

bool CorvantaHydratedStorage::write(const std::string& key, json&& value) {
    if (!isOpen()) return false;
    auto kept = std::make_shared<const json>(std::move(value));
    return storeTree(key, *kept, kept);
}

bool CorvantaHydratedStorage::storeTree(const std::string& key, const json& tree,
                                        std::shared_ptr<const json> kept) {
    try {
        return storeProduced(
            key, [&tree](JsonTextWriter& w) { writeTree(w, tree); }, Value{nullptr, 0, kept});
    } catch (const NotUtf8Text&) {
        // The library's printer refuses it as it always did, so no undecodable text is stored.
        return store(key, Value{std::make_shared<const std::string>(tree.dump()), 0, kept});
    }
}

bool CorvantaHydratedStorage::writeText(const std::string& key, std::string text) {
    if (!isOpen()) return false;
    return store(key, Value{std::make_shared<const std::string>(std::move(text)), 0, nullptr});
}

bool CorvantaHydratedStorage::writeWith(const std::string& key,
                                        const std::function<void(JsonTextWriter&)>& write) {
    if (!isOpen()) return false;
    return storeProduced(key, write, Value{});
}

bool CorvantaHydratedStorage::store(const std::string& key, Value value) {
    changed_ = true;
    changedThrottle();
    std::lock_guard guard(storeLock());
    const std::jthread releasing = releaseReplaced(key);
    value.size = value.text->size();
    const bool stored = storeRow(key, *value.text);
    keep(key, std::move(value), stored);
    return stored;
}

void CorvantaHydratedStorage::keep(const std::string& key, Value value, bool stored) {
    // Reads see the new value either way: it is what the holder holds.
    memory_.insert_or_assign(key, std::move(value));
    if (stored)
        unsaved_.erase(key);
    else
        markUnsaved(key);
}

bool CorvantaHydratedStorage::storeWritten(const std::string& key,
                                           const std::function<void(JsonTextWriter&)>& produce,
                                           Value& value) {
    const std::size_t expected = storedSize(key);
    if (valuesFolder_ < 0) {
        JsonTextWriter w(expected + expected / 8);
        produce(w);
        value.text = std::make_shared<const std::string>(w.take());
        return storeRow(key, *value.text);
    }
    ValueFileWrite file(db_, {upsert_, begin_, commit_, rollback_, fileOf_}, valuesFolder_, key);
    JsonTextWriter w(
        kWritePieceSize, [&file](std::string_view piece) { return file.put(piece); }, expected,
        std::move(pieceBuffer()));
    produce(w);
    if (!w.flushed()) {
        // Short enough to be kept whole.
        value.text = std::make_shared<const std::string>(w.take());
        return storeRow(key, *value.text);
    }
    const bool stored = w.flush() && file.commit();
    pieceBuffer() = w.take();
    value.size = file.size();
    if (stored) inFile_[key] = file.slot();
    return stored;
}

bool CorvantaHydratedStorage::storeProduced(const std::string& key,
                                            const std::function<void(JsonTextWriter&)>& produce,
                                            Value value) {
    changed_ = true;
    changedThrottle();
    std::lock_guard guard(storeLock());
    const std::jthread releasing = releaseReplaced(key);
    const bool stored = storeWritten(key, produce, value);
    if (!stored && !value.text) {
        // Refused half-way: the text is made again and kept for the retry.
        JsonTextWriter w(value.size);
        produce(w);
        value.text = std::make_shared<const std::string>(w.take());
    }
    if (value.text) value.size = value.text->size();
    keep(key, std::move(value), stored);
    return stored;
}

bool CorvantaHydratedStorage::remove(const std::string& key) {
    if (!isOpen()) return false;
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
    if (!isOpen()) return false;
    std::shared_ptr<CorvantaHydratedStorage> forgotten;
    bool cleared = false;
    {
        std::lock_guard guard(storeLock());
        cleared = !db_ || exec(db_, "DELETE FROM box");
        if (cleared) {
            unsaved_.clear();
            std::vector<std::string> inFiles;
            for (const auto& entry : inFile_) inFiles.push_back(entry.first);
            for (const auto& key : inFiles) dropValueFile(key);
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
    busyTimeout_ = timeout;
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
