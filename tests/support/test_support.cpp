#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace corvanta::test {

QCoro::Task<bool> detail::captureResult(QCoro::Task<void> task, std::exception_ptr* error) {
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    co_return true;
}

void runTask(QCoro::Task<void>&& task) {
    std::exception_ptr error;
    QCoro::waitFor(detail::captureResult(std::move(task), &error));
    if (error) std::rethrow_exception(error);
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

QString buildPath(const QString& relative) {
    return QDir(qEnvironmentVariable("CORVANTA_BUILD_DIR")).filePath(relative);
}

QString sourcePath(const QString& relative) {
    return QDir(qEnvironmentVariable("CORVANTA_SOURCE_DIR")).filePath(relative);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(content);
}

}  // namespace corvanta::test
