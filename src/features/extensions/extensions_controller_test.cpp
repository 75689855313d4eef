/*
 * Runs ExtensionsController against a local peer that records requests and answers by scenario.
 * The fixture points both actions' hosts at that peer and supplies one signing client per tenant,
 * so a test can tell from the Authorization header and from the list of lookups which connection
 * was used. The cases cover which actions a view offers, the posted body, refusals before and
 * after sending, and the file a download leaves behind.
 */
#include "features/extensions/extensions_controller.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "peers/backend/backend_peer.h"
#include "support/test_support.h"
#include "utils/auth/client/http_client.h"
#include "utils/service_settings.h"

using namespace corvanta;
using corvanta::test::runTask;

namespace {

const QString kDorvikTenant = QStringLiteral("dorvikstorage.example");
const QString kQbTenant = QStringLiteral("7d1c2f4e-0b9a-4c3e-8f5d-2a6b9e1c4d70");

// Signs each request with the connection's id, as the connection's client signs with its token.
class SigningInterceptor : public HttpInterceptor {
public:
    explicit SigningInterceptor(QString tenantId) : tenantId_(std::move(tenantId)) {}
    // The header is set before the request moves on, so it is part of what the peer records.
    QCoro::Task<HttpResponse> intercept(HttpRequest request, Next next) override {
        request.setHeader("Authorization", "Bearer tok-" + tenantId_.toUtf8());
        co_return co_await next(std::move(request));
    }

private:
    QString tenantId_;
};

// The controller reads just the tenant id of a type; the name is filler.
BackEndDocumentTypeResult typeOf(const QString& tenantId) {
    BackEndDocumentTypeResult type;
    type.name = QStringLiteral("Invoice");
    type.tenantId = tenantId;
    return type;
}

// Adds one type per tenant in the given order and keeps duplicates; an empty list gives a view
// without types.
SearchView view(const QString& name, std::vector<QString> tenants) {
    SearchView v;
    v.name = name;
    for (const auto& t : tenants) v.selectedDocumentTypes.push_back(typeOf(t));
    return v;
}

class ExtensionsControllerTest : public test::BackendPeerTest {
protected:
    // The controller is a fixture member and so already exists here, which means the actions have
    // to read these settings when called. All four are set again for each test, so a setting
    // emptied by one test does not carry over to the next. The base set-up comes first because the
    // peer's port is needed.
    void SetUp() override {
        BackendPeerTest::SetUp();
        auto& settings = ServiceSettings::instance();
        const QString host = QStringLiteral("localhost:%1").arg(peer.port());
        settings.setOverride(QLatin1String(DorvikSearchViewActionExtension::kTenantSetting),
                             kDorvikTenant);
        settings.setOverride(QLatin1String(DorvikSearchViewActionExtension::kHostSetting), host);
        settings.setOverride(QLatin1String(QBSearchViewActionExtension::kTenantSetting), kQbTenant);
        settings.setOverride(QLatin1String(QBSearchViewActionExtension::kHostSetting), host);
    }

    // Records each lookup, even for a client that already exists, so asked shows both which
    // connection was chosen and how often. The map owns the clients; the controller gets a plain
    // pointer.
    HttpClient* clientOf(const QString& tenantId) {
        asked.append(tenantId);
        auto& slot = clients[tenantId];
        if (!slot) {
            slot = std::make_unique<HttpClient>();
            slot->addInterceptor(std::make_shared<SigningInterceptor>(tenantId));
        }
        return slot.get();
    }

    // Index 0 is the Dorvik action and 1 the QB action, the order in which the controller's
    // constructor adds them. A wrong index throws from at().
    const SearchViewActionExtension* action(int index) {
        return controller.actions().at(size_t(index)).get();
    }

    // Declared before the controller, whose initializer reads downloads.path() and whose lambda
    // uses asked and clients; members are destroyed in reverse, so the controller goes first.
    QTemporaryDir downloads;
    QStringList asked;
    std::map<QString, std::unique_ptr<HttpClient>> clients;
    ExtensionsController controller{[this](const QString& t) { return clientOf(t); },
                                    downloads.path()};
};

}  // namespace

TEST_F(ExtensionsControllerTest, ActionsAreOfferedByTenantAndViewName) {
    struct Row {
        const char* name;
        SearchView view;
        std::vector<QString> offered;
    };
    const QString dorvik = QStringLiteral("DATEV Archiv erstellen");
    const QString qb = QStringLiteral("Multicash-CSV erstellen");
    // An empty view name skips the name check, so tenants alone decide. Otherwise the lower-cased
    // view name must contain the action's name: "März: an fibu ÜBERGEBEN (alle)" passes despite
    // its case and extra words. Tenant ids get no such folding, so the upper-case one matches
    // nothing.
    const Row rows[] = {
        // Without a type no connection could run an action.
        {"no types, Dorvik's name", view(QStringLiteral("An FiBu übergeben"), {}), {}},
        {"unnamed view without types", view(QString(), {}), {}},
        {"Dorvik's type, name in other case among other words",
         view(QStringLiteral("März: an fibu ÜBERGEBEN (alle)"), {kDorvikTenant}),
         {dorvik}},
        {"only the QB tenant's types", view(QString(), {kQbTenant, kQbTenant}), {qb}},
        {"QB tenant, other view name", view(QStringLiteral("Offene Posten"), {kQbTenant}), {}},
        {"both tenants", view(QString(), {kQbTenant, kDorvikTenant}), {dorvik, qb}},
        {"tenant compared exactly", view(QString(), {kQbTenant.toUpper()}), {}},
        {"QB name and tenant",
         view(QStringLiteral("Q-B ER: Zur Zahlung genehmigt"), {kQbTenant}),
         {qb}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<QString> titles;
        for (const auto* a : controller.getActiveSearchViewActions(row.view))
            titles.push_back(a->title());
        // The comparison includes order: the view naming the QB tenant first still expects Dorvik
        // first, because the action list sets the order.
        EXPECT_EQ(titles, row.offered);
    }
    EXPECT_EQ(action(0)->iconCodePoint(), 58168);
    EXPECT_EQ(action(0)->getWebServiceUrl().path(), "/api/import");
    EXPECT_EQ(action(1)->getWebServiceUrl().path(), "/stockwise/automate/invoice_csv");
    // An action whose service is not set up is not offered.
    ServiceSettings::instance().setOverride(
        QLatin1String(QBSearchViewActionExtension::kHostSetting), QString());
    EXPECT_TRUE(controller.getActiveSearchViewActions(view(QString(), {kQbTenant})).empty());
}

TEST_F(ExtensionsControllerTest, ThePostCarriesTheIdsUnderTheActionsOwnConnection) {
    // The first type belongs to another tenant: the action's own connection signs.
    runTask(controller.runExtensionAction(
        action(0), {QStringLiteral("d1"), QStringLiteral("d2")},
        view(QStringLiteral("An FiBu übergeben"), {kQbTenant, kDorvikTenant})));
    // One lookup, for the action's tenant, although the QB type comes first in the view.
    EXPECT_EQ(asked, QStringList{kDorvikTenant});
    const json sent = peer.restRequests();
    // Stops the test here if nothing was sent, since the lines below index into the list.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["path"], "/api/import");
    // Parsed before comparing, so spacing in the body does not matter. The outer parentheses keep
    // the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(json::parse(sent[0]["body"].get<std::string>()),
              (json{{"driveItemIds", {"d1", "d2"}}}));
    EXPECT_EQ(sent[0]["headers"]["authorization"], ("Bearer tok-" + kDorvikTenant).toStdString());
}

TEST_F(ExtensionsControllerTest, NothingRunsWithoutATypeOrAConfiguredTenantAndTheCallerHears) {
    EXPECT_THROW(runTask(controller.runExtensionAction(action(0), {QStringLiteral("d1")},
                                                       view(QString(), {}))),
                 std::runtime_error);
    // The view still has its type, so this second call gets past the first check and fails on the
    // action's empty tenant id.
    ServiceSettings::instance().setOverride(
        QLatin1String(DorvikSearchViewActionExtension::kTenantSetting), QString());
    EXPECT_THROW(runTask(controller.runExtensionAction(action(0), {QStringLiteral("d1")},
                                                       view(QString(), {kDorvikTenant}))),
                 std::runtime_error);
    // Both calls must fail before a client is looked up, not merely before something is sent.
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(peer.restRequests().empty());
}

// A refused post was counted as done; it now reaches the caller with the status.
TEST_F(ExtensionsControllerTest, ARefusedPostReachesTheCaller) {
    peer.setScenario({{"rest", {{"/api/import", 503}}}});
    // A try block instead of EXPECT_THROW, because the message is checked for the status as well
    // as the type.
    try {
        runTask(controller.runExtensionAction(action(0), {QStringLiteral("d1")},
                                              view(QString(), {kDorvikTenant})));
        ADD_FAILURE() << "a refused post counted as done";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("503"), std::string::npos) << e.what();
    }
}

TEST_F(ExtensionsControllerTest, TheDownloadReplacesTheFileOnlyAfterASuccess) {
    // Must match the file name fixed in the controller's download().
    const QString target = downloads.filePath(QStringLiteral("multicash.csv"));
    const SearchView qbView(view(QString(), {kQbTenant}));
    peer.setScenario({{"csv", "first\n"}});
    // No document ids are passed: a download action returns before the ids are used.
    runTask(controller.runExtensionAction(action(1), {}, qbView));
    EXPECT_EQ(test::readFile(target), "first\n");
    peer.setScenario({{"csv", "second\n"}});
    runTask(controller.runExtensionAction(action(1), {}, qbView));
    EXPECT_EQ(test::readFile(target), "second\n");
    // Each failing answer must raise and leave the content of the second download in place.
    for (const json& rule : {json(500), json("html500")}) {
        SCOPED_TRACE(rule.dump());
        peer.setScenario({{"rest", {{"/stockwise/automate/invoice_csv", rule}}}});
        // A failed download was only printed; the caller hears of it now.
        EXPECT_THROW(runTask(controller.runExtensionAction(action(1), {}, qbView)), std::exception);
        EXPECT_EQ(test::readFile(target), "second\n");
    }
    // A single entry also shows that no temporary file remains after the failed downloads.
    EXPECT_EQ(QDir(downloads.path()).entryList(QDir::Files), QStringList{"multicash.csv"});
    EXPECT_EQ(peer.restRequests().at(0)["method"], "GET");
}
