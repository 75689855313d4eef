// The local disk and the data sources (Confluence, Zoho CRM, Budibase) against their peers
// (tests/peers/atlassian, zoho, budibase): listings, refused and expired credentials, busy
// services, bad entries, and a library refresh that keeps a source's libraries while the source
// is down.
#include "features/document_library/utils/web_source_apis.h"

#include <gtest/gtest.h>

#include <QTcpServer>

#include "features/document_library/cubit/registry_test_doubles.h"
#include "features/document_library/utils/general_connector_api.h"
#include "features/document_library/utils/local_api.h"
#include "features/storage/repositories/repository_errors.h"
#include "peers/source_peer.h"
#include "platform_implementation/volumes.h"
#include "support/authorised_test_client.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

using namespace corvanta;
using namespace corvanta::test;
using nlohmann::json;

namespace {

// The test fills `list` by hand, so the machine's own disks play no part. Path lookups answer
// nothing, which means the expected sites can come only from `list`.
class StandInVolumes : public Volumes {
public:
    std::vector<Volume> list;
    const std::vector<Volume>& volumes() const override { return list; }
    QStringList getVolumePaths(const QString&) const override { return {}; }
};

// A connection's authorised client against one peer: busy-service waits, the token under the
// kind's scheme, and one refresh after a 401 that brings `fresh` (none: the refresh fails).
struct SourceClient {
    // Both lambdas capture `this`, so the object must stay where it was built: a copy or move
    // would leave them reading the old one. `client` is also initialised before `token` and
    // `fresh`, so the lambdas may run only once construction is over.
    SourceClient(SourcePeer& peer, FakeClock& clock, QByteArray scheme)
        : peer(peer),
          client(authorisedTestClient(
              clock, QUrl(peer.origin()), [this] { return token; },
              [this]() -> std::optional<QString> {
                  // Without a fresh token the service is offered the refused one again.
                  ++refreshes;
                  if (!fresh) return token;
                  // The peer must accept the new token before the client gets it, or the repeated
                  // request would be refused as well. `this->` is needed because the bare name
                  // would mean the constructor's parameter, which the lambda does not capture.
                  this->peer.acceptToken(*fresh);
                  return fresh;
              },
              scheme)) {}
    SourcePeer& peer;
    std::unique_ptr<HttpClient> client;
    QString token = QStringLiteral("tok-1");
    std::optional<QString> fresh;
    int refreshes = 0;
};

class SourceApiTest : public testing::Test {
protected:
    FakeClock clock;
    HttpClient plain{std::chrono::seconds(5)};
    // Read when the password is asked for, not when the services are built, so a test can change
    // the key between two calls on the same API object.
    std::optional<QString> apiKey = QStringLiteral("key-1");

    // `authorised` may be null for a source that does not ask for the connection's client, as in
    // the Budibase test; it is dereferenced only when that function is called. The functions hold
    // bare pointers, so the fixture and the SourceClient must outlive the API that uses them.
    WebSourceServices services(SourceClient* authorised) {
        WebSourceServices s;
        s.connectionClient = [authorised](const QString&) { return authorised->client.get(); };
        s.plainClient = [this] { return &plain; };
        s.password = [this](QString) -> QCoro::Task<std::optional<QString>> { co_return apiKey; };
        return s;
    }
    // The peer is shared by name, so it is reset here to keep one test's switches and tokens out
    // of the next.
    SourcePeer& started(const QString& name) {
        SourcePeer& peer = SourcePeer::shared(name);
        peer.trust();
        peer.reset();
        return peer;
    }
    // Runs the task to its end and gives the exception's text. A task that succeeds gives "no
    // failure" and its result is dropped, so an unexpected success shows up as a mismatch in the
    // caller's check.
    template <class T>
    std::string failureOf(QCoro::Task<T>&& task) {
        try {
            runTaskDriving(clock, std::move(task));
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no failure";
    }
};

json site(const std::string& id, const std::string& name, const std::string& url) {
    return {{"id", id}, {"name", name}, {"url", url}, {"scopes", json::array()}};
}

}  // namespace

TEST(LocalApiTest, OneSitePerMountedVolumeAtItsFirstPath) {
    StandInVolumes volumes;
    // The first volume has two paths and yields one site, at "C:\"; the second has no path and
    // yields none; the third yields "/media/usb". Hence two sites from three volumes.
    volumes.list = {{{"C:\\", "D:\\mnt"}}, {{}}, {{"/media/usb"}}};
    LocalApi api(volumes);
    const auto sites = runTask(api.getSites(tenant("dev", "local")));
    ASSERT_EQ(sites.size(), 2u);
    EXPECT_EQ(sites[0].id, "C:\\");
    EXPECT_EQ(sites[0].webUrl, "C:\\");
    EXPECT_EQ(sites[0].displayName, "C:\\");
    EXPECT_EQ(sites[1].id, "/media/usb");
    EXPECT_THROW(runTask(api.getDocumentLibraries(sites[0], tenant("dev", "local"))),
                 UnsupportedOperationError);
}

TEST_F(SourceApiTest, ConfluenceSitesAndTheirOneLibrary) {
    SourcePeer& peer = started("atlassian");
    SourceClient client(peer, clock, "Bearer ");
    peer.acceptToken(client.token);
    ConfluenceApi api(services(&client), QUrl(peer.origin()));
    struct Case {
        std::string name;
        json switches;
        // The token a refresh brings. Without one the client offers the refused token again, so
        // the 401 stands.
        std::optional<QString> fresh;
        std::string failure;  // empty: two sites
    };
    // "busy once" passes when the client waits and asks again, with the fake clock driven past the
    // wait. "entry without url" has a good first entry, yet the whole listing must fail.
    const std::vector<Case> cases{
        {"listed",
         {{"sites", {site("c1", "Wiki", "https://w.test"), site("c2", "Ops", "https://o.test")}}},
         {},
         ""},
        {"busy once",
         {{"busy", {{"count", 1}, {"retryAfter", 5}}},
          {"sites", {site("c1", "Wiki", "u"), site("c2", "Ops", "u")}}},
         {},
         ""},
        {"entry without url",
         {{"sites", {site("c1", "Wiki", "u"), {{"id", "c2"}, {"name", "Ops"}}}}},
         {},
         "url"},
        {"refused token",
         {{"sites", json::array()}},
         std::nullopt,
         "Failed to load confluence sites. Status code: 401"},
        {"expired token refreshed",
         {{"sites", {site("c1", "Wiki", "u"), site("c2", "Ops", "u")}}},
         QStringLiteral("tok-2"),
         ""}};
    for (const Case& c : cases) {
        // The two refusal cases count on this reset dropping the "tok-1" that earlier cases had
        // accepted. The switches must be set after it, or they would be cleared too.
        peer.reset();
        peer.setSwitches(c.switches);
        client.token = QStringLiteral("tok-1");
        client.fresh = c.fresh;
        // Chosen by case name, so renaming either case means changing this line. In the expired
        // case "tok-1" meets a 401, the refresh makes the peer accept "tok-2", and the repeated
        // request lists both sites.
        const bool refused = c.name == "refused token" || c.name == "expired token refreshed";
        if (!refused) peer.acceptToken(client.token);
        if (c.failure.empty()) {
            const auto sites = runTaskDriving(clock, api.getSites(tenant("cf", "confluence")));
            ASSERT_EQ(sites.size(), 2u) << c.name;
            // The second site is used so that a library built from the wrong entry would show. No
            // request is sent here, so the clock need not be driven.
            const auto libs =
                runTask(api.getDocumentLibraries(sites[1], tenant("cf", "confluence")));
            ASSERT_EQ(libs.size(), 1u);
            EXPECT_EQ(libs[0].id, "c2");
            EXPECT_EQ(libs[0].name, "Ops");
            EXPECT_EQ(libs[0].webUrl, sites[1].webUrl);
        } else {
            // Looks for a part of the text, so the "url" case needs the message only to name the
            // missing member, not to have an exact wording.
            EXPECT_NE(failureOf(api.getSites(tenant("cf", "confluence"))).find(c.failure),
                      std::string::npos)
                << c.name;
        }
    }
}

TEST_F(SourceApiTest, ZohoOrganisationIsTheOnlySite) {
    SourcePeer& peer = started("zoho");
    SourceClient client(peer, clock, "Zoho-oauthtoken ");
    ZohoApi api(services(&client), QUrl(peer.origin()));
    struct Case {
        std::string name;
        json org;
        bool acceptToken;
        std::string failure;
    };
    // The first id is a number and the second a text. Expecting "7001" below therefore checks both
    // that the first entry is taken and that a numeric id is turned into text.
    const json two = {{{"id", 7001}, {"company_name", "First"}},
                      {{"id", "7002"}, {"company_name", "Second"}}};
    // An empty organisation list must fail, not list nothing. In the refused case the peer knows
    // no token and `fresh` is unset, so the refresh cannot help and the 401 reaches the listing.
    const std::vector<Case> cases{
        {"two organisations", two, true, ""},
        {"no organisation", json::array(), true, "no organisation"},
        {"no company name", {{{"id", 1}}}, true, "company_name"},
        {"refused token", two, false, "Failed to load zoho sites. Status code: 401"}};
    for (const Case& c : cases) {
        peer.reset();
        peer.setSwitches({{"org", c.org}});
        if (c.acceptToken) peer.acceptToken(client.token);
        if (c.failure.empty()) {
            const auto sites = runTaskDriving(clock, api.getSites(tenant("z", "zoho")));
            ASSERT_EQ(sites.size(), 1u);
            EXPECT_EQ(sites[0].id, "7001");
            EXPECT_EQ(sites[0].displayName, "First");
            const auto libs = runTask(api.getDocumentLibraries(sites[0], tenant("z", "zoho")));
            // The library carries the fixed name "CRM", not the organisation's name "First", while
            // its id is the site's.
            EXPECT_EQ(libs.at(0).name, "CRM");
            EXPECT_EQ(libs.at(0).id, "7001");
        } else {
            EXPECT_NE(failureOf(api.getSites(tenant("z", "zoho"))).find(c.failure),
                      std::string::npos)
                << c.name;
        }
    }
}

TEST_F(SourceApiTest, BudibasePublishedAppsBehindTheApiKey) {
    SourcePeer& peer = started("budibase");
    // No authorised client is given: a listing that asked for one would dereference null, so this
    // also checks that Budibase keeps to the plain client and the key.
    BudibaseApi api(services(nullptr));
    TenantInfo connection = tenant("bb", "budibase");
    // Typed with a scheme and a trailing slash, so the listing works only if the login is reduced
    // to its host first.
    connection.login = QStringLiteral("https://") + peer.host() + QStringLiteral("/");
    const json apps = {{{"_id", "app_1"}, {"name", "Orders"}, {"status", "published"}},
                       {{"_id", "app_dev"}, {"name", "Draft"}, {"status", "development"}}};
    peer.setSwitches({{"apiKey", "key-1"}, {"apps", apps}});
    const auto sites = runTaskDriving(clock, api.getSites(connection));
    ASSERT_EQ(sites.size(), 1u);
    EXPECT_EQ(sites[0].id, "app_1");
    EXPECT_EQ(runTask(api.getDocumentLibraries(sites[0], connection)).at(0).name, "Budibase App");
    // The last logged request is the application search. It must carry the key in its own header
    // and no authorization header, since the plain client adds no credential.
    const json sent = peer.log().back();
    EXPECT_EQ(sent["headers"].value("x-budibase-api-key", ""), "key-1");
    EXPECT_FALSE(sent["headers"].contains("authorization"));

    apiKey = QStringLiteral("wrong");
    // Compared in full, unlike the Confluence and Zoho checks: the service's error body must go to
    // the console only and not into the exception.
    EXPECT_EQ(failureOf(api.getSites(connection)),
              "Failed to load budibase sites. Status code: 401");
    apiKey = std::nullopt;
    EXPECT_NE(failureOf(api.getSites(connection)).find("API key"), std::string::npos);

    // A host that does not answer fails rather than listing nothing.
    apiKey = QStringLiteral("key-1");
    // Listening for a moment finds a free port, and closing it leaves an address where nobody
    // answers. The port has to be read before close(), since a server that is not listening
    // reports 0.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    connection.login = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    // The text comes from the network layer, so the test asks only that some failure is raised.
    EXPECT_NE(failureOf(api.getSites(connection)), "no failure");
}

TEST(BudibaseHostTest, TypedHostsAreReducedToAHostOrRefused) {
    struct Case {
        QString typed;
        std::optional<QString> host;
    };
    const std::vector<Case> cases{
        {"budi.example.com", QStringLiteral("budi.example.com")},
        {"https://budi.example.com/", QStringLiteral("budi.example.com")},
        {"HTTP://budi.example.com:8443//", QStringLiteral("budi.example.com:8443")},
        {"  budi.test  ", QStringLiteral("budi.test")},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"budi.test/api/evil", std::nullopt},
        {"budi.test?x=1", std::nullopt},
        {"user@budi.test", std::nullopt},
        {"budi test", std::nullopt},
        {"evil.test#budi.test", std::nullopt},
        {"ftp://budi.test", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(budibaseHost(c.typed), c.host) << c.typed.toStdString();
}

// The registry's full refresh with the Confluence service down keeps that connection's
// libraries (and so its tabs), while another connection is refreshed as usual.
class SourceDownRefreshTest : public RegistryTest {};

TEST_F(SourceDownRefreshTest, AFullRefreshWithTheSourceDownKeepsItsLibraries) {
    HttpClient plainClient(std::chrono::seconds(5));
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl deadRoot(QStringLiteral("https://127.0.0.1:%1").arg(closed.serverPort()));
    closed.close();
    WebSourceServices sources;
    // A client without a token is enough, because the connection fails before a credential could
    // matter. The Confluence listing uses only this function; the other two just complete the
    // struct.
    sources.connectionClient = [&plainClient](const QString&) { return &plainClient; };
    sources.plainClient = [&plainClient] { return &plainClient; };
    sources.password = [](QString) -> QCoro::Task<std::optional<QString>> {
        co_return std::nullopt;
    };
    ConfluenceApi confluence(sources, deadRoot);

    DocumentLibrariesState s;
    s.connections = std::vector<TenantInfo>{tenant("C", "confluence"), tenant("A", "SP")};
    s.myLibraries = {library("wiki", "C", "wiki"), library("A1", "A", "SA1")};
    // The cubit is built on this store further down, so the state has to be in place before that.
    storeState(s);
    // Qualified to pick the test support's function, which gives a site; the helper of the same
    // name in this file gives JSON for the peer.
    api->sites["A"] = {corvanta::test::site("SA1")};
    api->libraries["SA1"] = {lib("A1")};
    // SharePoint from the stand-in, Confluence from the real API.
    class Split : public IGeneralConnectorApi {
    public:
        // Keeps references only, so both APIs must outlive this object.
        Split(IGeneralConnectorApi& other, ConfluenceApi& c) : other_(other), c_(c) {}
        QCoro::Task<std::vector<SharePointSite>> getSites(const TenantInfo& t) override {
            if (t.keyText() == "confluence") return c_.getSites(t);
            return other_.getSites(t);
        }
        QCoro::Task<std::vector<SharePointDocLibrary>> getDocumentLibraries(
            const SharePointSite& site, const TenantInfo& t) override {
            if (t.keyText() == "confluence") return c_.getDocumentLibraries(site, t);
            return other_.getDocumentLibraries(site, t);
        }

    private:
        IGeneralConnectorApi& other_;
        ConfluenceApi& c_;
    } split(*api, confluence);
    DocumentLibraryServices wired = services();
    wired.connectorApi = &split;
    cubit = std::make_unique<DocumentLibrariesCubit>(*store, clock, wired);
    // The refresh starts only after the cubit has dealt with its device id, so the two do not
    // overlap.
    ASSERT_TRUE(waitUntil([&] { return cubit->deviceIdHandled(); }));
    // An exception here would fail the test, so the refresh must absorb C's failure and still go
    // on to finish A.
    runTask(cubit->addAllLibraries());
    EXPECT_EQ(libraryIds(cubit->state().myLibraries), (std::vector<QString>{"wiki@C", "A1@A"}));
    // Keeping the entry is not enough: a library removed and added back would pass the check
    // above, but would leave a closed tab or a removal at the backend.
    EXPECT_TRUE(tabs->closed.empty());
    EXPECT_TRUE(backend->removed.empty());
}
