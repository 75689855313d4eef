/*
 * Stores named texts in the platform's keychain through a module loaded on first use. Each job is
 * awaited through a JobAwaiter, and a failed one becomes a SecureStorageError. Values above the
 * plain limit are cut into numbered pieces beside a count entry, and reading looks at that count
 * first to tell the two forms apart. Writing clears the old form, stores the value and last adds
 * the name to an index held in memory and in one entry. deleteAll goes by that index, so it
 * reaches just the listed names and their pieces.
 */
#include "utils/auth/secure_storage.h"

#include <coroutine>
#include <memory>
#include <utility>
#include <vector>

#include "utils/auth/keychain_module.h"
#include "utils/program_module.h"

namespace corvanta {

namespace {

const QString kIndexName = QStringLiteral("$corvanta_entry_names");

using JobResult = keychain::Result;

// The static is filled on the first call, so a module that failed to load stays failed until the
// program ends.
const LoadedModule<keychain::Module>& keychainModule() {
    static const auto loaded = loadModuleInterface<keychain::Module>(
        QStringLiteral("keychain.so"), "corvanta_keychain_module",
        QStringLiteral("The keychain module"));
    return loaded;
}

// Runs one job of the keychain module to its end, started when awaited. Its copies share one
// wait. Awaited by name: GCC destroys some temporaries of a co_await expression twice, and a
// request's strings then lose a reference the job still holds.
class JobAwaiter {
public:
    explicit JobAwaiter(keychain::Request request) : request_(std::move(request)) {}

    // Returning true without a module skips the suspension, and await_resume hands out the load
    // error as an ordinary failed result.
    bool await_ready() {
        const auto& loaded = keychainModule();
        if (loaded.module) return false;
        waiting_->result = {keychain::Outcome::failed, loaded.error, {}};
        return true;
    }
    void await_suspend(std::coroutine_handle<> handle) {
        // The handle has to be in place before run, whose callback resumes through it. The
        // callback owns a share of the wait and so does not depend on the awaiter.
        waiting_->handle = handle;
        keychainModule().module->run(request_, [waiting = waiting_](JobResult result) {
            waiting->result = std::move(result);
            // The handle is taken out before resuming, since the resumed coroutine may run to its
            // end and free its frame.
            std::exchange(waiting->handle, nullptr).resume();
        });
    }
    JobResult await_resume() { return std::move(waiting_->result); }

private:
    struct Waiting {
        std::coroutine_handle<> handle;
        JobResult result;
    };
    keychain::Request request_;
    std::shared_ptr<Waiting> waiting_ = std::make_shared<Waiting>();
};

[[noreturn]] void fail(const QString& what, const QString& name, const JobResult& result) {
    throw SecureStorageError(QStringLiteral("Secure store %1 of %2 failed: %3")
                                 .arg(what, name, result.errorString)
                                 .toStdString());
}

// The strings come by value because the coroutine may outlive the expression that started it. A
// missing entry gives nullopt; other outcomes except ok throw.
QCoro::Task<std::optional<QString>> rawRead(QString service, QString name) {
    JobAwaiter job({keychain::Operation::read, service, name, {}});
    const JobResult result = co_await job;
    if (result.outcome == keychain::Outcome::notFound) co_return std::nullopt;
    if (result.outcome != keychain::Outcome::ok) fail(QStringLiteral("read"), name, result);
    co_return result.text;
}

QCoro::Task<void> rawWrite(QString service, QString name, QString value) {
    JobAwaiter job({keychain::Operation::write, service, name, std::move(value)});
    const JobResult result = co_await job;
    if (result.outcome != keychain::Outcome::ok) fail(QStringLiteral("write"), name, result);
}

// A missing entry counts as deleted.
QCoro::Task<void> rawDelete(QString service, QString name) {
    JobAwaiter job({keychain::Operation::remove, service, name, {}});
    const JobResult result = co_await job;
    if (result.outcome == keychain::Outcome::failed) fail(QStringLiteral("delete"), name, result);
}

// No entry means 0, which the callers take as "stored plainly". Spaces around the digits are
// accepted, "x1" throws, and a negative number acts like 0 in the callers.
int parseCount(const std::optional<QString>& text) {
    if (!text) return 0;
    bool ok = false;
    const int count = text->trimmed().toInt(&ok, 10);
    if (!ok) throw SecureStorageError("FormatException: the piece count is not a decimal integer");
    return count;
}

QCoro::Task<void> deletePieces(QString service, QString name, int count) {
    // A QCoro task starts when it is created, so all deletions are under way before the first is
    // awaited. A count below 1 starts none.
    std::vector<QCoro::Task<void>> running;
    for (int i = 1; i <= count; ++i)
        running.push_back(rawDelete(service, SecureStorage::pieceEntryName(name, i)));
    for (auto& task : running) co_await task;
}

// Stores the value plainly or as a count entry and pieces; the caller has removed old pieces.
QCoro::Task<void> storeValue(QString service, QString name, QString value) {
    // A length of 2560 still fits one entry; 2561 gives five pieces of 512 and a sixth of 1.
    if (value.size() <= SecureStorage::kMaxPlainLength) {
        co_await rawWrite(service, name, value);
        co_return;
    }
    QString clean = value;
    // Line breaks go from long values alone, and before the cutting, so the count matches the
    // pieces stored.
    clean.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    std::vector<QString> pieces;
    for (qsizetype at = 0; at < clean.size(); at += SecureStorage::kPieceLength)
        pieces.push_back(clean.mid(at, SecureStorage::kPieceLength));
    std::vector<QCoro::Task<void>> running;
    running.push_back(
        rawWrite(service, SecureStorage::countEntryName(name), QString::number(pieces.size())));
    for (size_t i = 0; i < pieces.size(); ++i)
        running.push_back(
            rawWrite(service, SecureStorage::pieceEntryName(name, int(i) + 1), pieces[i]));
    for (auto& task : running) co_await task;
}

}  // namespace

SecureStorage::SecureStorage(QString service) : service_(std::move(service)) {}

QString SecureStorage::countEntryName(const QString& name) {
    return QStringLiteral("$") + name + QStringLiteral("_chunk_size");
}

QString SecureStorage::pieceEntryName(const QString& name, int piece) {
    return name + QLatin1Char('_') + QString::number(piece);
}

QCoro::Task<int> SecureStorage::readCount(const QString& name) {
    co_return parseCount(co_await rawRead(service_, countEntryName(name)));
}

QCoro::Task<std::optional<QString>> SecureStorage::read(QString name) {
    const int count = co_await readCount(name);
    if (count < 1) co_return co_await rawRead(service_, name);
    std::vector<QCoro::Task<std::optional<QString>>> running;
    // The pieces are read side by side but joined by number, whichever finishes first. The loop
    // below goes on after a gap, so the started reads are all awaited.
    for (int i = 1; i <= count; ++i) running.push_back(rawRead(service_, pieceEntryName(name, i)));
    QString joined;
    bool complete = true;
    for (auto& task : running) {
        const auto piece = co_await task;
        if (!piece)
            complete = false;
        else
            joined += *piece;
    }
    // Half a token is no token.
    if (!complete) co_return std::nullopt;
    co_return joined;
}

// Old pieces would win over a new short value on reading and bring back a stale token, and an
// old plain entry would linger beside new pieces: both go before every write.
QCoro::Task<void> SecureStorage::removeStale(const QString& name) {
    const auto countText = co_await rawRead(service_, countEntryName(name));
    if (countText) {
        int count = 0;
        try {
            count = parseCount(countText);
        } catch (const SecureStorageError&) {
            // A damaged count is replaced; its pieces cannot be found.
        }
        // Pieces go before their count: if a deletion throws, the count remains and a later
        // attempt can still find them.
        co_await deletePieces(service_, name, count);
        co_await rawDelete(service_, countEntryName(name));
    }
}

QCoro::Task<void> SecureStorage::write(QString name, QString value) {
    co_await removeStale(name);
    // A short value overwrites the plain entry itself; beside a long one that entry has to be
    // deleted.
    if (value.size() > kMaxPlainLength) co_await rawDelete(service_, name);
    co_await storeValue(service_, name, value);
    co_await remember(name, true);
}

QCoro::Task<void> SecureStorage::remove(QString name) {
    // A damaged count throws here, before anything is deleted.
    const int count = co_await readCount(name);
    co_await rawDelete(service_, countEntryName(name));
    if (count < 1)
        co_await rawDelete(service_, name);
    else
        co_await deletePieces(service_, name, count);
    co_await remember(name, false);
}

QCoro::Task<void> SecureStorage::loadIndex() {
    if (index_) co_return;
    const auto text = co_await rawRead(service_, kIndexName);
    // Another coroutine may have loaded and changed the index during the read; assigning now would
    // drop its names.
    if (index_) co_return;
    QSet<QString> names;
    if (text)
        for (const auto& n : text->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) names.insert(n);
    index_ = names;
}

// After a failure index_ stays unset, so the next loadIndex reads again and throws to its own
// caller.
QCoro::Task<void> SecureStorage::readNamesAhead() {
    try {
        co_await loadIndex();
    } catch (const SecureStorageError&) {
    }
}

QCoro::Task<void> SecureStorage::remember(const QString& name, bool present) {
    co_await loadIndex();
    if (index_->contains(name) == present) co_return;
    if (present)
        index_->insert(name);
    else
        index_->remove(name);
    // Names are no secrets; the list is short and fits one entry.
    co_await rawWrite(service_, kIndexName, QStringList(index_->values()).join(QLatin1Char('\n')));
}

QCoro::Task<void> SecureStorage::deleteAll() {
    co_await loadIndex();
    // Works on a copy, since other coroutines may change index_ while this one waits.
    const QSet<QString> names = *index_;
    for (const QString& name : names) {
        co_await removeStale(name);
        co_await rawDelete(service_, name);
    }
    // The list goes last, so a failed deletion above leaves it in place for another attempt.
    co_await rawDelete(service_, kIndexName);
    index_ = QSet<QString>();
}

}  // namespace corvanta
