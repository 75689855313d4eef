// A small window for the accessibility client's own test: a button, a text field, a list and a
// table, reporting on its standard output what was done to them.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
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
    // A table's rows are read cell by cell.
    auto* table = new QTableWidget(1, 2);
    table->setAccessibleName(QStringLiteral("Folder"));
    table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("2024")));
    table->setItem(0, 1, new QTableWidgetItem(QStringLiteral("26.07.2024")));
    layout->addWidget(button);
    layout->addWidget(field);
    layout->addWidget(list);
    layout->addWidget(table);
    QObject::connect(button, &QPushButton::clicked, [field] {
        std::printf("pressed %s\n", field->text().toUtf8().constData());
        std::fflush(stdout);
    });
    window.show();
    return app.exec();
}
