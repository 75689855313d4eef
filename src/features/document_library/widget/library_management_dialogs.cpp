/*
 * Builds two window-modal dialogs, one for managing the document libraries of the selected
 * connection and one for signing in again to connections that need it. In the first, a library
 * picked in the view goes to a set-up cubit held by the dialog, and a finished set-up calls back
 * to replace the view. In the second, the row list is derived from the auth state and the
 * registry, and recomputed after a sign-in, a deletion or a changed number of credentials. Each
 * dialog is content plus frame: a build function joins them, and a show coroutine displays the
 * frame and waits for its end.
 */
#include "features/document_library/widget/library_management_dialogs.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/dialog.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/utils/library_dialogs.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

constexpr char16_t kDeleteConnectionGlyph = 0xe872;

// Text is shown literally, so a name holding markup characters isn't rendered as rich text. Bold
// is set after the style's font is fetched and therefore overrides that font's own weight.
QLabel* dialogText(const QString& text, QWidget* parent, CVTextStyle style, bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont f = cvFont(style);
    f.setBold(bold);
    label->setFont(f);
    return label;
}

// Escape and the window's close refuse; only `done` ends it.
class UnclosableDialog : public CorvantaDialog {
public:
    using CorvantaDialog::CorvantaDialog;
    void reject() override {}
};

// A custom name that is set but empty counts as absent, so the row doesn't end up with a blank
// title.
QString signInRowTitle(const TenantInfo& connection) {
    return connection.customName && !connection.customName->isEmpty() ? *connection.customName
                                                                      : connection.displayName;
}

QString signInRowIcon(const TenantInfo& connection) {
    if (connection.keyText() == QLatin1String(ConnectionKey::local))
        return QStringLiteral("assets/images/provider_icons/computer.png");
    if (connection.isICloud()) return QStringLiteral("assets/images/provider_icons/icloud.png");
    return connection.iconPath();
}

}  // namespace

// ---- library management ----

ManageDocumentLibrariesDialog::ManageDocumentLibrariesDialog(ManageLibrariesServices services,
                                                             QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setAccessibleName(corvanta::tr("document_library.my_libraries"));
    // The store is dereferenced here, so it must not be null. The callback runs on a finished
    // set-up; the first `rebuild()` below bypasses it, which leaves the counter at 0 until a
    // set-up has finished.
    setup_ =
        std::make_unique<SetupCubit>(*services_.store, services_.setup, std::nullopt, true, [this] {
            ++counter_;
            rebuild();
        });
    SetupCubit* setup = setup_.get();
    // Both hooks replace whatever the caller put there, and must be in place before `rebuild()`,
    // which hands `services_.view` to the view.
    services_.view.setupHasLibrary = [setup] { return setup->state().documentLibrary.has_value(); };
    services_.view.setSetupLibrary = [setup](DocumentLibraryInfo library) {
        setup->setDocumentLibrary(std::move(library));
    };
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    setFixedWidth(600);
    rebuild();
}

ManageDocumentLibrariesDialog::~ManageDocumentLibrariesDialog() = default;

void ManageDocumentLibrariesDialog::rebuild() {
    // Deletion is deferred because a rebuild can be triggered from a set-up that this very view
    // started, with its code still on the call stack.
    if (view_) view_->deleteLater();
    // Until the event loop deletes the old view the pointer would still refer to it. Clearing it
    // makes `view()` return null when no connection is selected and the method leaves early.
    view_ = nullptr;
    const DocumentLibrariesCubit* registry = services_.view.registry;
    const auto selected = registry ? registry->state().selectedConnection() : std::nullopt;
    if (!selected) return;
    SelectDocumentLibraryView::Options options;
    options.manageMode = true;
    SetupCubit* setup = setup_.get();
    view_ = new SelectDocumentLibraryView(
        services_.view, *selected,
        [setup](DocumentLibraryInfo library, bool existing) {
            // A library reported as existing needs no set-up and is ignored here.
            if (!existing) setup->setDocumentLibrary(std::move(library));
        },
        options, this);
    view_->setMinimumSize(500, 400);
    column_->addWidget(view_, 1, Qt::AlignHCenter);
}

CorvantaDialog* buildManageDocumentLibrariesDialog(QWidget* context,
                                                   ManageLibrariesServices services) {
    auto* content = new ManageDocumentLibrariesDialog(std::move(services));
    std::vector<CorvantaDialogAction> actions;
    CorvantaDialogAction close;
    close.title = corvanta::tr("common.close");
    close.type = ButtonType::outlined;
    close.key = QStringLiteral("manageLibrariesClose");
    // The action needs the frame it closes, which is built with it.
    auto frame = std::make_shared<QPointer<CorvantaDialog>>();
    // The lambda shares the holder, which is still empty at this point and is filled once the
    // dialog has been constructed. The QPointer inside turns null when the dialog is destroyed, so
    // a late call does nothing.
    close.onPressed = [frame] {
        if (*frame) (*frame)->done(CorvantaDialog::declined);
    };
    actions.push_back(std::move(close));
    auto* dialog = new CorvantaDialog(nullptr, content, std::move(actions), {},
                                      context ? context->window() : nullptr);
    *frame = dialog;
    dialog->setAccessibleName(corvanta::tr("document_library.my_libraries"));
    return dialog;
}

QCoro::Task<void> showManageDocumentLibrariesDialog(QWidget* context,
                                                    ManageLibrariesServices services) {
    QPointer<CorvantaDialog> frame =
        buildManageDocumentLibrariesDialog(context, std::move(services));
    // The dialog frees itself on closing, so the caller has nothing to delete.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWindowModality(Qt::WindowModal);
    frame->show();
    co_await dialogFinished(frame.data());
}

// ---- connections to sign in again ----

ConnectionSignInRow::ConnectionSignInRow(const TenantInfo& connection, QWidget* parent)
    : QAbstractButton(parent), primary_(connection.primary()) {
    const QString title = signInRowTitle(connection);
    DocLibListTile::Options o;
    o.title = title;
    // Repeated texts are blanked. With no custom name and both display name and login "ann", the
    // title is "ann" and subtitle and info stay empty, so the name appears once.
    o.subtitle = connection.login == title ? QString() : connection.login;
    o.info = connection.displayName == connection.login ? QString() : connection.displayName;
    o.iconPath = signInRowIcon(connection);
    auto* tile = new DocLibListTile(o, this);
    // The tile covers the whole row; without this it would receive the mouse events and the button
    // beneath would not be clicked.
    tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(tile);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize ConnectionSignInRow::sizeHint() const {
    return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint();
}

// Paints only the background, since the tile is a child and draws on top. A primary connection
// gets the theme colour at alpha 59 of 255, about 23 percent. Hover or focus divides the
// brightness by 1.05, so 255 becomes about 243.
void ConnectionSignInRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const CVThemeData& theme = cvThemeOf(this);
    QColor fill = theme.colorScheme.surface;
    if (primary_) {
        fill = theme.primaryColor();
        fill.setAlpha(59);
    }
    if (underMouse() || hasFocus()) fill = fill.darker(105);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect(), 8, 8);
}

SetupConnectionsDialog::SetupConnectionsDialog(SetupConnectionsServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setAccessibleName(corvanta::tr("common.setup"));
    setFixedWidth(500);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(
        dialogText(corvanta::tr("common.setup"), this, CVTextStyle::mediumTitle, true));
    column->addWidget(
        dialogText(corvanta::tr("setup.linked_accounts"), this, CVTextStyle::smallBody));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAccessibleName(corvanta::tr("setup.linked_accounts"));
    auto* holder = new QWidget(scroll);
    rows_ = new QVBoxLayout(holder);
    rows_->setContentsMargins(0, 0, 0, 0);
    // This stretch keeps the rows at the top and must remain the last item: `redraw()` clears down
    // to it and inserts in front of it.
    rows_->addStretch(1);
    scroll->setWidget(holder);
    column->addWidget(scroll, 1);
    auto* divider = new QHBoxLayout;
    divider->addWidget(makeLibraryDivider(this), 1);
    divider->addWidget(dialogText(corvanta::tr("common.or"), this, CVTextStyle::smallBody));
    divider->addWidget(makeLibraryDivider(this), 1);
    column->addLayout(divider);
    auto* signOut = new CVButton(CVButtonVariant::outlined, corvanta::tr("setup.sign_out"), this);
    signOut->setAccessibleName(corvanta::tr("setup.sign_out"));
    signOut_ = signOut;
    column->addWidget(signOut_, 0, Qt::AlignHCenter);
    // `this->` is required because the local button variable hides the method of the same name.
    connect(signOut_, &QAbstractButton::clicked, this, [this] { this->signOut(); });
    if (services_.auth)
        connect(services_.auth, &CubitBase::changed, this, [this] {
            // Compares with the count stored by the last `computeList()`, so auth changes that
            // leave the number of credentials the same don't rebuild the rows.
            const auto count = services_.authState ? services_.authState().credentials.size() : 0;
            if (count != credentialCount_) computeList();
        });
    // An `emptied` emitted from here reaches nobody, as no one can have connected yet. Whoever
    // builds the dialog has to check `connections()` for an empty list.
    computeList();
}

// Running coroutines hold their own reference to this flag, so they can still read it after the
// dialog is gone.
SetupConnectionsDialog::~SetupConnectionsDialog() {
    *alive_ = false;
}

// Without a registry the list is empty. The signal comes last because a listener may close the
// dialog in response.
void SetupConnectionsDialog::computeList() {
    const AuthState auth = services_.authState ? services_.authState() : AuthState{};
    credentialCount_ = auth.credentials.size();
    connections_ = services_.registry ? requiredLogins(auth, services_.registry->state())
                                      : std::vector<TenantInfo>{};
    redraw();
    if (connections_.empty()) Q_EMIT emptied();
}

// Removes items from the front until the stretch is left. Widgets go through `deleteLater()`
// because a redraw may run inside the click of a row being removed; the layout items belong to the
// caller after `takeAt()` and are deleted at once.
void SetupConnectionsDialog::redraw() {
    while (rows_->count() > 1) {
        QLayoutItem* item = rows_->takeAt(0);
        if (QWidget* w = item->widget()) w->deleteLater();
        if (QLayout* l = item->layout()) {
            while (QLayoutItem* inner = l->takeAt(0)) {
                if (inner->widget()) inner->widget()->deleteLater();
                delete inner;
            }
        }
        delete item;
    }
    int position = 0;
    for (const TenantInfo& connection : connections_) {
        auto* line = new QWidget(rows_->parentWidget());
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        auto* entry = new ConnectionSignInRow(connection, line);
        entry->setObjectName(QStringLiteral("signInRow"));
        // The connection is captured by value, since `connections_` is replaced by each recompute
        // while a sign-in may still be running.
        connect(entry, &QAbstractButton::clicked, this,
                [this, connection] { startSignIn(connection); });
        row->addWidget(entry, 1);
        // Only a connection known to be secondary may be deleted here.
        if (connection.isPrimary == false) {
            auto* remove = new CVButton(CVButtonVariant::text, line);
            remove->setChildGlyph(kDeleteConnectionGlyph);
            remove->setGlyphSize(22);
            // `deleteButton()` finds the button by this name: tenant id "t1" gives "delete_t1".
            // Both places must build it alike.
            remove->setObjectName(QStringLiteral("delete_") + connection.tenantId);
            remove->setToolTip(corvanta::tr("file_manager.workspace.delete"));
            remove->setAccessibleName(corvanta::tr("file_manager.workspace.delete"));
            connect(remove, &QAbstractButton::clicked, this,
                    [this, connection] { deleteConnection(connection); });
            row->addWidget(remove);
        }
        // With two connections the lines land at 0 and 1 and the stretch moves to 2.
        rows_->insertWidget(position++, line);
    }
}

// Walks the layout, not the holder's children, because lines dropped by `redraw()` stay children
// until the event loop deletes them. The stretch has no widget and is skipped. The returned
// pointers last only until the next redraw.
QList<ConnectionSignInRow*> SetupConnectionsDialog::rows() const {
    QList<ConnectionSignInRow*> out;
    for (int i = 0; i < rows_->count(); ++i)
        if (QWidget* line = rows_->itemAt(i)->widget())
            if (auto* row = line->findChild<ConnectionSignInRow*>()) out << row;
    return out;
}

QAbstractButton* SetupConnectionsDialog::deleteButton(const QString& tenantId) const {
    for (int i = 0; i < rows_->count(); ++i)
        if (QWidget* line = rows_->itemAt(i)->widget())
            if (auto* button =
                    line->findChild<QAbstractButton*>(QStringLiteral("delete_") + tenantId))
                return button;
    return nullptr;
}

// The flag is copied before the wait because the dialog may be destroyed during it; afterwards no
// member may be touched unless the flag is still true. The list is recomputed however the sign-in
// ended.
QCoro::Task<void> SetupConnectionsDialog::startSignIn(TenantInfo connection) {
    auto alive = alive_;
    if (!services_.signIn) co_return;
    co_await services_.signIn(this, std::move(connection));
    if (*alive) computeList();
}

QCoro::Task<void> SetupConnectionsDialog::deleteConnection(TenantInfo connection) {
    auto alive = alive_;
    if (!services_.registry) co_return;
    co_await services_.registry->deleteConnection(std::move(connection));
    if (*alive) computeList();
}

QCoro::Task<void> SetupConnectionsDialog::signOut() {
    auto alive = alive_;
    // Copied into the coroutine so the function object outlives its own call, even if replacing
    // the page destroys this dialog and `services_` with it.
    const auto showSetupPage = services_.showSetupPage;
    if (services_.signOut) co_await services_.signOut();
    if (*alive && showSetupPage) showSetupPage();
}

CorvantaDialog* buildSetupConnectionsDialog(QWidget* context, SetupConnectionsServices services) {
    auto* content = new SetupConnectionsDialog(std::move(services));
    auto* frame =
        new UnclosableDialog(nullptr, content, {}, {}, context ? context->window() : nullptr);
    frame->setAccessibleName(corvanta::tr("common.setup"));
    // `done()` is called directly because `reject()` does nothing on this frame. The connection is
    // made after the constructor's first `computeList()`, so it covers later changes only.
    QObject::connect(content, &SetupConnectionsDialog::emptied, frame,
                     [frame] { frame->done(CorvantaDialog::confirmed); });
    return frame;
}

QCoro::Task<void> showSetupConnectionsDialog(QWidget* context, SetupConnectionsServices services) {
    QPointer<CorvantaDialog> frame = buildSetupConnectionsDialog(context, std::move(services));
    auto* content = frame->findChild<SetupConnectionsDialog*>();
    // Nothing to sign in: it closes before it shows.
    if (!content || content->connections().empty()) {
        // The frame was never shown and has no delete-on-close attribute yet, so it must be
        // deleted by hand.
        delete frame.data();
        co_return;
    }
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWindowModality(Qt::WindowModal);
    frame->show();
    co_await dialogFinished(frame.data());
}

}  // namespace corvanta
