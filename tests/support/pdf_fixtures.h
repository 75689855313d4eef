#pragma once

// PDF files made for tests and benchmarks: text pages written with QPdfWriter, an image-only
// page, bookmarks added with ghostscript's pdfmark, encryption with qpdf, and broken files.
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace corvanta::test {

// Pages of text: page i holds `lines(i)`, one line each.
inline void writeTextPdf(const QString& path, int pages,
                         const std::function<QStringList(int page)>& lines) {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    painter.setFont(font);
    for (int page = 0; page < pages; ++page) {
        if (page > 0) writer.newPage();
        int y = 60;
        for (const QString& line : lines(page)) {
            painter.drawText(60, y, line);
            y += 24;
        }
    }
    painter.end();
}

// The usual fixture: every page says "Invoice invoice invoices" and names its number.
inline void writeInvoicePdf(const QString& path, int pages = 3) {
    writeTextPdf(path, pages, [](int page) {
        return QStringList{QStringLiteral("Invoice invoice invoices"),
                           QStringLiteral("Page %1 (*.[ total").arg(page + 1)};
    });
}

// One page that shows text only as a picture, so it has no text layer.
inline void writeImageOnlyPdf(const QString& path,
                              const QString& text = QStringLiteral("INVOICE 2024")) {
    QImage image(1240, 1754, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(72);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(120, 300, text);
    }
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(150);
    QPainter painter(&writer);
    painter.drawImage(QRect(0, 0, 1240, 1754), image);
    painter.end();
}

inline void runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error((program + QStringLiteral(" failed: ")).toStdString() +
                                 p.readAllStandardError().toStdString());
}

// `in` with one bookmark per page ("Chapter N"), written by ghostscript.
inline void addBookmarks(const QString& in, const QString& out, int pages) {
    const QString marks = out + QStringLiteral(".pdfmarks");
    QFile f(marks);
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write pdfmarks");
    for (int i = 1; i <= pages; ++i)
        f.write(QStringLiteral("[/Title (Chapter %1) /Page %1 /OUT pdfmark\n").arg(i).toLatin1());
    f.close();
    runTool(QStringLiteral("gs"), {"-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite",
                                   "-sOutputFile=" + out, in, marks});
}

// `in` encrypted with AES-256: `userPassword` opens it (empty: anyone may open it).
inline void encryptPdf(const QString& in, const QString& out, const QString& userPassword,
                       const QString& ownerPassword) {
    runTool(QStringLiteral("qpdf"),
            {"--encrypt", userPassword, ownerPassword, "256", "--", in, out});
}

}  // namespace corvanta::test
