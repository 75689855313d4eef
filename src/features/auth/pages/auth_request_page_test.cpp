// The sign-in page in a real embedded browser against the local OpenID provider: the sign-in
// through its HTML form, the redirect caught without reaching the loopback listener, the
// navigation rules, permission questions, and the password form with doubles.
#include "features/auth/pages/auth_request_page.h"

#include <qcoro/qcorosignal.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>
#include <QWebEnginePage>

#include "app/app_router.h"
#include "app/router_view.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/dialog.h"
#include "features/auth/auth_test_fixture.h"
#include "features/auth/pages/share_point_guest_auth_dialog.h"
#include "features/auth/pages/sign_in_browser.h"
#include "features/auth/pages/sign_in_routes.h"
#include "features/auth/pages/start_pages.h"
#include "peers/dorvik/dorvik_peer.h"
#include "utils/auth/client/http_client.h"
#include "utils/localization.h"

using namespace corvanta;

namespace {

// Qt WebEngine wants shared OpenGL contexts before the application object exists.
const bool kSharedContexts = [] {
    // Runs as the initializer of a namespace-scope constant, so the attribute is set during static
    // initialization, ahead of the body of main. The returned true only gives that constant
    // something to hold.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// A loopback port that counts the connections it gets; a sign-in must never reach it.
struct CountingListener {
    QTcpServer server;
    int connections = 0;
    CountingListener() {
        // Port 0 lets the system pick a free port, so address() has a usable port only after this
        // call. Listening on Any covers IPv4 and IPv6, so a connection counts whichever way
        // "localhost" resolves.
        server.listen(QHostAddress::Any, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            // One signal can stand for several waiting connections, so the queue is drained and
            // each socket counted. The server owns its pending sockets; deleteLater lets them go
            // now instead of keeping them until the server is destroyed.
            while (auto* socket = server.nextPendingConnection()) {
                ++connections;
                socket->deleteLater();
            }
        });
    }
    QString address() const {
        return QStringLiteral("http://localhost:%1").arg(server.serverPort());
    }
};

// Makes the asynchronous runJavaScript answer look synchronous: the callback fills the two locals
// while waitUntil keeps events moving. A script without a value gives an invalid QVariant, which
// toBool reads as false, so a condition on a page that is not ready counts as not yet met.
QVariant runJs(QWebEnginePage* page, const QString& script) {
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    test::waitUntil([&] { return done; }, 20000);
    return result;
}

class SignInPageTest : public test::AuthPeerTest {
protected:
    // Shared by the whole suite because the peer is told the redirect address when it is created.
    // The counters are never set back between tests, so a connection made in one test also fails
    // the later tests that expect 0.
    static inline std::unique_ptr<CountingListener> redirectListener;
    static inline std::unique_ptr<CountingListener> otherListener;

    static void SetUpTestSuite() {
        // The listener must have its port before the peer is made, because its address goes into
        // the peer's list of redirect addresses.
        redirectListener = std::make_unique<CountingListener>();
        otherListener = std::make_unique<CountingListener>();
        if (!peer)
            peer = std::make_unique<test::OidcPeer>(QMap<QString, QString>{
                {QStringLiteral("OIDC_REDIRECT_URIS"), redirectListener->address()}});
    }
    static void TearDownTestSuite() {
        // The reset leaves a null pointer behind, which is what the check in SetUpTestSuite needs
        // to build a peer again.
        peer.reset();
        redirectListener.reset();
        otherListener.reset();
    }
    void SetUp() override {
        AuthPeerTest::SetUp();
        // Points the program's redirect setting at the same listener the peer was given. If the
        // two differed, the redirect the browser looks for would not be the one registered with
        // the provider.
        ServiceSettings::instance().setOverride(AuthSetting::redirectUri,
                                                redirectListener->address());
    }

    // The program's own wiring over the fixture's sign-in state and clock, so the tests using it
    // run the real exchange and storage; the password form tests below use PasswordDouble instead.
    SignInActions actions() { return SignInActions::fromAuthCubit(auth(), clock); }

    // Polls a script condition inside the page. Each poll is a full runJs round trip, and the
    // condition is asked again after each miss, so it may be started while the document is still
    // loading.
    bool waitForPage(QWebEnginePage* page, const QString& condition) {
        return test::waitUntilDriving(
            clock, [&] { return runJs(page, condition).toBool(); }, 30000);
    }

    // Returns void because ASSERT_TRUE leaves the function it stands in. A failure here therefore
    // ends only this helper, and the caller goes on unless it checks for it. The two values are
    // put unescaped between single quotes in the script, so they must be plain words without
    // quotes or backslashes.
    void fillLoginForm(QWebEnginePage* page, const QString& user, const QString& password) {
        ASSERT_TRUE(waitForPage(page, QStringLiteral("!!document.getElementById('username')")));
        runJs(page, QStringLiteral("document.getElementById('username').value = '%1';"
                                   "document.getElementById('password').value = '%2';"
                                   "document.getElementById('login').submit(); true")
                        .arg(user, password));
    }

    // Builds the address of a peer page that leads to `to` in the manner named by `how`. The
    // target is percent-encoded so that its own separators stay inside the one parameter:
    // "/?code=c&state=s" becomes "%2F%3Fcode%3Dc%26state%3Ds". Unencoded, the "&state=s" would be
    // read as a parameter of the peer's page.
    QString pageAddress(const char* to, const char* how) const {
        return peer->base() + QStringLiteral("/test/pages/go?how=") + QString::fromLatin1(how) +
               QStringLiteral("&to=") +
               QString::fromUtf8(QUrl::toPercentEncoding(QString::fromUtf8(to)));
    }
};

TEST_F(SignInPageTest, SignsInThroughTheProvidersFormWithoutReachingTheRedirectListener) {
    // The peer lives as long as the suite and its count includes earlier tests, so only the
    // difference from this starting value says anything about this sign-in.
    const int codeRequestsBefore = peer->tokenRequests("authorization_code");
    AuthRequestPage page(AuthRequestPageArgs{}, actions());
    page.resize(900, 700);
    page.show();
    // Three states matter: empty while the page has not finished, true after a sign-in, false
    // after closing. EXPECT_FALSE(result) checks that it is empty, not that it holds false; the
    // latter is written EXPECT_EQ(result, false).
    std::optional<bool> result;
    QObject::connect(&page, &AuthRequestPage::finished, [&](bool ok) { result = ok; });
    // The web view does not have to exist when the constructor returns, as the page creates it in
    // its start coroutine. Events and the clock have to move before it can be used.
    ASSERT_TRUE(test::waitUntilDriving(clock, [&] { return page.webView() != nullptr; }));
    QWebEnginePage* web = page.webView()->browser()->page();

    // A wrong password keeps the user on the provider's form.
    fillLoginForm(web, QStringLiteral("alice"), QStringLiteral("wrong"));
    ASSERT_TRUE(waitForPage(web, QStringLiteral("document.getElementById('message') && "
                                                "document.getElementById('message').textContent"
                                                ".indexOf('Wrong') >= 0")));
    // Still empty: a refused password is a matter between the user and the provider's form, and
    // the page has not finished.
    EXPECT_FALSE(result);

    fillLoginForm(web, QStringLiteral("alice"), QStringLiteral("wonderland"));
    ASSERT_TRUE(test::waitUntilDriving(
        clock, [&] { return result.has_value(); }, 60000));
    EXPECT_EQ(result, true);
    EXPECT_TRUE(runTask(tokens().getToken(key())));
    EXPECT_TRUE(runTask(tokens().getRefreshToken(key())));
    EXPECT_EQ(registry().getTenantById(tenantId()).login, QStringLiteral("alice@contoso.test"));
    // Exactly one exchange for the two form submissions: the refused one produced no code, and the
    // accepted one's code was sent once.
    EXPECT_EQ(peer->tokenRequests("authorization_code") - codeRequestsBefore, 1);
    // The redirect was taken from the navigation itself, before the browser opened a connection to
    // its address.
    EXPECT_EQ(redirectListener->connections, 0);
}

TEST_F(SignInPageTest, AFailedExchangeShowsItsErrorAndStoresNothing) {
    AuthRequestPage page(AuthRequestPageArgs{}, actions());
    page.show();
    std::optional<bool> result;
    QObject::connect(&page, &AuthRequestPage::finished, [&](bool ok) { result = ok; });
    ASSERT_TRUE(test::waitUntilDriving(clock, [&] { return page.webView() != nullptr; }));
    SignInBrowser* browser = page.webView()->browser();
    // Set before the form is sent, because the exchange follows the redirect without any further
    // step by the test. The sign-in at the provider still succeeds; only the token request after
    // it gets the 400.
    peer->post(QStringLiteral("/test/token-status?status=400"));
    fillLoginForm(browser->page(), QStringLiteral("alice"), QStringLiteral("wonderland"));
    ASSERT_TRUE(test::waitUntilDriving(
        clock, [&] { return !browser->errorText().isEmpty(); }, 60000));
    // The error replaces the progress indicator, and the page stays open with no result, so the
    // user can read the message and close it.
    EXPECT_FALSE(browser->isBusy());
    EXPECT_FALSE(result);
    EXPECT_FALSE(runTask(tokens().getToken(key())));
    EXPECT_TRUE(registry().state().cloudConnections().empty());
    EXPECT_EQ(redirectListener->connections, 0);
}

// Closing the page while the service still answers the code exchange or the password check
// ends the page at once; the sign-in's answer arrives later and stores nothing.
TEST_F(SignInPageTest, ClosingThePageWhileTheServiceAnswersStoresNothing) {
    auto& dorvik = test::DorvikPeer::shared();
    dorvik.trust();
    dorvik.reset();
    dorvik.acceptUser(QStringLiteral("ada"), QStringLiteral("pw"));
    // Each case brings its own way to reach the moment when the service has the request but has
    // not answered. The steps after that, closing, deleting and waiting, are the same for both.
    struct Case {
        const char* what;
        std::optional<BaseAuthConfig> config;
        // Starts the sign-in and holds the service's answer back.
        std::function<void(AuthRequestPage&)> startAndHold;
        std::function<void()> release;
    };
    const Case cases[] = {
        {"code exchange", std::nullopt,
         [this](AuthRequestPage& page) {
             ASSERT_TRUE(test::waitUntilDriving(clock, [&] { return page.webView() != nullptr; }));
             // The hold has to be in place before the form is submitted; otherwise the exchange
             // could be answered before the page is closed and the case would test nothing.
             peer->post(QStringLiteral("/test/token-hold"));
             fillLoginForm(page.webView()->browser()->page(), QStringLiteral("alice"),
                           QStringLiteral("wonderland"));
             ASSERT_TRUE(test::waitUntilDriving(
                 clock,
                 [&] {
                     // The peer's own request log shows when the code exchange has arrived and is
                     // being held. Waiting for that, and not just for the page to begin, makes
                     // sure the page is closed with a request truly under way.
                     const json requests =
                         jsonValue<json>(peer->get(QStringLiteral("/test/requests")), "requests");
                     return std::any_of(requests.begin(), requests.end(),
                                        [](const json& r) { return r.value("held", false); });
                 },
                 60000));
             EXPECT_TRUE(page.webView()->exchanging());
         },
         [this] { peer->post(QStringLiteral("/test/token-release")); }},
        {"password check", AuthConfigs::dorvikPassword(dorvik.host()),
         [&](AuthRequestPage& page) {
             // The check is answered after a delay of 1500, and the wait after closing runs up to
             // 3000, so the late answer falls inside the time in which storing is watched for.
             dorvik.setSwitches({{"checkDelayMs", 1500}});
             ASSERT_TRUE(
                 test::waitUntilDriving(clock, [&] { return page.passwordView() != nullptr; }));
             page.passwordView()->userField()->setText(QStringLiteral("ada"));
             page.passwordView()->passwordField()->setText(QStringLiteral("pw"));
             page.passwordView()->submitButton()->click();
             ASSERT_TRUE(test::waitUntilDriving(
                 clock, [&] { return !dorvik.requests("/dorvik/api/checklogin").empty(); }));
             EXPECT_TRUE(page.passwordView()->busy());
         },
         [&] { dorvik.setSwitches(json::object()); }},
    };
    for (const Case& c : cases) {
        // The guard below relies on a shared_ptr calling its deleter even for a null pointer,
        // which a unique_ptr does not do. It thus releases the service on each way out of the
        // iteration, the early return included, and later tests do not meet a peer that still
        // holds its answers.
        SCOPED_TRACE(c.what);
        // The service answers in the end, whatever happens here.
        const std::shared_ptr<void> releasing(nullptr, [&c](void*) { c.release(); });
        AuthRequestPageArgs args;
        args.authConfig = c.config;
        // On the heap because the page has to be destroyed in the middle of this scope, while its
        // sign-in is still waiting.
        auto* page = new AuthRequestPage(args, actions());
        page->resize(900, 700);
        page->show();
        std::optional<bool> result;
        QObject::connect(page, &AuthRequestPage::finished, [&](bool ok) { result = ok; });
        c.startAndHold(*page);
        // A failed ASSERT inside startAndHold returns only from that lambda, so it has to be
        // looked for here. The page has no parent and is deleted by hand before leaving.
        if (HasFatalFailure()) {
            delete page;
            return;
        }
        // The click runs the page's close handling before it returns, so the result is checked at
        // once, without letting events run. This shows that closing does not wait for the service.
        page->closeButton()->click();
        EXPECT_EQ(result, false);
        // The route and the dialog let go of the page once it closed.
        delete page;
        // Lets the answer come while the page is gone. The guard calls the same function again at
        // the end of the iteration, so a release must tolerate being run twice.
        c.release();
        // This wait is meant to run out: it gives the late answer its full time to add a
        // connection, and passes only when none appears. A check without the wait would look
        // before the answer had arrived.
        EXPECT_FALSE(test::waitUntilDriving(
            clock, [&] { return !registry().state().cloudConnections().empty(); }, 3000));
        // Both keys are looked up in both cases: the SharePoint connection of the code exchange,
        // and the password connection, whose key is made from "dorvik" and the host in lower case.
        EXPECT_FALSE(runTask(tokens().getToken(key())));
        EXPECT_FALSE(runTask(tokens().getUsername(
            AuthCubit::connectionKey(QStringLiteral("dorvik") + dorvik.host().toLower()))));
    }
}

TEST_F(SignInPageTest, AForgedRedirectIsCaughtButItsCodeIsNotExchanged) {
    const int codeRequestsBefore = peer->tokenRequests("authorization_code");
    std::shared_ptr<AuthMethod> method =
        getAuthMethodInstance(AuthConfigs::sharePoint(), auth().signInContext());
    // Uses the web view without the page around it, so its own signedIn signal can be watched. The
    // method is shared between this test and the view.
    WindowsWebView view(std::nullopt, false, method, std::nullopt, actions());
    view.show();
    bool signedIn = false;
    QObject::connect(&view, &WindowsWebView::signedIn, [&] { signedIn = true; });
    // The sign-in's own page must be showing first, so that the forged address reaches a sign-in
    // in progress, not one that is still starting.
    ASSERT_TRUE(waitForPage(view.browser()->page(),
                            QStringLiteral("!!document.getElementById('username')")));
    // The address is the right one and only the state is made up. The browser therefore has to
    // catch it as a redirect, and the refusal has to come from the check of its contents.
    const QString forged =
        redirectListener->address() + QStringLiteral("/?code=stolen&state=guessed");
    view.browser()->load(QUrl(pageAddress(forged.toUtf8().constData(), "script")));
    ASSERT_TRUE(test::waitUntil([&] { return !view.browser()->errorText().isEmpty(); }, 30000));
    // The refusal comes before any exchange: the view is not exchanging, the peer's count has not
    // moved, and the listener was not contacted. The error text waited for above is the one
    // visible effect.
    EXPECT_FALSE(view.exchanging());
    EXPECT_FALSE(signedIn);
    EXPECT_EQ(peer->tokenRequests("authorization_code"), codeRequestsBefore);
    EXPECT_EQ(redirectListener->connections, 0);
}

TEST_F(SignInPageTest, NavigationRulesOfTheSignInBrowser) {
    // The code and state are arbitrary here: the test stands at the browser alone, which announces
    // the address and exchanges nothing.
    const QString redirect = redirectListener->address() + QStringLiteral("/?code=c&state=s");
    // Also a loopback address with something listening, but on a port that is neither the
    // redirect's nor the peer's. It shows that being on loopback is not enough to be loaded.
    const QString otherPort =
        QStringLiteral("http://127.0.0.1:%1/").arg(otherListener->server.serverPort());
    // "blocked" expects the navigationBlocked signal and "redirect" expects redirectReached.
    // "stays" expects no redirect and the peer's page still in place; whether a blocked signal was
    // sent is left open there.
    enum class Outcome { blocked, redirect, stays };
    struct Case {
        QString to;
        const char* how;
        Outcome outcome;
    };
    const Case cases[] = {
        // "direct": the address handed to the page itself.
        {QStringLiteral("file:///etc/hostname"), "direct", Outcome::blocked},
        // Neither loaded nor handed to the system's handler of the scheme.
        {QStringLiteral("corvanta://quicksetup_firstconnection?host=abc"), "link", Outcome::stays},
        {QStringLiteral("http://example.test/"), "direct", Outcome::blocked},
        {otherPort, "link", Outcome::blocked},
        {otherPort, "script", Outcome::blocked},
        {redirect, "link", Outcome::redirect},
        {redirect, "script", Outcome::redirect},
        {redirect, "redirect", Outcome::redirect},
        // A picture at the redirect's address is neither loaded nor taken for the redirect.
        {redirect, "image", Outcome::stays},
        {otherPort, "image", Outcome::stays},
        // No new windows.
        {redirect, "popup", Outcome::stays},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.to + QLatin1Char(' ') + QString::fromLatin1(c.how)).toStdString());
        // A new browser for each case, so that signals or a page left from one case cannot satisfy
        // the next.
        SignInBrowser browser(signInPolicyFor(AuthConfigs::sharePoint()));
        browser.show();
        QList<QUrl> redirects;
        QList<QUrl> blocked;
        QObject::connect(&browser, &SignInBrowser::redirectReached,
                         [&](const QUrl& u) { redirects << u; });
        QObject::connect(&browser, &SignInBrowser::navigationBlocked,
                         [&](const QUrl& u) { blocked << u; });
        // Connected before load is called, so a page that loads quickly is not missed.
        bool loaded = false;
        QObject::connect(browser.page(), &QWebEnginePage::loadFinished, [&] { loaded = true; });
        const QString how = QString::fromLatin1(c.how);
        if (how == QLatin1String("direct"))
            browser.load(QUrl(c.to));
        else
            browser.load(QUrl(pageAddress(c.to.toUtf8().constData(), c.how)));
        // The ways of leaving need different handling. "direct" and "redirect" go to the target
        // without a page to wait for. "script" and "image" act by themselves once their page is
        // loaded. "link" and "popup" also need a click on the page's "go" element.
        if (how != QLatin1String("direct") && how != QLatin1String("redirect")) {
            ASSERT_TRUE(test::waitUntil([&] { return loaded; }, 30000));
            if (how != QLatin1String("script") && how != QLatin1String("image"))
                runJs(browser.page(),
                      QStringLiteral("document.getElementById('go').click(); true"));
        }
        switch (c.outcome) {
            case Outcome::blocked:
                ASSERT_TRUE(test::waitUntil([&] { return !blocked.isEmpty(); }, 30000));
                EXPECT_TRUE(redirects.isEmpty());
                break;
            case Outcome::redirect:
                ASSERT_TRUE(test::waitUntil([&] { return !redirects.isEmpty(); }, 30000));
                EXPECT_TRUE(isRedirectAddress(redirects.first(), QUrl(redirect)));
                break;
            case Outcome::stays:
                // The page's own check that the picture or window went nowhere.
                runJs(browser.page(), QStringLiteral("true"));
                EXPECT_TRUE(redirects.isEmpty());
                // The address is still one of the peer's, so the main page was not replaced by the
                // target, whatever the picture, window or foreign scheme asked for.
                EXPECT_TRUE(browser.page()->url().toString().startsWith(peer->base()));
                break;
        }
        // Holds for each outcome: one arrival at the redirect address must not be announced twice,
        // since the web view starts an exchange from it.
        EXPECT_LE(redirects.size(), 1);
    }
    // Checked after all cases, pictures and pop-ups included: neither port was contacted, so a
    // target was stopped before a connection and not merely hidden from view.
    EXPECT_EQ(redirectListener->connections, 0);
    EXPECT_EQ(otherListener->connections, 0);
}

TEST_F(SignInPageTest, PermissionQuestionNamesTheAskerAndDeniesUnlessAllowed) {
    // "close" dismisses the dialog without choosing a button. It has to count as a refusal, so
    // that only the explicit allow grants anything.
    enum class Answer { deny, close, allow };
    struct Case {
        Answer answer;
        bool granted;
    };
    const Case cases[] = {{Answer::deny, false}, {Answer::close, false}, {Answer::allow, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        // The browser and its question hang below this window, which lets findChild reach the
        // dialog. The window is destroyed at the end of each iteration, so the next search cannot
        // find an old question.
        QWidget window;
        window.resize(600, 500);
        auto* browser = new SignInBrowser(signInPolicyFor(AuthConfigs::sharePoint()), &window);
        browser->resize(600, 500);
        window.show();
        browser->load(QUrl(peer->base() + QStringLiteral("/test/pages/permission")));
        CorvantaDialog* dialog = nullptr;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                // Looked up again on each poll, because the dialog exists only after the page has
                // asked; until then the pointer is null.
                dialog = window.findChild<CorvantaDialog*>(QStringLiteral("webPermissionDialog"));
                return dialog && dialog->isVisible();
            },
            30000));
        auto* origin = dialog->findChild<QLabel*>(QStringLiteral("permissionOrigin"));
        ASSERT_TRUE(origin);
        // The asker is shown as its whole origin, scheme and port included. Plain text format
        // keeps the label from reading any part of it as markup.
        EXPECT_EQ(origin->text(), peer->base());
        EXPECT_EQ(origin->textFormat(), Qt::PlainText);
        dialog->grab().save(test::screensDir(QStringLiteral("sign_in")) +
                            QStringLiteral("/permission.png"));
        switch (c.answer) {
            case Answer::deny:
                dialog->findChild<QAbstractButton*>(QStringLiteral("permissionDeny"))->click();
                break;
            case Answer::close:
                dialog->reject();
                break;
            case Answer::allow:
                dialog->findChild<QAbstractButton*>(QStringLiteral("permissionAllow"))->click();
                break;
        }
        // The page reports through its title, which stays "asking" until the browser has answered.
        // Any other title than "granted" then counts as a refusal, so the deny and close cases
        // both expect false.
        ASSERT_TRUE(test::waitUntil(
            [&] { return browser->page()->title() != QLatin1String("asking"); }, 30000));
        EXPECT_EQ(browser->page()->title() == QLatin1String("granted"), c.granted)
            << browser->page()->title().toStdString();
    }
}

// ---- The password form, with the sign-in state as doubles ----

struct PasswordDouble {
    // A log in order of the calls made, each with its arguments. Comparing the whole list also
    // catches a call that should not have been made.
    QStringList calls;
    std::function<bool()> loginAnswer = [] { return true; };
    // The lambdas keep `this` and the clock by reference, so the double and the clock must outlive
    // the view that holds these actions. QCoro tasks start at once and these bodies await nothing,
    // so each call is logged and finished by the time its task is returned.
    SignInActions actions(Clock& clock) {
        SignInActions a;
        a.passwordLogin = [this](QString user, QString password,
                                 std::shared_ptr<AuthMethod>) -> QCoro::Task<bool> {
            calls << QStringLiteral("login ") + user + QLatin1Char(' ') + password;
            co_return loginAnswer();
        };
        a.passwordReset = [this](QString user, std::shared_ptr<AuthMethod>) -> QCoro::Task<bool> {
            calls << QStringLiteral("reset ") + user;
            co_return true;
        };
        a.codeLogin = [this](QString, std::shared_ptr<AuthMethod>,
                             std::optional<SharePointTenant>) -> QCoro::Task<void> {
            // No password test expects this entry, so a form that took the code path would show up
            // as a difference in the log.
            calls << QStringLiteral("code");
            co_return;
        };
        a.context = [&clock] { return SignInContext{clock, {}, {}}; };
        a.clock = &clock;
        return a;
    }
};

// A DRACOON server signs its users in on its own host, whatever port it listens on; the page
// of a server not named by the configuration stays closed.
TEST(SignInPolicyTest, ADracoonServerSignsInOnItsOwnHost) {
    BaseAuthConfig dracoon = AuthConfigs::dracoon();
    // The port is part of the configured host. With 4443 set here, the address on 4443 is allowed
    // and the one on 4444 is blocked, although both are on the same machine.
    dracoon.host = QStringLiteral("127.0.0.1:4443");
    const SignInNavigationPolicy policy = signInPolicyFor(dracoon);
    EXPECT_EQ(policy.decide(QUrl(QStringLiteral("https://127.0.0.1:4443/oauth/authorize?a=1"))),
              SignInNavigation::allow);
    EXPECT_EQ(policy.decide(QUrl(QStringLiteral("https://127.0.0.1:4444/oauth/authorize"))),
              SignInNavigation::block);
    // The same address that was allowed above, now with no host configured: the permission comes
    // from the configuration and not from the address.
    const SignInNavigationPolicy withoutHost = signInPolicyFor(AuthConfigs::dracoon());
    EXPECT_EQ(withoutHost.decide(QUrl(QStringLiteral("https://127.0.0.1:4443/oauth/authorize"))),
              SignInNavigation::block);
}

TEST(UserPasswordViewTest, SubmitOutcomes) {
    test::FakeClock clock;
    // The three ways the password check can end: a yes, a no, and an exception because no answer
    // could be had.
    enum class Login { accepted, refused, unreachable };
    struct Case {
        const char* name;
        QString user;
        QString password;
        bool reset;
        Login login;
        // The last four fields are what is expected after submit. Busy remains only after an
        // accepted login, where the view is about to be closed. fieldError concerns the user name:
        // "no user" sets it, while "no password" sends nothing and leaves it empty.
        QStringList calls;
        bool signedIn;
        bool busyAfter;
        bool fieldError;
    };
    const Case cases[] = {
        {"accepted", "ann", "pw", false, Login::accepted, {"login ann pw"}, true, true, false},
        {"refused", "ann", "pw", false, Login::refused, {"login ann pw"}, false, false, false},
        // A check that cannot be made leaves the form usable instead of busy for ever.
        {"unreachable",
         "ann",
         "pw",
         false,
         Login::unreachable,
         {"login ann pw"},
         false,
         false,
         false},
        {"no user", "", "pw", false, Login::accepted, {}, false, false, true},
        {"blank user", "  ", "pw", false, Login::accepted, {}, false, false, true},
        {"no password", "ann", "", false, Login::accepted, {}, false, false, false},
        {"reset ignores the password",
         "ann",
         "pw",
         true,
         Login::accepted,
         {"reset ann"},
         false,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PasswordDouble d;
        d.loginAnswer = [&c]() -> bool {
            // Thrown while the form awaits the login, so the exception reaches submit through the
            // task. submit has to handle it and clear the busy state, as the expected values of
            // this case require.
            if (c.login == Login::unreachable) throw HttpTransportError("unreachable", 0, 0);
            return c.login == Login::accepted;
        };
        auto method = getAuthMethodInstance(AuthConfigs::dorvikPassword(QStringLiteral("dms.test")),
                                            SignInContext{clock, {}, {}});
        UserPasswordView view(std::nullopt, std::move(method), d.actions(clock));
        view.show();
        bool signedIn = false;
        QObject::connect(&view, &UserPasswordView::signedIn, [&] { signedIn = true; });
        // Reset mode is reached through the button, as a user would, and checked before the fields
        // are filled.
        if (c.reset) view.toggleButton()->click();
        EXPECT_EQ(view.resetMode(), c.reset);
        view.userField()->setText(c.user);
        view.passwordField()->setText(c.password);
        test::runTask(view.submit());
        EXPECT_EQ(d.calls, c.calls);
        EXPECT_EQ(signedIn, c.signedIn);
        EXPECT_EQ(view.busy(), c.busyAfter);
        EXPECT_EQ(!view.fieldError().isEmpty(), c.fieldError);
        // True for all cases: the login cases never left login mode, and a successful reset
        // request brings the form back to it. The submit button is the mirror of busy, which keeps
        // an accepted login from being sent again.
        EXPECT_FALSE(view.resetMode());
        EXPECT_EQ(view.submitButton()->isEnabled(), !c.busyAfter);
    }
}

TEST(AuthRequestPageTest, PasswordConfigurationsShowTheFormAndTheCloseButtonEndsWithoutResult) {
    test::FakeClock clock;
    PasswordDouble d;
    AuthRequestPageArgs args;
    // Budibase's sign-in address is empty text: only its arrival matters.
    args.authConfig = AuthConfigs::budibase();
    AuthRequestPage page(args, d.actions(clock));
    page.resize(800, 600);
    page.show();
    // As with the web view, the form is created by the page's start and not by its constructor, so
    // it has to be waited for.
    ASSERT_TRUE(test::waitUntil([&] { return page.passwordView() != nullptr; }));
    EXPECT_EQ(page.webView(), nullptr);
    page.grab().save(test::screensDir(QStringLiteral("sign_in")) +
                     QStringLiteral("/password_form.png"));
    std::optional<bool> result;
    QObject::connect(&page, &AuthRequestPage::finished, [&](bool ok) { result = ok; });
    page.closeButton()->click();
    EXPECT_EQ(result, false);
    EXPECT_FALSE(page.closeButton()->accessibleName().isEmpty());
}

}  // namespace

namespace {

TEST_F(SignInPageTest, SignInAreaRoutesShowTheirPagesAndTheSignInRouteAnswersItsOpener) {
    auto& router = program->services.get<AppRouter>();
    // The routes have to be known to the router before it is asked to go to one of them.
    registerSignInPages(router, program->services);
    RouterView view(router);
    view.resize(900, 650);
    view.show();
    ASSERT_TRUE(router.replaceAll(AppRouter::pathOf(QStringLiteral("WelcomeRoute"))));
    ASSERT_TRUE(test::waitUntil([&] { return view.findChild<WelcomePage*>() != nullptr; }));
    auto* area = view.findChild<AuthPage*>();
    ASSERT_TRUE(area);
    // The page itself: the router view is still fading it in.
    area->grab().save(test::screensDir(QStringLiteral("sign_in")) +
                      QStringLiteral("/welcome_route.png"));

    // The route closes without a sign-in: its opener hears false and the route is gone.
    std::optional<bool> result;
    // A coroutine called on the spot. It takes the router and the result as parameters and not as
    // captures, because the lambda object is gone after this statement while the coroutine still
    // waits; parameters live in its own frame. The dropped task does not stop it. Both references
    // name variables that outlive the route.
    [](AppRouter& r, std::optional<bool>& out) -> QCoro::Task<void> {
        // Named: GCC 12 destroys an aggregate made within an awaiting statement twice.
        AuthRequestRouteArgs none;
        out = co_await pushAuthRequestRoute(r, std::move(none));
    }(router, result);
    AuthRequestPage* page = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        page = view.findChild<AuthRequestPage*>();
        return page != nullptr;
    }));
    page->closeButton()->click();
    // The opener resumes only once its awaited route has returned an answer, which may be after
    // the click, so the value is waited for here.
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, false);
    EXPECT_EQ(router.current()->leaf().name, QStringLiteral("WelcomeRoute"));
}

}  // namespace

// ---- The guest-tenant and administrator-consent dialog ----

namespace {

// Builds the dialog without a parent, so the caller owns it. The connection writes into `result`,
// which must outlive the frame: callers declare it first, so that it is destroyed last.
CorvantaDialog* guestFrame(std::optional<TenantInfo> connection, GuestSignInActions actions,
                           std::optional<int>& result) {
    CorvantaDialog* frame =
        buildSharePointGuestAuthDialog(nullptr, std::move(connection), std::move(actions));
    QObject::connect(frame, &QDialog::finished, [&result](int code) { result = code; });
    frame->show();
    return frame;
}

TEST_F(SignInPageTest, AdminConsentSignsInInTheDialogWhichThenClosesAndRechecksRights) {
    const int codeRequestsBefore = peer->tokenRequests("authorization_code");
    GuestSignInActions actions = GuestSignInActions::fromAuthCubit(auth());
    int checks = 0;
    // Only the rights check is replaced, by a counter. The address, the redirect check and the
    // exchange remain the program's own.
    actions.checkPermissions = [&checks] { ++checks; };
    std::optional<int> result;
    // No connection is given, which makes this the administrator's consent and not the choice of a
    // guest tenant.
    std::unique_ptr<CorvantaDialog> frame(guestFrame(std::nullopt, actions, result));
    auto* content = frame->findChild<SharePointGuestAuthDialog*>();
    ASSERT_TRUE(content && content->windows());
    QWebEnginePage* web = content->windows()->browser()->page();
    ASSERT_TRUE(waitForPage(web, QStringLiteral("!!document.getElementById('username')")));
    frame->grab().save(test::screensDir(QStringLiteral("sign_in")) +
                       QStringLiteral("/admin_consent.png"));
    EXPECT_EQ(frame->accessibleName(), corvanta::tr("file_manager.workspace.new"));

    fillLoginForm(web, QStringLiteral("alice"), QStringLiteral("wonderland"));
    ASSERT_TRUE(test::waitUntilDriving(
        clock, [&] { return result.has_value(); }, 60000));
    EXPECT_EQ(result, CorvantaDialog::confirmed);
    EXPECT_EQ(checks, 1);
    // Its code was redeemed once, with the verifier of the address the window loaded.
    EXPECT_EQ(peer->tokenRequests("authorization_code") - codeRequestsBefore, 1);
    EXPECT_EQ(redirectListener->connections, 0);
    // The sign-in inside this dialog serves the consent alone: neither a token nor a connection is
    // kept from it.
    EXPECT_FALSE(runTask(tokens().getToken(key())));
    EXPECT_TRUE(registry().state().cloudConnections().empty());
}

// The sign-in state, the tenants list and the guest sign-in as doubles.
struct GuestDouble {
    QStringList calls;
    std::vector<SharePointTenant> tenants;
    bool listFails = false;
    // The exchange waits for the gate's name while this is set.
    bool holdExchange = false;
    // A latch worked by hand: the exchange awaits this object's name change. setObjectName sends
    // the signal only when the name really changes, so the first new name lets the exchange go on.
    QObject gate;
    // Set after the latch, so it shows that the exchange ran on to its answer even when the dialog
    // that started it is gone.
    bool exchangeAnswered = false;
    std::function<bool(const SharePointTenant&)> guestAnswer = [](const SharePointTenant&) {
        return true;
    };
    int checks = 0;

    // The lambdas point back to this double, so it must outlive the dialog and also an exchange
    // still waiting after the dialog is gone. The clock is left unset; a test that needs to
    // control time sets it on the returned actions.
    GuestSignInActions actions(const QString& pageAddress) {
        GuestSignInActions a;
        a.authUrl = [this, pageAddress](std::optional<TenantInfo> c) -> QCoro::Task<QString> {
            calls << QStringLiteral("address ") + (c ? c->login : QStringLiteral("-"));
            co_return pageAddress;
        };
        a.codeFromRedirect = [](const QUrl& redirect,
                                bool withConnection) -> std::optional<QString> {
            const QUrlQuery query(redirect);
            // Accepts just the state "s1", and only with a connection.
            // "code=c1&state=s1&session_state=x" gives "c1", while "code=forged&state=other" gives
            // nothing.
            if (!withConnection || query.queryItemValue(QStringLiteral("state")) != "s1")
                return std::nullopt;
            return query.queryItemValue(QStringLiteral("code"));
        };
        a.exchange = [this](QString code, std::optional<TenantInfo>) -> QCoro::Task<QString> {
            // Logged before the latch, so a test can see that the exchange was asked for while it
            // is still held back. The fixed token returned here turns up again in the "tenants"
            // entry, which shows that it was handed on.
            calls << QStringLiteral("exchange ") + code;
            if (holdExchange) co_await qCoro(&gate, &QObject::objectNameChanged);
            exchangeAnswered = true;
            co_return QStringLiteral("arm-token");
        };
        a.guestAccounts = [this](TenantInfo c,
                                 QString token) -> QCoro::Task<std::vector<SharePointTenant>> {
            // Logged before the failure is thrown, so a failing list still counts as a call and
            // the tests can wait for it.
            calls << QStringLiteral("tenants ") + c.tenantId + QLatin1Char(' ') + token;
            if (listFails) throw std::runtime_error("The Resource Manager answered no list");
            co_return tenants;
        };
        a.signInGuest = [this](TenantInfo, SharePointTenant t) -> QCoro::Task<bool> {
            calls << QStringLiteral("guest ") + t.tenantId + QLatin1Char(' ') + t.upn.value_or("");
            co_return guestAnswer(t);
        };
        a.checkPermissions = [this] { ++checks; };
        return a;
    }
};

// The values come back in the expected logs: the login in the "address" entry, the tenant id in
// the "tenants" entry.
TenantInfo sharePointConnection() {
    TenantInfo c;
    c.tenantId = QStringLiteral("home-tenant");
    c.displayName = QStringLiteral("Contoso");
    c.login = QStringLiteral("anna@contoso.test");
    c.key = QStringLiteral("SP");
    return c;
}

SharePointTenant guestTenant(const char* id, const char* name) {
    return SharePointTenant{QString::fromLatin1(id), QString::fromLatin1(name),
                            QString::fromLatin1(id) + QStringLiteral(".example.test"),
                            QStringLiteral("anna@contoso.test")};
}

// Sends the browser's own signal in place of a real navigation, so the address rules are not
// involved here. The double reads only the query, which makes the host and port arbitrary. The
// sign-in window must still exist when this is called.
void redirectTo(SharePointGuestAuthDialog* content, const char* query) {
    Q_EMIT content->windows()->browser()->redirectReached(
        QUrl(QStringLiteral("http://localhost:8080/?") + QString::fromLatin1(query)));
}

TEST_F(SignInPageTest, GuestDialogListsTheTenantsInOrderAndSignsInToTheTappedOne) {
    GuestDouble d;
    // The order follows neither the ids nor the names, so the expected titles below fail if the
    // dialog sorts the list. The "<b>" in one name is there for the plain text check.
    d.tenants = {guestTenant("g3", "Fabrikam"), guestTenant("g1", "Adatum <b>"),
                 guestTenant("g2", "Northwind")};
    // The first sign-in is closed without success, the second adds the tenant.
    d.guestAnswer = [](const SharePointTenant& t) { return t.tenantId == "g2"; };
    std::optional<int> result;
    GuestSignInActions actions = d.actions(peer->base() + QStringLiteral("/test/pages/go"));
    // Gives the dialog the test's clock, so the staggered entries move only when the test advances
    // it.
    actions.clock = &clock;
    std::unique_ptr<CorvantaDialog> frame(guestFrame(sharePointConnection(), actions, result));
    auto* content = frame->findChild<SharePointGuestAuthDialog*>();
    ASSERT_TRUE(content && content->windows());
    EXPECT_EQ(d.calls, QStringList{QStringLiteral("address anna@contoso.test")});

    // A redirect of another sign-in is no code: nothing is exchanged and the window stays.
    redirectTo(content, "code=forged&state=other");
    EXPECT_EQ(d.calls.size(), 1);
    EXPECT_TRUE(content->windows());

    // Becomes null when the window is deleted, which tells a window that is really gone from one
    // that is only hidden or no longer returned by windows(). The deferred deletion is delivered
    // explicitly below, before this is checked.
    QPointer<SharePointGuestAuthWindows> windows = content->windows();
    redirectTo(content, "code=c1&state=s1&session_state=x");
    ASSERT_TRUE(test::waitUntil([&] { return content->holdsToken(); }));
    EXPECT_EQ(d.calls, (QStringList{QStringLiteral("address anna@contoso.test"),
                                    QStringLiteral("exchange c1"),
                                    QStringLiteral("tenants home-tenant arm-token")}));
    EXPECT_EQ(d.checks, 1);
    // The list replaced the sign-in window, which is gone with its browser.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(windows.isNull());
    EXPECT_EQ(content->windows(), nullptr);
    const QList<DocLibListTile*> tiles = content->tenantTiles();
    ASSERT_EQ(tiles.size(), 3);
    QStringList titles;
    for (DocLibListTile* tile : tiles) titles << tile->accessibleName();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Fabrikam"), QStringLiteral("Adatum <b>"),
                                   QStringLiteral("Northwind")}));
    // Outside names are plain text.
    for (QLabel* label : tiles[1]->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(tiles[0]->findChild<QLabel*>() != nullptr);
    // The staggered entries come in, one after the other.
    for (int step = 0; step < 3; ++step) {
        clock.advance(std::chrono::milliseconds(400));
        QCoreApplication::processEvents();
    }
    for (DocLibListTile* tile : tiles) EXPECT_TRUE(tile->isVisible());
    frame->grab().save(test::screensDir(QStringLiteral("sign_in")) +
                       QStringLiteral("/guest_tenants.png"));

    // A failed guest sign-in returns to the list.
    QTest::mouseClick(tiles[0], Qt::LeftButton);
    // The fourth entry after "address", "exchange" and "tenants": the tap started a guest sign-in
    // directly, using the token already held.
    ASSERT_TRUE(test::waitUntil([&] { return d.calls.size() == 4; }));
    EXPECT_EQ(d.calls.last(), QStringLiteral("guest g3 anna@contoso.test"));
    ASSERT_TRUE(test::waitUntil([&] { return frame->isVisible(); }));
    // The refused sign-in has not finished the dialog, and the same three entries are still there,
    // so another tenant can be chosen without signing in again.
    EXPECT_FALSE(result);
    EXPECT_EQ(content->tenantTiles().size(), 3);

    // A successful one (by the keyboard) closes the dialog.
    tiles[2]->setFocus();
    QTest::keyClick(tiles[2], Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(d.calls.last(), QStringLiteral("guest g2 anna@contoso.test"));
    EXPECT_EQ(result, CorvantaDialog::confirmed);
}

TEST_F(SignInPageTest, GuestDialogFailuresAndClosingKeepTheWindowAndStoreNothing) {
    enum class Failure { tenantList, emptyList, closedMidExchange };
    for (Failure failure : {Failure::tenantList, Failure::emptyList, Failure::closedMidExchange}) {
        SCOPED_TRACE(static_cast<int>(failure));
        GuestDouble d;
        // One switch per failure. The empty list needs none, because a new double has no tenants.
        d.listFails = failure == Failure::tenantList;
        d.holdExchange = failure == Failure::closedMidExchange;
        std::optional<int> result;
        // Declared after the double and the result, so on leaving the iteration the dialog is
        // destroyed before the things its callbacks refer to.
        std::unique_ptr<CorvantaDialog> frame(
            guestFrame(sharePointConnection(),
                       d.actions(peer->base() + QStringLiteral("/test/pages/go")), result));
        auto* content = frame->findChild<SharePointGuestAuthDialog*>();
        ASSERT_TRUE(content && content->windows());
        redirectTo(content, "code=c1&state=s1");
        switch (failure) {
            case Failure::tenantList:
                // Nothing changes: the window stays, no token is held, no list shown.
                ASSERT_TRUE(test::waitUntil([&] { return d.calls.size() == 3; }));
                // The three calls are the address, the exchange and the list that failed. Although
                // the exchange gave a token, the dialog does not hold it, so a token is kept only
                // together with a list.
                EXPECT_TRUE(content->windows());
                EXPECT_FALSE(content->holdsToken());
                EXPECT_TRUE(content->tenantTiles().isEmpty());
                break;
            case Failure::emptyList:
                // An empty area with only the close action.
                ASSERT_TRUE(test::waitUntil([&] { return content->holdsToken(); }));
                EXPECT_TRUE(content->tenantTiles().isEmpty());
                break;
            case Failure::closedMidExchange:
                // Two calls, the address and the exchange, which now waits at the latch; the list
                // has not been asked for.
                ASSERT_TRUE(test::waitUntil([&] { return d.calls.size() == 2; }));
                break;
        }
        EXPECT_FALSE(result);
        // The close action ends the dialog in every state.
        QAbstractButton* close = nullptr;
        // The frame's actions are general widgets, so the button is picked out by its type.
        for (QWidget* w : frame->actionWidgets())
            if (auto* b = qobject_cast<QAbstractButton*>(w)) close = b;
        ASSERT_TRUE(close);
        EXPECT_FALSE(close->accessibleName().isEmpty());
        close->click();
        EXPECT_EQ(result, CorvantaDialog::declined);
        if (failure == Failure::closedMidExchange) {
            // The exchange answers after the dialog went: nothing more is asked or checked.
            frame.reset();
            d.gate.setObjectName(QStringLiteral("answer"));
            ASSERT_TRUE(test::waitUntil([&] { return d.exchangeAnswered; }));
            // Lets work queued by the answer run before the counts are read. They remain at two
            // calls and no check, so the resumed sign-in went no further without its dialog.
            QCoreApplication::processEvents();
            EXPECT_EQ(d.calls.size(), 2);
            EXPECT_EQ(d.checks, 0);
        }
    }
    EXPECT_EQ(redirectListener->connections, 0);
    EXPECT_TRUE(registry().state().cloudConnections().empty());
}

}  // namespace
