/*
 * Tests the account button and its menu through real widgets, with lambdas and a fake photo source
 * standing in for the services. The photo and layout tests build a UserMenu, inspect the avatar or
 * the menu rows by object name, and click a language entry to see that the menus stay open. The
 * sign-out test drives the whole coroutine: it answers the dialog with the mouse, holds the
 * sign-out back with a timer and checks what has happened before and after the release.
 */
#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "corvanta_ui/button.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/user_menu.h"
#include "support/fake_user_photos.h"
#include "support/test_support.h"
#include "support/user_menu_fixtures.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

// Writes separators as "-", so one list comparison covers both the order of the entries and the
// lines between them.
QStringList entryTexts(const QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

// Searches all descendants by object name and gives null when there is none, so callers assert
// before use.
QMenu* subMenu(QMenu* menu, const QString& name) {
    return menu->findChild<QMenu*>(name);
}

// The account button shows the primary connection's photo, asked by principal name in that
// connection, once it arrives; without one (or without photos) it keeps the initials.
TEST(UserMenuPhoto, AvatarShowsThePhotoWhereTheServiceHasOne) {
    for (const bool hasPhoto : {true, false}) {
        SCOPED_TRACE(hasPhoto);
        // Declared before the menu so that it is destroyed after it; the menu holds a plain
        // pointer to it.
        test::FakeUserPhotos photos;
        UserMenuServices services;
        services.photos = &photos;
        services.primaryTenant = test::adaAsPrimary;
        UserMenu menu(services);
        auto* avatar = menu.findChild<SharePointAvatar*>(QStringLiteral("userMenuAvatar"));
        ASSERT_TRUE(avatar);
        // The constructor itself asks for the photo, so the request is already recorded without
        // running the event loop.
        ASSERT_EQ(photos.asked.size(), 1u);
        EXPECT_EQ(photos.asked[0].key, QStringLiteral("ada@example.test"));
        EXPECT_EQ(photos.asked[0].tenantId, QStringLiteral("t1"));
        EXPECT_FALSE(avatar->hasPhoto());
        EXPECT_EQ(avatar->initials(), QStringLiteral("AL"));
        if (hasPhoto) photos.deliver(QStringLiteral("ada@example.test"));
        // A photo for another person must not land on this avatar. In the pass without a photo
        // this is the only delivery, so the avatar has to keep its initials.
        photos.deliver(QStringLiteral("someone.else@example.test"));
        EXPECT_EQ(avatar->hasPhoto(), hasPhoto);
        EXPECT_EQ(menu.button()->toolTip(), QStringLiteral("Ada Lovelace"));
    }
}

// Runs the same checks in a 500 and a 1200 pixel wide window. The narrow one must lack the
// document-type row, and the rows after it move up accordingly.
TEST(UserMenuLayout, NarrowAndWideSettingsAndLanguages) {
    struct Case {
        int width;
        bool documentTypesShown;
    };
    for (const Case c : {Case{500, false}, Case{1200, true}}) {
        SCOPED_TRACE(c.width);
        QWidget window;
        window.resize(c.width, 600);
        QStringList locales;
        UserMenuServices services;
        services.primaryTenant = test::adaAsPrimary;
        services.changeLocale = [&](const QString& code) { locales << code; };
        services.currentLocale = [] { return QStringLiteral("de"); };
        // The only dialog opener registered here, so in the settings menu just this row and the
        // about entry may be enabled.
        services.tags = [](QWidget*) {};
        auto* menu = new UserMenu(services, 4, &window);
        window.show();
        EXPECT_EQ(menu->button()->toolTip(), QStringLiteral("Ada Lovelace"));
        EXPECT_FALSE(menu->button()->accessibleName().isEmpty());
        QMenu* popup = menu->buildMenu();
        const QStringList top = entryTexts(popup);
        ASSERT_EQ(top.size(), 5);  // language, -, settings, -, sign out (no theme holder here)
        EXPECT_EQ(top.last(), corvanta::tr("common.signOut"));

        QMenu* settings = subMenu(popup, QStringLiteral("userMenuSettings"));
        ASSERT_TRUE(settings);
        const QStringList rows = entryTexts(settings);
        const QString documentTypes =
            corvanta::tr("file_manager.document_types_management.manage_document_types");
        // Comparing with the flag tests both directions: the row comes first when wide and is
        // absent when narrow.
        EXPECT_EQ(rows.first() == documentTypes, c.documentTypesShown);
        EXPECT_EQ(rows.contains(documentTypes), c.documentTypesShown);
        if (c.documentTypesShown) {
            EXPECT_EQ(rows.at(1), QStringLiteral("-"));
        }
        // When wide, the document-type row and its separator take places 0 and 1, which puts the
        // task boards at 2; when narrow they start at 0.
        EXPECT_EQ(rows.at(c.documentTypesShown ? 2 : 0), corvanta::tr("task_board.manage"));
        EXPECT_EQ(rows.last(), QStringLiteral("About dorvik"));
        // Openers not registered yet stay disabled; registered ones are enabled.
        for (QAction* a : settings->actions()) {
            if (a->isSeparator()) continue;
            const bool registered =
                a->text() == corvanta::tr("file_manager.tags_management.title") ||
                a->text() == QStringLiteral("About dorvik");
            EXPECT_EQ(a->isEnabled(), registered) << a->text().toStdString();
        }

        // Choosing a language switches it and keeps the menus open.
        QMenu* languages = subMenu(popup, QStringLiteral("userMenuLanguages"));
        ASSERT_TRUE(languages);
        EXPECT_EQ(entryTexts(languages),
                  (QStringList{corvanta::tr("languages.de"), QStringLiteral("-"),
                               corvanta::tr("languages.en")}));
        // The menus are opened by hand because buildMenu() only creates them. The language menu
        // has to be on screen before its entry can be clicked at its drawn position.
        popup->popup(window.mapToGlobal(QPoint(0, 0)));
        languages->popup(window.mapToGlobal(QPoint(10, 10)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(languages));
        QAction* english = languages->actions().last();
        // A real click goes through the menu's own release handler; calling trigger() on the
        // action would bypass it and prove nothing about the menu staying open.
        QTest::mouseClick(languages, Qt::LeftButton, {},
                          languages->actionGeometry(english).center());
        // A list with one item also shows that the click switched the language once and not twice.
        EXPECT_EQ(locales, QStringList{QStringLiteral("en")});
        EXPECT_TRUE(languages->isVisible());
        EXPECT_TRUE(popup->isVisible());
        popup->close();
    }
}

TEST(UserMenuLayout, MissingPrimaryConnectionShowsNeutralAvatar) {
    UserMenuServices services;
    // The callback exists but finds no connection, which differs from leaving it unset; the
    // constructor ends up with an empty value either way.
    services.primaryTenant = [] { return std::optional<TenantInfo>(); };
    UserMenu menu(services);
    // The avatar class has no meta-object of its own: find it by name.
    auto* avatar =
        static_cast<SharePointAvatar*>(menu.findChild<QWidget*>(QStringLiteral("userMenuAvatar")));
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->initials(), QStringLiteral("NA"));
    EXPECT_EQ(menu.button()->toolTip(), corvanta::tr("kit_controls.no_connection"));
    EXPECT_TRUE(menu.buildMenu());
    // Only the ending is checked, since the start depends on the application version set for the
    // test run.
    EXPECT_TRUE(UserMenu::aboutVersionText().endsWith(QStringLiteral(" - PRODUCTION")));
}

// Sign-out is confirmed with the mouse, awaited, and only then is the sign-in route shown; a
// failed sign-out is reported and the route stays.
TEST(UserMenuSignOut, ConfirmedByMouseAwaitedAndFailuresReported) {
    // One row per outcome: the object name of the dialog button to press, whether the service
    // throws, and then the expected results. Confirming calls the service once even if it fails;
    // cancelling never calls it.
    struct Case {
        const char* answer;
        bool fails;
        int signOuts;
        bool signInShown;
        bool failureReported;
    };
    for (const Case c :
         {Case{"dialogConfirm", false, 1, true, false}, Case{"dialogConfirm", true, 1, false, true},
          Case{"dialogCancel", false, 0, false, false}}) {
        SCOPED_TRACE(std::string(c.answer) + (c.fails ? " failing" : ""));
        QWidget window;
        window.resize(900, 600);
        QTimer gate;  // the sign-out completes when the test starts it
        gate.setSingleShot(true);
        int signOuts = 0;
        bool signInShown = false;
        UserMenuServices services;
        // Counts the call first and then suspends until the gate fires, which gives the test a
        // moment when the sign-out has begun but not ended.
        services.signOut = [&]() -> QCoro::Task<void> {
            ++signOuts;
            co_await qCoro(&gate, &QTimer::timeout);
            if (c.fails) throw std::runtime_error("offline");
        };
        services.showSignIn = [&] { signInShown = true; };
        auto* menu = new UserMenu(services, 0, &window);
        QStringList failures;
        QObject::connect(menu, &UserMenu::signOutFailed, [&](const QString& m) { failures << m; });
        window.show();
        bool finished = false;
        // The menu and the flag are passed as arguments, not captured: the lambda object is gone
        // after this statement, while the coroutine it started is still suspended.
        auto run = [](UserMenu* m, bool& done) -> QCoro::Task<void> {
            co_await m->signOutWithConfirmation();
            done = true;
        }(menu, finished);
        // A QCoro task starts running when called, so the confirmation dialog already exists here.
        auto* dialog = window.findChild<CorvantaDialog*>();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        auto* button = dialog->findChild<CVButton*>(QString::fromLatin1(c.answer));
        ASSERT_TRUE(button);
        // Queued so that the click arrives from the event loop. The waits below run that loop; for
        // the cancel case this is the final wait for the coroutine's end.
        QTimer::singleShot(0, button, [button] {
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        });
        if (c.signOuts > 0) {
            ASSERT_TRUE(test::waitUntil([&] { return signOuts == 1; }, 3000));
            // Not before the sign-out has completed.
            QCoreApplication::processEvents();
            EXPECT_FALSE(signInShown);
            EXPECT_FALSE(finished);
            gate.start(0);
        }
        if (c.failureReported) {
            ASSERT_TRUE(test::waitUntil([&] { return !failures.isEmpty(); }, 3000));
            EXPECT_EQ(failures, QStringList{QStringLiteral("offline")});
            QPointer<CorvantaDialog> alert = window.findChild<CorvantaDialog*>();
            // The alert must be visible before its button is pressed. The coroutine waits for this
            // dialog, so it cannot finish until the alert is dismissed.
            ASSERT_TRUE(test::waitUntil([&] { return alert && alert->isVisible(); }, 3000));
            alert->findChild<CVButton*>(QStringLiteral("dialogOk"))->click();
        }
        EXPECT_TRUE(test::waitUntil([&] { return finished; }, 3000));
        // Checked only after the coroutine has ended, so a late call or a late route change would
        // still be caught.
        EXPECT_EQ(signOuts, c.signOuts);
        EXPECT_EQ(signInShown, c.signInShown);
        EXPECT_EQ(!failures.isEmpty(), c.failureReported);
    }
}

}  // namespace
}  // namespace corvanta
