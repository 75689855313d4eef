/*
 * Drives the add-connection dialog through its public accessors and real mouse and key events,
 * with fakes for sign-in and host lookups. The fixture builds the flow on the registry of its base
 * class and gives the dialog a clock that moves only when a test advances it, so slides and the
 * delay after going back are stepped by hand. The fake sign-in waits in real time, so tests that
 * need its end run the event loop until a condition holds. Many tests also save a picture of the
 * dialog.
 */
#include "features/document_library/widget/add_connection_dialog.h"

#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/motion.h"
#include "features/auth/config/auth_configs.h"
#include "features/document_library/cubit/registry_test_doubles.h"
#include "features/document_library/utils/add_connection_flow.h"
#include "utils/localization.h"
#include "utils/widgets/flushbar.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

QStringList keysOf(const QList<ConnectionKindTile*>& tiles) {
    QStringList out;
    for (auto* t : tiles) out << t->entry().key;
    return out;
}

// Null for a key that no tile has. Searches all tiles, shown or not, so a test can reach a
// collapsed one too.
ConnectionKindTile* tileOf(AddConnectionDialog& dialog, const char* key) {
    for (auto* t : dialog.tiles())
        if (t->entry().key == QLatin1String(key)) return t;
    return nullptr;
}

// Pending layout and paint events are handled first, or the picture could show the state before
// the last change. Failing to write it fails the test.
void saveDialogScreen(QWidget& widget, const char* name) {
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget.grab().save(screensDir(QStringLiteral("document_library")) +
                                   QLatin1Char('/') + QLatin1String(name) + ".png"));
}

// Answers host lookups without a network and notes what was asked, so tests can check how often a
// check ran.
class FakeLookups : public IHostLookups {
public:
    // A repeating timer would go on firing after the one release that is wanted.
    FakeLookups() { gate_.setSingleShot(true); }
    // Codes and hosts share this list in the order they were asked, so a list of just "abc" also
    // proves that no registration was looked up.
    std::vector<QString> asked;
    // While set, a code's host is answered only once `release` is called.
    bool hold = false;
    // Clears the hold first, so later codes are answered at once. The waiting lookup goes on from
    // the event loop and not inside this call, so the test has to keep the loop running.
    void release() {
        hold = false;
        gate_.start(0);
    }
    QCoro::Task<std::optional<QString>> getHostByCode(QString code) override {
        asked.push_back(code);
        if (hold) co_await qCoro(&gate_, &QTimer::timeout);
        // The code "abc" gives the host "abc.storage.example.test".
        co_return code + QStringLiteral(".storage.example.test");
    }
    QCoro::Task<std::optional<BackEndClientAppRegistration>> getClientAppRegistration(
        QString host) override {
        asked.push_back(host);
        co_return std::nullopt;
    }

private:
    QTimer gate_;
};

class AddConnectionDialogTest : public RegistryTest {
protected:
    // The sign-in page double: waits a little, stores `stores` as the sign-in would.
    static QCoro::Task<bool> signInPage(AddConnectionDialogTest* t, BaseAuthConfig config) {
        // Noted before the wait, so an attempt counts even when it ends as cancelled.
        t->signedInWith.push_back(config);
        // This is real time, not the test clock: it keeps the flow busy long enough for a test to
        // look at the dialog in between.
        co_await QCoro::sleepFor(std::chrono::milliseconds(30));
        // The registry and the flow are both told about the connection; with nothing to store, the
        // page returns false like one the user closed.
        if (t->stores) {
            t->cubit->addNewConnection(*t->stores);
            t->flow->connectionSaved(*t->stores);
        }
        co_return t->stores.has_value();
    }

    // The base class has to be set up first, since the flow is built on its registry.
    void SetUp() override {
        RegistryTest::SetUp();
        start();
        AddConnectionHooks hooks;
        hooks.signIn = [this](BaseAuthConfig c) { return signInPage(this, std::move(c)); };
        // Reads the member at each call, so a test can make a kind unavailable halfway through.
        hooks.hasSignInMethod = [this](const BaseAuthConfig& c) { return c.key != unavailableKey; };
        flow = std::make_unique<AddConnectionFlow>(*cubit, hooks);
        window.resize(900, 900);
    }
    void TearDown() override {
        // The flow was built on the registry, so it goes before the base class clears up.
        flow.reset();
        RegistryTest::TearDown();
    }

    AddConnectionServices services() {
        // The two references have no default and must be given here. The iCloud and first-run
        // services stay unset, so these tests cover neither path.
        AddConnectionServices s{.registry = *cubit, .flow = *flow};
        s.checks = &checks;
        s.clock = &clock;
        return s;
    }

    // What the fake sign-in will store. Left unset, a sign-in ends as cancelled.
    std::optional<TenantInfo> stores;
    std::vector<BaseAuthConfig> signedInWith;
    QString unavailableKey;
    std::unique_ptr<AddConnectionFlow> flow;
    FakeLookups lookups;
    // Declared after the lookups it refers to, so it is built after them and destroyed before
    // them.
    HostChecks checks{lookups};
    QWidget window;
};

}  // namespace

// Every picture a kind names, in its tile and on its sign-in button, is one the program brings:
// a missing one would fall back to another provider's badge (Google's sign-in once showed
// SharePoint's "SP").
TEST(AddConnectionPictures, EveryKindsTileAndSignInPictureIsBundled) {
    for (const auto* list : {&privateConnections(), &businessConnections()})
        for (const ConnectionEntry& entry : *list) {
            SCOPED_TRACE(entry.key.toStdString());
            // The prefix ":/" looks in the resources built into the program, so a file that merely
            // lies on disk does not count.
            EXPECT_TRUE(QFile::exists(QStringLiteral(":/") + entry.icon))
                << entry.icon.toStdString();
            const BaseAuthConfig config = AuthConfigs::forDialogEntry(entry.key);
            // Only kinds whose step is the single button have a picture for it; steps with their
            // own form are passed over.
            if (connectionStepOf(config) != ConnectionStep::signInButton) continue;
            EXPECT_TRUE(QFile::exists(QStringLiteral(":/") + signInButtonIcon(config)))
                << signInButtonIcon(config).toStdString();
        }
}

TEST_F(AddConnectionDialogTest, SearchShowsMatchingTitlesUnderTheirHeaders) {
    // The window owns the dialog, so the test does not delete it.
    auto* dialog = new AddConnectionDialog(services(), {}, &window);
    dialog->resize(600, 850);
    window.show();
    // Without a search text each kind is listed; this number changes when a kind is added or
    // removed.
    EXPECT_EQ(dialog->visibleTiles().size(), 11);
    EXPECT_EQ(dialog->title()->text(), corvanta::tr("file_manager.workspace.new"));
    EXPECT_FALSE(dialog->backButton()->isVisible());
    saveDialogScreen(*dialog, "add_connection_list");

    dialog->searchField()->setText(QStringLiteral("Micro"));
    // Read right after typing, with no time passed: the result follows the sections' target state
    // and not their movement. The order is that of the list, private kinds before business ones.
    EXPECT_EQ(keysOf(dialog->visibleTiles()),
              (QStringList{"OneDriveP", "OneDriveB", "SP", "TEAMS"}));
    EXPECT_TRUE(dialog->privateHeader()->isVisible());
    EXPECT_TRUE(dialog->businessHeader()->isVisible());
    // The sections move by the test clock, so it is advanced before the picture is taken.
    clock.advance(std::chrono::milliseconds(600));
    saveDialogScreen(*dialog, "add_connection_search_micro");

    dialog->searchField()->setText(QStringLiteral("zzz"));
    EXPECT_TRUE(dialog->visibleTiles().isEmpty());
    EXPECT_FALSE(dialog->privateHeader()->isVisible());
    EXPECT_FALSE(dialog->businessHeader()->isVisible());
    // The field must outlast an empty result, or the user could not correct the text.
    EXPECT_TRUE(dialog->searchField()->isVisible());
    // Goes through the hidden tiles as well, since nothing matches at this point.
    for (auto* tile : dialog->tiles()) EXPECT_FALSE(tile->accessibleName().isEmpty());
}

// Each kind's line under its title is in the chosen language: the list once showed Teams' line in
// German in the English dialog.
TEST_F(AddConnectionDialogTest, EveryKindsLineIsInTheChosenLanguage) {
    struct Case {
        const char* locale;
        const char* key;
        const char* line;
    };
    const Case cases[] = {
        {"en", "TEAMS", "Connect a Microsoft 365 Team"},
        {"de", "TEAMS", "Eine Verbindung zu einem Microsoft 365 Team herstellen."},
        {"en", "SP",
         "Connect a Microsoft 365 SharePoint Tenant to create a connection to a "
         "document library"},
        {"de", "GDRIVE", "Eine Verbindung zu einer persönlichen Goolge Drive Umgebung herstellen"},
        // The services' own names for themselves stay as they are in both languages.
        {"de", "DRACOON", "Connect a DRACOON Team"},
    };
    // Runs on each way out, including a failed ASSERT, so the tests that follow find English
    // loaded again.
    const auto english = qScopeGuard([] { Localization::instance().load(QStringLiteral("en")); });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.key);
        // Must come before the dialog is made, because the tiles take their texts once, in their
        // constructor.
        Localization::instance().load(QString::fromLatin1(c.locale));
        auto* dialog = new AddConnectionDialog(services(), {}, &window);
        auto* tile = tileOf(*dialog, c.key);
        ASSERT_TRUE(tile);
        const QString line = QString::fromUtf8(c.line);
        EXPECT_EQ(tile->accessibleDescription().toStdString(), c.line);
        bool drawn = false;
        // The line is also looked for among the tile's labels, as a right accessible description
        // does not prove that the same text is drawn.
        for (auto* label : tile->findChildren<QLabel*>()) drawn = drawn || label->text() == line;
        EXPECT_TRUE(drawn);
        delete dialog;
    }
}

TEST_F(AddConnectionDialogTest, AChosenKindShowsItsStepAndBackReturnsToTheList) {
    auto* dialog = new AddConnectionDialog(services(), {}, &window);
    window.show();
    tileOf(*dialog, "zoho")->click();
    EXPECT_EQ(keysOf(dialog->visibleTiles()), QStringList{"zoho"});
    EXPECT_TRUE(dialog->backButton()->isVisible());
    ASSERT_TRUE(dialog->signInButton());
    EXPECT_EQ(dialog->signInButton()->text(), QStringLiteral("Sign in with Zoho Account"));
    // The chosen kind stays drawn as it was, not greyed as if disabled; a mouse press on it,
    // like further taps while a kind is chosen, does nothing.
    EXPECT_TRUE(tileOf(*dialog, "zoho")->isEnabled());
    EXPECT_FALSE(tileOf(*dialog, "zoho")->reacting());
    // Three ways to press are tried: the mouse is stopped by the tile's hit test, while click()
    // and choose() get past that and are stopped by the dialog's own check. A different kind, SP,
    // shows that the first choice is kept.
    QTest::mouseClick(tileOf(*dialog, "zoho"), Qt::LeftButton);
    tileOf(*dialog, "zoho")->click();
    dialog->choose(*std::find_if(businessConnections().begin(), businessConnections().end(),
                                 [](const auto& e) { return e.key == QLatin1String("SP"); }));
    EXPECT_EQ(dialog->selectedConfig()->key, QStringLiteral("zoho"));
    clock.advance(std::chrono::milliseconds(600));
    saveDialogScreen(*dialog, "add_connection_zoho_step");

    dialog->backButton()->click();
    // The tiles are back before the clock moves, while the step below is still there.
    EXPECT_EQ(dialog->visibleTiles().size(), 11);
    EXPECT_TRUE(dialog->step()) << "the step stays until the list is back";
    // Exactly the dialog's delay: at 500 ms the timer has fired and both the step and the
    // selection are gone.
    clock.advance(std::chrono::milliseconds(500));
    EXPECT_FALSE(dialog->step());
    EXPECT_FALSE(dialog->selectedConfig());

    struct Row {
        const char* key;
        const char* stepClass;
    };
    for (const Row row : {Row{"dorvik", "corvanta::CvIndividualStorageStep"},
                          Row{"confluence", "corvanta::CvConfluenceStep"},
                          Row{"DRACOON", "corvanta::CvDracoonStep"}}) {
        SCOPED_TRACE(row.key);
        tileOf(*dialog, row.key)->click();
        auto* step = qobject_cast<CvHostStep*>(dialog->step());
        ASSERT_TRUE(step);
        EXPECT_TRUE(step->checkButton()->isVisible());
        // Each round has to go back and wait out the delay, since a new choice is refused while
        // the old one is held.
        dialog->backButton()->click();
        clock.advance(std::chrono::milliseconds(500));
    }
}

TEST_F(AddConnectionDialogTest, BusyRefusesEveryWayOutAndASignInClosesWithTheStoredConnection) {
    // Two connections are stored beforehand, and the sign-in returns the older one, so the final
    // check shows that the workspace just signed in to is selected and not the last one added.
    cubit->addNewConnection(tenant(QStringLiteral("t-old"), QStringLiteral("SP"), true));
    cubit->addNewConnection(tenant(QStringLiteral("t-last"), QStringLiteral("GDRIVE"), false));
    api->sites[QStringLiteral("t-old")] = {site(QStringLiteral("S9"))};
    stores = tenant(QStringLiteral("t-old"), QStringLiteral("SP"));
    window.show();
    QPointer<CorvantaDialog> frame = buildAddConnectionDialog(&window, services(), std::nullopt);
    frame->show();
    auto* dialog = frame->findChild<AddConnectionDialog*>();
    ASSERT_TRUE(dialog);
    // A value that no dialog result uses, so the wait below can tell that the dialog has finished.
    int result = -1;
    QObject::connect(frame.data(), &QDialog::finished, [&](int r) { result = r; });

    tileOf(*dialog, "SP")->click();
    dialog->signInButton()->click();
    ASSERT_TRUE(dialog->busy());
    // Tries a direct reject, the Escape key and closing the window in turn; they reach the frame
    // by different ways and each has to be refused.
    frame->reject();
    QTest::keyClick(frame, Qt::Key_Escape);
    frame->close();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(dialog->signInButton()->isEnabled());
    EXPECT_FALSE(dialog->backButton()->isEnabled());
    // The action's key serves as the button's object name.
    auto* close = frame->findChild<QAbstractButton*>(QStringLiteral("addConnectionClose"));
    ASSERT_TRUE(close);
    EXPECT_FALSE(close->isEnabled());
    saveDialogScreen(*frame, "add_connection_busy");

    // Running the event loop lets the fake sign-in's 30 ms pass. The flow then reports the
    // connection and the frame closes by itself.
    ASSERT_TRUE(waitUntil([&] { return result != -1; }));
    EXPECT_EQ(result, int(CorvantaDialog::confirmed));
    EXPECT_EQ(cubit->state().selectedWorkspaceId, QStringLiteral("t-old"));
    // The refused attempts to leave did not start a second sign-in.
    ASSERT_EQ(signedInWith.size(), 1u);
    EXPECT_EQ(signedInWith[0].key, QStringLiteral("SP"));
}

TEST_F(AddConnectionDialogTest, ACancelledSignInStaysOnTheStepAndAKindWithoutMethodSaysSo) {
    window.show();
    auto* dialog = new AddConnectionDialog(services(), {}, &window);
    tileOf(*dialog, "GDRIVE")->click();
    dialog->signInButton()->click();
    // Nothing is set to be stored, so the fake page returns false and the flow ends as not
    // completed.
    ASSERT_TRUE(waitUntil([&] { return !dialog->busy(); }));
    EXPECT_TRUE(dialog->signInButton()->isEnabled());
    EXPECT_EQ(dialog->selectedConfig()->key, QStringLiteral("GDRIVE"));
    // Does not ask that nothing is selected, only that no workspace with this test's "t-" ids is.
    EXPECT_FALSE(cubit->state().selectedWorkspaceId.has_value() &&
                 cubit->state().selectedWorkspaceId->startsWith(QStringLiteral("t-")));

    // Takes effect at the next click, on the same dialog and step, since the hook reads the member
    // each time.
    unavailableKey = QStringLiteral("GDRIVE");
    dialog->signInButton()->click();
    ASSERT_TRUE(waitUntil([&] { return window.findChild<Flushbar*>() != nullptr; }));
    EXPECT_EQ(window.findChild<Flushbar*>()->message(), corvanta::tr("connections.not_available"));
    // Still the one attempt from before: an unavailable kind shows its message without opening the
    // sign-in page.
    EXPECT_EQ(signedInWith.size(), 1u);
}

TEST_F(AddConnectionDialogTest, AQuickSetupCodeIsPutInAndCheckedAtOnce) {
    window.show();
    // Set before the dialog is made, because the code's check starts without any input and would
    // otherwise be answered before its progress could be seen.
    lookups.hold = true;
    auto* dialog = new AddConnectionDialog(services(), {false, QStringLiteral("abc")}, &window);
    dialog->resize(600, 500);
    dialog->show();
    auto* step = qobject_cast<CvHostStep*>(dialog->step());
    ASSERT_TRUE(step);
    EXPECT_EQ(keysOf(dialog->visibleTiles()), QStringList{"dorvik"});
    EXPECT_FALSE(dialog->privateHeader()->isVisible());
    EXPECT_FALSE(dialog->businessHeader()->isVisible());
    EXPECT_TRUE(dialog->backButton()->isVisible());
    EXPECT_EQ(step->field()->text(), QStringLiteral("abc"));
    // Without any input the check runs: the field is disabled and shows its progress at its end.
    ASSERT_TRUE(waitUntil([&] { return step->checking(); }));
    // The code was asked for once, and the same check after the release shows that the answer did
    // not set off a second lookup.
    EXPECT_EQ(lookups.asked, std::vector<QString>{"abc"});
    EXPECT_FALSE(step->field()->isEnabled());
    EXPECT_FALSE(step->checkButton()->isEnabled());
    ASSERT_TRUE(step->progress()->isVisible());
    // The progress must lie fully inside the field, and the next check places it in the right
    // half.
    EXPECT_TRUE(step->field()->rect().contains(step->progress()->geometry()));
    EXPECT_GT(step->progress()->x(), step->field()->width() / 2) << "at the field's end";
    clock.advance(std::chrono::milliseconds(600));
    saveDialogScreen(*dialog, "add_connection_storage_checking");

    lookups.release();
    // The answer comes through the event loop, so the host is waited for and not read at once.
    ASSERT_TRUE(waitUntil([&] { return !step->host().isEmpty(); }));
    EXPECT_EQ(lookups.asked, std::vector<QString>{"abc"});
    EXPECT_FALSE(step->progress()->isVisible());
    EXPECT_TRUE(step->field()->isEnabled());
    EXPECT_EQ(step->hostLabel()->text(), QStringLiteral("abc.storage.example.test"));
    EXPECT_EQ(step->signInButtons().size(), 2);
    clock.advance(std::chrono::milliseconds(600));
    saveDialogScreen(*dialog, "add_connection_storage_checked");

    // One typed character asks for a new check.
    QTest::keyClick(step->field(), Qt::Key_D);
    // The host belonged to "abc"; after typing a further letter it no longer fits the text and has
    // to be gone.
    EXPECT_TRUE(step->host().isEmpty());
    EXPECT_FALSE(step->hostLabel()->isVisible());
}

// The search field is a faint tint over the dialog, with readable text, on the light theme
// (a lighter shade of the black text colour was black itself).
TEST_F(AddConnectionDialogTest, TheSearchFieldIsAFaintTintWithReadableText) {
    auto* dialog = new AddConnectionDialog(services(), {}, &window);
    dialog->resize(600, 850);
    window.show();
    QLineEdit* field = dialog->searchField();
    // Two letters keep the text short, so that the right end of the field shows nothing but the
    // fill.
    field->setText(QStringLiteral("Mi"));
    QCoreApplication::processEvents();
    // Grabbed with what lies below it, as the window shows it.
    const QImage image =
        window.grab(QRect(field->mapTo(&window, QPoint(0, 0)), field->size())).toImage();
    ASSERT_FALSE(image.isNull());
    // Right of the text, inside the rounded box.
    const QColor fill = image.pixelColor(image.width() - 24, image.height() / 2);
    // Lightness runs from 0 for black to 255 for white, so a fill above 200 is a pale tint on the
    // light theme.
    EXPECT_GT(fill.lightness(), 200) << fill.name().toStdString();
    // The text, right of the search icon, is drawn in a colour far from the fill.
    int darkest = 255;
    // Takes the darkest pixel from x = 40 to the middle of the field. If the text had the fill's
    // colour, this would stay near the fill's lightness and fail the limit of 100.
    for (int x = 40; x < image.width() / 2; ++x)
        for (int y = 0; y < image.height(); ++y)
            darkest = std::min(darkest, image.pixelColor(x, y).lightness());
    EXPECT_LT(darkest, 100);
    saveDialogScreen(*dialog, "add_connection_search_field");
}

// The sign-in buttons led by a provider's picture (the one button of most kinds, the storage's
// "Microsoft, Google or Apple", Atlassian's and DRACOON's) have white text in the dark theme and
// black text in the light one, also when the theme changes while they are shown; the storage's
// password button keeps the theme's colour.
TEST_F(AddConnectionDialogTest,
       SignInButtonsWithAPictureHaveWhiteTextInTheDarkThemeBlackInTheLight) {
    // Collects the buttons led by a picture: the single button of a plain step, or a host step's
    // buttons except the password one, which is told apart by its English text.
    const auto imageLed = [](AddConnectionDialog& dialog) {
        QList<CVButton*> out;
        if (dialog.signInButton()) out << dialog.signInButton();
        if (auto* step = qobject_cast<CvHostStep*>(dialog.step()))
            for (CVButton* b : step->signInButtons())
                if (b->text() != QLatin1String("Sign in with Username and Password")) out << b;
        return out;
    };
    struct Theme {
        const char* name;
        const CVThemeData* theme;
        QColor text;
    };
    const Theme light{"light", &cvThemeLight(), Qt::black};
    const Theme dark{"dark", &cvThemeDark(), Qt::white};
    window.show();
    // Two themes by four kinds give eight dialogs, each built new so that nothing carries over
    // from the theme before.
    for (const Theme& theme : {light, dark}) {
        for (const char* key : {"GDRIVE", "dorvik", "confluence", "DRACOON"}) {
            SCOPED_TRACE(std::string(theme.name) + " " + key);
            // The theme and the palette are both set before the dialog is made, so it starts in
            // the theme under test.
            setCvTheme(&window, theme.theme);
            window.setPalette(cvPalette(*theme.theme));
            auto* dialog = new AddConnectionDialog(services(), {}, &window);
            dialog->show();
            tileOf(*dialog, key)->click();
            // The storage's code is checked on the test's lookups: its buttons come in sight.
            if (QLatin1String(key) == QLatin1String("dorvik")) {
                auto* step = qobject_cast<CvHostStep*>(dialog->step());
                ASSERT_TRUE(step);
                // Putting in the code and running the check to its end replaces the typing and the
                // press on the check button; nothing is held here, so the lookup answers directly.
                step->field()->setText(QStringLiteral("abc"));
                runTask(step->check());
                clock.advance(std::chrono::milliseconds(600));
            }
            const QList<CVButton*> buttons = imageLed(*dialog);
            // Without this an empty list would let the loop below pass with nothing checked.
            ASSERT_FALSE(buttons.isEmpty());
            for (CVButton* b : buttons) {
                SCOPED_TRACE(b->text().toStdString());
                EXPECT_EQ(b->look().foreground, theme.text);
            }
            if (auto* step = qobject_cast<CvHostStep*>(dialog->step())) {
                for (CVButton* b : step->signInButtons()) {
                    // What the picture-led list left out is the password button, which has to keep
                    // the theme's primary colour.
                    if (!buttons.contains(b)) {
                        EXPECT_EQ(b->look().foreground, theme.theme->primaryColor());
                    }
                }
            }
            if (theme.theme == light.theme && QLatin1String(key) == QLatin1String("GDRIVE"))
                saveDialogScreen(*dialog, "add_connection_sign_in_light");
            if (theme.theme == dark.theme && QLatin1String(key) == QLatin1String("dorvik")) {
                saveDialogScreen(*dialog, "add_connection_storage_sign_in_dark");
                // Back to the light theme while shown: the program sets it with its style.
                setCvTheme(&window, light.theme);
                window.setPalette(cvPalette(*light.theme));
                // Setting a style sheet makes Qt send a style change to the widgets in the window,
                // which is how the buttons already shown hear of the new theme. It is taken off
                // again below.
                window.setStyleSheet(QStringLiteral("QWidget {}"));
                QCoreApplication::processEvents();
                for (CVButton* b : buttons) EXPECT_EQ(b->look().foreground, light.text);
                window.setStyleSheet(QString());
            }
            delete dialog;
        }
    }
    // Puts the window back to no theme of its own and the default palette.
    setCvTheme(&window, nullptr);
    window.setPalette(QPalette());
}

// The check button gives way to the sign-in buttons with a fade of 300 ms.
TEST_F(AddConnectionDialogTest, TheCheckButtonFadesOverToTheSignInButtons) {
    // Turns transitions on for this test and, in the destructor, hands the setting back, also when
    // an ASSERT leaves early.
    struct Transitions {
        Transitions() { motion::setEnabled(true); }
        ~Transitions() { motion::setEnabled(std::nullopt); }
    } on;
    window.show();
    auto* dialog = new AddConnectionDialog(services(), {}, &window);
    dialog->resize(600, 700);
    dialog->show();
    tileOf(*dialog, "dorvik")->click();
    clock.advance(std::chrono::milliseconds(600));
    auto* step = qobject_cast<CvHostStep*>(dialog->step());
    ASSERT_TRUE(step);
    ASSERT_TRUE(waitUntil([&] { return step->checkButton()->isVisible(); }));
    step->field()->setText(QStringLiteral("abc"));
    // The check has finished when this returns, so the switch to the sign-in buttons has begun and
    // its cover must exist.
    runTask(step->check());
    // The label laid over the step during the fade; without transitions the switch would be
    // immediate and there would be no such label.
    auto* cover = step->findChild<QLabel*>("crossFade");
    ASSERT_NE(cover, nullptr) << "switched at once";
    auto* fade = cover->findChild<QVariantAnimation*>();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration(), int(motion::kSwitch.count()));
    // The animation is moved by hand to its middle, 150 of 300 ms, so the picture does not depend
    // on real time.
    fade->setCurrentTime(fade->duration() / 2);
    QCoreApplication::processEvents();
    saveDialogScreen(*dialog, "add_connection_check_fading_to_sign_in");
    // The new buttons are already in place under the fading cover and do not wait for its end.
    EXPECT_TRUE(step->signInButtons().first()->isVisible());
    // Runs the fade to its end, so the test does not leave it half done.
    fade->setCurrentTime(fade->duration());
}
