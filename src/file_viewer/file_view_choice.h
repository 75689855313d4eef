#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the file viewer shows for a file, as plain decisions.
namespace corvanta {

// Extensions (upper case, with the dot) that the backend's preview renders.
const QStringList& previewExtensions();
// The extension of `path` is one the backend's preview renders.
bool previewUriSupported(const QString& path);

enum class FileViewKind {
    uploadPreview,  // the backend's preview page
    blank,          // the pause before an OCR result is shown
    pdf,
    image,
    noPreview,  // the no-preview text
};

struct FileViewInput {
    QString path;
    std::optional<QString> ocrResultPath;
    bool isReloading = false;
    bool hasText = true;
    bool previewOnly = false;
    bool isOcrRunning = false;
};

struct FileViewChoice {
    FileViewKind kind = FileViewKind::noPreview;
    QString file;           // the file the view opens
    bool ocrStrip = false;  // the strip below the view
    bool ocrButton = false;
    bool ocrButtonEnabled = false;
    bool ocrIsImage = false;  // the button runs the image recognition
    bool operator==(const FileViewChoice&) const = default;
};

// The file shown: the OCR result once there is one, else the file passed in.
QString shownFile(const FileViewInput& input);
FileViewChoice chooseFileView(const FileViewInput& input);

// The upload progress label: the percentage rounded to a whole number and "%" ("38%" for 37.6).
QString progressLabel(double percentage);
// The share of the bar that is filled, 0 to 1 (0 for values that are not numbers).
double progressFraction(double percentage);

}  // namespace corvanta
