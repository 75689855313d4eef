/*
 * Drives the workspace synchronisation against a backend peer, with a fake clock in place of real
 * waiting. Each Device bundles one computer's store, registry, scripted user and WorkspaceSync;
 * devices made in one test share the clock and the peer, so one's upload is what the other's check
 * finds. A test loads first, since local changes count only from then on, then writes to the store
 * and advances the clock to the next local check or the 20-second device check. The last test
 * compares workspace fingerprints directly, without store or backend.
 */
#include "features/workspace_sync/workspace_sync.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

#include "features/workspace_sync/backend_workspace.h"
#include "models/document_libraries_state.h"
#include "peers/backend/backend_peer.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "utils/service_settings.h"

using namespace corvanta;
using corvanta::test::FakeClock;
using corvanta::test::runTask;
using corvanta::test::TempHydratedStore;
using corvanta::test::waitUntil;

namespace {

// The connection registry as read back from the store, and what the load did to it.
class StoreHolders : public IWorkspaceHolders {
public:
    // Calls restore() directly, so the first read of the store does not count in `restored`, which
    // tells only of loads.
    explicit StoreHolders(CorvantaHydratedStorage& store) : store_(store) { restore(); }
    const DocumentLibrariesState* connectionRegistry() const override {
        return registered ? &state : nullptr;
    }
    bool allTenantsAuthenticated() const override { return signedIn; }
    void closeReplacedHolders() override { ++closed; }
    void restoreReplacedHolders() override {
        ++restored;
        restore();
    }
    void reInitRegistry() override { ++reInits; }

    // The state is emptied first, so a missing or unreadable registry leaves no connections rather
    // than the former ones. Tests that write a new registry to the store call this themselves,
    // because connectionRegistry() hands out this copy and not the stored text.
    void restore() {
        state = DocumentLibrariesState{};
        if (auto stored = store_.read("DocumentLibrariesCubit")) {
            try {
                state = DocumentLibrariesState::fromJson(*stored);
            } catch (const std::exception&) {
            }
        }
    }

    CorvantaHydratedStorage& store_;
    DocumentLibrariesState state;
    bool registered = true;
    bool signedIn = true;
    int closed = 0;
    int restored = 0;
    int reInits = 0;
};

// Gives the scripted answers in order. With none left it answers none, as if the user had closed
// the dialog without a choice, so an unexpected question neither adopts nor ignores a copy and
// shows up only in `asked`.
class ScriptedAdoption : public IWorkspaceAdoption {
public:
    QCoro::Task<std::optional<bool>> askAdoptOtherWorkspace() override {
        ++asked;
        std::optional<bool> answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        co_return answer;
    }
    void resetAndRestart() override { ++resets; }
    std::deque<std::optional<bool>> answers;
    int asked = 0;
    int resets = 0;
};

// Two connections: the primary T1, which is a cloud one, and a local disk. An extra one is a
// second cloud connection without a custom name, so adding it changes the connections but not the
// custom names.
json registryJson(const char* extraConnection = nullptr) {
    json connections = json::array({{{"tenantId", "T1"},
                                     {"displayName", "Contoso"},
                                     {"login", "user@x.test"},
                                     {"isPrimary", true},
                                     {"key", "SP"},
                                     {"customName", "Work"}},
                                    {{"tenantId", "device-a"},
                                     {"displayName", "device-a"},
                                     {"login", "device-a"},
                                     {"isPrimary", false},
                                     {"key", "local"},
                                     {"customName", "Disk"}}});
    if (extraConnection)
        connections.push_back({{"tenantId", extraConnection},
                               {"displayName", "x"},
                               {"login", "x"},
                               {"isPrimary", false},
                               {"key", "DRACOON"}});
    return {{"myLibraries", json::array()},
            {"connections", connections},
            {"selectedWorkspaceId", "T1"}};
}

// Puts all tabs into one pane and makes the last one the open tab: {a, b} gives openTabs {"0":
// "b"}.
json tabsJson(std::initializer_list<std::pair<const char*, const char*>> tabs) {
    json pane = json::array();
    std::string open;
    for (const auto& [id, name] : tabs) {
        pane.push_back({{"id", id}, {"name", name}});
        open = id;
    }
    return {{"tabViews", json::array({pane})}, {"openTabs", {{"0", open}}}};
}

// The same entries serve as directories and files, so an upload has to empty both. viewMode lies
// outside "directory" and shows that the rest of a listing survives.
json listingJson(int files) {
    json list = json::array();
    for (int i = 0; i < files; ++i) list.push_back({{"id", "f" + std::to_string(i)}});
    return {{"directory", {{"id", "root"}, {"directories", list}, {"files", list}}},
            {"viewMode", "list"}};
}

// One computer: its store, registry and synchronisation, with the device id it reports.
struct Device {
    // The members are initialised in the order of their declaration, so the store exists before
    // `holders`. The comma expression seeds it before StoreHolders reads the registry from it;
    // without that the registry would start empty and no upload would run.
    Device(const char* name, FakeClock& clock, BackendClient& backendClient)
        : id(QString::fromLatin1(name)),
          temp(&clock),
          holders((seed(), *temp.store)),
          backend([&backendClient] { return &backendClient; }) {
        start(clock);
        // The seeding writes are no user change. Left marked as changed, they would let an upload
        // through that no test step asked for.
        temp.store->setChanged(false);
    }
    // A start of the program on this store: a new synchronisation, nothing loaded yet.
    void start(FakeClock& clock) {
        // The store keeps its content, while the fingerprint, the pending flag and the ignored
        // copy start anew. What must outlive a restart therefore has to be in the store. The
        // device id is read through `this`, so a Device must stay where it was built.
        sync = std::make_shared<WorkspaceSync>(WorkspaceSyncServices{
            *temp.store, clock, backend, holders, adoption, [this] { return std::optional(id); }});
        temp.store->setWorkspaceSync(sync);
    }
    void seed() {
        temp.store->write("DocumentLibrariesCubit", registryJson());
        temp.store->write("TabsManagerCubitT1", tabsJson({{"tab-1", "Invoices"}}));
        temp.store->write("FileManagerCubittab-1", listingJson(3));
    }
    // The tab keeps its id and only its name changes. That alters the fingerprint's tabs, yet the
    // listing of tab-1 still belongs to an open tab and is not pruned.
    void renameTab(const char* name) {
        temp.store->write("TabsManagerCubitT1", tabsJson({{"tab-1", name}}));
    }

    QString id;
    TempHydratedStore temp;
    StoreHolders holders;
    BackendWorkspace backend;
    ScriptedAdoption adoption;
    std::shared_ptr<WorkspaceSync> sync;
};

class WorkspaceSyncTest : public test::BackendPeerTest {
protected:
    void SetUp() override {
        BackendPeerTest::SetUp();
        setScenario(json::object());
        ServiceSettings::instance().setOverride(QLatin1String(BackendClient::kHostSetting),
                                                peer.host());
    }

    // The user starts without a stored workspace.
    void setScenario(json scenario) {
        // Written into every scenario, so that one which only sets a failure or a delay still
        // knows the user.
        scenario["data"]["me"] = {{"uPN", "user@x.test"}, {"workspaceConfiguration", nullptr}};
        peer.setScenario(scenario);
    }
    json peerWorkspace() {
        // The peer hands the workspace out as a JSON string inside its JSON answer, hence the
        // second parse. A null result means that nothing is stored.
        const json answer =
            peer.call(QStringLiteral("/workspace?user=user@x.test"), nullptr).value("text", json());
        return answer.is_string() ? json::parse(answer.get<std::string>()) : json();
    }
    // Stores a copy without going through any WorkspaceSync, as a computer outside the test would.
    void replacePeerWorkspace(const json& document) {
        peer.call(QStringLiteral("/workspace"),
                  {{"user", "user@x.test"}, {"text", document.dump()}});
    }
    // Moves the clock on by `by` and waits for what that started to end.
    static bool tick(FakeClock& clock, WorkspaceSync& sync, std::chrono::seconds by,
                     const char* signal) {
        // The signal is connected before the clock moves, since the work may end during advance()
        // itself. It is disconnected before returning because the handler refers to the local
        // `done`.
        bool done = false;
        const auto c =
            std::string(signal) == "uploaded"
                ? QObject::connect(&sync, &WorkspaceSync::uploaded, [&] { done = true; })
                : QObject::connect(&sync, &WorkspaceSync::deviceChecked, [&] { done = true; });
        clock.advance(by);
        const bool ok = waitUntil([&] { return done; }, 10000);
        QObject::disconnect(c);
        return ok;
    }

    // The client is built from the clock, the connections and the tokens, so it has to stay
    // declared after them.
    FakeClock clock;
    test::FakeBackendConnections connections{
        {test::backendConnection("T1", "SP", "user@x.test", true)}};
    test::FakeBackendTokens tokens;
    BackendClient client{connections, tokens, clock};
};

}  // namespace

// Follows the content of an upload through three states: nothing loaded, a second cloud connection
// present, and that connection removed.
TEST_F(WorkspaceSyncTest, ARenameReachesTheBackendWithEmptyListingsAndPrunedHolders) {
    Device a("device-a", clock, client);
    // Nothing is loaded yet: local changes are not uploaded.
    a.renameTab("Early");
    clock.advance(std::chrono::seconds(3));
    // Without a first load there is no fingerprint to compare with, so the local check reports no
    // change however much was written.
    EXPECT_TRUE(peerWorkspace().is_null());

    runTask(a.sync->loadWorkspace());  // the backend has none: the local workspace stays
    // With no backend document the stored state is not replaced, so no holder is closed. The
    // registry is still initialised again and the device check starts.
    EXPECT_EQ(a.holders.closed, 0);
    EXPECT_EQ(a.holders.reInits, 1);
    EXPECT_TRUE(a.sync->deviceCheckRunning());

    // The tab holder of a connection stored in other letter case stays; one of a removed
    // connection and the listing of a closed tab go, from the upload and from the store.
    a.temp.store->write("TabsManagerCubitt1x", tabsJson({{"tab-9", "Gone"}}));
    a.temp.store->write("FileManagerCubittab-9", listingJson(1));
    a.temp.store->write("DocumentLibrariesCubit", registryJson("t1X"));
    // The upload decides by the registry in memory which tab holders belong to a connection.
    // Without this step t1x would count as removed and be pruned too early.
    a.holders.restore();
    a.renameTab("Renamed");
    ASSERT_TRUE(tick(clock, *a.sync, std::chrono::seconds(2), "uploaded"));

    const json uploaded = peerWorkspace();
    ASSERT_TRUE(uploaded.is_object());
    EXPECT_EQ(uploaded["SyncDeviceID"], "device-a");
    EXPECT_EQ(uploaded["TabsManagerCubitT1"]["tabViews"][0][0]["name"], "Renamed");
    EXPECT_TRUE(uploaded.contains("TabsManagerCubitt1x"));
    // This listing stays because the holder kept above still names tab-9 in one of its panes.
    EXPECT_TRUE(uploaded.contains("FileManagerCubittab-9"));
    EXPECT_EQ(uploaded["FileManagerCubittab-1"]["directory"]["files"], json::array());
    EXPECT_EQ(uploaded["FileManagerCubittab-1"]["directory"]["directories"], json::array());
    EXPECT_EQ(uploaded["FileManagerCubittab-1"]["viewMode"], "list");
    // The store keeps its listing.
    EXPECT_EQ(a.temp.store->read("FileManagerCubittab-1")->at("directory").at("files").size(), 3u);

    // The connection goes: its tab holder and its tab's listing are pruned.
    a.temp.store->write("DocumentLibrariesCubit", registryJson());
    a.holders.restore();
    // Removing the connection is itself a change of the fingerprint, so no rename is needed to
    // start this upload. Once the holder t1x is dropped its tabs are not collected, which makes
    // the listing of tab-9 an orphan in the same pass.
    ASSERT_TRUE(tick(clock, *a.sync, std::chrono::seconds(2), "uploaded"));
    const json pruned = peerWorkspace();
    EXPECT_FALSE(pruned.contains("TabsManagerCubitt1x"));
    EXPECT_FALSE(pruned.contains("FileManagerCubittab-9"));
    EXPECT_FALSE(a.temp.store->read("TabsManagerCubitt1x"));
    EXPECT_FALSE(a.temp.store->read("FileManagerCubittab-9"));
    EXPECT_TRUE(a.temp.store->read("FileManagerCubittab-1"));
}

TEST_F(WorkspaceSyncTest, AFailedUploadIsTriedAgainAtTheNextDeviceCheck) {
    Device a("device-a", clock, client);
    runTask(a.sync->loadWorkspace());
    // Only the first changeWorkspace fails; the retry meets a working backend.
    setScenario({{"fail", "graphql"}, {"failOperation", "changeWorkspace"}, {"failTimes", 1}});
    a.renameTab("First try");
    // Starts as true, so the false below can only come from the signal of the failed upload.
    bool stored = true;
    QObject::connect(a.sync.get(), &WorkspaceSync::uploaded, [&](bool s) { stored = s; });
    ASSERT_TRUE(tick(clock, *a.sync, std::chrono::seconds(2), "uploaded"));
    EXPECT_FALSE(stored);
    // The failed upload has to set the mark again that it cleared before sending; upload() returns
    // at once on a store without changes.
    EXPECT_TRUE(a.temp.store->changed());
    EXPECT_TRUE(a.sync->uploadPending());
    EXPECT_TRUE(peerWorkspace().is_null());

    // Two seconds have passed since the load, so 18 more reach the check at 20. That check sends
    // the pending upload before it fetches the backend's copy, and so compares with what this
    // device has just stored.
    ASSERT_TRUE(tick(clock, *a.sync, std::chrono::seconds(18), "deviceChecked"));
    EXPECT_TRUE(stored);
    EXPECT_EQ(peerWorkspace()["TabsManagerCubitT1"]["tabViews"][0][0]["name"], "First try");
    EXPECT_FALSE(a.sync->uploadPending());
    EXPECT_EQ(a.adoption.asked, 0);  // its own upload raises no question
}

// Both devices run on one clock: A loads at 0 and uploads at 2, B loads at 2 and uploads at 4. A's
// checks fall at 20, 40, 60 and 80 seconds. B's own checks run in between, but only A's questions
// are counted.
TEST_F(WorkspaceSyncTest, AnotherDevicesCopyIsOfferedKeptOrAdopted) {
    Device a("device-a", clock, client);
    runTask(a.sync->loadWorkspace());
    a.renameTab("From A");
    ASSERT_TRUE(tick(clock, *a.sync, std::chrono::seconds(2), "uploaded"));

    // The second device loads A's copy: its registry and favourites are rebuilt from it.
    Device b("device-b", clock, client);
    runTask(b.sync->loadWorkspace());
    EXPECT_EQ(b.holders.closed, 1);
    EXPECT_EQ(b.holders.restored, 1);
    EXPECT_EQ(b.temp.store->read("TabsManagerCubitT1")->at("tabViews")[0][0]["name"], "From A");
    // The id in a loaded copy names the computer that sent it. The load leaves it out, and an
    // upload writes this computer's own id instead.
    EXPECT_FALSE(b.temp.store->read("SyncDeviceID"));

    // B renames; A's next check offers B's copy; A keeps its own.
    b.renameTab("From B");
    ASSERT_TRUE(tick(clock, *b.sync, std::chrono::seconds(2), "uploaded"));
    a.adoption.answers = {false};
    // Four seconds have passed on the shared clock, so 16 more reach A's first check. The copy
    // differs from A's fingerprint in a tab name and carries another device id; both are needed
    // for a question.
    ASSERT_TRUE(tick(clock, *a.sync, std::chrono::seconds(16), "deviceChecked"));
    EXPECT_EQ(a.adoption.asked, 1);
    EXPECT_FALSE(a.sync->checkRunning());
    // That copy is never offered again.
    ASSERT_TRUE(tick(clock, *a.sync, std::chrono::seconds(20), "deviceChecked"));
    EXPECT_EQ(a.adoption.asked, 1);

    // Another device stores a new copy: offered again; closed without an answer, it stays
    // offered; adopted, the program resets.
    json other = peerWorkspace();
    other["SyncDeviceID"] = "device-c";
    other["TabsManagerCubitT1"] = tabsJson({{"tab-1", "From C"}});
    replacePeerWorkspace(other);
    // None is neither true nor false: it does not ignore the copy and does not adopt it, so the
    // next check asks about the same copy again.
    a.adoption.answers = {std::nullopt, true};
    ASSERT_TRUE(tick(clock, *a.sync, std::chrono::seconds(20), "deviceChecked"));
    EXPECT_EQ(a.adoption.asked, 2);
    EXPECT_EQ(a.adoption.resets, 0);
    ASSERT_TRUE(tick(clock, *a.sync, std::chrono::seconds(20), "deviceChecked"));
    EXPECT_EQ(a.adoption.asked, 3);
    EXPECT_EQ(a.adoption.resets, 1);
    // After the reset the load puts the other copy into the store.
    runTask(a.sync->loadWorkspace());
    EXPECT_EQ(a.temp.store->read("TabsManagerCubitT1")->at("tabViews")[0][0]["name"], "From C");
}

// The selected workspace is left out both of the local-change check and of the comparison that
// raises the question. It reaches the backend only by way of the device check.
TEST_F(WorkspaceSyncTest, ADifferentSelectionOnlyUploadsWhenTheCopyIsOtherwiseEqual) {
    Device a("device-a", clock, client);
    runTask(a.sync->loadWorkspace());
    a.renameTab("Same");
    ASSERT_TRUE(tick(clock, *a.sync, std::chrono::seconds(2), "uploaded"));
    json registry = registryJson();
    registry["selectedWorkspaceId"] = "device-a";
    a.temp.store->write("DocumentLibrariesCubit", registry);
    // The local-change check finds nothing; the device check sees the other selection.
    clock.advance(std::chrono::seconds(2));
    // The check found no change but still took the new fingerprint as the last one. This is what
    // lets the device check notice that the backend's selection T1 differs from the local
    // device-a.
    EXPECT_EQ(peerWorkspace()["DocumentLibrariesCubit"]["selectedWorkspaceId"], "T1");
    // The seconds add up to 2 + 2 + 16 = 20. The upload goes through because the registry write
    // marked the store as changed and nothing has cleared that since.
    ASSERT_TRUE(tick(clock, *a.sync, std::chrono::seconds(16), "deviceChecked"));
    EXPECT_EQ(peerWorkspace()["DocumentLibrariesCubit"]["selectedWorkspaceId"], "device-a");
    EXPECT_EQ(a.adoption.asked, 0);
}

// Each case ends a session in another state and starts a new one on the same store. What decides
// is the mark onClosing() leaves there: with it the load keeps and sends the local workspace,
// without it the backend's copy is taken.
TEST_F(WorkspaceSyncTest, ClosingBeforeAChangeWasSentKeepsItOverTheBackendsOlderCopy) {
    struct Case {
        const char* what;
        std::function<void(Device&)> beforeClosing;
        const char* nameAfterRestart;
    };
    const std::vector<Case> cases = {
        {"a change the throttle has not sent yet", [](Device& a) { a.renameTab("Local"); },
         "Local"},
        {"a change the backend refused",
         [this](Device& a) {
             // The failure happens once, so the upload made by the load after the restart
             // succeeds.
             setScenario(
                 {{"fail", "graphql"}, {"failOperation", "changeWorkspace"}, {"failTimes", 1}});
             a.renameTab("Local");
             ASSERT_TRUE(tick(clock, *a.sync, std::chrono::seconds(2), "uploaded"));
             ASSERT_TRUE(a.sync->uploadPending());
         },
         "Local"},
        // Nothing unsent: the backend's copy, here another computer's, is loaded as before.
        {"nothing unsent",
         [this](Device&) {
             // Only the backend's copy changes here. onClosing() looks at local changes alone, so
             // it writes no mark and the copy from device-c wins.
             json other = peerWorkspace();
             other["SyncDeviceID"] = "device-c";
             other["TabsManagerCubitT1"] = tabsJson({{"tab-1", "From C"}});
             replacePeerWorkspace(other);
         },
         "From C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setScenario(json::object());
        // Clears the copy left by the previous case; otherwise the first load would bring its tab
        // names into the new device.
        peer.call(QStringLiteral("/workspace"), {{"user", "user@x.test"}, {"text", nullptr}});
        Device a("device-a", clock, client);
        runTask(a.sync->loadWorkspace());
        a.renameTab("Sent");
        ASSERT_TRUE(tick(clock, *a.sync, std::chrono::seconds(2), "uploaded"));
        c.beforeClosing(a);
        // In the first case onClosing() finds the rename by comparing fingerprints, as the
        // throttle has not run yet. In the second the pending flag is enough.
        a.sync->onClosing();

        a.start(clock);
        runTask(a.sync->loadWorkspace());
        EXPECT_EQ(a.temp.store->read("TabsManagerCubitT1")->at("tabViews")[0][0]["name"],
                  c.nameAfterRestart);
        // The kept change reached the backend, without this computer's mark.
        EXPECT_EQ(peerWorkspace()["TabsManagerCubitT1"]["tabViews"][0][0]["name"],
                  c.nameAfterRestart);
        EXPECT_FALSE(peerWorkspace().contains("WorkspaceUnsent"));
        // The mark goes once the upload succeeds with nothing newer waiting. If it stayed, every
        // later start would override the backend's copy.
        EXPECT_FALSE(a.temp.store->readText("WorkspaceUnsent"));
        EXPECT_FALSE(a.sync->uploadPending());
        // The clock has not reached a device check since the restart, and a load replaces or keeps
        // the workspace without asking.
        EXPECT_EQ(a.adoption.asked, 0);
    }
}

// A backend copy that is not a workspace of this program (no object, or no connection registry
// with a list of connections) leaves the local one in place: a start never drops the connections
// stored here for it.
TEST_F(WorkspaceSyncTest, UnreadableBackendCopiesLeaveEverythingInPlace) {
    Device a("device-a", clock, client);
    const json storedRegistry = *a.temp.store->read("DocumentLibrariesCubit");
    // A string of 20 MiB that is valid JSON but no object, so a large answer takes the same way as
    // the short ones.
    const std::string big(20 * 1024 * 1024, 'x');
    // The first four texts are no JSON object. The other three are objects, but their registry is
    // a number, absent, or has a number in place of the list of connections.
    for (const std::string& text :
         {std::string("[1,2]"), std::string("not json"), std::string("\"text\""), "\"" + big + "\"",
          std::string("{\"DocumentLibrariesCubit\": 5, \"SyncDeviceID\": 1}"),
          std::string("{\"a\": 1}"),
          std::string("{\"DocumentLibrariesCubit\": {\"connections\": 5}, \"ThemeCubit\": {}}")}) {
        // Cut to 40 characters, so that a failure does not print the 20 MiB text.
        SCOPED_TRACE(text.substr(0, 40));
        peer.call(QStringLiteral("/workspace"), {{"user", "user@x.test"}, {"text", text}});
        runTask(a.sync->loadWorkspace());
        EXPECT_TRUE(a.holders.registered);
        // A device check over it asks nothing and goes on running.
        a.adoption.asked = 0;
        // The timer started by the first load is kept by the later ones, so each 20 seconds bring
        // one check. It ends without a question because the text is no object, has no
        // SyncDeviceID, or gives no fingerprint.
        ASSERT_TRUE(tick(clock, *a.sync, std::chrono::seconds(20), "deviceChecked"));
        EXPECT_EQ(a.adoption.asked, 0);
        EXPECT_FALSE(a.sync->checkRunning());
    }
    // The copy is judged before any holder is closed or any member removed, so a refused one
    // leaves no half-done load behind.
    EXPECT_EQ(a.holders.closed, 0);
    EXPECT_EQ(a.holders.state.connectionList().size(), 2u);
    EXPECT_EQ(*a.temp.store->read("DocumentLibrariesCubit"), storedRegistry);
    // Would be there if the object {"a": 1} had been written to the store member by member.
    EXPECT_FALSE(a.temp.store->read("a"));
    EXPECT_EQ(a.temp.store->read("TabsManagerCubitT1")->at("tabViews")[0][0]["name"], "Invoices");
}

// A rename made while the upload of an earlier one runs is not taken for sent: the next check
// sends it, and a program that ends first keeps it over the backend's copy.
TEST_F(WorkspaceSyncTest, AChangeMadeWhileAnUploadRunsIsNotLost) {
    struct Case {
        const char* what;
        bool closeBeforeTheNextCheck;
    };
    for (const Case& c : {Case{"the next check sends it", false}, Case{"closing keeps it", true}}) {
        SCOPED_TRACE(c.what);
        setScenario(json::object());
        peer.call(QStringLiteral("/workspace"), {{"user", "user@x.test"}, {"text", nullptr}});
        Device a("device-a", clock, client);
        runTask(a.sync->loadWorkspace());
        // The delayed answer keeps the first upload open long enough for the second rename to fall
        // into it.
        setScenario({{"delayMs", 1500}, {"delayOperation", "changeWorkspace"}});
        bool uploaded = false;
        const auto connection =
            QObject::connect(a.sync.get(), &WorkspaceSync::uploaded, [&] { uploaded = true; });
        a.renameTab("A");
        // The clock is moved directly because tick() would wait for the upload to end, and the
        // second rename has to come before that.
        clock.advance(std::chrono::seconds(2));
        a.renameTab("B");  // while "A" is sent
        ASSERT_TRUE(waitUntil([&] { return uploaded; }, 10000));
        QObject::disconnect(connection);
        // The text was built before the second rename, so the backend holds A. The fingerprint
        // taken with that text becomes the last one, which is why B still counts as a change.
        EXPECT_EQ(peerWorkspace()["TabsManagerCubitT1"]["tabViews"][0][0]["name"], "A");
        setScenario(json::object());
        if (c.closeBeforeTheNextCheck) {
            // The finished upload left the pending flag set, because the store had changed again
            // and differed from what was sent. Closing therefore writes the mark, and the next
            // load sends B instead of loading A.
            a.sync->onClosing();
            a.start(clock);
            runTask(a.sync->loadWorkspace());
        } else {
            ASSERT_TRUE(tick(clock, *a.sync, std::chrono::seconds(2), "uploaded"));
        }
        EXPECT_EQ(peerWorkspace()["TabsManagerCubitT1"]["tabViews"][0][0]["name"], "B");
        EXPECT_EQ(a.temp.store->read("TabsManagerCubitT1")->at("tabViews")[0][0]["name"], "B");
    }
}

TEST(TempWorkspace, FingerprintTakesWhatMattersFromTheDocument) {
    // The registry knows T1 as its only cloud connection, and the document's tabs are counted
    // against this registry.
    DocumentLibrariesState registry = DocumentLibrariesState::fromJson(registryJson());
    json document = {
        {"DocumentLibrariesCubit",
         {{"connections",
           json::array(
               {{{"tenantId", "T1"}, {"key", "SP"}, {"isPrimary", true}, {"customName", "Work"}},
                {{"tenantId", "L1"}, {"key", "local"}, {"customName", "Disk"}},
                {{"tenantId", "I1"}, {"key", "iCloud"}, {"customName", "Cloud"}},
                {{"tenantId", "D1"}, {"key", "DRACOON"}},
                {{"tenantId", 7}, {"customName", 9}}})},
          {"selectedWorkspaceId", "L1"}}},
        {"TabsManagerCubitT1", tabsJson({{"a", "A"}, {"b", ""}})},
        {"TabsManagerCubitL1", tabsJson({{"l", "Local"}})},
        {"TabsManagerCubitI1", {{"tabViews", 3}, {"openTabs", {{"0", "i"}}}}},
        {"FileManagerCubita", "not read"},
        {"ThemeCubit", {{"currentMode", "dark"}}},
        {"FavoritesCubit", {{"favorites", json::array({1, 2})}}}};
    const auto w = tempWorkspaceFromMap(document, &registry);
    ASSERT_TRUE(w);
    // The entry whose tenantId is the number 7 is skipped; the other four keep the order of the
    // document.
    EXPECT_EQ(w->connections, QStringList({"T1", "L1", "I1", "D1"}));
    // Only T1's name is expected. Those of the local and the iCloud connection do not count, D1
    // has none, and the 9 is no text.
    EXPECT_EQ(w->customNames, QStringList({"Work"}));
    // Tabs of the local connection are left out. An empty name still gives an entry, "b -  ", so
    // naming that tab later is seen as a change.
    EXPECT_EQ(w->tabs, QStringList({"a -  A", "b -  "}));
    // Open tabs come from all three holders, in the order of the member names I1, L1, T1 and not
    // as written above. I1 contributes although its tabViews is no list.
    EXPECT_EQ(w->openTabIds, QStringList({"i", "l", "b"}));
    EXPECT_EQ(w->currentMode, "dark");
    EXPECT_EQ(w->selectedWorkspaceId, "L1");
    EXPECT_EQ(w->primaryTenantId, "T1");
    EXPECT_NE(w->favoritesHash, 0u);

    // Compared fields against ignored ones.
    struct Case {
        const char* change;
        std::function<void(json&)> apply;
        bool equal;
    };
    // The flag tells whether workspacesEquals still holds after the change. Theme and favourites
    // are equal here although the local-change check compares them: such changes are uploaded, but
    // they raise no question on another device. The last case erases index 3, which is D1.
    const Case cases[] = {
        {"theme", [](json& d) { d["ThemeCubit"]["currentMode"] = "light"; }, true},
        {"selection", [](json& d) { d["DocumentLibrariesCubit"]["selectedWorkspaceId"] = "T1"; },
         true},
        {"open tab", [](json& d) { d["TabsManagerCubitT1"]["openTabs"]["0"] = "a"; }, true},
        {"favourites",
         [](json& d) {
             d["FavoritesCubit"]["favorites"] = json::array({2, 1});
         },
         true},
        {"local tab",
         [](json& d) {
             d["TabsManagerCubitL1"] = tabsJson({{"x", "X"}});
         },
         true},
        {"tab name",
         [](json& d) {
             d["TabsManagerCubitT1"] = tabsJson({{"a", "B"}, {"b", ""}});
         },
         false},
        {"custom name",
         [](json& d) { d["DocumentLibrariesCubit"]["connections"][0]["customName"] = "Home"; },
         false},
        {"connection", [](json& d) { d["DocumentLibrariesCubit"]["connections"].erase(3); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        json changed = document;
        c.apply(changed);
        const auto other = tempWorkspaceFromMap(changed, &registry);
        ASSERT_TRUE(other);
        EXPECT_EQ(workspacesEquals(*w, *other), c.equal);
    }
    // The favourites [2, 1] and [1, 2] hash differently, so a new order counts as a local change.
    // A null registry is accepted and still gives a fingerprint.
    EXPECT_NE(
        tempWorkspaceFromMap(json{{"FavoritesCubit", {{"favorites", json::array({2, 1})}}},
                                  {"DocumentLibrariesCubit", {{"connections", json::array()}}}},
                             nullptr)
            ->favoritesHash,
        w->favoritesHash);
    // No fingerprint comes from an array, from a registry that is a number, or from connections
    // that are a string. An empty list of connections, as used above, is enough for one.
    for (const json& bad : {json::array(), json{{"DocumentLibrariesCubit", 1}},
                            json{{"DocumentLibrariesCubit", {{"connections", "x"}}}}}) {
        EXPECT_FALSE(tempWorkspaceFromMap(bad, &registry)) << bad.dump();
    }
}
