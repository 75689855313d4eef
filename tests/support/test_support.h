#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>
#include <exception>
#include <functional>
#include <optional>

namespace corvanta::test {

namespace detail {
// QCoro's waitFor never returns when the task throws: the error is caught here and rethrown
// by runTask.
template <class T>
QCoro::Task<std::optional<T>> captureResult(QCoro::Task<T> task, std::exception_ptr* error) {
    try {
        co_return co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    co_return std::nullopt;
}
QCoro::Task<bool> captureResult(QCoro::Task<void> task, std::exception_ptr* error);
}  // namespace detail

// Runs a coroutine to completion on the event loop and gives its result or throws its error.
template <class T>
T runTask(QCoro::Task<T>&& task) {
    std::exception_ptr error;
    std::optional<T> result = QCoro::waitFor(detail::captureResult(std::move(task), &error));
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}
void runTask(QCoro::Task<void>&& task);

// Turns the event loop until `done` holds or the time runs out; true when it held.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// A build product's path ("data/app.so", "corvanta"), taken from the build folder.
QString buildPath(const QString& relative);
// A path inside the source tree.
QString sourcePath(const QString& relative);

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& content);

}  // namespace corvanta::test
