// The individual-storage connector API against the service's peer (tests/peers/dorvik): sites,
// both library paths, library choices, the configuration, and the admin and owner checks with an
// expired token.
#include <gtest/gtest.h>

#include "features/document_library/utils/dorvik_api.h"
#include "peers/dorvik/dorvik_peer.h"
#include "support/test_support.h"
#include "utils/auth/client/http_client.h"
#include "utils/auth/client/http_status_error.h"

using namespace corvanta;
using corvanta::test::runTask;
using nlohmann::json;

namespace {

// The connection's client in small: its token, and one refresh after a 401.
class DorvikApiTokenStep : public HttpInterceptor {
public:
    // Keeps a reference, so the peer must outlive the interceptor.
    explicit DorvikApiTokenStep(test::DorvikPeer& peer) : peer_(peer) {}
    QString token = QStringLiteral("token-1");
    // Counts the renewals, which lets a test prove that exactly one took place.
    int refreshes = 0;
    // Sends with the current token and passes through anything but a 401. After a 401 it renews
    // and sends once more; that second answer is returned whatever its status, so a token that
    // stays refused cannot cause a loop.
    QCoro::Task<HttpResponse> intercept(HttpRequest request, Next next) override {
        request.setHeader("Authorization", "Bearer " + token.toUtf8());
        HttpResponse answer = co_await next(request);
        if (answer.status != 401) co_return answer;
        ++refreshes;
        // The first renewal gives "token-2", the second "token-3".
        token = QStringLiteral("token-%1").arg(refreshes + 1);
        // The peer has to know the new token before the repeat is sent, or the repeat would be
        // refused as well.
        peer_.acceptToken(token);
        request.setHeader("Authorization", "Bearer " + token.toUtf8());
        co_return co_await next(request);
    }

private:
    test::DorvikPeer& peer_;
};

// Wires a DorvikApi to the peer through one real HttpClient. The member order matters on
// destruction: api is declared last and goes first, while the client and connection its services
// refer to still exist.
class DorvikApiTest : public testing::Test {
protected:
    // One peer serves all tests, which is why SetUp resets it.
    test::DorvikPeer& peer = test::DorvikPeer::shared();
    HttpClient client{std::chrono::seconds(10)};
    std::shared_ptr<DorvikApiTokenStep> tokens = std::make_shared<DorvikApiTokenStep>(peer);
    TenantInfo connection;
    std::vector<DocumentLibraryInfo> libraries;
    std::unique_ptr<DorvikApi> api;

    void SetUp() override {
        peer.trust();
        peer.reset();
        // Must match the initial value of the interceptor's token; otherwise the tests would begin
        // with a renewal.
        peer.acceptToken(QStringLiteral("token-1"));
        client.addInterceptor(tokens);
        connection.tenantId = QStringLiteral("dorvik") + peer.host();
        connection.key = QStringLiteral("dorvik");
        BaseAuthConfig config;
        config.key = QStringLiteral("dorvik");
        config.host = peer.host();
        connection.authConfig = config;
        // The services read the fixture's members at call time, so a test may fill `libraries`
        // after the API is built. The client is the same for any tenant id.
        api = std::make_unique<DorvikApi>(
            DorvikApiServices{[this](const QString&) { return &client; },
                              [this](const QString& id) {
                                  // Ignoring case lets a test look the connection up by its
                                  // upper-cased id.
                                  if (id.compare(connection.tenantId, Qt::CaseInsensitive) != 0)
                                      throw std::runtime_error("no such connection");
                                  return connection;
                              },
                              [this] { return libraries; }});
    }
    // Builds a library row of 15 elements, indexes 0 to 14, all null except those
    // getDocumentLibraries reads: 1 for the name, 12 and 13 for the description, 14 for the id.
    // The id is passed as JSON so that a number or null can be tried too.
    static json row(const char* name, const char* mandant, const char* region, json id) {
        json r = json::array();
        for (int i = 0; i < 15; ++i) r.push_back(nullptr);
        r[1] = name;
        r[12] = mandant;
        r[13] = region;
        r[14] = std::move(id);
        return r;
    }
};

TEST_F(DorvikApiTest, SitesLibrariesAndChoices) {
    // The four rows cover the id forms: a text, the "_ALL_" entry, the number 42 and null.
    peer.setSwitches(
        {{"sites", json::array({json::array({"s1", "Zeta"}), json::array({"s2", "beta"})})},
         {"libraryRows",
          {{"s1", {row("alpha", "Mandant", "Nord", "L1"), row("All", "x", "y", "_ALL_")}},
           {"s2", {row("Gamma", "M", "S", 42), row("Broken", "M", "S", nullptr)}}}}});
    const auto sites = runTask(api->getSites(connection));
    ASSERT_EQ(sites.size(), 2u);
    EXPECT_EQ(sites[0].displayName, "Zeta");
    EXPECT_EQ(peer.requests("/dorvik/api/cclistownstbs")[0]["headers"]["apilevel"], "1");

    const auto libs = runTask(api->getDocumentLibraries(sites[0], connection));
    // Site s1 has two rows, but "_ALL_" is left out.
    ASSERT_EQ(libs.size(), 1u);
    EXPECT_EQ(libs[0].description, QString("Mandant - Nord"));

    const auto items = runTask(api->getLibrarySelectionItems(connection.tenantId.toUpper()));
    // Of four rows two remain: "_ALL_" is dropped by getDocumentLibraries and the null id by
    // librarySelectionItems.
    ASSERT_EQ(items.size(), 2u);
    // Sorting compares "beta gamma" with "zeta alpha", so the library of the second site comes
    // first although its own name sorts after "alpha".
    EXPECT_EQ(items[0].title, "Gamma");
    EXPECT_EQ(items[0].id1, "42");
    EXPECT_EQ(items[1].title, "alpha");

    const DocumentLibraryInfo chosen = DorvikApi::configBySelection(items[0]);
    EXPECT_EQ(chosen.lib.id, "42");
    EXPECT_EQ(chosen.site.id, "s2");
    // A selection carries over ids alone, so the name is empty.
    EXPECT_TRUE(chosen.lib.name.isEmpty());

    // The older path after a 404, chosen per call; both unknown: a clear failure.
    struct Case {
        const char* mode;
        std::size_t first, older;
        bool fails;
    };
    // Both cases expect one request on each path; they differ in whether the older path answers. A
    // choice remembered from the first case would leave the second with no request on the first
    // path.
    for (const Case& c : {Case{"first", 1, 1, false}, Case{"both", 1, 1, true}}) {
        peer.setSwitches(
            {{"libraries404", c.mode}, {"libraryRows", {{"s1", {row("alpha", "M", "N", "L1")}}}}});
        // The peer has already recorded requests from the steps above, so the counts are compared
        // as differences.
        const std::size_t first = peer.requests("/dorvik/api/CcListMandsCorvanta/s1").size();
        const std::size_t older = peer.requests("/dorvik/api/CcListMands/s1").size();
        if (c.fails) {
            EXPECT_THROW(runTask(api->getDocumentLibraries(sites[0], connection)), HttpStatusError);
        } else {
            EXPECT_EQ(runTask(api->getDocumentLibraries(sites[0], connection)).size(), 1u);
        }
        EXPECT_EQ(peer.requests("/dorvik/api/CcListMandsCorvanta/s1").size() - first, c.first);
        EXPECT_EQ(peer.requests("/dorvik/api/CcListMands/s1").size() - older, c.older);
    }

    peer.setSwitches({{"status", {{"/dorvik/api/cclistownstbs", 500}}}});
    try {
        runTask(api->getSites(connection));
        FAIL() << "a failing site list answers";
    } catch (const HttpStatusError& e) {
        // Comparing the exact text pins the status number in the message.
        EXPECT_STREQ(e.what(), "Error while loading sites 500");
    }
}

TEST_F(DorvikApiTest, AdminAndOwnerChecksSurviveAnExpiredToken) {
    // The first request now meets a 401, so the check succeeds only if the client renews and
    // repeats it.
    peer.expireToken(QStringLiteral("token-1"));
    peer.setSwitches(
        {{"admin", true},
         {"owners",
          {{{"driveId", 5}, {"isOwner", true}}, {{"driveId", "L2"}, {"isOwner", false}}}}});
    EXPECT_TRUE(runTask(api->isDorvikAdmin(connection)));
    EXPECT_EQ(tokens->refreshes, 1);
    // A 403 is not a 401: the interceptor leaves it alone and isDorvikAdmin turns it into false.
    peer.setSwitches({{"status", {{"/dorvik/GetAdminCheck", 403}}}});
    EXPECT_FALSE(runTask(api->isDorvikAdmin(connection)));

    peer.setSwitches(
        {{"owners",
          {{{"driveId", 5}, {"isOwner", true}}, {{"driveId", "L2"}, {"isOwner", false}}}}});
    DocumentLibraryInfo a;
    a.lib.id = QStringLiteral("5");
    a.tenantId = connection.tenantId;
    DocumentLibraryInfo b = a;
    b.lib.id = QStringLiteral("L2");
    DocumentLibraryInfo other = a;
    // tenantById throws for this id, so the library must be missing from both the request and the
    // result.
    other.tenantId = QStringLiteral("elsewhere");
    libraries = {a, b, other};
    const auto owners = runTask(api->userIsOwner());
    // OwnerMap is a vector, so this checks the order of the answers too. The peer's number 5 has
    // to arrive as the text "5".
    EXPECT_EQ(owners, (OwnerMap{{"5", true}, {"L2", false}}));
    EXPECT_EQ(peer.requests("/dorvik/GetDorvikPermissions").back()["body"], json({"5", "L2"}));
    // A failing service adds nothing and raises nothing.
    peer.setSwitches({{"notObject", {"/dorvik/GetDorvikPermissions"}}});
    EXPECT_TRUE(runTask(api->userIsOwner()).empty());
}

TEST_F(DorvikApiTest, ConfigurationOfAHost) {
    peer.setSwitches({{"config", {{"clientId", "cid"}, {"scope", {"openid", "email"}}}}});
    // The same announcement yields OAuth or Basic sign-in, depending on the password flag alone.
    const BaseAuthConfig oauth = runTask(DorvikApi::getConfig(peer.host(), false));
    EXPECT_EQ(oauth.authType, AuthType::oauth2);
    EXPECT_EQ(oauth.host, peer.host());
    const BaseAuthConfig basic = runTask(DorvikApi::getConfig(peer.host(), true));
    EXPECT_EQ(basic.authType, AuthType::basic);
    // With clientId absent, a valid scope is not enough.
    peer.setSwitches({{"config", {{"scope", {"openid"}}}}});
    EXPECT_THROW(runTask(DorvikApi::getConfig(peer.host(), false)), std::runtime_error);
}

}  // namespace
