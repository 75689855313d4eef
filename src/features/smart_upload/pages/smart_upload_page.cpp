/*
 * Shows a start page for smart upload that switches between a loading, a ready and an error view.
 * The constructor builds all three and then starts a coroutine that signs in, finds the library,
 * reads its document types and registers it, in that order. Each step needs the one before, and
 * the first failure ends the run in the error view, where retry starts again from sign-in. On
 * success the types are kept, and the ready view's button passes them to the pick-and-upload
 * service.
 */
#include "features/smart_upload/pages/smart_upload_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "corvanta_branding/logos.h"
#include "corvanta_ui/button.h"
#include "features/file_manager/pages/file_manager_page.h"
#include "features/theme/theme_cubit.h"
#include "utils/localization.h"
#include "widgets/file_viewer/circular_progress.h"

namespace corvanta {
namespace {

constexpr char16_t kSmartUploadPageGlyph = 0xe65f;  // auto_awesome

// Logo, 50 px, the given control, 50 px: centred in its view.
void logoColumn(QWidget* view, QWidget* control) {
    auto* column = new QVBoxLayout(view);
    column->addStretch(1);
    auto* logo = new CorvantaLogo(view);
    logo->setFixedHeight(200);
    logo->setAccessibleName(corvanta::tr("file_manager_screens.logo"));
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(50);
    column->addWidget(control, 0, Qt::AlignHCenter);
    column->addSpacing(50);
    column->addStretch(1);
}

}  // namespace

SmartUploadPageArgs SmartUploadPageArgs::fromQuery(const QUrlQuery& query) {
    // The library page's query without its folder path.
    const auto library = FileManagerPageArgs::fromQuery(query);
    return SmartUploadPageArgs{library.upn, library.siteId, library.driveId, library.themeMode};
}

SmartUploadPage::SmartUploadPage(SmartUploadPageArgs args, SmartUploadPageServices services,
                                 QWidget* parent)
    : QWidget(parent), args_(std::move(args)), services_(std::move(services)) {
    setObjectName(QStringLiteral("SmartUploadPage"));
    setAccessibleName(corvanta::tr("file_manager.toolbar.smartUpload"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* left = new QWidget(this);
    stack_ = new QStackedLayout(left);
    row->addWidget(left, 1);

    loadingView_ = new QWidget(left);
    loadingView_->setAccessibleName(corvanta::tr("file_manager_screens.loading"));
    auto* progress = new CircularProgress(36, 4, loadingView_);
    progress->setAccessibleName(corvanta::tr("file_manager_screens.loading"));
    logoColumn(loadingView_, progress);

    readyView_ = new QWidget(left);
    upload_ = new CVButton(CVButtonVariant::outlined,
                           corvanta::tr("file_manager.toolbar.smartUpload"), readyView_);
    upload_->setObjectName(QStringLiteral("smartUploadPagePick"));
    upload_->setAccessibleName(upload_->text());
    upload_->setLeadingGlyph(kSmartUploadPageGlyph);
    upload_->setContentsMargins(16, 16, 16, 16);
    // `types_` is read at the click, so the service gets the list from the latest successful
    // preparation.
    connect(upload_, &QAbstractButton::clicked, this, [this] {
        if (services_.pickAndUpload) services_.pickAndUpload(this, types_);
    });
    logoColumn(readyView_, upload_);

    errorView_ = new QWidget(left);
    auto* errorColumn = new QVBoxLayout(errorView_);
    errorColumn->addStretch(1);
    error_ = new QLabel(errorView_);
    error_->setTextFormat(Qt::PlainText);  // server messages as they are
    error_->setWordWrap(true);
    error_->setAlignment(Qt::AlignCenter);
    error_->setObjectName(QStringLiteral("smartUploadPageError"));
    errorColumn->addWidget(error_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    retry_ = new CVButton(CVButtonVariant::solid, corvanta::tr("common.retry"), errorView_);
    retry_->setObjectName(QStringLiteral("smartUploadPageRetry"));
    retry_->setAccessibleName(retry_->text());
    // Switching to the loading view first hides this button, so a second preparation cannot be
    // started from it while one is running.
    connect(retry_, &QAbstractButton::clicked, this, [this] {
        loading_ = true;
        stack_->setCurrentWidget(loadingView_);
        init();
    });
    buttons->addWidget(retry_);
    back_ = new CVButton(CVButtonVariant::outlined, corvanta::tr("file_manager_screens.back"),
                         errorView_);
    back_->setObjectName(QStringLiteral("smartUploadPageBack"));
    back_->setAccessibleName(back_->text());
    connect(back_, &QAbstractButton::clicked, this, [this] {
        if (services_.leave) services_.leave();
    });
    buttons->addWidget(back_);
    buttons->addStretch(1);
    errorColumn->addLayout(buttons);
    errorColumn->addStretch(1);

    stack_->addWidget(loadingView_);
    stack_->addWidget(readyView_);
    stack_->addWidget(errorView_);
    stack_->setCurrentWidget(loadingView_);
    // The panel is optional twice over: the service may be unset or may return null. The views
    // keep the stretch, so they take the spare width beside it.
    if (services_.transfersPanel)
        if (QWidget* panel = services_.transfersPanel(this)) row->addWidget(panel);
    // The theme before anything else, then the preparation without waiting for it.
    if (services_.setTheme) services_.setTheme(args_.themeMode);
    // This must stay last: the coroutine runs at once up to its first suspension, and with
    // services unset it can reach `fail` before the constructor returns, which needs the stack and
    // the error label. The returned task is dropped, and the coroutine carries on without it.
    init();
}

QString SmartUploadPage::errorText() const {
    // The label keeps its old message after a retry, so the text counts only while the error view
    // is showing.
    return stack_->currentWidget() == errorView_ ? error_->text() : QString();
}

void SmartUploadPage::fail(const QString& message) {
    loading_ = false;
    error_->setText(message);
    error_->setAccessibleName(message);
    stack_->setCurrentWidget(errorView_);
}

QCoro::Task<void> SmartUploadPage::init() {
    // The page may be destroyed while a service is awaited. The coroutine lives on, so this
    // pointer is checked after every wait before a member is touched.
    QPointer<SmartUploadPage> self(this);
    // Puts the cause on a line of its own below the translated message, and adds nothing when
    // there is no cause.
    const auto detail = [](const QString& problem) {
        return problem.isEmpty() ? QString() : QStringLiteral("\n") + problem;
    };
    QString problem;
    try {
        // Not a conditional inside the awaited call: the compiler destroys such a temporary
        // twice in a coroutine.
        std::optional<QString> hint;
        if (!args_.upn.isEmpty()) hint = args_.upn;
        if (services_.signIn) co_await services_.signIn(std::move(hint));
    } catch (const std::exception& e) {
        // Only the text is kept here; the page itself is not touched until the check below shows
        // that it still exists.
        problem = QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    if (!problem.isEmpty()) {
        fail(corvanta::tr("file_manager_screens.sign_in_failed") + detail(problem));
        co_return;
    }
    std::optional<DocumentLibraryInfo> library;
    try {
        if (services_.lookUp) library = co_await services_.lookUp(args_.driveId, args_.siteId);
    } catch (const std::exception& e) {
        problem = QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    // A lookup that threw, found nothing or returned a library without an id ends here alike.
    // Sign-in left `problem` empty, so any detail shown comes from the lookup.
    if (!library || library->lib.id.isEmpty()) {
        fail(corvanta::tr("file_manager_screens.library_not_found") + detail(problem));
        co_return;
    }
    std::vector<BackEndDocumentTypeResult> types;
    // Separates a failed read from an empty list: a library with no types still becomes ready,
    // while an exception leaves this false. Without the service there is nothing to read, which
    // counts as done.
    bool typesRead = !services_.documentTypes;
    try {
        if (services_.documentTypes) {
            types = co_await services_.documentTypes(*library);
            typesRead = true;
        }
    } catch (const std::exception& e) {
        problem = QString::fromUtf8(e.what());
    }
    // Checked before `typesRead`, because `fail` writes to the page's widgets.
    if (!self) co_return;
    if (!typesRead) {
        fail(corvanta::tr("file_manager.smart_upload.types_failed") + detail(problem));
        co_return;
    }
    // A retry after a later failure registers the library once only.
    if (!registered_) {
        // A missing service counts as a refusal. The flag is set only after success, so a refused
        // registration is tried again on the next retry.
        if (!services_.registerLibrary || !services_.registerLibrary(*library)) {
            fail(corvanta::tr("file_manager_screens.library_not_found"));
            co_return;
        }
        registered_ = true;
    }
    // The types are stored before the ready view appears, so its button cannot hand over an
    // outdated list.
    types_ = std::move(types);
    loading_ = false;
    stack_->setCurrentWidget(readyView_);
}

}  // namespace corvanta
