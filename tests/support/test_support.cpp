/*
 * Event-loop waits, paths and small file helpers shared by the tests. Both waits test their
 * condition before the time limit, so a condition that already holds returns true without turning
 * the loop, and one met during the last turn still counts.
 */
#include "support/test_support.h"

#include <QAbstractEventDispatcher>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>
#include <QTimer>

#include "support/fake_clock.h"

namespace corvanta::test {

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is pending; the pause keeps the loop from
        // spinning.
        QThread::msleep(1);
    }
    return true;
}

bool waitUntilDriving(FakeClock& clock, const std::function<bool()>& done, int timeoutMs) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    // Wakes the wait below now and then, so that the time limit is seen.
    QTimer wake;
    wake.start(10);
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        // Everything that is ready runs first; only an idle loop moves the clock.
        if (dispatcher->processEvents(QEventLoop::AllEvents)) continue;
        // processEvents leaves deleteLater deletions pending here, so they are sent by hand. A
        // destructor may fulfil the condition, hence the second check before the clock moves.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (done()) break;
        if (clock.advanceToNextOneShot()) continue;
        // No timer was left to advance to, so only a real event can help; `wake` bounds this sleep
        // to about 10 ms.
        dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

QString buildPath(const QString& relative) {
    return QDir(qEnvironmentVariable("CORVANTA_BUILD_DIR")).filePath(relative);
}

QString sourcePath(const QString& relative) {
    return QDir(qEnvironmentVariable("CORVANTA_SOURCE_DIR")).filePath(relative);
}

QByteArray pngOf(QSize size, const QColor& colour) {
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels until it is filled.
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads the same as an empty one.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(content);
}

QString screensDir(const QString& name) {
    const QString dir = qEnvironmentVariable("CORVANTA_BUILD_DIR", QStringLiteral(".")) +
                        QStringLiteral("/screens/") + name;
    QDir().mkpath(dir);
    return dir;
}

}  // namespace corvanta::test
