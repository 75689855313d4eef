// A small window for the accessibility client's own test: a button, a text field and a list,
// reporting on its standard output what was done to them.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("probe-window"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Probe"));
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("Press me"));
    auto* field = new QLineEdit;
    field->setAccessibleName(QStringLiteral("Note"));
    auto* list = new QListWidget;
    list->setAccessibleName(QStringLiteral("Files"));
    list->addItems({QStringLiteral("Tom & Jerry.txt"), QStringLiteral("Übersicht.txt"),
                    QStringLiteral("100% done.txt")});
    layout->addWidget(button);
    layout->addWidget(field);
    layout->addWidget(list);
    QObject::connect(button, &QPushButton::clicked, [field] {
        std::printf("pressed %s\n", field->text().toUtf8().constData());
        std::fflush(stdout);
    });
    window.show();
    return app.exec();
}
