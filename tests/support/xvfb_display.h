#pragma once

// A virtual X screen of one test's own: `Xvfb -displayfd 1` picks a free display number and
// names it on its standard output; the screen ends with the object. Programs started with
// environment() run on xcb there and publish their accessibility tree
// (QT_LINUX_ACCESSIBILITY_ALWAYS_ON) on the test's session bus.
#include <QProcess>
#include <QProcessEnvironment>
#include <stdexcept>

#include "support/peer_helpers.h"

namespace corvanta::test {

class XvfbDisplay {
public:
    XvfbDisplay() {
        server_.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1600x1000x24"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!server_.waitForStarted(10000)) throw std::runtime_error("Xvfb did not start");
        const QByteArray out = firstLineOf(server_, 20000);
        bool number = false;
        const int display = out.trimmed().toInt(&number);
        if (!number) throw std::runtime_error("Xvfb named no display: " + out.toStdString());
        display_ = QStringLiteral(":%1").arg(display);
    }
    ~XvfbDisplay() {
        server_.terminate();
        if (!server_.waitForFinished(3000)) {
            server_.kill();
            server_.waitForFinished(3000);
        }
    }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    QString display() const { return display_; }

    // Asks every shown top-level window to close, as a window manager's close button does
    // (WM_DELETE_WINDOW); answers how many were asked.
    int closeWindows() const;
    // How many top-level windows are shown now.
    int shownWindows() const;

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
    QProcess server_;
    QString display_;
};

}  // namespace corvanta::test
