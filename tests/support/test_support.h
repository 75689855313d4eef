#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace corvanta::test {

// Runs a coroutine to completion on the event loop and gives its result.
template <class T>
T runTask(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}
inline void runTask(QCoro::Task<void>&& task) {
    QCoro::waitFor(std::move(task));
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
