/*
 * Collects gallery entries from the shared catalogue and four feature areas into one list, then
 * takes one of three paths chosen by the command line. With --viewer it shows a single file and
 * ignores the list; with --save it renders each entry in both themes to PNG files and exits
 * without an event loop; otherwise it opens a window with a light and a dark column.
 */
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/gallery_catalogue.h"
#include "features/document_types_management/widgets/document_types_gallery.h"
#include "features/properties/widget/properties_gallery.h"
#include "features/smart_chat/widget/smart_chat_gallery.h"
#include "utils/clock.h"
#include "widgets/file_viewer/viewer_gallery.h"

using namespace corvanta;

int main(int argc, char** argv) {
    // Qt requires this attribute before the application object exists, so it must stay above the
    // next line.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);  // for Qt WebEngine
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption save(QStringLiteral("save"),
                            QStringLiteral("Write one PNG per control and theme into DIR."),
                            QStringLiteral("DIR"));
    parser.addOption(save);
    QCommandLineOption viewer(QStringLiteral("viewer"),
                              QStringLiteral("Show FILE in the file viewer."),
                              QStringLiteral("FILE"));
    parser.addOption(viewer);
    // Ends the process itself on --help or an unknown option, so nothing below runs then.
    parser.process(app);
    // Declared before the entries and windows, so it is destroyed after them.
    SystemClock clock;
    std::vector<GalleryEntry> entries = galleryEntries();
    for (GalleryEntry& e : viewerGalleryEntries(clock)) entries.push_back(std::move(e));
    for (GalleryEntry& e : propertiesGalleryEntries(clock)) entries.push_back(std::move(e));
    for (GalleryEntry& e : smartChatGalleryEntries(clock)) entries.push_back(std::move(e));
    for (GalleryEntry& e : documentTypesGalleryEntries()) entries.push_back(std::move(e));
    // Tested before --save, so --viewer wins when both are given.
    if (parser.isSet(viewer)) {
        QWidget window;
        window.setWindowTitle(parser.value(viewer));
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(viewerForFile(parser.value(viewer), clock, &window));
        window.resize(1200, 850);
        window.show();
        return app.exec();
    }
    const std::pair<const char*, const CVThemeData*> themes[] = {{"light", &cvThemeLight()},
                                                                 {"dark", &cvThemeDark()}};
    if (parser.isSet(save)) {
        QDir dir(parser.value(save));
        // Creates DIR itself with any missing parents; an existing folder is fine.
        dir.mkpath(QStringLiteral("."));
        int written = 0;
        for (const GalleryEntry& entry : entries) {
            for (const auto& [name, theme] : themes) {
                // Built afresh for each theme and freed at the end of the pass.
                std::unique_ptr<QWidget> page(galleryPage(entry, *theme));
                const QImage image = renderGalleryPage(page.get());
                // An entry named "button" gives button-light.png and button-dark.png, so entry
                // names must be unique or a later image replaces an earlier one.
                const QString file =
                    dir.filePath(entry.name + QLatin1Char('-') + QLatin1String(name) + ".png");
                // The first failure ends the run with exit code 1; images already written stay.
                if (!image.save(file)) {
                    qWarning("could not write %s", qPrintable(file));
                    return 1;
                }
                ++written;
            }
        }
        qInfo("%d images written to %s", written, qPrintable(dir.absolutePath()));
        return 0;
    }
    // A window with both themes side by side, every control in each.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Corvanta control gallery"));
    auto* columns = new QHBoxLayout(&window);
    for (const auto& [name, theme] : themes) {
        auto* scroll = new QScrollArea(&window);
        scroll->setWidgetResizable(true);
        // Has no parent until setWidget() below hands it to the scroll area.
        auto* column = new QWidget;
        setCvTheme(column, theme);
        column->setPalette(cvPalette(*theme));
        column->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(column);
        for (const GalleryEntry& entry : entries) {
            auto* caption = new QLabel(entry.name, column);
            // Stops QLabel from guessing rich text, so a name containing markup appears literally.
            caption->setTextFormat(Qt::PlainText);
            layout->addWidget(caption);
            layout->addWidget(entry.build(column));
        }
        // Takes up spare height, keeping the controls together at the top.
        layout->addStretch(1);
        scroll->setWidget(column);
        columns->addWidget(scroll);
    }
    window.resize(1500, 900);
    window.show();
    return app.exec();
}
