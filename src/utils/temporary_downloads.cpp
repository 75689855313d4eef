#include "utils/temporary_downloads.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>

#include "utils/name_cleaners.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace corvanta {
namespace {

[[noreturn]] void fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

#ifdef Q_OS_UNIX
// The temporary folder is shared by all users here: only a real folder that belongs to us and
// that nobody else may enter is used.
void makePrivateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        fail(QStringLiteral("Cannot create the temporary folder %1: %2")
                 .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat info;
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid())
        fail(QStringLiteral("The temporary folder %1 is not a private folder of this user")
                 .arg(path));
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        fail(QStringLiteral("Cannot restrict the rights of the temporary folder %1").arg(path));
}
#endif

}  // namespace

QString temporaryDownloadFolder() {
    const QString base = QDir::tempPath();
#ifdef Q_OS_UNIX
    const QString path = base + QStringLiteral("/Corvanta-") + QString::number(::geteuid());
    makePrivateFolder(path);
#else
    // The temporary folder of Windows already belongs to the user.
    const QString path = base + QStringLiteral("/Corvanta");
    if (!QDir().mkpath(path))
        fail(QStringLiteral("Cannot create the temporary folder %1").arg(path));
#endif
    return path;
}

QString createTemporaryDownloadFile(const QString& name, const QString& in) {
    const QString folder = in.isEmpty() ? temporaryDownloadFolder() : in;
    QTemporaryDir own(folder + QStringLiteral("/dl-XXXXXX"));
    if (!own.isValid())
        fail(
            QStringLiteral("Cannot create a temporary download folder: %1").arg(own.errorString()));
    own.setAutoRemove(false);
    const QString path = own.filePath(safeBaseName(name).value_or(QStringLiteral("download")));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        own.remove();
        fail(QStringLiteral("Cannot create the temporary file %1: %2")
                 .arg(path, file.errorString()));
    }
    return path;
}

namespace {

const QString kWorkPrefix = QStringLiteral("work-");

// The lock that marks a work folder as its process's.
QString workLockOf(const QString& folder) {
    return folder + QStringLiteral(".lock");
}

}  // namespace

QString transferWorkFolder() {
    // Made once; the lock is held until the process ends and never released before: a later
    // start finds it stale then and clears the folder.
    static QString folder;
    static QLockFile* lock = nullptr;
    if (lock) return folder;
    const QString base = temporaryDownloadFolder();
    for (int attempt = 0; attempt < 16 && !lock; ++attempt) {
        const QString candidate = base + QLatin1Char('/') + kWorkPrefix +
                                  QString::number(QRandomGenerator::global()->generate64(), 36);
        // The lock comes first: a start that clears leftovers never meets the folder unlocked.
        auto held = std::make_unique<QLockFile>(workLockOf(candidate));
        held->setStaleLockTime(0);
        if (!held->tryLock(0)) continue;
        if (!QDir().mkdir(candidate)) continue;
        lock = held.release();
        folder = candidate;
    }
    if (!lock) fail(QStringLiteral("Cannot create a work folder in %1").arg(base));
    return folder;
}

int clearAbandonedTransferWork() {
    QString base;
    try {
        base = temporaryDownloadFolder();
    } catch (const std::exception&) {
        return 0;
    }
    int cleared = 0;
    const QStringList folders =
        QDir(base).entryList({kWorkPrefix + QLatin1Char('*')},
                             QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : folders) {
        const QString folder = base + QLatin1Char('/') + name;
        QLockFile lock(workLockOf(folder));
        // Taken only when no running process holds it: a lock of an ended process is stale.
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0)) continue;
        if (QDir(folder).removeRecursively()) ++cleared;
        lock.unlock();
    }
    return cleared;
}

void discardTemporaryDownloadFile(const QString& path) {
    QFile::remove(path);
    QDir().rmdir(QFileInfo(path).absolutePath());
}

std::optional<QString> fileContentHash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file)) return std::nullopt;
    return QString::fromLatin1(hash.result().toBase64());
}

}  // namespace corvanta
