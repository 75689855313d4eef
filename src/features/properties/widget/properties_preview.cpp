// The preview (in-app PDF, web page, image) and the rich-text description of a task item.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QVBoxLayout>

#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
#include "features/auth/pages/sign_in_browser.h"
#include "features/properties/widget/properties_parts.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "utils/clock.h"
#include "utils/localization.h"
#include "utils/widgets/web_view_module.h"
#include "widgets/file_viewer/circular_progress.h"
#include "widgets/file_viewer/mac_os_pdf_viewer.h"
#include "widgets/file_viewer/upload_preview.h"

namespace corvanta {
namespace {

// Inclusive limit up to which a PDF opens in the app even when a preview address could be had
// instead.
constexpr qint64 kInAppPdfBytes = 5'000'000;

// QUrl lowercases the scheme, so upper-case HTTPS passes too; text without a scheme, such as a
// bare host name, is refused.
bool isWebAddress(const QString& text) {
    const QUrl url(text);
    return url.isValid() &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

// Plain text format keeps Qt from rendering tags that a message might contain.
QLabel* centredText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// The first match wins, so the order of the tests decides for a file that several viewers could
// show.
PreviewKind previewKindOf(const PropertiesViewState& s) {
    if (!s.file) return PreviewKind::empty;
    const bool uri = s.repo && s.repo->previewUriSupported(*s.file);
    // With a preview address on offer, a PDF of 5,000,000 bytes opens in the app and one of
    // 5,000,001 goes to the web page. Without one, or without a repository, a PDF of any size
    // opens in the app.
    if (isPdf(s) && (s.file->size <= kInAppPdfBytes || !uri)) return PreviewKind::pdf;
    if (uri) return PreviewKind::web;
    if (s.repo && s.repo->previewPngSupported(*s.file)) return PreviewKind::image;
    return PreviewKind::empty;
}

PropertiesDialogPreview::PropertiesDialogPreview(PropertiesDialog& dialog, QWidget* parent)
    : QWidget(parent), dialog_(dialog) {
    setObjectName(QStringLiteral("propertiesPreview"));
    setAccessibleName(corvanta::tr("common.preview"));
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    host_ = new QWidget(this);
    // This installs the layout on `host_`; refresh() and showWeb() cast it back to QStackedLayout,
    // so no other layout may be set there.
    new QStackedLayout(host_);
    column->addWidget(host_);
    connect(&dialog_.cubit(), &CubitBase::changed, this, &PropertiesDialogPreview::refresh);
    // The signal reports only later changes, so the state already present is drawn here, once
    // `host_` has its layout.
    refresh();
}

PropertiesDialogPreview::~PropertiesDialogPreview() = default;

// Null while no web view is up: before the first web preview, after another page replaced it, or
// when the engine did not load.
QWebEnginePage* PropertiesDialogPreview::webPage() const {
    return web_ ? web_->page() : nullptr;
}

// Turns the state into a short key, such as "loading" or "pdf:" plus a path, and compares it with
// `shown_`. This runs at every change of the cubit, so without the comparison a change elsewhere
// in the dialog would recreate the open viewer.
void PropertiesDialogPreview::refresh() {
    const auto& s = dialog_.cubit().state();
    auto* stack = static_cast<QStackedLayout*>(host_->layout());
    QString next;
    QString url;
    switch (previewKindOf(s)) {
        case PreviewKind::pdf:
            // An error wins over a path. The path is part of the key, so a different file brings a
            // new viewer.
            next = s.pdfError  ? QStringLiteral("pdfError")
                   : s.pdfPath ? QStringLiteral("pdf:") + *s.pdfPath
                               : QStringLiteral("loading");
            break;
        case PreviewKind::web:
            // A missing address means still loading, while one that is not http or https is final
            // and shows the empty page.
            if (s.previewUrl && isWebAddress(*s.previewUrl)) {
                url = *s.previewUrl;
                next = QStringLiteral("web");
            } else {
                next = s.previewUrl ? QStringLiteral("empty") : QStringLiteral("loading");
            }
            break;
        case PreviewKind::image:
            next = s.previewImage ? QStringLiteral("image") : QStringLiteral("loading");
            break;
        case PreviewKind::empty:
            next = QStringLiteral("empty");
    }
    if (next == QLatin1String("web")) {
        // The key is the same for every address, so the address is compared as well; a page
        // already loaded is left alone.
        if (shown_ != next || loadedUrl_ != url) showWeb(url);
        shown_ = next;
        return;
    }
    // The image key does not tell one picture from another, so an image page is rebuilt at every
    // change.
    if (next == shown_ && next != QLatin1String("image")) return;
    shown_ = next;
    QWidget* page = nullptr;
    if (next == QLatin1String("loading")) {
        page = new QWidget;
        auto* c = new QVBoxLayout(page);
        auto* ring = new CircularProgress(40, 4, page);
        ring->setAccessibleName(corvanta::tr("properties.loading"));
        c->addWidget(ring, 0, Qt::AlignCenter);
    } else if (next == QLatin1String("pdfError")) {
        page = centredText(corvanta::tr("properties.pdf_failed"), nullptr);
        page->setObjectName(QStringLiteral("pdfError"));
    } else if (next.startsWith(QLatin1String("pdf:")) && dialog_.services().clock) {
        // A "pdf:" key is built only from a set pdfPath, so the dereference is valid. Without a
        // clock this branch is passed over and the empty page appears.
        page = new MacOsPdfViewer(*s.pdfPath, *dialog_.services().clock);
        page->setObjectName(QStringLiteral("pdfPreview"));
    } else if (next == QLatin1String("image")) {
        QPixmap pixmap;
        pixmap.loadFromData(*s.previewImage);
        auto* label = new QLabel;
        label->setObjectName(QStringLiteral("imagePreview"));
        label->setAccessibleName(corvanta::tr("common.preview"));
        label->setAlignment(Qt::AlignCenter);
        // Fits the picture into a 600 by 600 box, proportions kept: 1200 by 300 shrinks to 600 by
        // 150, and 100 by 50 grows to 600 by 300. Bytes that could not be decoded leave the label
        // blank.
        label->setPixmap(pixmap.isNull() ? QPixmap()
                                         : pixmap.scaled(600, 600, Qt::KeepAspectRatio,
                                                         Qt::SmoothTransformation));
        page = label;
    } else {
        page = new QWidget;
        page->setObjectName(QStringLiteral("emptyPreview"));
    }
    // Taking a widget out of a layout does not delete it, so each old page is also handed to
    // deleteLater().
    while (stack->count() > 0) {
        QWidget* old = stack->widget(0);
        stack->removeWidget(old);
        // Forgetting the web view along with its widget makes showWeb() create a new one next
        // time, not load into a page that is going away.
        if (web_ && old == web_->widget()) web_ = nullptr;
        old->deleteLater();
    }
    stack->addWidget(page);
}

// One web view is kept while web pages follow each other, and only the address changes. A null
// `web_` means that something else fills the stack, which is emptied first.
void PropertiesDialogPreview::showWeb(const QString& url) {
    auto* stack = static_cast<QStackedLayout*>(host_->layout());
    if (!web_) {
        while (stack->count() > 0) {
            QWidget* old = stack->widget(0);
            stack->removeWidget(old);
            old->deleteLater();
        }
        const web::Module* engine = web::module();
        if (!engine) {
            stack->addWidget(centredText(
                QStringLiteral("The web view could not be loaded: ") + web::moduleError(),
                nullptr));
            return;
        }
        // A previewed page opens no windows, downloads nothing, stays on web addresses, and
        // asks the user (naming the origin) before a permission is granted; closing denies.
        web::WebViewOptions options;
        options.accessibleName = corvanta::tr("common.preview");
        // Besides http and https, about and data pass; a link to a local file is refused.
        options.navigation = [](const QUrl& address, bool) {
            const QString scheme = address.scheme();
            return scheme == QLatin1String("https") || scheme == QLatin1String("http") ||
                   scheme == QLatin1String("about") || scheme == QLatin1String("data");
        };
        options.permissionRequested = [this](const QUrl& origin, int feature) {
            askPermission(origin, feature);
        };
        web_ = engine->create(options, nullptr);
        web_->widget()->setObjectName(QStringLiteral("webPreview"));
        stack->addWidget(web_->widget());
    }
    loadedUrl_ = url;
    web_->load(QUrl(url));
}

// `origin` is taken by value because it is needed again after the wait, when the caller's object
// may be gone.
QCoro::Task<void> PropertiesDialogPreview::askPermission(QUrl origin, int feature) {
    QPointer<PropertiesDialogPreview> self(this);
    // Leaves scheme, host and port, so the question shows who asks without a path or sign-in data.
    const QString asker = origin.toString(QUrl::RemoveUserInfo | QUrl::RemovePath |
                                          QUrl::RemoveQuery | QUrl::RemoveFragment);
    const QString kind = web::module()->permissionName(feature);
    const bool allowed = co_await askWebPermission(window(), asker, kind);
    // The preview or its web view may have gone while the question was open; the answer is then
    // dropped.
    if (!self || !self->web_) co_return;
    self->web_->setPermission(
        origin, feature, allowed ? web::PermissionPolicy::granted : web::PermissionPolicy::denied);
}

// ---- markup ----

ProperteisMarkupField::ProperteisMarkupField(PropertiesDialog& dialog, QWidget* parent)
    : QWidget(parent), dialog_(dialog) {
    setObjectName(QStringLiteral("markupField"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* tools = new QHBoxLayout;
    editor_ = new QTextEdit(this);
    editor_->setObjectName(QStringLiteral("markupEditor"));
    editor_->setAccessibleName(corvanta::tr("common.text"));
    // Pasted text loses its formatting, so styles come from the buttons below or from loaded
    // markup.
    editor_->setAcceptRichText(false);
    const auto tool = [this, tools](
                          const QString& label, const QString& name,
                          std::function<void(QTextCharFormat&, const QTextCharFormat&)> flip) {
        auto* b = new CVButton(CVButtonVariant::text, label, this);
        b->setObjectName(name);
        b->setAccessibleName(name);
        tools->addWidget(b);
        connect(b, &CVButton::clicked, this, [this, flip] {
            QTextCharFormat f;
            flip(f, editor_->currentCharFormat());
            editor_->mergeCurrentCharFormat(f);
        });
    };
    tool(QStringLiteral("B"), QStringLiteral("bold"),
         [](QTextCharFormat& f, const QTextCharFormat& c) {
             // Weights from Bold upwards count as bold, so Black turns to Normal while DemiBold
             // turns to Bold.
             f.setFontWeight(c.fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
         });
    tool(QStringLiteral("I"), QStringLiteral("italic"),
         [](QTextCharFormat& f, const QTextCharFormat& c) { f.setFontItalic(!c.fontItalic()); });
    tool(QStringLiteral("U"), QStringLiteral("underline"),
         [](QTextCharFormat& f, const QTextCharFormat& c) {
             f.setFontUnderline(!c.fontUnderline());
         });
    tools->addStretch(1);
    column->addLayout(tools);
    column->addWidget(editor_, 1);
    // Runs before the contents signal is connected, so opening the field reports no edit.
    load();
    connect(editor_->document(), &QTextDocument::contentsChanged, this, [this] {
        // Only an edit is sent back: stored markup stays as it was until the user changes it.
        if (loading_) return;
        dialog_.cubit().setMarkup(documentToDelta(*editor_->document()));
    });
    connect(&dialog_.cubit(), &CubitBase::changed, this, [this] {
        // Reloads only on the step from generating to not generating. Other changes of the cubit,
        // such as those caused by typing here, leave text and cursor alone.
        const bool generating = dialog_.cubit().state().aiTextLoading;
        // A generated text replaces what the editor shows.
        if (wasGenerating_ && !generating) load();
        wasGenerating_ = generating;
    });
}

// With an external file its markup counts even if absent, and the editor is then cleared;
// newItemMarkup is used only without such a file.
void ProperteisMarkupField::load() {
    const auto& s = dialog_.cubit().state();
    const std::optional<QString> markup = s.externalFile ? s.externalFile->markup : s.newItemMarkup;
    // Filling or clearing the document fires contentsChanged at once; the flag keeps that from
    // reaching the cubit as a user's edit.
    loading_ = true;
    if (markup && !markup->isEmpty())
        deltaToDocument(*markup, *editor_->document());
    else
        editor_->document()->clear();
    loading_ = false;
}

}  // namespace corvanta
