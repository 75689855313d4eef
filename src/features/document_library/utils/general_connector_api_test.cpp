// The general connector API: which connector API answers which connection kind, site order,
// administrator checks that never fail, the owner merge and groupBy's order. The connector APIs
// of kinds are stand-ins here; each kind's own API is tested against its service's fake.
#include "features/document_library/utils/general_connector_api.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>

#include "features/document_library/cubit/registry_test_doubles.h"
#include "models/not_found_error.h"
#include "support/test_support.h"
#include "utils/logger.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

// A connector API of one kind: fixed sites, a recorded admin answer (or failure) per
// connection, an owner map, and a delay per connection so that checks finish out of order.
class StandInApi : public IConnectorApi,
                   public IConnectorAdminCheck,
                   public IConnectorOwnerCheck,
                   public ILibrarySelectionSource {
public:
    explicit StandInApi(QString key) : key_(std::move(key)) {}
    QString key() const override { return key_; }
    QCoro::Task<std::vector<SharePointSite>> getSites(const TenantInfo&) override {
        // Counted before the possible failure, so a refused call counts as asked too.
        ++siteCalls;
        if (failSites) throw std::runtime_error("provider down");
        // Copied: QCoro moves a returned non-const lvalue away.
        co_return std::vector<SharePointSite>(sites);
    }
    QCoro::Task<std::vector<SharePointDocLibrary>> getDocumentLibraries(
        const SharePointSite&, const TenantInfo&) override {
        co_return std::vector<SharePointDocLibrary>(libraries);
    }
    QCoro::Task<bool> userIsAdmin(const TenantInfo& connection) override {
        // Copied before the wait, so the code after it does not depend on the caller's reference.
        const QString id = connection.tenantId;
        // Recorded before the wait: the list shows the order of asking, not of finishing.
        adminAsked.push_back(id);
        // A connection without an entry waits 0 ms, which skips the timer and lets the check
        // finish without suspending.
        const int wait = delayMs.value(id, 0);
        if (wait > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(wait));
        // Failure wins over the administrator list, so a connection may stand in both and still
        // fail.
        if (failingAdmin.contains(id)) throw std::runtime_error("token expired");
        co_return admins.contains(id);
    }
    // Copied for the same reason as the sites: the owners must still be there at the next call.
    QCoro::Task<OwnerMap> userIsOwner() override { co_return OwnerMap(owners); }
    QCoro::Task<std::vector<LibrarySelectionItem>> getLibrarySelectionItems(
        const QString& tenantId) override {
        co_return std::vector<LibrarySelectionItem>{{tenantId, key_, {}, key_, std::nullopt}};
    }
    QCoro::Task<DocumentLibraryInfo> getConfigBySelection(
        const LibrarySelectionItem& item) override {
        // The chosen `id1` comes back as the library id, so a test can see that its own choice
        // arrived.
        co_return DocumentLibraryInfo{lib(item.id1), site(key_), item.tenantId};
    }

    std::vector<SharePointSite> sites;
    std::vector<SharePointDocLibrary> libraries;
    QSet<QString> admins;
    QSet<QString> failingAdmin;
    QHash<QString, int> delayMs;
    OwnerMap owners;
    bool failSites = false;
    int siteCalls = 0;
    std::vector<QString> adminAsked;

private:
    QString key_;
};

// The display name is set explicitly because it is what the site order is built from.
SharePointSite named(const QString& name) {
    SharePointSite s = site(name);
    s.displayName = name;
    return s;
}

std::vector<QString> names(const std::vector<SharePointSite>& sites) {
    std::vector<QString> out;
    for (const auto& s : sites) out.push_back(s.displayName);
    return out;
}

class GeneralConnectorApiTest : public testing::Test {
protected:
    StandInApi sharePoint{"SP"}, dorvik{"dorvik"}, dracoon{"DRACOON"}, personal{"personal"},
        local{"local"}, confluence{"confluence"}, zoho{"zoho"}, budibase{"budibase"};
    // Kinds whose API is not registered at the moment of asking.
    QSet<QString> unregistered;
    // Handed to the API by reference at every read, so a test may replace the connections after
    // `SetUp` has built the API.
    DocumentLibrariesState state;
    std::unique_ptr<GeneralConnecorApi> api;

    void SetUp() override {
        auto find = [this](StandInApi& a) {
            return [this, &a]() -> IConnectorApi* {
                return unregistered.contains(a.key()) ? nullptr : &a;
            };
        };
        // Positional: the order must follow the fields of `ConnectorApiLookup`. All have the same
        // type, so two swapped entries would still compile and answer for each other's kind.
        ConnectorApiLookup lookup{find(sharePoint), find(dorvik),  find(dracoon),
                                  find(personal),   find(local),   find(confluence),
                                  find(zoho),       find(budibase)};
        api = std::make_unique<GeneralConnecorApi>(
            lookup, [this]() -> const DocumentLibrariesState& { return state; });
    }
};

}  // namespace

TEST_F(GeneralConnectorApiTest, EachKeyReachesItsKindsApiAndOthersAnswerNothing) {
    struct Case {
        QString key;
        StandInApi* expected;  // null: no row, no request
    };
    // The last six keys have no row. "sp" and "Confluence" differ from a known key only in case,
    // "OneDriveP" and "OneDriveB" only by a last letter, so neither a loose comparison nor a
    // prefix match would pass.
    const std::vector<Case> cases{{"SP", &sharePoint},
                                  {"dorvik", &dorvik},
                                  {"DRACOON", &dracoon},
                                  {"local", &local},
                                  {"OneDrive", &personal},
                                  {"GDRIVE", &personal},
                                  {"confluence", &confluence},
                                  {"zoho", &zoho},
                                  {"budibase", &budibase},
                                  {"iCloud", nullptr},
                                  {"OneDriveP", nullptr},
                                  {"OneDriveB", nullptr},
                                  {"sp", nullptr},
                                  {"Confluence", nullptr},
                                  {"", nullptr}};
    for (const Case& c : cases) {
        std::vector<StandInApi*> all{&sharePoint, &dorvik,     &dracoon, &personal,
                                     &local,      &confluence, &zoho,    &budibase};
        for (StandInApi* a : all) {
            a->siteCalls = 0;
            a->sites = {named(a->key())};
        }
        const auto sites = runTask(api->getSites(tenant("T", c.key)));
        // All eight are checked, not just the expected one, so a key that reached a second API as
        // well would be noticed.
        for (StandInApi* a : all)
            EXPECT_EQ(a->siteCalls, a == c.expected ? 1 : 0)
                << c.key.toStdString() << " asked " << a->key().toStdString();
        EXPECT_EQ(sites.size(), c.expected ? 1u : 0u) << c.key.toStdString();
    }
    // Nine rows from eight APIs, because the personal one stands twice.
    EXPECT_EQ(api->connectorApis().size(), 9u);
}

TEST_F(GeneralConnectorApiTest, AKindWhoseApiIsNotRegisteredYetAnswersEmptyLists) {
    unregistered = {"DRACOON", "dorvik", "personal"};
    // Removing the one personal API must silence both of its keys.
    for (const char* key : {"DRACOON", "dorvik", "GDRIVE", "OneDrive"}) {
        EXPECT_TRUE(runTask(api->getSites(tenant("T", key))).empty()) << key;
        EXPECT_TRUE(runTask(api->getDocumentLibraries(site("S"), tenant("T", key))).empty());
    }
    // Registered a moment later: the next call finds it.
    unregistered.clear();
    dracoon.sites = {named("Room")};
    EXPECT_EQ(runTask(api->getSites(tenant("T", "DRACOON"))).size(), 1u);
}

TEST_F(GeneralConnectorApiTest, SitesAreSortedByLowerCasedNameAndLibrariesKeepTheirOrder) {
    struct Case {
        std::vector<QString> given;
        std::vector<QString> sorted;
    };
    // Names are compared as lower-cased text, not by number or by language: "a10" comes before
    // "a9" because 1 is less than 9, "b" before "B1" as its prefix, and "ÄRGER" last because ä has
    // a higher code than z.
    const std::vector<Case> cases{
        {{"beta", "Alpha", "gamma"}, {"Alpha", "beta", "gamma"}},
        {{"Zeta", "zeta2", "ÄRGER", "a"}, {"a", "Zeta", "zeta2", "ÄRGER"}},
        {{"b", "B1", "a10", "a9"}, {"a10", "a9", "b", "B1"}},
        {{}, {}}};
    for (const Case& c : cases) {
        sharePoint.sites.clear();
        for (const QString& n : c.given) sharePoint.sites.push_back(named(n));
        EXPECT_EQ(names(runTask(api->getSites(tenant("T", "SP")))), c.sorted);
    }
    // Given out of alphabetical order on purpose: z first and m last in the answer show that
    // libraries are passed on unsorted.
    sharePoint.libraries = {lib("z"), lib("a"), lib("m")};
    const auto libraries = runTask(api->getDocumentLibraries(site("S"), tenant("T", "SP")));
    ASSERT_EQ(libraries.size(), 3u);
    EXPECT_EQ(libraries[0].id, "z");
    EXPECT_EQ(libraries[2].id, "m");
}

TEST_F(GeneralConnectorApiTest, AProviderFailurePassesToTheCaller) {
    // Listings, unlike administrator checks, must not turn a provider's failure into an empty
    // answer.
    sharePoint.failSites = true;
    EXPECT_THROW(runTask(api->getSites(tenant("T", "SP"))), std::runtime_error);
}

TEST_F(GeneralConnectorApiTest, ChoicesOnlyForIndividualStorageAndSharePoint) {
    state.connections = std::vector<TenantInfo>{tenant("s", "SP"), tenant("d", "dorvik"),
                                                tenant("r", "DRACOON"), tenant("z", "zoho")};
    struct Case {
        QString tenantId;
        bool choices;
    };
    for (const Case& c : std::vector<Case>{{"S", true}, {"d", true}, {"r", false}, {"z", false}}) {
        const auto items = runTask(api->getLibrarySelectionItems(c.tenantId));
        EXPECT_EQ(items.size(), c.choices ? 1u : 0u) << c.tenantId.toStdString();
        LibrarySelectionItem item{c.tenantId, "id1", {}, "t", std::nullopt};
        if (c.choices) {
            EXPECT_EQ(runTask(api->getConfigBySelection(item)).lib.id, "id1");
        } else {
            // Caught by hand because the text matters too; ADD_FAILURE reports the case in which
            // nothing is thrown.
            try {
                runTask(api->getConfigBySelection(item));
                ADD_FAILURE() << "no error for " << c.tenantId.toStdString();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Unsupported connection type");
            }
        }
    }
    // An unknown connection is an error here, not an empty list.
    EXPECT_THROW(runTask(api->getLibrarySelectionItems("nobody")), NotFoundError);
}

TEST_F(GeneralConnectorApiTest, AdministratorRulePerKindNeverFails) {
    state.connections = std::vector<TenantInfo>{
        tenant("sp", "SP"),        tenant("dv", "dorvik"),   tenant("dc", "DRACOON"),
        tenant("od", "OneDriveP"), tenant("gd", "GDRIVE"),   tenant("cf", "confluence"),
        tenant("zo", "zoho"),      tenant("bb", "budibase"), tenant("lo", "local"),
        tenant("bad", "SP"),       tenant("nokey", "")};
    for (StandInApi* a :
         {&sharePoint, &dorvik, &dracoon, &personal, &confluence, &zoho, &budibase, &local})
        a->admins = {"sp", "dv", "dc", "od", "gd", "cf", "zo", "bb", "lo"};
    sharePoint.failingAdmin = {"bad"};
    struct Case {
        QString tenantId;
        bool admin;
    };
    const std::vector<Case> cases{{"SP", true},   {"dv", true},      {"dc", true},
                                  {"od", false},  {"gd", false},     {"cf", false},
                                  {"zo", false},  {"bb", false},     {"lo", false},
                                  {"bad", false}, {"nobody", false}, {"nokey", false}};
    for (const Case& c : cases)
        EXPECT_EQ(runTask(api->userIsAdmin(c.tenantId)), c.admin) << c.tenantId.toStdString();
    // Kinds without administrators were never asked.
    for (StandInApi* a : {&personal, &confluence, &zoho, &budibase, &local})
        EXPECT_TRUE(a->adminAsked.empty()) << a->key().toStdString();
}

TEST_F(GeneralConnectorApiTest, AdminTenantsInFinishingOrderDespiteAFailingCheck) {
    state.connections = std::vector<TenantInfo>{tenant("slow", "SP"), tenant("broken", "SP"),
                                                tenant("fast", "DRACOON"), tenant("no", "dorvik"),
                                                tenant("here", "local")};
    // "broken" is listed as an administrator as well, so its absence from the result can only come
    // from its failure.
    sharePoint.admins = {"slow", "broken"};
    sharePoint.failingAdmin = {"broken"};
    // The fast connection has no delay and finishes first, "broken" throws after 10 ms and the
    // slow one answers after 60 ms, so the result is fast, slow although slow was started first.
    sharePoint.delayMs = {{"slow", 60}, {"broken", 10}};
    dracoon.admins = {"fast"};
    const auto admins = runTask(api->getAdminTenants());
    EXPECT_EQ(ids(admins), (std::vector<QString>{"fast", "slow"}));
    // The checks ran side by side: all were asked before the slow one answered.
    EXPECT_EQ(sharePoint.adminAsked.size(), 2u);

    // Without connections no check is started: the list is empty and the question for any
    // administrator is false.
    state.connections = std::vector<TenantInfo>{};
    EXPECT_TRUE(runTask(api->getAdminTenants()).empty());
    EXPECT_FALSE(runTask(api->userIsAnyAdmin()));
}

TEST_F(GeneralConnectorApiTest, AnyAdminAsksOneAfterTheOtherAndStopsAtTheFirst) {
    state.connections =
        std::vector<TenantInfo>{tenant("a", "SP"), tenant("b", "dorvik"), tenant("c", "DRACOON")};
    // The failure of the first connection counts as false and must not end the search; the second
    // then answers true, and the third is never asked.
    sharePoint.failingAdmin = {"a"};
    dorvik.admins = {"b"};
    dracoon.admins = {"c"};
    EXPECT_TRUE(runTask(api->userIsAnyAdmin()));
    EXPECT_TRUE(dracoon.adminAsked.empty());
    // With no administrator left, the search runs through all three connections and ends with
    // false.
    dorvik.admins.clear();
    dracoon.admins.clear();
    EXPECT_FALSE(runTask(api->userIsAnyAdmin()));
}

// SharePoint sets the places of L1, L2 and L3, then D1 and P1 follow. DRACOON comes last: it turns
// L3 and L1 to true where they stand and appends only R1, so its own order of L3 before L1 leaves
// no trace.
TEST_F(GeneralConnectorApiTest, OwnerMapsMergeInKindOrderLaterReplacingEarlier) {
    sharePoint.owners = {{"L1", false}, {"L2", true}, {"L3", false}};
    dorvik.owners = {{"D1", true}};
    personal.owners = {{"P1", true}};
    dracoon.owners = {{"L3", true}, {"R1", false}, {"L1", true}};
    const OwnerMap merged = runTask(api->userIsOwner());
    const OwnerMap expected{{"L1", true}, {"L2", true}, {"L3", true},
                            {"D1", true}, {"P1", true}, {"R1", false}};
    EXPECT_EQ(merged, expected);

    // A kind not registered yet contributes nothing.
    unregistered = {"DRACOON"};
    // Position 2 is still L3, but without DRACOON's answer it keeps the false from SharePoint.
    EXPECT_EQ(runTask(api->userIsOwner()).at(2), (std::pair<QString, bool>{"L3", false}));
}

namespace {
// At file level because Qt takes the message handler as a plain function pointer, which cannot
// capture a test's variable. Atomic because Qt may call the handler from any thread that logs.
std::atomic<int> consoleMessages{0};
void countConsoleMessage(QtMsgType, const QMessageLogContext&, const QString&) {
    ++consoleMessages;
}
}  // namespace

// The owner check runs at every signed-in start: its note goes to the log file at debug level,
// never to the console.
TEST_F(GeneralConnectorApiTest, OwnerCheckNotesItsRunInTheLogNotOnTheConsole) {
    QTemporaryDir folder;
    const QString logPath = folder.filePath(QStringLiteral("log.txt"));
    // The logger is shared by the whole process, so its path is remembered here and put back
    // before the temporary folder is removed at the end of the test.
    const QString previous = logger().outputPath();
    logger().setOutputPath(logPath);
    consoleMessages = 0;
    // Installed only around the one call, so messages from the set-up or from other tests are not
    // counted.
    const QtMessageHandler before = qInstallMessageHandler(countConsoleMessage);
    runTask(api->userIsOwner());
    qInstallMessageHandler(before);
    logger().setOutputPath(previous);
    EXPECT_EQ(consoleMessages, 0);
    // The log line proves that the note was written at all; without it, a silent console could
    // also mean that nothing was logged.
    EXPECT_TRUE(readFile(logPath).contains("[D]  Running User Owner Check..."));
}

TEST(GroupByTest, KeysInFirstSeenOrderListsInSequenceOrder) {
    struct Case {
        std::vector<QString> items;  // "key:value"
        QString grouped;             // "key=v,v;key=v"
    };
    // The second case mixes its keys: b is seen first and so leads, although a sorts before it,
    // and each list keeps the sequence of its values. The last case shows that B and b are
    // separate groups.
    const std::vector<Case> cases{{{}, ""},
                                  {{"b:1", "a:2", "b:3", "c:4", "a:5"}, "b=1,3;a=2,5;c=4"},
                                  {{"x:1", "x:2", "x:3"}, "x=1,2,3"},
                                  {{"B:1", "b:2"}, "B=1;b=2"}};
    for (const Case& c : cases) {
        const auto groups =
            groupBy(c.items, [](const QString& item) { return item.section(':', 0, 0); });
        // The groups are flattened into one text, so that a single comparison covers the order of
        // the keys and of the values in each list.
        QStringList parts;
        for (const auto& [key, list] : groups) {
            QStringList values;
            for (const QString& item : list) values.append(item.section(':', 1));
            parts.append(key + '=' + values.join(','));
        }
        EXPECT_EQ(parts.join(';'), c.grouped);
    }
}
