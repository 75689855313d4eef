/*
 * Shows one local file and, on request, replaces it with the searchable PDF that text recognition
 * makes of it. State changes go into the viewer's fields first; buildPreview() then turns them
 * into a choice through chooseFileView() and changes the widgets to match. The text test and the
 * recognition are coroutines that can outlive the viewer, so each checks a QPointer to it after
 * waiting and before touching a member. A recognition result waits in pendingResult_ during a
 * short pause, then becomes the shown file and goes to the callback.
 */
#include "widgets/file_viewer/file_viewer.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "utils/backend/backend_client.h"
#include "utils/backend/ocr_client.h"
#include "utils/clock.h"
#include "utils/localization.h"
#include "utils/logger.h"
#include "utils/pdf_utils.h"
#include "utils/temporary_downloads.h"
#include "utils/widgets/flushbar.h"
#include "utils/widgets/web_view_module.h"
#include "widgets/file_viewer/circular_progress.h"
#include "widgets/file_viewer/image_viewer.h"
#include "widgets/file_viewer/mac_os_pdf_viewer.h"

namespace corvanta {

namespace {
// How long the viewer stays in its reloading state between the arrival of a result and its
// display.
constexpr auto kReloadPause = std::chrono::seconds(1);

// The path is taken by value and the client is a local, so both live in the coroutine's frame
// until the answer has come.
QCoro::Task<QString> recogniseWithService(QString path, bool isImage) {
    OcrClient client;
    // Not a conditional expression of two awaits: the compiler frees its result too early.
    QString result;
    if (isImage)
        result = co_await client.readImage(path);
    else
        result = co_await client.readPdf(path);
    co_return result;
}
}  // namespace

// The clock and `reports` are captured as they are and must outlive the services and the viewers
// that use them. The backend client is held by a QPointer and may go earlier: a preview asked for
// after that answers nullopt. Without a backend, previewUrl stays empty.
FileViewerServices defaultFileViewerServices(Clock& clock, BackendClient* backend,
                                             LogUtils* reports) {
    FileViewerServices s;
    s.clock = &clock;
    s.hasText = [reports](QString path) { return PdfUtils::hasText(std::move(path), reports); };
    s.recognise = recogniseWithService;
    if (backend) {
        QPointer<BackendClient> client(backend);
        s.previewUrl = [client](QString path, QString name,
                                PreviewProgress progress) -> QCoro::Task<std::optional<QString>> {
            // This lambda only passes a task on and is no coroutine itself, so no coroutine frame
            // depends on its capture. The inner one captures nothing for the same reason.
            if (!client)
                return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
            return client->getPreviewUrl(std::move(path), std::move(name), std::move(progress));
        };
    }
    s.showError = [&clock](QWidget* context, const QString& message) {
        CorvantaFlushbarHelper::createError(message)->show(context, clock);
    };
    return s;
}

void prepareWindowForPreviews(QWidget* window, const QStringList& paths,
                              const FileViewerServices& services) {
    // A window is readied only if a preview could be asked for at all and at least one path is of
    // a kind that has one, because readying it loads the web module.
    if (services.previewUrl && std::any_of(paths.begin(), paths.end(), [](const QString& path) {
            return corvanta::previewUriSupported(path);
        }))
        web::prepareWindow(window);
}

// The timer is made from services_, not from the parameter, which has been moved from by then.
// This relies on services_ being declared before reloadTimer_, and on services.clock not being
// null.
FileViewer::FileViewer(QString path, bool previewOnly,
                       std::function<void(const QString&)> onOcrFinished,
                       std::optional<QColor> backgroundColor, FileViewerServices services,
                       QWidget* parent)
    : QWidget(parent),
      path_(std::move(path)),
      previewOnly_(previewOnly),
      onOcrFinished_(std::move(onOcrFinished)),
      background_(backgroundColor),
      services_(std::move(services)),
      reloadTimer_(services_.clock->createTimer()) {
    setAccessibleName(QFileInfo(path_).fileName());
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // This first build assumes that the file has text, as hasText_ starts true; the text test
    // corrects it later.
    buildPreview();
    if (!previewOnly_) {
        // The answer arrives after construction, like any other, and redraws the viewer.
        QPointer<FileViewer> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) self->runTextTest();
        });
    }
}

// pendingResult_ is set only during the reload pause. Once finishOcr() has run, the file belongs
// to the receiver of the callback and is left alone here.
FileViewer::~FileViewer() {
    // A result that was never handed on is nobody's: remove it.
    if (pendingResult_) discardTemporaryDownloadFile(*pendingResult_);
}

QString FileViewer::filePath() const {
    return ocrResultPath_.value_or(path_);
}

bool FileViewer::previewUriSupported() const {
    return corvanta::previewUriSupported(path_);
}

// Only an answer that differs from hasText_ rebuilds the viewer. With no test set the answer stays
// true, which is the starting value, so nothing changes.
QCoro::Task<void> FileViewer::runTextTest() {
    QPointer<FileViewer> self(this);
    bool answer = true;
    if (services_.hasText) {
        auto test = services_.hasText(path_);
        answer = co_await std::move(test);
    }
    // The viewer may have closed while the text test ran.
    if (!self || answer == hasText_) co_return;
    hasText_ = answer;
    buildPreview();
}

// May be called after any change of state, as it compares the new choice with the last one. Only
// another kind or another file makes a new view; a change of isOcrRunning_ alone keeps the open
// view and, with it, its scroll position or loaded page.
void FileViewer::buildPreview() {
    FileViewInput in;
    in.path = path_;
    in.ocrResultPath = ocrResultPath_;
    in.isReloading = isReloading_;
    in.hasText = hasText_;
    in.previewOnly = previewOnly_;
    in.isOcrRunning = isOcrRunning_;
    const FileViewChoice next = chooseFileView(in);
    // built_ forces the first view, since the default choice_ could happen to equal the first real
    // one.
    const bool newView = !built_ || next.kind != choice_.kind || next.file != choice_.file;
    choice_ = next;
    built_ = true;
    if (newView) {
        // The old view goes after the event being handled, which may be one of its own.
        if (view_) {
            // Hidden at once, as deletion waits for the event loop and the old view would
            // otherwise share the column with the new one until then.
            view_->hide();
            view_->deleteLater();
        }
        view_ = nullptr;
        switch (choice_.kind) {
            case FileViewKind::uploadPreview:
                view_ = new UploadPreview(choice_.file, QFileInfo(choice_.file).fileName(),
                                          services_.previewUrl, this);
                break;
            case FileViewKind::blank:
                view_ = new QWidget(this);
                break;
            case FileViewKind::pdf:
                view_ = new MacOsPdfViewer(choice_.file, *services_.clock, this);
                break;
            case FileViewKind::image:
                view_ = new ImageViewer(choice_.file, this);
                break;
            case FileViewKind::noPreview: {
                auto* label =
                    new QLabel(corvanta::tr("file_manager.smart_upload.no_preview"), this);
                label->setTextFormat(Qt::PlainText);
                label->setAlignment(Qt::AlignCenter);
                QFont f = label->font();
                f.setBold(true);
                label->setFont(f);
                view_ = label;
                break;
            }
        }
        // Index 0 keeps the view above a strip that already exists, and the stretch gives it all
        // the height the strip leaves.
        column_->insertWidget(0, view_, 1);
    }
    if (choice_.ocrStrip && !strip_) {
        strip_ = new QWidget(this);
        auto* row = new QHBoxLayout(strip_);
        row->setContentsMargins(10, 10, 10, 10);
        if (choice_.ocrButton) {
            ocrButton_ = new CVButton(CVButtonVariant::solid,
                                      corvanta::tr("file_manager.toolbar.ocr_recognition"), strip_);
            // ocrIsImage is read at the time of the click, so the handler follows later choices.
            connect(ocrButton_, &CVButton::clicked, this,
                    [this] { startOcrDetection(choice_.ocrIsImage); });
            row->addWidget(ocrButton_);
            ocrSpinner_ = new CircularProgress(15, 3, strip_);
            ocrSpinner_->hide();
            row->addSpacing(10);
            row->addWidget(ocrSpinner_);
        }
        row->addStretch(1);
        column_->addWidget(strip_);
    } else if (!choice_.ocrStrip && strip_) {
        // Its own button may have started what removes it.
        strip_->hide();
        // The button and the spinner are children of the strip and go with it, so their pointers
        // are cleared too.
        strip_->deleteLater();
        strip_ = nullptr;
        ocrButton_ = nullptr;
        ocrSpinner_ = nullptr;
    }
    // The button and the spinner are made and cleared together, so this test covers both.
    if (ocrButton_) {
        ocrButton_->setEnabled(choice_.ocrButtonEnabled);
        ocrSpinner_->setVisible(isOcrRunning_);
    }
    update();
}

// Runs at most once at a time and never again after a success, since ocrResultPath_ then stays
// set. isOcrRunning_ also stays true through the reload pause, so a click in that second starts
// nothing. After a failure both guards are open again.
QCoro::Task<void> FileViewer::startOcrDetection(bool isImage) {
    if (isOcrRunning_ || ocrResultPath_ || !services_.recognise) co_return;
    QPointer<FileViewer> self(this);
    isOcrRunning_ = true;
    buildPreview();
    QString result;
    bool failed = false;
    try {
        // Made in a statement of its own: GCC 12 destroys temporaries of a co_await
        // expression twice.
        QCoro::Task<QString> pending = services_.recognise(filePath(), isImage);
        result = co_await std::move(pending);
    } catch (const std::exception& e) {
        // Uses no member: the viewer may already be gone here, and that is checked only below, for
        // success and failure alike.
        logger().e(QStringLiteral("Text recognition failed"), QString::fromUtf8(e.what()));
        failed = true;
    }
    if (!self) {
        // The viewer was closed meanwhile: nobody takes the result.
        if (!failed) discardTemporaryDownloadFile(result);
        co_return;
    }
    if (failed) {
        // The run ends visibly: the spinner stops, the button can be pressed again.
        isOcrRunning_ = false;
        buildPreview();
        if (services_.showError) services_.showError(this, corvanta::tr("file_viewer.ocr_failed"));
        co_return;
    }
    // From here until finishOcr() the viewer owns the result file, and its destructor removes it
    // if the pause is cut short.
    pendingResult_ = result;
    isReloading_ = true;
    buildPreview();
    reloadTimer_->start(kReloadPause, false, [this] { finishOcr(); });
}

// Ends the pause. Clearing pendingResult_ gives up ownership of the file, so the path is copied
// out first; a second call finds nothing pending and returns. All fields change before the single
// rebuild, and the callback comes last, when filePath() already names the result.
void FileViewer::finishOcr() {
    if (!pendingResult_) return;
    const QString result = *pendingResult_;
    pendingResult_.reset();
    isReloading_ = false;
    ocrResultPath_ = result;
    isOcrRunning_ = false;
    buildPreview();
    if (onOcrFinished_) onOcrFinished_(result);
}

void FileViewer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Without a colour of its own, the frame takes the theme's primary colour at a tenth of its
    // opacity.
    QColor bg = background_.value_or(withOpacity(cvThemeOf(this).primaryColor(), 0.10));
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()), 10, 10);
    p.fillPath(frame, bg);
}

}  // namespace corvanta
