#pragma once

#include <QMenu>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/tenant_info.h"

namespace corvanta {

class CVButton;
class ThemeCubit;
class UserPhotos;

// A language flag from the bundled images, 24 by 24.
class FlagIcon : public QWidget {
public:
    explicit FlagIcon(QString code, QWidget* parent = nullptr);
    QString assetPath() const;
    QSize sizeHint() const override { return {24, 24}; }
    static QIcon icon(const QString& code);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString code_;
};

// A menu whose entries marked with `keepMenuOpen` run without closing it.
class KeepOpenMenu : public QMenu {
public:
    using QMenu::QMenu;
    static void keepMenuOpen(QAction* action);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// What the user menu acts on. Openers of dialogs that belong to other screens are registered
// here; until one is, its entry is shown disabled.
struct UserMenuServices {
    ThemeCubit* theme = nullptr;
    // The primary connection, taken once when the menu is built; none shows a neutral avatar.
    std::function<std::optional<TenantInfo>()> primaryTenant;
    // Switches the application's locale ("de", "en").
    std::function<void(const QString& locale)> changeLocale;
    // The current locale's text form, for the language row's flag.
    std::function<QString()> currentLocale;
    // Signs out of everything; a failure is thrown.
    std::function<QCoro::Task<void>()> signOut;
    // Replaces the current route with the sign-in route.
    std::function<void()> showSignIn;
    std::function<void(QWidget* context)> documentTypes;
    std::function<void(QWidget* context)> taskBoards;
    std::function<void(QWidget* context)> tags;
    std::function<void(QWidget* context)> moreSettings;
    std::function<void(QWidget* context)> adminConsent;
    std::function<void(QWidget* context)> about;  // none: the standard about dialog
    // The users' photos; none: the avatar shows initials.
    UserPhotos* photos = nullptr;
};

// The account button: the primary connection's avatar, opening the theme, language, settings
// and sign-out menu below it.
class UserMenu : public QWidget {
    Q_OBJECT
public:
    UserMenu(UserMenuServices services, double spacing = 0, QWidget* parent = nullptr);

    CVButton* button() const { return button_; }
    // Builds the menu for the current window size (the narrow layout has no document-type
    // entry). The caller shows it; `open` places it below the button.
    QMenu* buildMenu();
    void open();
    QMenu* shownMenu() const { return menu_; }
    // The confirmed sign-out: signs out, then shows the sign-in route; a failure is reported
    // and the route stays.
    QCoro::Task<void> signOutWithConfirmation();
    static QString aboutVersionText();

Q_SIGNALS:
    void signOutFailed(const QString& message);

private:
    UserMenuServices services_;
    std::optional<TenantInfo> primary_;
    CVButton* button_;
    QMenu* menu_ = nullptr;
};

}  // namespace corvanta
