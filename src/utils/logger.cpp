/*
 * Turns each event into one UTF-8 line and writes it straight to a file descriptor. Both log
 * overloads end in append, which opens the file when none is open, sets a full one aside and then
 * writes. Path, descriptor, size and limit are shared under one non-recursive lock, so append
 * calls outputPath, which locks for itself, before taking the lock.
 */
#include "utils/logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace corvanta {
namespace {

struct LevelStyle {
    const char* label;
    int colour;  // 256-colour number, or -1 for none
};

LevelStyle style(LogLevel level) {
    switch (level) {
        case LogLevel::Verbose:
            return {"[V]", 244};
        case LogLevel::Debug:
            return {"[D]", -1};
        case LogLevel::Info:
            return {"[I]", 12};
        case LogLevel::Warning:
            return {"[W]", 208};
        case LogLevel::Error:
            return {"[E]", 196};
        case LogLevel::Fatal:
            return {"[WTF]", 199};
    }
    return {"[?]", -1};
}

}  // namespace

Logger& logger() {
    static Logger instance;
    return instance;
}

Logger::~Logger() {
    if (fd_ >= 0) ::close(fd_);
}

QString Logger::formatLine(LogLevel level, const QString& message, const QString& error) {
    const LevelStyle s = style(level);
    QString line;
    if (s.colour >= 0) {
        line = QStringLiteral("\x1b[38;5;%1m%2\x1b[0m").arg(s.colour).arg(QLatin1String(s.label));
    } else {
        line = QLatin1String(s.label);
    }
    // Joined with + rather than arg(), so a "%1" inside a message stays as it is.
    line += QStringLiteral("  ") + message;
    if (!error.isEmpty()) line += QStringLiteral("  ERROR: ") + error;
    return line;
}

void Logger::log(LogLevel level, const QString& message, const QString& error) {
    append(formatLine(level, message, error).toUtf8() + '\n');
}

void Logger::log(LogLevel level, const nlohmann::json& message, const QString& error) {
    // A JSON string is logged as its bare text; dump() would add quotes and escapes.
    log(level,
        message.is_string() ? QString::fromStdString(message.get<std::string>())
                            : QString::fromStdString(message.dump()),
        error);
}

void Logger::setOutputPath(const QString& path) {
    std::lock_guard guard(lock_);
    if (fd_ >= 0) ::close(fd_);
    // With no descriptor the next append opens the new path, so the file there is not created
    // until a line is written.
    fd_ = -1;
    path_ = path;
}

void Logger::setSizeLimit(qint64 bytes) {
    std::lock_guard guard(lock_);
    limit_ = bytes;
}

QString Logger::previousPath(const QString& path) {
    const QFileInfo file(path);
    // Only the last extension is split off: "a.b.txt" gives "a.b.old.txt".
    return file.dir().filePath(file.completeBaseName() + QStringLiteral(".old.") + file.suffix());
}

QString Logger::outputPath() {
    std::lock_guard guard(lock_);
    // The first answer is kept in path_, so later changes to the environment have no effect unless
    // setOutputPath clears it.
    if (path_.isEmpty()) path_ = qEnvironmentVariable("CORVANTA_LOG_FILE");
    if (path_.isEmpty()) {
        // Where the program keeps the user's other data: the program's own folder is often not
        // the user's to write to, and a log there would be shared by every user.
        QString folder = QCoreApplication::instance()
                             ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                             : QString();
        if (folder.isEmpty()) folder = QDir::currentPath();
        path_ = QDir(folder).filePath(QStringLiteral("log.txt"));
    }
    return path_;
}

bool Logger::open(const QString& path) {
    const QByteArray name = path.toUtf8();
    fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // The first failure may only mean that the folder does not exist yet, so it is made and the
    // open tried once more.
    if (fd_ < 0 && QDir().mkpath(QFileInfo(path).path()))
        fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    struct stat status {};
    // Starting from the size on disk lets the limit also count lines from earlier runs.
    size_ = fd_ >= 0 && ::fstat(fd_, &status) == 0 ? qint64(status.st_size) : 0;
    return fd_ >= 0;
}

void Logger::setAside(const QString& path) {
    ::close(fd_);
    fd_ = -1;
    const QByteArray previous = previousPath(path).toUtf8();
    ::rename(path.toUtf8().constData(), previous.constData());
    open(path);
}

void Logger::append(const QByteArray& line) {
    const QString path = outputPath();
    std::lock_guard guard(lock_);
    // A folder the user may not write to loses the line; the caller is not told.
    if (fd_ < 0 && !open(path)) return;
    // With a limit of 100 and 80 bytes written, a line of 20 still fits and one of 21 starts a new
    // file. An empty file takes a line of any length, since setting it aside would gain no room.
    if (size_ > 0 && size_ + line.size() > limit_) {
        setAside(path);
        if (fd_ < 0) return;
    }
    // One write per line: with O_APPEND a line is never interleaved with another.
    const char* data = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, data, size_t(left));
        if (n <= 0) return;
        data += n;
        left -= n;
        size_ += n;
    }
}

}  // namespace corvanta
