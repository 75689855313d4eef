#pragma once

#include <QString>
#include <mutex>
#include "utils/json.h"

namespace corvanta {

enum class LogLevel { Verbose, Debug, Info, Warning, Error, Fatal };

// The application log: one line per call, appended to "log.txt" in the user's data folder (beside
// the persisted state) through one lock in call order. Nothing goes to the console. The file is
// kept from growing without end: past its size limit it becomes "log.old.txt" (replacing the one
// before) and a new file begins.
class Logger {
public:
    void v(const QString& message, const QString& error = {}) {
        log(LogLevel::Verbose, message, error);
    }
    void d(const QString& message, const QString& error = {}) {
        log(LogLevel::Debug, message, error);
    }
    void i(const QString& message, const QString& error = {}) {
        log(LogLevel::Info, message, error);
    }
    void w(const QString& message, const QString& error = {}) {
        log(LogLevel::Warning, message, error);
    }
    void e(const QString& message, const QString& error = {}) {
        log(LogLevel::Error, message, error);
    }
    void wtf(const QString& message, const QString& error = {}) {
        log(LogLevel::Fatal, message, error);
    }

    void log(LogLevel level, const QString& message, const QString& error = {});
    // A list or other structured message is written as its JSON text.
    void log(LogLevel level, const nlohmann::json& message, const QString& error = {});

    // The line for one event, without the line feed.
    static QString formatLine(LogLevel level, const QString& message, const QString& error = {});

    // Defaults to the file named by CORVANTA_LOG_FILE (tests run side by side with a log each),
    // else "log.txt" in the user's data folder of the program.
    void setOutputPath(const QString& path);
    QString outputPath();
    // The size past which the file is set aside as "log.old.txt".
    void setSizeLimit(qint64 bytes);
    static constexpr qint64 kDefaultSizeLimit = 4 * 1024 * 1024;
    // The file that a full log was set aside as.
    static QString previousPath(const QString& path);

    ~Logger();

private:
    void append(const QByteArray& line);
    // Opens the file and learns its size; under the lock.
    bool open(const QString& path);
    // Sets a full file aside and begins a new one; under the lock.
    void setAside(const QString& path);
    std::mutex lock_;
    QString path_;
    int fd_ = -1;
    qint64 size_ = 0;
    qint64 limit_ = kDefaultSizeLimit;
};

Logger& logger();

}  // namespace corvanta
