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

// Runs a coroutine to completion on the event loop and gives its result; an exception of the
// coroutine is thrown here (QCoro::waitFor alone would wait forever for a task that throws).
template <class T>
T runTask(QCoro::Task<T>&& task) {
    std::optional<T> result;
    std::exception_ptr error;
    QCoro::waitFor([](QCoro::Task<T> t, std::optional<T>& r,
                      std::exception_ptr& e) -> QCoro::Task<void> {
        try {
            r.emplace(co_await std::move(t));
        } catch (...) {
            e = std::current_exception();
        }
    }(std::move(task), result, error));
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}
inline void runTask(QCoro::Task<void>&& task) {
    std::exception_ptr error;
    QCoro::waitFor([](QCoro::Task<void> t, std::exception_ptr& e) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
    }(std::move(task), error));
    if (error) std::rethrow_exception(error);
}

// Turns the event loop until `done` holds or the time runs out; true when it held.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// A build product's path ("data/app.so", "corvanta"), taken from the build folder.
QString buildPath(const QString& relative);
// A path inside the source tree.
QString sourcePath(const QString& relative);

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& content);

}  // namespace corvanta::test
