/*
 * Builds gallery entries that show the file viewer and the PDF host on generated sample files.
 * viewerGalleryEntries() only stores closures; widgets and samples are made when an entry is
 * called with a parent. fixture() writes each sample into one temporary folder shared by all
 * entries. The pdf_ entries go through hostPage(), which opens the host and then runs an optional
 * step that brings it into the state to show. The closures hold the clock by reference, so it must
 * outlive them.
 */
#include "widgets/file_viewer/viewer_gallery.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "corvanta_ui/button.h"
#include "widgets/file_viewer/file_viewer.h"
#include "widgets/pdf_viewer/pdf_toolbar.h"
#include "widgets/pdf_viewer/text_search_overlay.h"
#include "widgets/pdf_viewer/toolbar_pdf_viewer.h"

namespace corvanta {

namespace {

// Created on first use and kept until the program ends, when QTemporaryDir removes the folder with
// the samples in it.
QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// Returns the path of a sample and writes it first if it does not exist yet. The name chooses the
// content, so a new kind of sample needs a branch of its own; other names, such as letter.docx,
// get a file that holds just the word "gallery".
QString fixture(const QString& name) {
    const QString path = folder().filePath(name);
    if (QFileInfo::exists(path)) return path;
    if (name == QLatin1String("invoice.pdf") || name == QLatin1String("scan.pdf")) {
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // At 72 dots per inch one painter unit is one PDF point, so the coordinates below are in
        // points.
        writer.setResolution(72);
        QPainter p(&writer);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(18);
        for (int page = 0; page < 3; ++page) {
            // The writer starts on its first page; calling newPage() for page 0 too would leave an
            // empty sheet in front.
            if (page) writer.newPage();
            if (name == QLatin1String("scan.pdf")) {
                // The words are drawn into a picture, so the PDF holds pixels and no text to
                // search. The 600 x 200 picture goes into 500 x 166, which nearly keeps its 3:1
                // shape.
                QImage image(600, 200, QImage::Format_RGB32);
                image.fill(Qt::white);
                QPainter ip(&image);
                ip.setFont(f);
                ip.drawText(20, 100, QStringLiteral("Scanned invoice, page %1").arg(page + 1));
                // Painting on the picture has to end before it is drawn into the PDF.
                ip.end();
                p.drawImage(QRect(40, 40, 500, 166), image);
            } else {
                p.setFont(f);
                p.drawText(60, 80, QStringLiteral("Invoice invoice invoices"));
                p.drawText(60, 110,
                           QStringLiteral("Page %1 of the gallery's invoice").arg(page + 1));
            }
        }
        p.end();
    } else if (name == QLatin1String("locked.pdf")) {
        // qpdf makes the protected copy; without qpdf the page shows the unprotected file.
        const QString plain = fixture(QStringLiteral("invoice.pdf"));
        QProcess::execute(QStringLiteral("qpdf"),
                          {QStringLiteral("--encrypt"), QStringLiteral("gallery-only"),
                           QStringLiteral("gallery-owner"), QStringLiteral("256"),
                           QStringLiteral("--"), plain, path});
    } else if (name == QLatin1String("photo.png")) {
        // A new QImage has undefined pixels; the gradient covers the whole rectangle, so none of
        // them remain.
        QImage image(640, 400, QImage::Format_RGB32);
        QLinearGradient g(0, 0, 640, 400);
        g.setColorAt(0, QColor(0xFF2E7D32));
        g.setColorAt(1, QColor(0xFF81D4FA));
        QPainter p(&image);
        p.fillRect(image.rect(), g);
        p.end();
        image.save(path);
    } else {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write("gallery");
    }
    return path;
}

// The default services with the text check replaced by a test of the file name: scan.pdf counts as
// having no text and other files as having some, without opening them.
FileViewerServices galleryServices(Clock& clock) {
    FileViewerServices s = defaultFileViewerServices(clock, nullptr);
    s.hasText = [](QString path) -> QCoro::Task<bool> {
        co_return !path.endsWith(QLatin1String("scan.pdf"));
    };
    return s;
}

QWidget* sized(QWidget* w) {
    w->setMinimumSize(900, 560);
    return w;
}

// A PDF host shown at once, with `then` run on it.
GalleryEntry hostPage(const QString& name, const QString& file, Clock& clock,
                      std::function<void(pdf::ToolbarPdfViewer*)> then) {
    // `file` and `then` are copied, because the entry is called after hostPage() has returned.
    return {name, [file, &clock, then](QWidget* parent) {
                auto* host = new pdf::ToolbarPdfViewer(fixture(file), clock, parent);
                sized(host);
                host->showNow();
                // The step may be empty, as for the password panel, and calling an empty
                // std::function would throw. The timer is tied to the host, so the step is dropped
                // if the host is deleted first.
                if (then) {
                    // After the page has its size, so overlays find their place.
                    QTimer::singleShot(0, host, [host, then] { then(host); });
                }
                return static_cast<QWidget*>(host);
            }};
}

}  // namespace

// Takes an existing path and leaves the default services as they are, so the gallery's replaced
// text check does not apply here.
QWidget* viewerForFile(const QString& path, Clock& clock, QWidget* parent) {
    FileViewerServices s = defaultFileViewerServices(clock, nullptr);
    return new FileViewer(path, false, {}, std::nullopt, s, parent);
}

std::vector<GalleryEntry> viewerGalleryEntries(Clock& clock) {
    std::vector<GalleryEntry> entries;
    for (const char* name :
         {"invoice.pdf", "scan.pdf", "photo.png", "letter.docx", "archive.zip"}) {
        const QString file = QString::fromLatin1(name);
        // replace() changes the string in place, so it works on a copy: the entry is named
        // viewer_invoice_pdf while `file` keeps the dot that fixture() needs.
        entries.push_back({QStringLiteral("viewer_") + QString(file).replace('.', '_'),
                           [file, &clock](QWidget* parent) {
                               auto* v = new FileViewer(fixture(file), false, {}, std::nullopt,
                                                        galleryServices(clock), parent);
                               // Finds no PDF host for a file shown in another way, and then there
                               // is nothing to open early.
                               if (auto* host = v->findChild<pdf::ToolbarPdfViewer*>())
                                   host->showNow();
                               return sized(v);
                           }});
    }
    entries.push_back(hostPage(QStringLiteral("pdf_search_highlights"),
                               QStringLiteral("invoice.pdf"), clock,
                               [](pdf::ToolbarPdfViewer* host) {
                                   host->onToolbarAction(QStringLiteral("Search"));
                                   // The panel is fetched after the toolbar action and may be
                                   // null. Each page of the sample has the word four times if case
                                   // is ignored, once within "invoices".
                                   if (auto* panel = host->searchPanel()) {
                                       panel->field()->setText(QStringLiteral("invoice"));
                                       panel->handleSearch();
                                   }
                               }));
    entries.push_back(hostPage(QStringLiteral("pdf_zoom_drop_down"), QStringLiteral("invoice.pdf"),
                               clock, [](pdf::ToolbarPdfViewer* host) {
                                   host->onToolbarAction(QStringLiteral("Zoom Percentage"));
                               }));
    entries.push_back(hostPage(QStringLiteral("pdf_settings_drop_down"),
                               QStringLiteral("invoice.pdf"), clock,
                               [](pdf::ToolbarPdfViewer* host) {
                                   host->onToolbarAction(QStringLiteral("View settings"));
                               }));
    entries.push_back(
        hostPage(QStringLiteral("pdf_password_panel"), QStringLiteral("locked.pdf"), clock, {}));
    entries.push_back(
        hostPage(QStringLiteral("pdf_copy_menu"), QStringLiteral("invoice.pdf"), clock,
                 [](pdf::ToolbarPdfViewer* host) {
                     QWidget* pages = host->viewer()->pagesView();
                     const QRectF page = host->viewer()->pageRect(0);
                     // Pixels per PDF point at 100 % zoom: at 96 dpi it is 1.333, so the drag runs
                     // from about (73, 85) to (400, 112) within the page.
                     const double s = pages->logicalDpiX() / 72.0;
                     const QPoint from = (page.topLeft() + QPointF(55, 64) * s).toPoint();
                     const QPoint to = (page.topLeft() + QPointF(300, 84) * s).toPoint();
                     // A drag over the first lines, as a user would select them.
                     QMouseEvent press(QEvent::MouseButtonPress, from, pages->mapToGlobal(from),
                                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                     // In Qt a move event has no button of its own; the held one is given in the
                     // set of pressed buttons, which marks this as a drag.
                     QMouseEvent move(QEvent::MouseMove, to, pages->mapToGlobal(to), Qt::NoButton,
                                      Qt::LeftButton, Qt::NoModifier);
                     // The released button is named as the cause but is no longer in the set of
                     // pressed buttons.
                     QMouseEvent release(QEvent::MouseButtonRelease, to, pages->mapToGlobal(to),
                                         Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                     // sendEvent() delivers at once and does not take ownership, so the events can
                     // live on the stack; postEvent() would need them on the heap. The order
                     // press, move, release makes up the drag.
                     for (QMouseEvent* e : {&press, &move, &release})
                         QApplication::sendEvent(pages, e);
                 }));
    return entries;
}

}  // namespace corvanta
