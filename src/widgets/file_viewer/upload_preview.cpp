/*
 * Uploads a file through the caller's request, shows the progress, and then shows the resulting
 * page in an embedded web view, all as pages of one stacked layout. The coroutine and its progress
 * callback change the state fields and call refresh(), which picks the stack page from them. The
 * first refresh() that finds an address queues initPlatformState(), which creates the web view and
 * refreshes again. Permission requests and set-up errors open as dialogs over the preview.
 */
#include "widgets/file_viewer/upload_preview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSslCertificate>
#include <QSslError>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/dialog.h"
#include "file_viewer/file_view_choice.h"
#include "utils/localization.h"
#include "utils/logger.h"
#include "utils/widgets/web_view_module.h"
#include "widgets/file_viewer/circular_progress.h"

namespace corvanta {

namespace {

bool previewSameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host() == b.host() &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
               b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

QLabel* noPreviewLabel(QWidget* parent) {
    auto* label = new QLabel(corvanta::tr("file_manager.smart_upload.no_preview"), parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

}  // namespace

UploadPreview::UploadPreview(QString path, QString fileName, PreviewRequest request,
                             QWidget* parent)
    : QWidget(parent) {
    setAccessibleName(fileName);
    stack_ = new QStackedLayout(this);

    auto* spinnerBox = new QWidget(this);
    auto* spinnerLayout = new QVBoxLayout(spinnerBox);
    spinnerLayout->addWidget(new CircularProgress(36, 4, spinnerBox), 0, Qt::AlignCenter);
    spinner_ = spinnerBox;
    stack_->addWidget(spinner_);

    progress_ = new QWidget(this);
    auto* progressLayout = new QVBoxLayout(progress_);
    progressLayout->setContentsMargins(24, 0, 24, 0);
    auto* barBox = new QWidget(progress_);
    auto* barStack = new QStackedLayout(barBox);
    // StackAll keeps both the bar and the label visible, so the text lies over the bar; the
    // default mode would show one of them.
    barStack->setStackingMode(QStackedLayout::StackAll);
    bar_ = new QProgressBar(barBox);
    // A thousand steps let the bar move by tenths of a percent.
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(18);
    bar_->setAccessibleName(corvanta::tr("file_viewer.upload_progress"));
    barLabel_ = new QLabel(barBox);
    barLabel_->setAlignment(Qt::AlignCenter);
    barLabel_->setTextFormat(Qt::PlainText);
    QFont small = barLabel_->font();
    small.setPixelSize(12);
    barLabel_->setFont(small);
    QPalette grey = barLabel_->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    barLabel_->setPalette(grey);
    barStack->addWidget(bar_);
    barStack->addWidget(barLabel_);
    barLabel_->raise();
    progressLayout->addStretch(1);
    progressLayout->addWidget(barBox);
    progressLayout->addStretch(1);
    stack_->addWidget(progress_);

    noPreview_ = noPreviewLabel(this);
    stack_->addWidget(noPreview_);
    // A blank page, shown while the web view is set up and behind a set-up error.
    empty_ = new QWidget(this);
    stack_->addWidget(empty_);
    refresh();
    // The page comes after the upload, mostly into a window shown by then: the window is readied
    // for it now.
    if (request) web::prepareWindow(this);
    // Must stay last: a QCoro task starts at once and runs up to its first suspension inside this
    // call, and it uses the stack pages built above. The dropped task object does not stop the
    // coroutine.
    this->request(std::move(path), std::move(fileName), std::move(request));
}

// The page has to go here, not with the other children: QWidget's destructor deletes those after
// this class's members are gone, while the web view's handlers hold a plain `this`.
UploadPreview::~UploadPreview() {
    // The page stops and goes first: none of its events reaches a preview half gone.
    if (webView_) delete webView_->widget();
    webView_ = nullptr;
}

QWebEnginePage* UploadPreview::webPage() const {
    return webView_ ? webView_->page() : nullptr;
}

// Runs the upload and stores its outcome. The parameters are taken by value because the coroutine
// outlives the caller's arguments, and `self` tells after the wait whether the widget still
// exists.
QCoro::Task<void> UploadPreview::request(QString path, QString fileName, PreviewRequest call) {
    QPointer<UploadPreview> self(this);
    std::optional<QString> url;
    // Without a service that makes preview pages there is none to show.
    if (call) {
        try {
            // The task is made in a statement of its own: GCC 12 destroys a temporary closure
            // inside a co_await expression twice.
            QCoro::Task<std::optional<QString>> pending =
                call(path, fileName, [self](double percentage, bool, std::optional<QString>) {
                    // Progress may arrive after the widget is gone. The callback's done and error
                    // arguments are ignored, as the outcome is taken from the returned address.
                    if (self) self->setProgress(percentage);
                });
            url = co_await std::move(pending);
        } catch (const std::exception& e) {
            // A transport failure gives no page either: the upload does not stay "in progress".
            logger().e(QStringLiteral("Preview upload failed"), QString::fromUtf8(e.what()));
            url.reset();
        }
    }
    // The widget may have been deleted during the wait, so no member is touched before this test.
    if (!self) co_return;
    previewUrl_ = url;
    // A missing service, a refusal and a caught exception all end here without an address, and so
    // show the same no-preview text.
    hasError_ = !url.has_value();
    refresh();
}

void UploadPreview::setProgress(double percentage) {
    percentage_ = percentage;
    refresh();
}

QString UploadPreview::progressText() const {
    return progressLabel(percentage_);
}

// Tests the same fields in the same order as refresh(); a change to one of them has to be made in
// both.
QString UploadPreview::shownState() const {
    if (hasError_) return QStringLiteral("error");
    if (!previewUrl_)
        return percentage_ == 0 ? QStringLiteral("loading") : QStringLiteral("progress");
    return initialised_ ? QStringLiteral("page") : QStringLiteral("initialising");
}

// Picks the visible page from the state, and can be called at any time once the stack is built.
// The order of the tests matters: an error wins over everything, and progress counts only while
// there is no address.
void UploadPreview::refresh() {
    if (hasError_) {
        stack_->setCurrentWidget(noPreview_);
        return;
    }
    if (!previewUrl_) {
        // Exactly 0 means that no progress was reported yet, so the spinner stays; a first report
        // of 0 changes nothing.
        if (percentage_ == 0) {
            stack_->setCurrentWidget(spinner_);
        } else {
            // The cast cuts off the remainder: a fraction of 0.4567 sets the bar to 456 of 1000.
            bar_->setValue(static_cast<int>(progressFraction(percentage_) * 1000));
            barLabel_->setText(progressText());
            stack_->setCurrentWidget(progress_);
        }
        return;
    }
    if (!initialised_) {
        stack_->setCurrentWidget(empty_);
        // After the current frame, as the set-up may take a moment.
        QTimer::singleShot(0, this, &UploadPreview::initPlatformState);
        return;
    }
    // Without a web engine there is no view, and the current page stays.
    if (webView_) stack_->setCurrentWidget(webView_->widget());
}

void UploadPreview::initPlatformState() {
    // Each refresh() before the set-up is done queues another call, for example when late progress
    // arrives. The flag is not reset, so the later calls end here and one view is made.
    if (isInitializing_) return;
    isInitializing_ = true;
    // Needs previewUrl_ to be set; refresh() queues this method only then. The handlers below copy
    // `home`, so they do not depend on the field.
    const QUrl home(*previewUrl_);
    const web::Module* engine = web::module();
    if (!engine) {
        // Marked as done even without an engine, so that refresh() stops queueing the set-up.
        initialised_ = true;
        showSetupError(QStringLiteral("web"), web::moduleError());
        return;
    }
    web::WebViewOptions options;
    options.accessibleName = accessibleName();
    options.background = cvThemeOf(this).colorScheme.background;
    // The preview stays on the backend's host; frames and internal pages may load.
    options.navigation = [home](const QUrl& url, bool mainFrame) {
        if (!mainFrame) return true;
        if (url.scheme() == QLatin1String("about") || url.scheme() == QLatin1String("data"))
            return true;
        // A main-frame link to another port or from https to http is turned down as well, since
        // the whole origin is compared.
        return previewSameOrigin(url, home);
    };
    // The backend's own host may use an authority the program was told to trust (the
    // "tls.extraCaCertificates" setting); any other certificate error stays an error.
    options.certificate = [home](const QUrl& url, const QList<QSslCertificate>& chain) {
        // verify() returns the errors it found, so an empty list means that the chain holds for
        // this host name. The origin test comes first, so other origins do not get this second
        // check.
        return previewSameOrigin(url, home) &&
               QSslCertificate::verify(chain, home.host()).isEmpty();
    };
    options.permissionRequested = [this](const QUrl& origin, int feature) {
        onPermissionRequested(origin, feature);
    };
    options.loadFinished = [this](bool ok) { Q_EMIT pageLoaded(ok); };
    options.rendererEnded = [this](int status, int exitCode) {
        showSetupError(QString::number(exitCode),
                       QStringLiteral("The page's renderer stopped (status %1)").arg(status));
    };
    webView_ = engine->create(options, this);
    webView_->load(home);
    stack_->addWidget(webView_->widget());
    // Set before refresh(), which would otherwise show the blank page and queue the set-up again
    // instead of bringing up the view just added.
    initialised_ = true;
    refresh();
}

// Asks the user about one permission and passes the answer to the web view when the dialog
// finishes. The method itself returns while the dialog is still open.
void UploadPreview::onPermissionRequested(const QUrl& origin, int feature) {
    auto* title = new QLabel(QStringLiteral("WebView permission requested"));
    title->setTextFormat(Qt::PlainText);
    QFont f = title->font();
    f.setPixelSize(20);
    f.setWeight(QFont::Medium);
    title->setFont(f);
    auto* text = new QLabel(QStringLiteral("WebView has requested permission '") +
                            web::module()->permissionName(feature) + QLatin1Char('\''));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    QPointer<UploadPreview> self(this);
    // Shared by the button actions and the finished handler, which run after this method has
    // returned. It starts as unknown, which is what remains when the dialog is closed without a
    // button.
    auto answer = std::make_shared<PermissionAnswer>(PermissionAnswer::unknown);
    std::vector<CorvantaDialogAction> actions;
    CorvantaDialog* dialog = nullptr;
    actions.push_back({QStringLiteral("Deny"),
                       std::nullopt,
                       ButtonType::outlined,
                       [answer]() { *answer = PermissionAnswer::deny; },
                       {},
                       {},
                       {},
                       QStringLiteral("deny")});
    actions.push_back({QStringLiteral("Allow"),
                       std::nullopt,
                       ButtonType::elevated,
                       [answer]() { *answer = PermissionAnswer::allow; },
                       {},
                       {},
                       {},
                       QStringLiteral("allow")});
    dialog = new CorvantaDialog(title, text, std::move(actions), CorvantaDialogOptions{}, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // The buttons answer and close the dialog; closing it otherwise answers neither.
    for (QWidget* w : dialog->actionWidgets()) {
        // accept() leads to the finished signal, where the answer is read, so a button's action
        // has to have stored its answer by then.
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            connect(b, &QAbstractButton::clicked, dialog, &QDialog::accept);
    }
    connect(dialog, &QDialog::finished, this, [self, answer, origin, feature](int) {
        // The dialog can outlast the web view, and then there is no page left to answer.
        if (!self || !self->webView_) return;
        const auto policy = *answer == PermissionAnswer::allow  ? web::PermissionPolicy::granted
                            : *answer == PermissionAnswer::deny ? web::PermissionPolicy::denied
                                                                : web::PermissionPolicy::unknown;
        self->webView_->setPermission(origin, feature, policy);
        Q_EMIT self->permissionAnswered(feature, *answer);
    });
    // A QPointer, so it becomes null by itself when the closed dialog is deleted.
    permissionDialog_ = dialog;
    dialog->open();
}

void UploadPreview::showSetupError(const QString& code, const QString& message) {
    QPointer<UploadPreview> self(this);
    // Waits for the event loop, so the dialog opens after the calling set-up step or web view
    // handler has returned. With `this` as context, the timer is dropped if the widget goes first.
    QTimer::singleShot(0, this, [self, code, message] {
        if (!self) return;
        auto* title = new QLabel(QStringLiteral("Error"));
        auto* body =
            new QLabel(QStringLiteral("Code: ") + code + QStringLiteral("\nMessage: ") + message);
        title->setTextFormat(Qt::PlainText);
        body->setTextFormat(Qt::PlainText);
        std::vector<CorvantaDialogAction> actions;
        actions.push_back({QStringLiteral("Continue"),
                           std::nullopt,
                           ButtonType::elevated,
                           [] {},
                           {},
                           {},
                           {},
                           QStringLiteral("continue")});
        auto* dialog = new CorvantaDialog(title, body, std::move(actions), {}, self);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        for (QWidget* w : dialog->actionWidgets())
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                connect(b, &QAbstractButton::clicked, dialog, &QDialog::accept);
        // Takes a stopped page or an earlier state out of sight before the message appears.
        self->stack_->setCurrentWidget(self->empty_);
        dialog->open();
    });
}

}  // namespace corvanta
