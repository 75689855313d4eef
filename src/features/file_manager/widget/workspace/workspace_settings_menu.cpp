/*
 * Decides which actions a workspace connection offers, shows them in a popup menu and carries out
 * the chosen one. The entry list is computed from the selected connection, the user's rights and
 * the callbacks supplied, then turned into menu actions that lead to run(). run() reads the
 * selected connection again and either calls a callback or waits, as a coroutine, for a dialog's
 * answer. While a menu is open, the button remembers it and the entries it shows, so that a change
 * in either cubit can rebuild it in place. The rename dialog and the missing-library notice follow
 * the same pattern: build, open without blocking, resume on the finish code.
 */
#include "features/file_manager/widget/workspace/workspace_settings_menu.h"

#include <qcoro/qcorosignal.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/accessible_press.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/permissions/permission_cubit.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

constexpr char16_t kWorkspaceMenuGlyph = 0xe5d4;
constexpr char16_t kRenameGlyph = 0xe3c9;  // edit
constexpr char16_t kLogoutGlyph = 0xe9ba;
constexpr char16_t kDeleteGlyph = 0xe872;
constexpr char16_t kAddBoxGlyph = 0xe146;
constexpr char16_t kPersonAddGlyph = 0xe7fe;
constexpr char16_t kLibraryGlyph = 0xe02f;  // library_books

// The dialog kit's buttons carry their text; give it to assistive technology as well.
void nameActionButtons(CorvantaDialog* dialog) {
    // A name that is already set is kept, and action widgets that are not buttons are skipped.
    for (QWidget* w : dialog->actionWidgets())
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->accessibleName().isEmpty())
            b->setAccessibleName(b->text());
}

// Picks the ids of the libraries whose tenant matches the connection; the list is empty when none
// does. It serves both the rights check in entries() and the tag management callback.
QStringList libraryIdsOf(const DocumentLibrariesCubit& libraries, const TenantInfo& connection) {
    QStringList ids;
    for (const auto& lib : libraries.state().myLibraries)
        if (lib.tenantIdText() == connection.tenantId) ids << lib.lib.id;
    return ids;
}

}  // namespace

// The order of the pushes is the order in the menu, and fillMenu places separators by position, so
// moving an entry also moves the lines. A primary "SP" connection with every flag set yields
// document types, task board, tags, guest tenant, libraries, rename and sign out; a "local" one
// yields rename alone.
std::vector<WorkspaceMenuEntry> workspaceMenuEntries(const TenantInfo& connection, bool mayManage,
                                                     bool guestTenants, bool libraries) {
    using A = WorkspaceSettingsMenuAction;
    // Any key other than "local" counts as cloud, "SP" included.
    const bool cloud = connection.keyText() != QStringLiteral("local");
    std::vector<WorkspaceMenuEntry> out;
    if (cloud && mayManage) {
        out.push_back({A::manageDocTypes, icons::settingsSuggest,
                       "file_manager.document_types_management.manage_document_types"});
        out.push_back({A::manageTaskBoard, icons::viewKanban, "task_board.manage"});
        out.push_back({A::manageTags, icons::tag, "file_manager.tags_management.title"});
    }
    if (guestTenants && connection.keyText() == QStringLiteral("SP"))
        out.push_back({A::addGuestTenant, kPersonAddGlyph, "sign_in.add_guest_tenant"});
    if (libraries && cloud)
        out.push_back({A::manageLibraries, kLibraryGlyph, "document_library.my_libraries"});
    out.push_back({A::rename, kRenameGlyph, "file_manager.workspace.rename"});
    // Both variants carry the same action and differ only in icon and label; run() checks
    // primary() itself to choose between signing out and deleting.
    if (cloud) {
        if (connection.primary())
            out.push_back({A::remove, kLogoutGlyph, "common.signOut", true});
        else
            out.push_back({A::remove, kDeleteGlyph, "file_manager.workspace.delete", true});
    }
    return out;
}

WorkspaceSettingsMenu::WorkspaceSettingsMenu(WorkspaceMenuServices services, QWidget* parent)
    : CVButton(CVButtonVariant::text, parent), services_(std::move(services)) {
    setChildGlyph(kWorkspaceMenuGlyph);
    CVButtonStyle style;
    style.padding = QMarginsF(4, 0, 4, 0);
    style.maxZoomEffect = 1.15;
    setButtonStyle(style);
    setAccessibleName(corvanta::tr("file_manager.workspace.menu"));
    // The open menu and its entries hang below the button in the accessibility tree.
    makePopupOwner(this, QAccessible::Button);
    connect(this, &CVButton::clicked, this, [this] { openMenu(); });
    // The rights arrive a moment after sign-in: a menu opened before them gets the managing
    // entries as soon as they are known.
    if (services_.permissions)
        connect(services_.permissions, &CubitBase::changed, this, [this] { refreshMenu(); });
    // A change in the libraries can alter the selected connection as well as the library ids on
    // which the managing right depends.
    if (services_.libraries)
        connect(services_.libraries, &CubitBase::changed, this, [this] { refreshMenu(); });
}

// Recomputed from the cubits' current state on each call, with nothing cached. Without a libraries
// cubit or a selected connection the list is empty, and openMenu() then shows nothing.
std::vector<WorkspaceMenuEntry> WorkspaceSettingsMenu::entries() const {
    if (!services_.libraries) return {};
    const std::optional<TenantInfo> connection = services_.libraries->state().selectedConnection();
    if (!connection) return {};
    // Without a permission cubit the managing entries stay hidden. Otherwise being admin of the
    // tenant is enough, and the library ids are gathered only when that check fails.
    bool mayManage = false;
    if (services_.permissions)
        mayManage = services_.permissions->userIsAdmin(connection->tenantId) ||
                    services_.permissions->hasPermissionForAnyDrive(
                        libraryIdsOf(*services_.libraries, *connection));
    // A callback's mere presence switches its entry on; it is not called here.
    auto out = workspaceMenuEntries(*connection, mayManage, bool(services_.addGuestTenant),
                                    bool(services_.manageLibraries));
    // Managing entries whose screens the program does not have are left out.
    std::erase_if(out, [this](const WorkspaceMenuEntry& e) {
        using A = WorkspaceSettingsMenuAction;
        return (e.action == A::manageDocTypes && !services_.manageDocTypes) ||
               (e.action == A::manageTaskBoard && !services_.manageTaskBoard) ||
               (e.action == A::manageTags && !services_.manageTags);
    });
    return out;
}

// Returns the open menu, or null when there is nothing to show. The menu deletes itself on
// closing, so a caller must not keep the pointer beyond that.
QMenu* WorkspaceSettingsMenu::openMenu() {
    auto list = entries();
    if (list.empty()) return nullptr;
    // Set before fillMenu(), which adds its actions to menu_.
    menu_ = new QMenu(this);
    menu_->setAttribute(Qt::WA_DeleteOnClose);
    menu_->setAccessibleName(corvanta::tr("file_manager.workspace.menu"));
    menu_->setStyleSheet(QString::fromLatin1(cv::kIconMenuStyle));
    fillMenu(std::move(list));
    // The menu is deleted after closing, so the pointer is dropped as soon as it starts to hide;
    // refreshMenu() takes null to mean that no menu is open.
    connect(menu_, &QMenu::aboutToHide, this, [this] { menu_ = nullptr; });
    // popup() returns at once, unlike exec(), so cubit changes reach refreshMenu() while the menu
    // is showing. The point is the button's lower left corner.
    menu_->popup(mapToGlobal(QPoint(0, height())));
    return menu_;
}

void WorkspaceSettingsMenu::refreshMenu() {
    if (!menu_) return;
    auto list = entries();
    // An unchanged list leaves the menu alone, so unrelated cubit changes do not rebuild it under
    // the user's pointer. Label keys compare by address, which works because each entry's key
    // comes from the same literal every time.
    if (list == shown_) return;
    if (list.empty()) {
        // Closing triggers the aboutToHide handler, which resets menu_.
        menu_->close();
        return;
    }
    // Removes the separators along with the entries, so fillMenu() starts from an empty menu.
    menu_->clear();
    fillMenu(std::move(list));
}

// Expects menu_ to be set and empty. The list is stored in shown_ first, because refreshMenu()
// compares the next list with it.
void WorkspaceSettingsMenu::fillMenu(std::vector<WorkspaceMenuEntry> list) {
    shown_ = std::move(list);
    const auto& entries = shown_;
    const CVThemeData& theme = cvThemeOf(this);
    QFont title = cvFont(CVTextStyle::mediumTitle);
    for (size_t i = 0; i < entries.size(); ++i) {
        const WorkspaceMenuEntry& e = entries[i];
        if (e.danger && i > 0) menu_->addSeparator();
        const QColor color = e.danger ? theme.colorScheme.error : theme.onSurface();
        QAction* a =
            menu_->addAction(cv::materialQIcon(e.icon, 20, color), corvanta::tr(e.labelKey));
        a->setFont(title);
        // Copied out of the entry because shown_ is replaced on the next refill, while the
        // action's handler runs later.
        const WorkspaceSettingsMenuAction chosen = e.action;
        // The returned task is dropped on purpose: a QCoro task starts at once and runs to its end
        // without its Task object.
        connect(a, &QAction::triggered, this, [this, chosen] { run(chosen); });
        // Separates the leading entries from one another. With all managing entries, lines follow
        // positions 0, 1 and 2, while guest tenant and libraries at 3 and 4 get none; without
        // them, guest tenant at 0 and libraries at 1 each get one.
        if (i < 3 && e.action != WorkspaceSettingsMenuAction::rename &&
            e.action != WorkspaceSettingsMenuAction::remove)
            menu_->addSeparator();
    }
}

// Acts on the connection selected at the time of the call, and does nothing without one. The cases
// check their callbacks and conditions again, as the state may have changed since the menu was
// filled.
QCoro::Task<void> WorkspaceSettingsMenu::run(WorkspaceSettingsMenuAction action) {
    if (!services_.libraries) co_return;
    const std::optional<TenantInfo> selected = services_.libraries->state().selectedConnection();
    if (!selected) co_return;
    // A copy held by the coroutine: if the selection changes while a dialog is open, the answer
    // still applies to the connection the question was about.
    const TenantInfo connection = *selected;
    // The button may be destroyed while a question is open; this pointer turns null in that case.
    QPointer<WorkspaceSettingsMenu> self(this);
    DocumentLibrariesCubit* libraries = services_.libraries;
    using A = WorkspaceSettingsMenuAction;
    switch (action) {
        case A::manageDocTypes:
            if (services_.manageDocTypes) services_.manageDocTypes(connection);
            co_return;
        case A::manageTaskBoard:
            if (services_.manageTaskBoard) services_.manageTaskBoard(connection);
            co_return;
        case A::manageTags:
            if (services_.manageTags)
                services_.manageTags(connection, libraryIdsOf(*libraries, connection));
            co_return;
        case A::addGuestTenant:
            if (services_.addGuestTenant && connection.keyText() == QStringLiteral("SP"))
                services_.addGuestTenant(this, connection);
            co_return;
        case A::manageLibraries:
            if (services_.manageLibraries && connection.keyText() != QStringLiteral("local"))
                services_.manageLibraries(this);
            co_return;
        case A::rename: {
            // Copying the function keeps its captures alive in this coroutine while the answer is
            // pending, even if the button and its services_ go away.
            const auto ask = services_.askName;
            std::optional<QString> name;
            if (ask)
                name = co_await ask(this, connection);
            else
                name = co_await showWorkspaceSettingsDialog(this, connection);
            // Uses the local cubit pointer rather than services_, so nothing of the button is
            // touched after the wait. No name means the dialog was closed without saving, and the
            // old name stays.
            if (name) libraries->setCustomConnectionName(connection, *name);
            co_return;
        }
        case A::remove:
            // A connection that is not primary is deleted without a question here; only signing
            // out of the primary one asks first.
            if (!connection.primary()) {
                co_await libraries->deleteConnection(connection);
                co_return;
            }
            bool confirmed = false;
            if (services_.confirmSignOut) {
                confirmed = co_await services_.confirmSignOut(this);
            } else {
                ConfirmOptions options;
                options.confirmText = corvanta::tr("common.signOut");
                const std::optional<bool> answer = co_await showConfirmDialog(
                    this, corvanta::tr("alerts.sign_out_connection_warning"),
                    corvanta::tr("common.warning"), options);
                // A dialog closed without an answer counts as a refusal.
                confirmed = answer.value_or(false);
            }
            // The order matters: self has to be checked before services_ is read, since services_
            // belongs to the button.
            if (!confirmed || !self || !services_.signOut) co_return;
            co_await services_.signOut();
            co_return;
    }
}

WorkspaceSettingsDialog::WorkspaceSettingsDialog(const TenantInfo& connection, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    field_ = new QLineEdit(this);
    field_->setMinimumWidth(400);
    field_->setPlaceholderText(corvanta::tr("file_manager.workspace.name"));
    field_->setAccessibleName(corvanta::tr("file_manager.workspace.name"));
    field_->setObjectName(QStringLiteral("name"));
    // An empty custom name counts as none: with customName "" and displayName "Team", the field
    // starts with "Team".
    newName_ = connection.customName && !connection.customName->isEmpty() ? *connection.customName
                                                                          : connection.displayName;
    // Filled before textChanged is connected, so the initial text emits no signal; a dialog must
    // read canSave() once for its starting state.
    field_->setText(newName_);
    field_->selectAll();
    column->addWidget(field_);
    setFocusProxy(field_);
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The old answer is taken before newName_ changes, so the signal marks only a switch
        // between empty and filled: "A" to "" emits false, "" to "B" emits true, "B" to "BC" emits
        // nothing.
        const bool could = canSave();
        newName_ = text;
        if (could != canSave()) Q_EMIT canSaveChanged(canSave());
    });
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        if (canSave()) Q_EMIT submitted();
    });
}

// The connection is taken by value because a coroutine's reference parameter could outlive its
// object. Saving by button or by the Enter key ends in the same finish code, and any other code
// yields no name.
QCoro::Task<std::optional<QString>> showWorkspaceSettingsDialog(QWidget* context,
                                                                TenantInfo connection) {
    auto* form = new WorkspaceSettingsDialog(connection);
    // Filled once the dialog exists; the buttons reach it through this.
    auto holder = std::make_shared<QPointer<CorvantaDialog>>();
    CorvantaDialogAction close;
    close.title = corvanta::tr("common.close");
    close.type = ButtonType::outlined;
    close.key = QStringLiteral("close");
    close.onPressed = [holder] {
        if (*holder) (*holder)->done(QDialog::Rejected);
    };
    CorvantaDialogAction save;
    save.title = corvanta::tr("common.save");
    save.type = ButtonType::elevated;
    save.key = QStringLiteral("save");
    // Checks canSave() itself, so an empty name cannot be confirmed even if the button was not
    // found and disabled below.
    save.onPressed = [holder, form] {
        if (*holder && form->canSave()) (*holder)->done(CorvantaDialog::confirmed);
    };
    auto* title = new QLabel(corvanta::tr("file_manager.workspace.edit"));
    auto* dialog =
        new CorvantaDialog(title, form, {close, save}, {}, context ? context->window() : nullptr);
    *holder = dialog;
    dialog->setAccessibleName(title->text());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    nameActionButtons(dialog);
    // Looks the button up by object name, which has to equal the action's key. Its starting state
    // is set by hand because canSaveChanged reports later changes only.
    if (auto* saveButton = dialog->findChild<QAbstractButton*>(QStringLiteral("save"))) {
        saveButton->setEnabled(form->canSave());
        QObject::connect(form, &WorkspaceSettingsDialog::canSaveChanged, saveButton,
                         &QWidget::setEnabled);
    }
    QObject::connect(form, &WorkspaceSettingsDialog::submitted, dialog,
                     [dialog] { dialog->done(CorvantaDialog::confirmed); });
    // The form goes away with the dialog, which deletes itself on closing. The finished handler
    // therefore copies the name into shared storage that the coroutine can still read after
    // resuming.
    auto name = std::make_shared<QString>();
    QObject::connect(dialog, &QDialog::finished, form, [name, form] { *name = form->newName(); });
    dialog->setWindowModality(context ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->open();
    form->field()->setFocus();
    const int code = co_await dialogFinished(dialog);
    if (code == CorvantaDialog::confirmed && !name->isEmpty()) co_return *name;
    co_return std::nullopt;
}

// Only builds the dialog; showing it and arranging its deletion are left to the caller, as
// showCheckAccountDialog() does.
CorvantaDialog* makeCheckAccountDialog(QWidget* context, const QString& name) {
    auto* title = new QWidget;
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(title);
    icon->setPixmap(cv::materialIcon(kAddBoxGlyph, 24, cvThemeOf(title).onSurface()));
    titleRow->addWidget(icon);
    titleRow->addSpacing(10);
    auto* titleText = new QLabel(corvanta::tr("document_library.missing_library"), title);
    titleRow->addWidget(titleText, 1);
    auto* content = new QWidget;
    content->setFixedSize(300, 100);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* message = new QLabel(corvanta::tr("document_library.please_add_library") + ":", content);
    message->setWordWrap(true);
    column->addWidget(message);
    column->addSpacing(10);
    auto* bold = new QLabel(name, content);
    // Shows the name literally; by default a QLabel would render text that looks like markup as
    // rich text.
    bold->setTextFormat(Qt::PlainText);
    bold->setWordWrap(true);
    QFont f = bold->font();
    f.setWeight(QFont::Bold);
    bold->setFont(f);
    bold->setAccessibleName(name);
    column->addWidget(bold);
    column->addStretch(1);
    // The button's handler is written before the dialog exists, so it reaches the dialog through
    // this shared pointer, filled in below. It turns null once the dialog is deleted.
    auto holder = std::make_shared<QPointer<CorvantaDialog>>();
    CorvantaDialogAction close;
    close.title = corvanta::tr("common.close");
    close.type = ButtonType::elevated;
    close.key = QStringLiteral("close");
    close.onPressed = [holder] {
        if (*holder) (*holder)->done(QDialog::Accepted);
    };
    auto* dialog =
        new CorvantaDialog(title, content, {close}, {}, context ? context->window() : nullptr);
    *holder = dialog;
    dialog->setDismissible(false);
    dialog->setAccessibleName(titleText->text());
    nameActionButtons(dialog);
    return dialog;
}

// Takes the name by value so that it stays valid for the coroutine. The task completes when the
// dialog is closed, and the finish code is ignored because there is only one way to answer.
QCoro::Task<void> showCheckAccountDialog(QWidget* context, QString name) {
    CorvantaDialog* dialog = makeCheckAccountDialog(context, name);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(context ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->open();
    co_await dialogFinished(dialog);
}

}  // namespace corvanta
