#pragma once

#include <qcoro/qcorotask.h>
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "file_viewer/file_view_choice.h"
#include "widgets/file_viewer/upload_preview.h"

class QLabel;
class QVBoxLayout;

namespace corvanta {

class Clock;
class Timer;
class CVButton;
class CircularProgress;
class LogUtils;

// What the file viewer needs of the rest of the program.
struct FileViewerServices {
    Clock* clock = nullptr;
    // The text test of a local file (whether it has a text layer worth searching).
    std::function<QCoro::Task<bool>(QString path)> hasText;
    // Text recognition: the file (an image when `isImage`) → the path of a new searchable PDF.
    // Throws on failure.
    std::function<QCoro::Task<QString>(QString path, bool isImage)> recognise;
    // The backend's preview page of a document.
    PreviewRequest previewUrl;
    // Shows an error message to the user (a toast).
    std::function<void(QWidget* context, const QString& message)> showError;
};

// Shows one local file in a rounded frame: PDFs in the PDF viewer, office and text documents in
// the backend's preview, images as pictures, otherwise a no-preview text. Files without a text
// layer get a strip with a text-recognition button; its result replaces the shown file and is
// handed to `onOcrFinished`.
class FileViewer : public QWidget {
    Q_OBJECT
public:
    FileViewer(QString path, bool previewOnly, std::function<void(const QString&)> onOcrFinished,
               std::optional<QColor> backgroundColor, FileViewerServices services,
               QWidget* parent = nullptr);
    ~FileViewer() override;

    QString filePath() const;
    bool previewUriSupported() const;
    const FileViewChoice& choice() const { return choice_; }
    QWidget* view() const { return view_; }
    CVButton* ocrButton() const { return ocrButton_; }
    bool isOcrRunning() const { return isOcrRunning_; }
    bool isReloading() const { return isReloading_; }
    bool hasText() const { return hasText_; }
    std::optional<QString> ocrResultPath() const { return ocrResultPath_; }

    QCoro::Task<void> startOcrDetection(bool isImage);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<void> runTextTest();
    void buildPreview();
    void finishOcr();

    QString path_;
    bool previewOnly_;
    std::function<void(const QString&)> onOcrFinished_;
    std::optional<QColor> background_;
    FileViewerServices services_;
    std::unique_ptr<Timer> reloadTimer_;

    std::optional<QString> ocrResultPath_;
    std::optional<QString> pendingResult_;
    bool isOcrRunning_ = false;
    bool isReloading_ = false;
    bool hasText_ = true;

    FileViewChoice choice_;
    bool built_ = false;
    QVBoxLayout* column_ = nullptr;
    QWidget* view_ = nullptr;
    QWidget* strip_ = nullptr;
    CVButton* ocrButton_ = nullptr;
    CircularProgress* ocrSpinner_ = nullptr;
};

// Readies `window` for the backend's preview page of any of `paths` that the viewers shown in it
// later open: called before the window is shown (see web::prepareWindow).
void prepareWindowForPreviews(QWidget* window, const QStringList& paths,
                              const FileViewerServices& services);

// The program's services for a file viewer: the system clock, the PDF text test, the OCR
// service, the backend's preview (none without a backend client) and error toasts.
class BackendClient;
// `reports`: where the text test's failures to read a PDF go (the backend's log); null: the
// local log only.
FileViewerServices defaultFileViewerServices(Clock& clock, BackendClient* backend,
                                             LogUtils* reports = nullptr);

}  // namespace corvanta
