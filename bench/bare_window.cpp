// The floor of the start-up benchmark: a bare Qt Widgets window of the program's size, started
// and measured the way the program is.
#include <QApplication>
#include <QWidget>

#include "first_window_probe.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    corvanta::runner::FirstWindowProbe::installIfAsked(app);
    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(1280, 720);
    window.show();
    return app.exec();
}
