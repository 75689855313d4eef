#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>
#include <cstdio>

namespace corvanta::runner {

// For start-up measurements: with CORVANTA_FIRST_WINDOW_PROBE set, the process writes the line
// "first-window" to its standard output when a window of it is first exposed; with the value
// "exit" it then quits as if its window were closed.
class FirstWindowProbe : public QObject {
public:
    static void installIfAsked(QCoreApplication& app) {
        const QByteArray mode = qgetenv("CORVANTA_FIRST_WINDOW_PROBE");
        if (mode.isEmpty()) return;
        app.installEventFilter(new FirstWindowProbe(mode == "exit", &app));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow*>(watched)->isExposed()) {
            std::fputs("first-window\n", stdout);
            std::fflush(stdout);
            QCoreApplication::instance()->removeEventFilter(this);
            if (exit_)
                QMetaObject::invokeMethod(
                    qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    FirstWindowProbe(bool exit, QObject* parent) : QObject(parent), exit_(exit) {}
    bool exit_;
};

}  // namespace corvanta::runner
