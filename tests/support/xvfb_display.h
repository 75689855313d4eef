#pragma once

// A virtual X screen of one test's own; the screen ends with the object. Programs started with
// environment() run on xcb there and publish their accessibility tree
// (QT_LINUX_ACCESSIBILITY_ALWAYS_ON) on the test's session bus.
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRect>
#include <stdexcept>

#include "support/peer_helpers.h"

namespace corvanta::test {

class XvfbDisplay {
public:
    // A display number of its own, picked at random among high numbers that no lock or socket
    // names: on a machine shared with other test runs the first free number may belong to a
    // server whose lock file this run does not see, and a client would reach that one instead.
    // The screen counts once a client of its own has connected.
    XvfbDisplay() {
        for (int attempt = 0; attempt < 8 && display_.isEmpty(); ++attempt) {
            const int number = 300 + int(QRandomGenerator::global()->bounded(3000));
            if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)) ||
                QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
                continue;
            const QString name = QStringLiteral(":%1").arg(number);
            // Without -noreset the server starts anew whenever its last client leaves, and a
            // client connecting meanwhile is refused.
            server_.start(QStringLiteral("Xvfb"),
                          {name, QStringLiteral("-screen"), QStringLiteral("0"),
                           QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp"), QStringLiteral("-noreset")});
            if (!server_.waitForStarted(10000)) throw std::runtime_error("Xvfb did not start");
            if (waitUntil([&] { return server_.state() != QProcess::Running || connects(name); },
                          20000) &&
                server_.state() == QProcess::Running)
                display_ = name;
            else
                stop();
        }
        if (display_.isEmpty()) throw std::runtime_error("no Xvfb screen could be started");
    }
    ~XvfbDisplay() { stop(); }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    QString display() const { return display_; }

    // Asks every shown top-level window to close, as a window manager's close button does
    // (WM_DELETE_WINDOW); answers how many were asked.
    int closeWindows() const;
    // How many top-level windows are shown now.
    int shownWindows() const;
    // The places of the pop-up windows shown now (a context menu, a menu button's, a sub-menu, a
    // drop-down list), tooltips left out: the accessibility tree lists no pop-up window, the
    // screen does.
    QList<QRect> popups() const;

    // What the screen shows in `area` (the whole screen when null); null when it cannot be read.
    QImage grab(const QRect& area = {}) const;
    // Saves the whole screen as a PNG (what a failed end-to-end step left on it): true when
    // written.
    bool saveScreen(const QString& path) const;

    // `base` with this screen, the xcb platform and the accessibility tree always published.
    QProcessEnvironment environment(
        QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const {
        base.insert(QStringLiteral("DISPLAY"), display_);
        base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        base.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        base.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return base;
    }

private:
    // True when a client can connect to the display.
    static bool connects(const QString& display);
    void stop() {
        if (server_.state() == QProcess::NotRunning) return;
        server_.terminate();
        if (!server_.waitForFinished(3000)) {
            server_.kill();
            server_.waitForFinished(3000);
        }
    }

    QProcess server_;
    QString display_;
};

}  // namespace corvanta::test
