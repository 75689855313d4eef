// The floor of the start-up benchmarks: a bare Qt Widgets window of the program's size, started
// and measured the way the program is. With the argument "--text" the window shows one line of
// large bold text, as the program's first page does, so that this floor also loads the fonts.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "first_window_probe.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    corvanta::runner::FirstWindowProbe::installIfAsked(app);
    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(1280, 720);
    if (QCoreApplication::arguments().contains(QStringLiteral("--text"))) {
        auto* layout = new QVBoxLayout(&window);
        auto* label = new QLabel(QStringLiteral("Corvanta"), &window);
        QFont font = label->font();
        font.setPixelSize(96);
        font.setBold(true);
        label->setFont(font);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    window.show();
    return app.exec();
}
