#pragma once

#include <QString>
#include <mutex>
#include "utils/json.h"

namespace corvanta {

enum class LogLevel { Verbose, Debug, Info, Warning, Error, Fatal };

// The application log: one line per call, appended to "log.txt" beside the executable through
// one lock in call order. Nothing goes to the console.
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
    // else "log.txt" in the folder of the running executable.
    void setOutputPath(const QString& path);
    QString outputPath();

    ~Logger();

private:
    void append(const QByteArray& line);
    std::mutex lock_;
    QString path_;
    int fd_ = -1;
};

Logger& logger();

}  // namespace corvanta
