// A first start of the program in this process against the demo organisation's peers: the
// welcome page, the setup page and its way back, the sign-in through the OpenID peer's login
// form in the embedded browser, the home page, and the templates of a tab's new library
// created on the backend peer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEnginePage>

#include "app/app_root.h"
#include "app/app_router.h"
#include "app/router_view.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/template_text_field.h"
#include "features/auth/pages/auth_request_page.h"
#include "features/auth/pages/sign_in_browser.h"
#include "features/document_library/widget/select_document_library_view.h"
#include "features/setup/pages/setup_page.h"
#include "features/setup/widgets/tab_setup_card.h"
#include "support/demo_peers.h"
#include "support/test_program.h"
#include "support/test_support.h"
#include "utils/clock.h"
#include "utils/localization.h"
#include "utils/my_http_overrides.h"
#include "utils/service_settings.h"
#include "utils/toast_sink.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

class ShownToasts : public ToastSink {
public:
    void showToast(const Toast& toast) override { shown.push_back(toast); }
    std::vector<Toast> shown;
};

// The visible control below `root` with the accessible name `name`.
QWidget* shownNamed(QWidget& root, const QString& name) {
    for (QWidget* w : root.findChildren<QWidget*>())
        if (w->accessibleName() == name && w->isVisible()) return w;
    return nullptr;
}

QVariant pageScript(QWebEnginePage* page, const QString& script) {
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    EXPECT_TRUE(waitUntil([&] { return done; }, 20000)) << "no answer to " << script.toStdString();
    return result;
}

// Every entry of the step is laid out on screen.
bool shownItems(DocumenttypeTemplateConfigStep* step) {
    for (auto* item : step->items())
        if (!item->isVisible() || item->height() == 0) return false;
    return true;
}

QString firstRunShot(const char* name) {
    return screensDir("setup") + QLatin1Char('/') + name + ".png";
}

class FirstRunTest : public testing::Test {
protected:
    void SetUp() override {
        Localization::instance().load("en");
        ASSERT_TRUE(home.isValid());
        peers = std::make_unique<DemoPeers>(home.path());
        qputenv("CORVANTA_SETTINGS_FILE", peers->text("settingsFile").toUtf8());
        ServiceSettings::instance().reload();
        MyHttpOverrides::install();
        program = std::make_unique<TestProgram>(clock, nullptr, nullptr, &toasts);
        window.resize(1200, 860);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        app = new App(program->services, &window);
        column->addWidget(app);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    void TearDown() override {
        delete app;
        program.reset();
        peers.reset();
        qunsetenv("CORVANTA_SETTINGS_FILE");
        ServiceSettings::instance().reload();
    }

    QString route() const {
        return app->router().current() ? app->router().current()->leaf().name : QString();
    }
    QString topRoute() const {
        return app->router().current() ? app->router().current()->matches.front().route->name
                                       : QString();
    }
    bool waitFor(const std::function<bool()>& done, int timeoutMs = 60000) {
        return waitUntil(done, timeoutMs);
    }
    // Presses the visible control named `name` once it shows.
    bool press(const QString& name) {
        QWidget* target = nullptr;
        if (!waitFor([&] { return (target = shownNamed(window, name)) != nullptr; }, 30000))
            return false;
        if (auto* button = qobject_cast<QAbstractButton*>(target))
            button->click();
        else
            QTest::mouseClick(target, Qt::LeftButton);
        return true;
    }
    nlohmann::json backend(const char* path, const nlohmann::json& body = nullptr) {
        return peers->call(peers->text("backend") + QString::fromLatin1(path), body);
    }
    // The current page once it has faded in.
    void saveScreen(const char* name) {
        ASSERT_TRUE(waitFor([&] {
            auto* page = app->routerView()->currentPage();
            return page && !page->findChild<QWidget*>("pageFade", Qt::FindDirectChildrenOnly);
        }));
        EXPECT_TRUE(app->routerView()->grab().save(firstRunShot(name)));
    }
    // How often the backend was asked to create a document type named `name`.
    int typeWrites(const std::string& name) {
        int count = 0;
        for (const auto& r : backend("/requests")) {
            const auto body = r.value("body", nlohmann::json::object());
            const auto input =
                body.value("variables", nlohmann::json::object()).value("input", nlohmann::json());
            if (body.value("query", "").find("updateDocumentType(") != std::string::npos &&
                input.is_object() && input.value("documentTypeName", "") == name)
                ++count;
        }
        return count;
    }
    // Types the path of the template entry `item` in its editor and leaves the editor.
    void typePath(DocumentTypeTemplateItem* item, const QString& path) {
        auto* editor = item->findChild<TemplateStringRenderer*>()->pathEditor();
        editor->setFocus();
        editor->controller().setText(path);
        item->nameField()->setFocus();
    }

    QTemporaryDir home;
    // The real clock: the program's request time-outs run while the peers answer.
    SystemClock clock;
    ShownToasts toasts;
    std::unique_ptr<DemoPeers> peers;
    std::unique_ptr<TestProgram> program;
    QWidget window;
    App* app = nullptr;
};

}  // namespace

TEST_F(FirstRunTest, WelcomeSetupPageSignInHomeAndTheTemplatesOfANewLibrary) {
    ASSERT_TRUE(waitFor([&] { return route() == "WelcomeRoute"; })) << route().toStdString();

    // "Start now" shows the setup page with the logo and the connection kinds; its back arrow
    // returns to the welcome page.
    ASSERT_TRUE(press(corvanta::tr("welcome.start_now")));
    ASSERT_TRUE(waitFor([&] { return route() == "SetupRoute"; })) << route().toStdString();
    auto* page = window.findChild<SetupPage*>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->wizard()->shownStep(), 0);
    ASSERT_TRUE(waitFor([&] { return shownNamed(window, "Microsoft SharePoint") != nullptr; }));
    saveScreen("first_run_setup_page");
    ASSERT_TRUE(press(corvanta::tr("first_setup.back")));
    ASSERT_TRUE(waitFor([&] { return route() == "WelcomeRoute"; })) << route().toStdString();

    // Signing in through the provider's login form leads home.
    ASSERT_TRUE(press(corvanta::tr("welcome.start_now")));
    ASSERT_TRUE(press("Microsoft SharePoint"));
    QPointer<SetupPage> signingIn = window.findChild<SetupPage*>();
    ASSERT_TRUE(signingIn);
    ASSERT_TRUE(signingIn->backButton()->isVisibleTo(signingIn));
    ASSERT_TRUE(press("Sign in with Microsoft"));
    // No way back while the sign-in runs.
    ASSERT_TRUE(signingIn);
    EXPECT_FALSE(signingIn->backButton()->isVisibleTo(signingIn));
    AuthRequestPage* signIn = nullptr;
    ASSERT_TRUE(waitFor([&] {
        signIn = window.findChild<AuthRequestPage*>();
        return signIn && signIn->webView();
    }));
    QWebEnginePage* web = signIn->webView()->browser()->page();
    ASSERT_TRUE(
        waitFor([&] { return pageScript(web, "!!document.getElementById('username')").toBool(); }));
    pageScript(web, QStringLiteral("document.getElementById('username').value = '%1';"
                                   "document.getElementById('password').value = '%2';"
                                   "document.getElementById('login').submit(); true")
                        .arg(peers->text("account"), peers->text("password")));
    ASSERT_TRUE(waitFor([&] { return topRoute() == "HomeRoute"; }, 120000))
        << route().toStdString();

    // A tab without library offers the connection's libraries; a library added there shows the
    // backend's templates.
    TabSetupCard* card = nullptr;
    SelectDocumentLibraryView* chooser = nullptr;
    ASSERT_TRUE(waitFor([&] {
        card = window.findChild<TabSetupCard*>();
        chooser = card ? card->findChild<SelectDocumentLibraryView*>() : nullptr;
        return chooser && !chooser->libraries().empty();
    }));
    saveScreen("first_run_home");
    std::optional<DocumentLibraryInfo> invoices;
    for (const auto& library : chooser->libraries())
        if (library.lib.name == "Invoices") invoices = library;
    ASSERT_TRUE(invoices);
    card->libraryChosen(*invoices, false);
    DocumenttypeTemplateConfigStep* step = nullptr;
    ASSERT_TRUE(waitFor([&] {
        step = card->findChild<DocumenttypeTemplateConfigStep*>();
        return step && step->items().size() == 3 && shownItems(step);
    })) << card->cubit().state().toString().toStdString();
    saveScreen("first_run_templates");

    // In custom setup an emptied path is named in the error and nothing is created.
    QTest::mouseClick(step->items()[0], Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return step->items().size() == 3 && shownItems(step); }));
    QTest::mouseClick(step->items()[1], Qt::LeftButton);
    auto& setup = card->cubit();
    ASSERT_TRUE(waitFor([&] { return setup.state().selectedDocTypesTemplates.size() == 2; }));
    ASSERT_TRUE(press(corvanta::tr("common.custom_setup")));
    ASSERT_TRUE(waitFor(
        [&] { return step->customSetup() && step->items().size() == 2 && shownItems(step); }));
    typePath(step->items()[0], "");
    ASSERT_TRUE(
        waitFor([&] { return setup.state().selectedDocTypesTemplates[0].pathTemplate.isEmpty(); }));
    ASSERT_TRUE(press(corvanta::tr("common.finish_setup")));
    ASSERT_TRUE(waitFor([&] { return !toasts.shown.empty(); }));
    EXPECT_EQ(toasts.shown[0].kind, Toast::Kind::error);
    EXPECT_TRUE(toasts.shown[0].message.contains("\"Invoice template\""))
        << toasts.shown[0].message.toStdString();
    EXPECT_EQ(typeWrites("Invoice template"), 0);
    EXPECT_EQ(typeWrites("Contract template"), 0);

    // Mended, both are created once on the backend and the tab shows its library.
    ASSERT_TRUE(waitFor([&] { return step->items().size() == 2 && shownItems(step); }));
    typePath(step->items()[0], "Invoices/[[!100]]");
    ASSERT_TRUE(waitFor([&] {
        return setup.state().selectedDocTypesTemplates[0].pathTemplate == "Invoices/[[!100]]";
    }));
    ASSERT_TRUE(press(corvanta::tr("common.finish_setup")));
    ASSERT_TRUE(waitFor([&] { return window.findChild<TabSetupCard*>() == nullptr; }));
    EXPECT_EQ(typeWrites("Invoice template"), 1);
    EXPECT_EQ(typeWrites("Contract template"), 1);
    EXPECT_EQ(toasts.shown.size(), 1u);
    saveScreen("first_run_listing");
}
