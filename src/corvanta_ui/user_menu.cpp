/*
 * Builds the account button and the popup behind it. The constructor reads the primary connection
 * once and gives the button its avatar; a click runs open(), which has buildMenu() assemble a
 * fresh menu from the registered services and shows it under the button. Menu entries call back
 * into those services, so a missing opener leaves its entry disabled, except for the about entry,
 * which falls back to a plain message box. Sign-out runs as a coroutine that asks first, waits for
 * the service and then either shows the sign-in route or reports the failure.
 */
#include "corvanta_ui/user_menu.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidgetAction>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_branding/logos.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "corvanta_ui/toggle_buttons.h"
#include "layout_utils/layout_utils.h"
#include "utils/localization.h"
#include "widgets/theme_mode_select.h"

namespace corvanta {

namespace {

constexpr int kMenuRowWidth = 250;
// Measured from the button's top edge, not its bottom, so the gap under the button shrinks as the
// button grows taller.
constexpr int kMenuOffsetY = 44;
// Dynamic property that marks an action for KeepOpenMenu. An action without it yields an invalid
// QVariant, which toBool() reads as false, so it closes the menu as usual.
const char* const kKeepOpen = "corvantaKeepMenuOpen";

QIcon menuGlyph(const QWidget* context, char16_t glyph) {
    const CVThemeData& theme = cvThemeOf(context);
    return cv::materialQIcon(glyph, 24, theme.onSurface(), theme.disabled);
}

// An entry that opens a dialog of another screen; disabled until its opener is registered.
QAction* addOpener(QMenu* menu, QWidget* context, const QString& text, const QIcon& icon,
                   const std::function<void(QWidget*)>& opener) {
    QAction* action = menu->addAction(icon, text);
    action->setEnabled(bool(opener));
    if (!opener) action->setToolTip(corvanta::tr("kit_controls.not_available"));
    QPointer<QWidget> guard(context);
    // The opener is copied into the handler, so it no longer depends on the services struct. With
    // the context as receiver, Qt also drops the connection when that widget is destroyed.
    QObject::connect(action, &QAction::triggered, context, [guard, opener] {
        if (guard && opener) opener(guard);
    });
    return action;
}

}  // namespace

FlagIcon::FlagIcon(QString code, QWidget* parent) : QWidget(parent), code_(std::move(code)) {
    setFixedSize(24, 24);
    // The parameter has been moved from by now, so the name has to come from the member.
    setAccessibleName(code_);
}

QString FlagIcon::assetPath() const {
    return QStringLiteral(":/assets/images/flags/") + code_ + QStringLiteral(".svg");
}

QIcon FlagIcon::icon(const QString& code) {
    // Same path as assetPath(), repeated because this one works without an object; change both
    // together.
    return QIcon(QStringLiteral(":/assets/images/flags/") + code + QStringLiteral(".svg"));
}

void FlagIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    icon(code_).paint(&p, rect());
}

void KeepOpenMenu::keepMenuOpen(QAction* action) {
    action->setProperty(kKeepOpen, true);
}

// QMenu closes itself while handling the release, so a marked entry is triggered here and the base
// class is not called. Unmarked or disabled entries, and a release over no entry, take the normal
// route.
void KeepOpenMenu::mouseReleaseEvent(QMouseEvent* event) {
    QAction* action = actionAt(event->position().toPoint());
    if (action && action->isEnabled() && action->property(kKeepOpen).toBool()) {
        action->trigger();
        return;
    }
    QMenu::mouseReleaseEvent(event);
}

// The same bypass for the keyboard. Return and the keypad's Enter are separate key codes, so both
// are tested; other keys, such as the arrows and Escape, still reach QMenu.
void KeepOpenMenu::keyPressEvent(QKeyEvent* event) {
    QAction* action = activeAction();
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && action && action->isEnabled() && action->property(kKeepOpen).toBool()) {
        action->trigger();
        return;
    }
    QMenu::keyPressEvent(event);
}

UserMenu::UserMenu(UserMenuServices services, double spacing, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    // Stays empty both without the callback and when it finds no connection. It is not read again,
    // so a later change of connection does not show in this widget.
    if (services_.primaryTenant) primary_ = services_.primaryTenant();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    button_ = new CVButton(CVButtonVariant::text, this);
    button_->setObjectName(QStringLiteral("userMenuButton"));
    CVButtonStyle style;
    style.padding = QMarginsF(spacing, spacing, spacing, spacing);
    button_->setButtonStyle(style);
    // A missing primary connection shows the neutral avatar rather than failing.
    const QString name = primary_ ? primary_->displayName : QString();
    auto* avatar = new SharePointAvatar(name, primary_ ? primary_->login : QString(), 15);
    avatar->setObjectName(QStringLiteral("userMenuAvatar"));
    // The person's photo where the service has one, by principal name in the connection.
    if (primary_)
        avatar->followPhoto(services_.photos, primary_->login, QString(), primary_->tenantId);
    button_->setChildWidget(avatar);
    // An empty name covers a missing connection as well as one with a blank display name.
    button_->setToolTip(name.isEmpty() ? corvanta::tr("kit_controls.no_connection") : name);
    button_->setAccessibleName(corvanta::tr("kit_controls.open_menu"));
    row->addWidget(button_);
    connect(button_, &CVButton::clicked, this, &UserMenu::open);
}

QMenu* UserMenu::buildMenu() {
    // Closing a menu does not delete it; it lives until the next build replaces it or this widget
    // goes. Deferred deletion lets the old menu finish an event it may still be handling.
    if (menu_) menu_->deleteLater();
    auto* menu = new QMenu(this);
    menu_ = menu;
    menu->setObjectName(QStringLiteral("userMenu"));
    menu->setAccessibleName(corvanta::tr("kit_controls.open_menu"));
    menu->setMinimumWidth(kMenuRowWidth);

    // Without a theme holder the separator is left out too, so the menu starts with the language
    // row.
    if (services_.theme) {
        auto* select = new CVThemeModeSelect(*services_.theme);
        select->setObjectName(QStringLiteral("userMenuThemeMode"));
        // Scaled down as a whole to the menu's width, so that no label is cut.
        select->toggles()->scaleToWidth(kMenuRowWidth);
        // The action takes ownership of the selector, and the menu owns the action, so both are
        // freed with the menu.
        auto* entry = new QWidgetAction(menu);
        entry->setDefaultWidget(select);
        menu->addAction(entry);
        menu->addSeparator();
    }

    const QString locale =
        services_.currentLocale ? services_.currentLocale() : Localization::instance().locale();
    auto* languages = new KeepOpenMenu(corvanta::tr("common.language"), menu);
    languages->setObjectName(QStringLiteral("userMenuLanguages"));
    languages->setIcon(FlagIcon::icon(locale));
    // Each language named in the table's own words for it.
    const std::pair<QString, const char*> languageEntries[] = {
        {QStringLiteral("de"), "languages.de"}, {QStringLiteral("en"), "languages.en"}};
    for (const auto& entry : languageEntries) {
        const QString code = entry.first;
        // English comes second in the table, so the line falls between the two languages.
        if (code == QLatin1String("en")) languages->addSeparator();
        QAction* action = languages->addAction(FlagIcon::icon(code), corvanta::tr(entry.second));
        action->setData(code);
        action->setEnabled(bool(services_.changeLocale));
        KeepOpenMenu::keepMenuOpen(action);
        // The code is captured by value because the handler outlives the local table.
        connect(action, &QAction::triggered, this, [this, code] {
            if (services_.changeLocale) services_.changeLocale(code);
        });
    }
    menu->addMenu(languages);
    menu->addSeparator();

    auto* settings = new QMenu(corvanta::tr("common.settings"), menu);
    settings->setObjectName(QStringLiteral("userMenuSettings"));
    settings->setIcon(menuGlyph(this, icons::settings));
    // Evaluated at build time: resizing the window while the menu is open does not add or remove
    // the row.
    if (!checkIsMobile(this)) {
        addOpener(settings, this,
                  corvanta::tr("file_manager.document_types_management.manage_document_types"),
                  menuGlyph(this, icons::settingsSuggest), services_.documentTypes);
        settings->addSeparator();
    }
    addOpener(settings, this, corvanta::tr("task_board.manage"), menuGlyph(this, icons::viewKanban),
              services_.taskBoards);
    settings->addSeparator();
    addOpener(settings, this, corvanta::tr("file_manager.tags_management.title"),
              menuGlyph(this, icons::tag), services_.tags);
    settings->addSeparator();
    addOpener(settings, this, corvanta::tr("common.more_settings"), menuGlyph(this, icons::tune),
              services_.moreSettings);
    settings->addSeparator();
    addOpener(settings, this, QStringLiteral("Request SharePoint Admin consent"),
              menuGlyph(this, icons::adminPanelSettings), services_.adminConsent);
    settings->addSeparator();
    const QPixmap logo = brandingImage(logoAssetName(LogoKind::blackWhite, false, false));
    // A null pixmap is passed on unscaled, which leaves the entry without a picture but still
    // usable.
    QAction* about = settings->addAction(
        QIcon(logo.isNull() ? logo : logo.scaledToHeight(20, Qt::SmoothTransformation)),
        QStringLiteral("About dorvik"));
    // This entry stays enabled without a service. The fallback box is opened without blocking, so
    // it must live on the heap and frees itself on close; plain text keeps the version string from
    // being read as markup.
    connect(about, &QAction::triggered, this, [this] {
        if (services_.about) {
            services_.about(this);
            return;
        }
        auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("About dorvik"),
                                    aboutVersionText(), QMessageBox::Ok, window());
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
    menu->addMenu(settings);
    menu->addSeparator();

    QAction* signOut =
        menu->addAction(menuGlyph(this, icons::exitToApp), corvanta::tr("common.signOut"));
    signOut->setObjectName(QStringLiteral("userMenuSignOut"));
    connect(signOut, &QAction::triggered, this, [this] { signOutWithConfirmation(); });
    return menu;
}

void UserMenu::open() {
    QMenu* menu = buildMenu();
    // With the button's corner at (900, 10) on screen, the menu is asked to open at (900, 54).
    const QRect below = button_->rect().translated(0, kMenuOffsetY);
    menu->popup(button_->mapToGlobal(below.topLeft()));
}

QCoro::Task<void> UserMenu::signOutWithConfirmation() {
    // The widget can be destroyed while a dialog or the sign-out is pending. The pointer then
    // turns null, and it is tested before members are used again.
    QPointer<UserMenu> self(this);
    ConfirmOptions options;
    options.confirmText = corvanta::tr(QStringLiteral("common.signOut"));
    const QString message = corvanta::tr(QStringLiteral("alerts.sign_out_connection_warning"));
    const QString title = corvanta::tr(QStringLiteral("common.warning"));
    const std::optional<bool> confirmed = co_await showConfirmDialog(this, message, title, options);
    // An empty answer compares unequal to true, so it counts as a refusal just like false. The
    // pointer comes first because services_ belongs to the widget.
    if (!self || confirmed != true || !services_.signOut) co_return;
    // C++ allows no co_await inside a catch handler, so the text is carried out and reported
    // below. Null means success; even an empty what() becomes an empty but non-null string, so a
    // failure without text is still reported.
    QString failure;
    try {
        co_await services_.signOut();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self) co_return;
    if (!failure.isNull()) {
        // Listeners get the bare error text before the alert opens, while the alert wraps it in a
        // translated sentence. The return after it keeps the sign-in route from being shown.
        Q_EMIT signOutFailed(failure);
        const QString report =
            corvanta::tr(QStringLiteral("kit_controls.sign_out_failed"), QStringList{failure});
        co_await showAlertDialog(this, report, title);
        co_return;
    }
    if (services_.showSignIn) services_.showSignIn();
}

// Splits at the first plus sign: "1.4.2+37" gives version 1.4.2 and build 37, while "1.4.2" alone
// gets build 0 and reads "1.4.2+0 - PRODUCTION".
QString UserMenu::aboutVersionText() {
    const QString full = QCoreApplication::applicationVersion();
    const qsizetype plus = full.indexOf(QLatin1Char('+'));
    const QString version = plus < 0 ? full : full.left(plus);
    const QString build = plus < 0 ? QStringLiteral("0") : full.mid(plus + 1);
    return version + QLatin1Char('+') + build + QStringLiteral(" - PRODUCTION");
}

}  // namespace corvanta
