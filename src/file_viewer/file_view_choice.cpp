/*
 * Decides from a path and a few OCR flags which view opens, on which file, and how the OCR strip
 * looks. chooseFileView takes the type from the shown file but checks for a preview on the
 * original path. progressLabel rounds what progressFraction has clamped.
 */
#include "file_viewer/file_view_choice.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <algorithm>
#include <cmath>

namespace corvanta {

const QStringList& previewExtensions() {
    static const QStringList extensions = {
        ".DOCX", ".XLSX", ".PPTX", ".DJVU", ".TXT", ".CSV",  ".ODT", ".ODS", ".ODP", ".DOC",
        ".XLS",  ".PPT",  ".PPS",  ".EPUB", ".RTF", ".HTML", ".HTM", ".MHT", ".XPS"};
    return extensions;
}

bool previewUriSupported(const QString& path) {
    // The name is cut out first, so a dot in a directory does not count: /d.v/readme has no
    // extension.
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return false;
    return previewExtensions().contains(name.mid(dot).toUpper());
}

QString shownFile(const FileViewInput& input) {
    return input.ocrResultPath.value_or(input.path);
}

FileViewChoice chooseFileView(const FileViewInput& input) {
    FileViewChoice c;
    c.file = shownFile(input);
    const QString mime =
        QMimeDatabase().mimeTypeForFile(c.file, QMimeDatabase::MatchExtension).name();
    const bool preview = previewUriSupported(input.path);
    const bool image = mime.startsWith(QLatin1String("image"));
    // An OCR result takes this branch whatever its extension.
    if (mime == QLatin1String("application/pdf") || input.ocrResultPath || preview) {
        if (preview) {
            // A preview wins over an OCR result and a reload, so the original path is put back.
            c.kind = FileViewKind::uploadPreview;
            c.file = input.path;
        } else if (input.isReloading) {
            c.kind = FileViewKind::blank;
        } else {
            c.kind = FileViewKind::pdf;
        }
    } else if (image) {
        c.kind = FileViewKind::image;
    } else {
        return c;  // no preview, no strip
    }
    c.ocrStrip = !input.hasText && !input.previewOnly;
    c.ocrButton = c.ocrStrip && !preview;
    // Off while OCR runs and once a result exists.
    c.ocrButtonEnabled = c.ocrButton && !input.isOcrRunning && !input.ocrResultPath;
    c.ocrIsImage = image;
    return c;
}

QString progressLabel(double percentage) {
    return QString::number(
               static_cast<long long>(std::lround(progressFraction(percentage) * 100))) +
           QLatin1Char('%');
}

double progressFraction(double percentage) {
    // std::clamp would let NaN through to lround.
    if (!std::isfinite(percentage)) return 0;
    return std::clamp(percentage / 100.0, 0.0, 1.0);
}

}  // namespace corvanta
