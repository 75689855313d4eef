/*
 * Two independent parts. `DownloadTarget` holds a name with an empty placeholder, gives the
 * transfer a part file beside it, and on `commit` moves that part into place, or on `discard`
 * removes what it made; `done_` makes sure only one of the two takes effect. The download
 * functions run a `DownloadCall` in a fixed order: await its request, add token, stall limit and
 * progress, send it, then check the status. They differ in where the bytes go and in whether a
 * failure is reported or raised.
 */
#include "features/storage/transfer_engine/download_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "features/file_manager/utils/item_names.h"
#include "features/storage/transfer_engine/transfer_errors.h"
#include "models/action_exception.h"
#include "utils/cancel_token.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace corvanta {
namespace {

constexpr int kFreeNameTries = 10000;

// Always throws, so callers need no return after it.
[[noreturn]] void cannotWrite(const QString& path, const QString& cause) {
    throw ActionException::unknow(
        QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), cause));
}

// Number 0 is the wanted path itself; higher numbers give the alternatives in the same folder, as
// "name_1.ext" for 1.
QString candidate(const QString& path, int n) {
    if (n == 0) return path;
    const QFileInfo info(path);
    return info.dir().filePath(numberedName(info.fileName(), n));
}

#ifdef Q_OS_UNIX
// Makes an empty file at `path` unless anything is there; its identity, or none when taken.
std::optional<std::pair<quint64, quint64>> createExclusive(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL makes the check and the creation one step, so of two downloads racing for a name just
    // one gets it.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Only a taken name lets the caller try the next one; another error, such as a missing
        // folder, would fail for each number and is thrown at once.
        if (errno == EEXIST) return std::nullopt;
        cannotWrite(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    struct stat info;
    const bool known = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (!known) cannotWrite(path, QString::fromLocal8Bit(std::strerror(errno)));
    return std::make_pair(quint64(info.st_dev), quint64(info.st_ino));
}
#else
// No identity is read here: the pair of zeros only says that a placeholder was made, and
// `placeholderIsOurs` goes by type and size instead.
std::optional<std::pair<quint64, quint64>> createExclusive(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return std::make_pair(0, 0);
    // The failed open does not tell a taken name from another error, so the path is looked up
    // afterwards.
    if (QFileInfo::exists(path)) return std::nullopt;
    cannotWrite(path, file.errorString());
}
#endif

// A new empty file beside `target` that the transfer writes. It takes the permissions the
// user's umask gives new files, as the download keeps them once in place.
QString createPartFile(const QString& target) {
    const QFileInfo info(target);
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The name is data: no marker of it may take the random number.
        const QString random =
            QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, u'0');
        // For "report.pdf" and the random value 1a2b this gives ".report.pdf.00001a2b.part". It
        // lies in the target's own folder, so the final move is a rename and not a copy.
        const QString part =
            info.dir().filePath(QLatin1Char('.') + info.fileName() + QLatin1Char('.') + random +
                                QStringLiteral(".part"));
        QFile file(part);
        // NewOnly refuses an existing file, so a part of another download is not taken over. Any
        // failure uses up a try, which is why an unwritable folder ends in the error below as
        // well.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return part;
    }
    cannotWrite(info.path(), QStringLiteral("no temporary file can be made there"));
}

}  // namespace

bool moveWithoutReplacing(const QString& from, const QString& to) {
#ifdef Q_OS_UNIX
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    // The kernel checks and renames in one step; a separate check before a plain rename would
    // leave a gap in which a new file could be overwritten.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return true;
    if (errno == EEXIST) return false;
    // These two errors mean the flag is not supported here, so the link below gets its turn;
    // others are real failures.
    if (errno != EINVAL && errno != ENOSYS)
        cannotWrite(to, QString::fromLocal8Bit(std::strerror(errno)));
#endif
    // A file system without that rename: a new link never replaces, then the old name goes.
    if (::link(source.constData(), target.constData()) != 0) {
        if (errno == EEXIST) return false;
        cannotWrite(to, QString::fromLocal8Bit(std::strerror(errno)));
    }
    ::unlink(source.constData());
    return true;
#else
    // QFile::rename never replaces an existing file.
    if (QFile::rename(from, to)) return true;
    if (QFileInfo::exists(to)) return false;
    cannotWrite(to, QStringLiteral("the file cannot be moved there"));
#endif
}

DownloadTarget DownloadTarget::reserve(const QString& path, bool replaceChosen) {
    DownloadTarget target;
    target.replaceChosen_ = replaceChosen;
    // With "report.pdf" taken and no replacing, number 0 makes nothing, number 1 makes
    // "report_1.pdf", and the filled `path_` ends the loop.
    for (int n = 0; n < kFreeNameTries && target.path_.isEmpty(); ++n) {
        const QString at = candidate(path, n);
        if (auto made = createExclusive(at)) {
            target.path_ = at;
            target.placeholder_ = made;
        } else if (replaceChosen) {
            // The user agreed to replace what is there; it stays until the download is complete.
            target.path_ = at;
        }
    }
    if (target.path_.isEmpty()) cannotWrite(path, QStringLiteral("no free name is left"));
    try {
        target.part_ = createPartFile(target.path_);
    } catch (...) {
        // Takes back the placeholder just made, so a failed reservation leaves no empty file
        // behind.
        target.discard();
        throw;
    }
    return target;
}

DownloadTarget::DownloadTarget(DownloadTarget&& other) noexcept
    : path_(std::move(other.path_)),
      part_(std::move(other.part_)),
      replaceChosen_(other.replaceChosen_),
      placeholder_(other.placeholder_),
      done_(other.done_) {
    // The source counts as finished from now on; otherwise its destructor would delete files that
    // belong to the new object.
    other.done_ = true;
}

DownloadTarget& DownloadTarget::operator=(DownloadTarget&& other) noexcept {
    if (this != &other) {
        // An unfinished download held here loses its files before the other's are taken over. The
        // self check above keeps an object from discarding its own.
        discard();
        path_ = std::move(other.path_);
        part_ = std::move(other.part_);
        replaceChosen_ = other.replaceChosen_;
        placeholder_ = other.placeholder_;
        done_ = other.done_;
        other.done_ = true;
    }
    return *this;
}

DownloadTarget::~DownloadTarget() {
    discard();
}

bool DownloadTarget::placeholderIsOurs() const {
    if (!placeholder_) return false;
#ifdef Q_OS_UNIX
    struct stat info;
    // lstat looks at the entry itself, so a link put at this name is not mistaken for the
    // placeholder, wherever it points.
    if (::lstat(QFile::encodeName(path_).constData(), &info) != 0) return false;
    // Both tests count: the same device and inode show it is the file made here, size 0 that
    // nobody has written to it since.
    return S_ISREG(info.st_mode) && info.st_size == 0 &&
           quint64(info.st_dev) == placeholder_->first &&
           quint64(info.st_ino) == placeholder_->second;
#else
    const QFileInfo info(path_);
    return info.isFile() && info.size() == 0;
#endif
}

QString DownloadTarget::moveToFreeName() {
    // Starts again at the reserved name itself, which is used if it is free by now.
    for (int n = 0; n < kFreeNameTries; ++n) {
        const QString at = candidate(path_, n);
        if (moveWithoutReplacing(part_, at)) return at;
    }
    cannotWrite(path_, QStringLiteral("no free name is left"));
}

QString DownloadTarget::commit() {
    // Also refuses a target that was discarded or moved from, since both set `done_`.
    if (done_) cannotWrite(path_, QStringLiteral("the download was already put in place"));
    QString written;
    if (placeholderIsOurs()) {
        // Our own empty reservation gives way to the complete file; should another file take the
        // name in between, the download goes beside it.
        QFile::remove(path_);
        written = moveToFreeName();
    } else if (replaceChosen_ && !placeholder_) {
        // Only a path that was taken at the start and chosen for replacing comes here; the rename
        // puts the complete file over the old one. On an error `done_` is still false, so the part
        // is removed later by `discard`.
        std::error_code error;
        std::filesystem::rename(std::filesystem::path(part_.toStdString()),
                                std::filesystem::path(path_.toStdString()), error);
        if (error) cannotWrite(path_, QString::fromStdString(error.message()));
        written = path_;
    } else {
        // The reservation was replaced meanwhile (by another download the user let replace it):
        // that file stays, this one goes beside it.
        written = moveToFreeName();
    }
    placeholder_.reset();
    done_ = true;
    return written;
}

void DownloadTarget::discard() {
    if (done_) return;
    // Set first, so that the destructor does nothing after an explicit call.
    done_ = true;
    // The part is still unnamed when `reserve` failed before making it.
    if (!part_.isEmpty()) QFile::remove(part_);
    if (placeholderIsOurs()) QFile::remove(path_);
    placeholder_.reset();
}

namespace {
// Takes the request by value, so the coroutine's frame holds its own copy and does not depend on
// the lambda that started it.
QCoro::Task<HttpRequest> requestAsIs(HttpRequest request) {
    co_return request;
}
}  // namespace

std::function<QCoro::Task<HttpRequest>(qint64*)> fixedRequest(HttpRequest request) {
    // The size pointer is left alone; the known size stays 0 and the announced length is used.
    return [request](qint64*) { return requestAsIs(request); };
}

QCoro::Task<QString> downloadToFile(DownloadCall call, QString targetPath,
                                    DownloadProgress onProgress,
                                    std::shared_ptr<CorvantaCancelToken> cancelToken) {
    try {
        qint64 knownSize = 0;
        HttpRequest request = co_await call.request(&knownSize);
        // The client writes under a temporary name beside the file, flushes and renames it once
        // the answer is whole; any failure leaves the file as it was.
        request.saveTo = targetPath;
        request.cancelToken = std::move(cancelToken);
        // Only a request without a stall limit of its own gets this one of 12 hours.
        if (!request.stallTimeout) request.stallTimeout = std::chrono::seconds(43200);
        if (onProgress)
            request.onDownloadProgress = [onProgress, targetPath, known = knownSize](
                                             qint64 done, qint64 announced) {
                // The size the service named wins; -1: the answer's length is not the file's.
                const qint64 total = known != 0 ? known : announced;
                // With a known size of 2000 and 500 bytes done the share is 25. A total of -1 or 0
                // gives 0, and more bytes than expected stop at 100.
                const double share = total > 0 ? std::min(100.0, double(done) * 100 / total) : 0;
                onProgress(share, false, std::nullopt, targetPath);
            };
        const HttpResponse answer = co_await call.send(std::move(request));
        // Thrown into the handler below, so a refusal is reported just like a broken connection.
        if (answer.status < 200 || answer.status >= 300) throw call.refusal(answer);
        if (onProgress) onProgress(100, true, std::nullopt, targetPath);
    } catch (const std::exception& error) {
        // A failed download is over too: the report says done.
        if (onProgress) onProgress(0, true, transferError(error), targetPath);
    }
    // The path comes back after a failure too; the caller learns of the failure from the progress
    // report.
    co_return targetPath;
}

QCoro::Task<std::optional<QByteArray>> downloadToMemory(
    DownloadCall call, DownloadProgress onProgress,
    std::shared_ptr<CorvantaCancelToken> cancelToken) {
    try {
        qint64 knownSize = 0;
        HttpRequest request = co_await call.request(&knownSize);
        request.cancelToken = std::move(cancelToken);
        if (!request.stallTimeout) request.stallTimeout = std::chrono::seconds(43200);
        if (onProgress)
            request.onDownloadProgress = [onProgress](qint64 done, qint64 total) {
                // Without a length there is no share to tell, so nothing is reported.
                if (total <= 0) return;
                const double percentage = double(done) / double(total) * 100;
                onProgress(percentage, percentage >= 100, std::nullopt, std::nullopt);
            };
        HttpResponse answer = co_await call.send(std::move(request));
        // The refusal is optional here: a call without one gets the body whatever the status.
        if (call.refusal && (answer.status < 200 || answer.status >= 300))
            throw call.refusal(answer);
        co_return std::move(answer.body);
    } catch (const std::exception& error) {
        // By default the caller handles the error itself and no final progress report is made.
        if (!call.reportFailure) throw;
        if (onProgress) onProgress(0, true, transferError(error), std::nullopt);
    }
    co_return std::nullopt;
}

QCoro::Task<void> downloadInPieces(DownloadCall call, StreamReceiver receiver, qint64 fileSize) {
    qint64 knownSize = 0;
    HttpRequest request = co_await call.request(&knownSize);
    if (!request.stallTimeout) request.stallTimeout = std::chrono::seconds(43200);
    qint64 sum = 0;
    bool missingLength = false;
    auto stop = std::make_shared<CorvantaCancelToken>();
    request.cancelToken = stop;
    // Captures this frame's variables by reference, which holds because the frame stays suspended
    // until the send is over.
    request.onPiece = [&](const QByteArray& piece, qint64 announced) {
        if (piece.isEmpty()) return;
        const qint64 total = announced > 0 ? announced : fileSize;
        if (total <= 0) {
            // The receiver's shares need the total: stop reading.
            missingLength = true;
            stop->cancel();
            return;
        }
        // With a total of 1000, pieces of 400 and 600 bytes report 40, not done, then 100, done.
        sum += piece.size();
        if (receiver)
            receiver(double(sum) / double(total) * 100, sum == total, total, piece.size(), piece);
    };
    try {
        const HttpResponse answer = co_await call.send(std::move(request));
        if (call.refusal && (answer.status < 200 || answer.status >= 300))
            throw call.refusal(answer);
    } catch (const ActionException&) {
        // After the stop above, the error of the cancelled send would hide the reason, so the
        // missing length is raised in its place.
        if (missingLength) throw std::runtime_error("The download has no content-length");
        throw;
    }
}

}  // namespace corvanta
