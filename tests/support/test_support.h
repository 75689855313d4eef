#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace corvanta::test {

// Runs a coroutine to completion on the event loop and gives its result; an exception of the
// coroutine is thrown here (QCoro::waitFor alone would wait forever for a task that throws).
template <class T>
T runTask(QCoro::Task<T>&& task) {
    std::optional<T> result;
    std::exception_ptr error;
    QCoro::waitFor(
        [](QCoro::Task<T> t, std::optional<T>& r, std::exception_ptr& e) -> QCoro::Task<void> {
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

class FakeClock;

// Like waitUntil, for code that waits on the process clock while it also waits for real peers:
// whenever the event loop has nothing left to do, `clock` moves on to its next one-shot timer,
// so that delays taken from the clock pass at once. Periodic timers only tick on the way.
bool waitUntilDriving(FakeClock& clock, const std::function<bool()>& done, int timeoutMs = 60000);

// runTask with the clock driven as by waitUntilDriving. Throws when the coroutine has not
// completed within a minute of real time.
template <class T>
T runTaskDriving(FakeClock& clock, QCoro::Task<T>&& task) {
    std::optional<T> result;
    std::exception_ptr error;
    bool finished = false;
    auto runner = [](QCoro::Task<T> t, std::optional<T>& r, std::exception_ptr& e,
                     bool& f) -> QCoro::Task<void> {
        try {
            r.emplace(co_await std::move(t));
        } catch (...) {
            e = std::current_exception();
        }
        f = true;
    }(std::move(task), result, error, finished);
    if (!waitUntilDriving(clock, [&] { return finished; }))
        throw std::runtime_error("the coroutine did not complete");
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}
inline void runTaskDriving(FakeClock& clock, QCoro::Task<void>&& task) {
    std::exception_ptr error;
    bool finished = false;
    auto runner = [](QCoro::Task<void> t, std::exception_ptr& e, bool& f) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
        f = true;
    }(std::move(task), error, finished);
    if (!waitUntilDriving(clock, [&] { return finished; }))
        throw std::runtime_error("the coroutine did not complete");
    if (error) std::rethrow_exception(error);
}

// A build product's path ("data/app.so", "corvanta"), taken from the build folder.
QString buildPath(const QString& relative);
// A path inside the source tree.
QString sourcePath(const QString& relative);

QByteArray readFile(const QString& path);
// A picture of one colour as PNG bytes, as a service hands out a preview.
QByteArray pngOf(QSize size, const QColor& colour);
void writeFile(const QString& path, const QByteArray& content);

// The folder under build/screens/ where screen tests save what they drew; made when missing.
QString screensDir(const QString& name);

// Names that hold QString::arg's markers, and the first free name each gives way to: every
// place that numbers a taken name keeps the markers as they are.
struct FreeNameCase {
    QString name;
    QString first;
};
inline std::vector<FreeNameCase> freeNameCases() {
    return {{"Invoice %1.pdf", "Invoice %1_1.pdf"},
            {"Zins 2%2.xlsx", "Zins 2%2_1.xlsx"},
            {"%3", "%3_1"},
            {"100%%.txt", "100%%_1.txt"},
            {"%1%2%3.%1", "%1%2%3_1.%1"}};
}

}  // namespace corvanta::test
