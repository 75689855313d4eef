/*
 * Tests the connection lists and their filter, the sign-in flow, and the checks that turn typed
 * input into a host. The flow tests run against a real registry with a fake API behind it and a
 * sign-in double that stores and reports a connection as the page would. The host checks send
 * their network traffic through a local peer acting as HTTP proxy, which records the tunnels
 * opened, while the code and registration lookups are answered from maps. Most cases are table
 * rows, and SCOPED_TRACE names the row that failed.
 */
#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>
#include <QNetworkProxy>

#include "features/auth/config/auth_configs.h"
#include "features/document_library/cubit/registry_test_doubles.h"
#include "features/document_library/utils/add_connection_flow.h"
#include "features/document_library/utils/host_checks.h"
#include "peers/backend/backend_peer.h"
#include "utils/localization.h"
#include "utils/service_settings.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

// Reduces entries to their keys; comparing the vectors checks the order as well as the selection.
std::vector<QString> entryKeys(const std::vector<ConnectionEntry>& entries) {
    std::vector<QString> out;
    for (const auto& e : entries) out.push_back(e.key);
    return out;
}

std::vector<QString> keys(std::initializer_list<const char*> list) {
    std::vector<QString> out;
    for (const char* k : list) out.push_back(QString::fromLatin1(k));
    return out;
}

}  // namespace

// Runs each search over both lists with firstRun off, then tests the iCloud rule on its own.
TEST(ConnectionEntries, SearchMatchesTitlesOnlyAndTheFirstRunHasNoICloud) {
    struct Row {
        const char* search;
        std::vector<QString> privateKeys;
        std::vector<QString> businessKeys;
    };
    // "micro" finds one private title and three business titles, in list order. "google drive"
    // finds an entry in each list because "Google Drive Business" contains it too.
    const Row rows[] = {
        {"micro", keys({"OneDriveP"}), keys({"OneDriveB", "SP", "TEAMS"})},
        {"", keys({"GDRIVE", "OneDriveP"}),
         keys({"budibase", "confluence", "DRACOON", "GDRIVEB", "dorvik", "OneDriveB", "SP", "TEAMS",
               "zoho"})},
        {"google drive", keys({"GDRIVE"}), keys({"GDRIVEB"})},
        // Words of descriptions only ("Connect …") match nothing.
        {"connect", {}, {}},
        {"nothing like this", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.search);
        const QString search = QString::fromLatin1(row.search);
        EXPECT_EQ(entryKeys(visibleConnectionEntries(privateConnections(), search, false)),
                  row.privateKeys);
        EXPECT_EQ(entryKeys(visibleConnectionEntries(businessConnections(), search, false)),
                  row.businessKeys);
    }
    // Neither built-in list holds an iCloud entry, so one is appended to a copy to give the
    // first-run rule something to drop.
    std::vector<ConnectionEntry> withICloud = privateConnections();
    withICloud.push_back({QStringLiteral("iCloud"), QStringLiteral("iCloud"), {}, {}});
    // The search is empty in both calls, so firstRun alone makes the difference between two keys
    // and three.
    EXPECT_EQ(entryKeys(visibleConnectionEntries(withICloud, {}, true)),
              keys({"GDRIVE", "OneDriveP"}));
    EXPECT_EQ(entryKeys(visibleConnectionEntries(withICloud, {}, false)),
              keys({"GDRIVE", "OneDriveP", "iCloud"}));
}

// Follows a dialog entry through its configuration to the step, and for the generic button to its
// label and icon as well.
TEST(ConnectionEntries, EachEntryLeadsToItsStepAndSignInButton) {
    struct Row {
        const char* entry;
        ConnectionStep step;
        const char* configKey;
        const char* label;
        const char* icon;
    };
    // Several entries share one configuration kind: GDRIVEB leads to GDRIVE, OneDriveB to
    // OneDriveP and TEAMS to SP. Rows with their own step have no label or icon.
    const Row rows[] = {
        {"GDRIVE", ConnectionStep::signInButton, "GDRIVE", "Sign in with Google", "google.png"},
        {"GDRIVEB", ConnectionStep::signInButton, "GDRIVE", "Sign in with Google", "google.png"},
        {"OneDriveP", ConnectionStep::signInButton, "OneDriveP", "Sign in with Microsoft",
         "ms.png"},
        {"OneDriveB", ConnectionStep::signInButton, "OneDriveP", "Sign in with Microsoft",
         "ms.png"},
        {"SP", ConnectionStep::signInButton, "SP", "Sign in with Microsoft", "ms.png"},
        {"TEAMS", ConnectionStep::signInButton, "SP", "Sign in with Microsoft", "ms.png"},
        {"zoho", ConnectionStep::signInButton, "zoho", "Sign in with Zoho Account", "zoho_crm.png"},
        {"dorvik", ConnectionStep::individualStorage, "dorvik", nullptr, nullptr},
        {"budibase", ConnectionStep::budibase, "budibase", nullptr, nullptr},
        {"confluence", ConnectionStep::confluence, "confluence", nullptr, nullptr},
        {"DRACOON", ConnectionStep::dracoon, "DRACOON", nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        const BaseAuthConfig config = AuthConfigs::forDialogEntry(QString::fromLatin1(row.entry));
        EXPECT_EQ(config.key, QString::fromLatin1(row.configKey));
        EXPECT_EQ(connectionStepOf(config), row.step);
        // Kinds with a step of their own do not use the generic button, so there is nothing more
        // to compare.
        if (!row.label) continue;
        EXPECT_EQ(signInButtonLabel(config), QString::fromLatin1(row.label));
        EXPECT_EQ(signInButtonIcon(config),
                  QStringLiteral("assets/images/provider_icons/") + QString::fromLatin1(row.icon));
    }
    // TEAMS takes the SP key, yet its configuration keeps a friendly name of its own.
    EXPECT_EQ(AuthConfigs::forDialogEntry(QStringLiteral("TEAMS")).friendlyName,
              QStringLiteral("Teams"));
}

namespace {

// A sign-in page double: stores `connection` in the registry as the sign-in would and reports it.
class AddConnectionFlowTest : public RegistryTest {
protected:
    // The script for one sign-in: what it stores (nothing when unset), what it answers, whether it
    // throws, and how often it was called.
    struct SignInDouble {
        std::optional<TenantInfo> stores;
        bool answer = true;
        bool throws = false;
        int calls = 0;
    };
    // A static function with pointer parameters, so the coroutine frame holds its own copies and
    // does not depend on the lambda that started it. The flow comes as a pointer to a pointer
    // because the hooks are built before the flow exists; it is read only after the sleep.
    static QCoro::Task<bool> signInStep(SignInDouble* d, DocumentLibrariesCubit* registry,
                                        AddConnectionFlow** flow) {
        // Counted before the wait, so a sign-in that later throws is counted too.
        ++d->calls;
        // A real suspension: run() returns to the test while the sign-in is still open, which the
        // busy test relies on.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (d->throws) throw std::runtime_error("the page broke");
        // The registry entry comes first, then the report, and both come before the answer,
        // because run() looks the connection up as soon as the sign-in has answered.
        if (d->stores) {
            registry->addNewConnection(*d->stores);
            (*flow)->connectionSaved(*d->stores);
        }
        co_return d->answer;
    }

    // The lambdas hold the fixture and the registry by reference, so both must outlive the flow.
    // hasSignInMethod and setupCompleted stay empty, which run() takes as "available" and
    // "completed".
    AddConnectionHooks hooks(DocumentLibrariesCubit& registry) {
        AddConnectionHooks h;
        h.signIn = [this, &registry](BaseAuthConfig) {
            return signInStep(&signIn, &registry, &flowPtr);
        };
        h.clearStore = [this] { ++cleared; };
        return h;
    }

    SignInDouble signIn;
    // Each test must point this at its flow before calling run() with a connection to store.
    AddConnectionFlow* flowPtr = nullptr;
    // Counts the calls of the clearStore hook.
    int cleared = 0;
};

}  // namespace

// tenant-b is added last and tenant-a is signed in to again, so choosing the list's last
// connection would give the wrong one.
TEST_F(AddConnectionFlowTest, SigningInAgainSelectsTheConnectionTheSignInStored) {
    auto& registry = start();
    registry.addNewConnection(tenant(QStringLiteral("tenant-a"), QStringLiteral("SP"), true));
    registry.addNewConnection(tenant(QStringLiteral("tenant-b"), QStringLiteral("GDRIVE"), false));
    api->sites[QStringLiteral("tenant-a")] = {site(QStringLiteral("SA"))};
    api->libraries[QStringLiteral("SA")] = {lib(QStringLiteral("LA"))};
    // The sign-in answers the id in other letters: ids are compared ignoring case.
    signIn.stores = tenant(QStringLiteral("TENANT-A"), QStringLiteral("SP"));
    AddConnectionFlow flow(registry, hooks(registry));
    // Set before run(), as the sign-in double reports through it.
    flowPtr = &flow;
    std::vector<bool> busy;
    QObject::connect(&flow, &AddConnectionFlow::busyChanged, [&](bool b) { busy.push_back(b); });

    // Starts as false so that the true expected below can only come from run() writing the answer.
    bool completed = false;
    EXPECT_EQ(runTask(flow.run(AuthConfigs::sharePoint(), false, &completed)),
              AddConnectionOutcome::added);
    EXPECT_TRUE(completed);
    // The id has the registry's spelling, not the "TENANT-A" the sign-in reported, since the
    // registry's record is what gets selected.
    EXPECT_EQ(registry.state().selectedWorkspaceId, QStringLiteral("tenant-a"));
    EXPECT_EQ(libraryIds(registry.state().myLibraries), std::vector<QString>{"LA@tenant-a"});
    // One change to busy and one back, with no repeated signals in between.
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    // This was not a first run, so the store must be left alone.
    EXPECT_EQ(cleared, 0);
}

// The home page shows while the new connection's libraries load: a connection the user chooses
// meanwhile stays chosen when the sign-in ends.
TEST_F(AddConnectionFlowTest, AConnectionChosenWhileTheLibrariesLoadStaysChosen) {
    auto& registry = start();
    registry.addNewConnection(tenant(QStringLiteral("tenant-b"), QStringLiteral("GDRIVE"), false));
    api->sites[QStringLiteral("tenant-a")] = {site(QStringLiteral("SA"))};
    api->libraries[QStringLiteral("SA")] = {lib(QStringLiteral("LA"))};
    // Holds back the site's answer long enough for the test to choose another connection while the
    // libraries are loading.
    api->delayMs[QStringLiteral("SA")] = 200;
    signIn.stores = tenant(QStringLiteral("tenant-a"), QStringLiteral("SP"), true);
    AddConnectionFlow flow(registry, hooks(registry));
    flowPtr = &flow;
    // The task starts running at the call and suspends in the sign-in; it is kept here and awaited
    // only after the other choice is made.
    auto running = flow.run(AuthConfigs::sharePoint(), false);
    // The choice has to come after run() has read choicesMade(); an earlier one would not count as
    // made during loading, and the new connection would be selected over it.
    ASSERT_TRUE(waitUntil([&] { return api->calls > 0; }));
    registry.setSelectedWorkspace(registry.getTenantById(QStringLiteral("tenant-b")));
    // The outcome is still `added`: it tells that the connection is registered and loaded, even
    // though another one stays selected.
    EXPECT_EQ(runTask(std::move(running)), AddConnectionOutcome::added);
    EXPECT_EQ(registry.state().selectedWorkspaceId, QStringLiteral("tenant-b"));
    // Leaving the selection alone must not cost the new connection its libraries.
    EXPECT_EQ(libraryIds(registry.state().myLibraries), std::vector<QString>{"LA@tenant-a"});
}

// Covers a closed page, a page that throws and a kind without a sign-in method, all as first runs.
TEST_F(AddConnectionFlowTest, AnEndWithoutSignInRegistersNothingAndEndsBusy) {
    struct Row {
        const char* name;
        bool answer;
        bool throws;
        bool hasMethod;
        AddConnectionOutcome outcome;
        int signInCalls;
    };
    // For the broken page the outcome column is not compared, since the exception reaches the
    // caller instead of a result.
    const Row rows[] = {
        {"closed page", false, false, true, AddConnectionOutcome::notCompleted, 1},
        {"broken page", false, true, true, AddConnectionOutcome::notCompleted, 1},
        {"no sign-in method", true, false, false, AddConnectionOutcome::unavailable, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Called for each row on top of the call GoogleTest makes before the test body.
        SetUp();
        auto& registry = start();
        // A copy, not a reference, so it still shows the old state after the run.
        const auto before = registry.state();
        // Clears the call count and leaves `stores` unset, so no row registers a connection.
        signIn = {};
        signIn.answer = row.answer;
        signIn.throws = row.throws;
        AddConnectionHooks h = hooks(registry);
        h.hasSignInMethod = [&](const BaseAuthConfig&) { return row.hasMethod; };
        AddConnectionFlow flow(registry, h);
        flowPtr = &flow;
        if (row.throws) {
            EXPECT_THROW(runTask(flow.run(AuthConfigs::zoho(), true)), std::runtime_error);
        } else {
            EXPECT_EQ(runTask(flow.run(AuthConfigs::zoho(), true)), row.outcome);
        }
        // Also holds after the exception, because run() ends the busy state before it rethrows.
        EXPECT_FALSE(flow.busy());
        EXPECT_EQ(signIn.calls, row.signInCalls);
        EXPECT_EQ(registry.state().selectedWorkspaceId, before.selectedWorkspaceId);
        EXPECT_EQ(registry.state().connectionList().size(), before.connectionList().size());
        // The first run empties the store before the page opens, never without a page.
        EXPECT_EQ(cleared, row.signInCalls);
        // The counter belongs to the fixture and would otherwise carry over into the next row.
        cleared = 0;
    }
}

// The first run is suspended in the sign-in when the second one asks. The second is turned away at
// once, and the first still ends normally.
TEST_F(AddConnectionFlowTest, ASecondSignInWhileOneRunsIsRefused) {
    auto& registry = start();
    signIn.stores = tenant(QStringLiteral("tenant-n"), QStringLiteral("GDRIVE"));
    AddConnectionFlow flow(registry, hooks(registry));
    flowPtr = &flow;
    auto first = flow.run(AuthConfigs::googleDrive(), false);
    EXPECT_TRUE(flow.busy());
    EXPECT_EQ(runTask(flow.run(AuthConfigs::googleDrive(), false)),
              AddConnectionOutcome::notCompleted);
    EXPECT_EQ(runTask(std::move(first)), AddConnectionOutcome::added);
    // The refused run never reached the sign-in hook.
    EXPECT_EQ(signIn.calls, 1);
    EXPECT_EQ(registry.state().selectedWorkspaceId, QStringLiteral("tenant-n"));
}

// Compares the single-label check with the DRACOON host parser; nullopt in the last column means
// that the input is refused.
TEST(HostInput, OnlyHostNamesPass) {
    struct Row {
        const char* input;
        bool label;
        bool host;
        std::optional<const char*> dracoon;
    };
    const Row rows[] = {
        {"team", true, true, "team"},
        {"team-1", true, true, "team-1"},
        {"https://Team.Example.COM/", false, true, "team.example.com"},
        {"team.example.com", false, true, "team.example.com"},
        {"https://https://a.b//", false, true, "a.b"},
        {"", false, false, std::nullopt},
        {"-team", false, false, std::nullopt},
        {"team.", false, false, std::nullopt},
        {"evil.com/x?y", false, false, std::nullopt},
        {"user@evil.com", false, false, std::nullopt},
        {"Team.Example.com:8443", false, true, "team.example.com:8443"},
        {"127.0.0.1:65535", false, true, "127.0.0.1:65535"},
        {"team:0", false, false, std::nullopt},
        {"team:65536", false, false, std::nullopt},
        {"team:", false, false, std::nullopt},
        {":8443", false, false, std::nullopt},
        {"team:80:81", false, false, std::nullopt},
        {"team:8o", false, false, std::nullopt},
        {"evil.com#.team", false, false, std::nullopt},
        {"http://team", false, false, std::nullopt},
        {"te am", false, false, std::nullopt},
        {"tëam", false, false, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        const QString input = QString::fromUtf8(row.input);
        EXPECT_EQ(isDnsLabel(input), row.label);
        EXPECT_EQ(
            dracoonHostOf(input),
            row.dracoon ? std::optional<QString>(QString::fromUtf8(*row.dracoon)) : std::nullopt);
    }
    // A DNS label holds at most 63 characters, so 64 is the first length to fail.
    EXPECT_FALSE(isDnsLabel(QString(64, u'a')));
    EXPECT_TRUE(isHostName(QStringLiteral("a.b.c")));
}

namespace {

// Answers both lookups from maps, with nullopt for an unknown key. Codes and hosts go into the
// same `asked` list before the search, so unanswered questions are recorded as well.
class FakeHostLookups : public IHostLookups {
public:
    std::map<QString, QString> hosts;
    std::map<QString, BackEndClientAppRegistration> registrations;
    std::vector<QString> asked;
    QCoro::Task<std::optional<QString>> getHostByCode(QString code) override {
        asked.push_back(code);
        auto it = hosts.find(code);
        co_return it == hosts.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    QCoro::Task<std::optional<BackEndClientAppRegistration>> getClientAppRegistration(
        QString host) override {
        asked.push_back(host);
        auto it = registrations.find(host);
        co_return it == registrations.end()
            ? std::nullopt
            : std::optional<BackEndClientAppRegistration>(it->second);
    }
};

class HostChecksTest : public BackendPeerTest {
protected:
    // The base class goes first, as the peer's proxy port is read right after it. From then on
    // Qt's connections go through the peer, so made-up host names need no DNS.
    void SetUp() override {
        BackendPeerTest::SetUp();
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), peer.proxyPort()));
        // Sets the domain that is appended to a Confluence site name: "team" becomes
        // "team.storage.example.test".
        ServiceSettings::instance().setOverride(QLatin1String(kAtlassianSiteDomainSetting),
                                                QStringLiteral(".storage.example.test"));
    }
    // The application proxy applies to the whole process, so it is removed before other tests run.
    void TearDown() override { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }
    // Declared before `checks`, which is constructed from it; members are initialised in
    // declaration order.
    FakeHostLookups lookups;
    HostChecks checks{lookups};
};

}  // namespace

// The input has a scheme, capitals and a trailing slash; the tunnel, the lookup and the result
// must all show the same reduced host.
TEST_F(HostChecksTest, DracoonPingsTheBareHostThenAsksForItsRegistration) {
    lookups.registrations[QStringLiteral("team.storage.example.test")] = {QStringLiteral("cid"),
                                                                          QStringLiteral("s3cret")};
    const HostCheckResult found =
        runTask(checks.dracoon(QStringLiteral("https://TEAM.storage.example.test/")));
    EXPECT_EQ(found.host, QStringLiteral("team.storage.example.test"));
    EXPECT_TRUE(found.error.isEmpty());
    EXPECT_EQ(lookups.asked, std::vector<QString>{"team.storage.example.test"});
    // An ASSERT, because the next lines read the first element.
    ASSERT_EQ(peer.tunnels().size(), 1u);
    // Input without a port is reached on 443.
    EXPECT_EQ(peer.tunnels()[0], "team.storage.example.test:443");
    EXPECT_EQ(peer.restRequests()[0]["path"], "/api/v4/auth/ping");
    const BaseAuthConfig config = dracoonConfigFor(*found.host, *found.registration);
    // The registration's secret goes into `secret`, while clientSecret stays unset.
    EXPECT_EQ(config.secret, QStringLiteral("s3cret"));
    EXPECT_FALSE(config.clientSecret);
    EXPECT_EQ(config.clientId, QStringLiteral("cid"));
    EXPECT_EQ(config.host, QStringLiteral("team.storage.example.test"));
}

// Each row gives the step, the input, the peer's scripted answers, the expected error and whether
// the network may be used at all.
TEST_F(HostChecksTest, EachStepsFailureGivesItsErrorAndBadInputSendsNothing) {
    struct Row {
        const char* name;
        int step;  // 0 individual storage, 1 Confluence, 2 DRACOON
        const char* input;
        json rest;
        const char* errorStart;
        bool reachesPeer;
    };
    // The expected message for rows whose errorStart is null, which are the storage and Confluence
    // ones.
    const QString codeError = corvanta::tr("connections.code_error");
    // No row fills the lookup maps, so a well-formed storage code still finds no host, and a
    // DRACOON host that answers the ping still fails for lack of a registration. The unreachable
    // row's text ends in a colon and a space, as further detail follows there.
    const Row rows[] = {
        {"storage code with a path", 0, "abc/../x", json::object(), nullptr, false},
        {"storage code unknown", 0, "nope", json::object(), nullptr, false},
        {"site with a dot", 1, "evil.com#", json::object(), nullptr, false},
        {"site typed as address", 1, "https://team", json::object(), nullptr, false},
        {"site unknown", 1, "unknown", json::object(), nullptr, true},
        {"site not 200", 1, "team", {{"/", 404}}, nullptr, true},
        {"dracoon with a path", 2, "team.storage.example.test/x?y=1#", json::object(),
         "Code konnte keinem Host zugewiesen werden", false},
        {"dracoon with a port out of range", 2, "team.storage.example.test:99999", json::object(),
         "Code konnte keinem Host zugewiesen werden", false},
        {"dracoon ping not 200",
         2,
         "team.storage.example.test",
         {{"/api/v4/auth/ping", 503}},
         "Code konnte keinem Host zugewiesen werden",
         true},
        {"dracoon unreachable", 2, "unknown.storage.example.test", json::object(),
         "Code konnte keinem Host zugewiesen werden: ", true},
        {"dracoon without registration", 2, "team.storage.example.test", json::object(),
         "Client App has not been registered for this host", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The peer and the list of questions are emptied for each row, so the tunnels and lookups
        // seen below belong to that row alone.
        peer.reset();
        peer.setScenario({{"rest", row.rest}});
        lookups.asked.clear();
        const QString input = QString::fromUtf8(row.input);
        HostCheckResult r;
        if (row.step == 0) r = runTask(checks.individualStorage(input));
        if (row.step == 1) r = runTask(checks.confluence(input));
        if (row.step == 2) r = runTask(checks.dracoon(input));
        // A failure never hands out a host, whichever step it came from.
        EXPECT_FALSE(r.host);
        // DRACOON errors are compared by their beginning, which leaves room for appended detail;
        // the others must match in full.
        if (row.errorStart)
            EXPECT_TRUE(r.error.startsWith(QString::fromUtf8(row.errorStart)))
                << r.error.toStdString();
        else
            EXPECT_EQ(r.error, codeError);
        // Input refused up front must open no tunnel, while a failure found by asking the host
        // must have opened one.
        EXPECT_EQ(peer.tunnels().empty(), !row.reachesPeer) << peer.tunnels().dump();
        // A malformed storage code must not reach the lookup either; "nope" is a valid label and
        // is therefore asked for.
        if (row.step == 0 && !isDnsLabel(input)) {
            EXPECT_TRUE(lookups.asked.empty());
        }
    }
}

// A storage code is resolved through the lookup, a Confluence site by appending the configured
// domain and contacting it.
TEST_F(HostChecksTest, TheSiteAndTheStorageCodeFindTheirHosts) {
    lookups.hosts[QStringLiteral("abc")] = QStringLiteral("abc.storage.example.test");
    EXPECT_EQ(runTask(checks.individualStorage(QStringLiteral("abc"))).host,
              QStringLiteral("abc.storage.example.test"));
    const HostCheckResult site = runTask(checks.confluence(QStringLiteral("team")));
    EXPECT_EQ(site.host, QStringLiteral("team.storage.example.test"));
    // The first tunnel belongs to the site, so resolving the storage code before it opened none.
    EXPECT_EQ(peer.tunnels()[0], "team.storage.example.test:443");
}
