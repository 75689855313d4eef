#include "features/document_library/cubit/document_libraries_cubit.h"

#include "features/document_library/cubit/registry_test_doubles.h"
#include "models/not_found_error.h"
#include "support/fake_clock.h"

using namespace corvanta;
using namespace corvanta::test;
using testing::_;

namespace {

// Leaves every other field at its default, so a test shows only the values that its outcome
// depends on.
DocumentLibrariesState withConnections(std::vector<TenantInfo> list) {
    DocumentLibrariesState s;
    s.connections = std::move(list);
    return s;
}

}  // namespace

// The stored list holds another computer's local connection and A, but none for this device, so
// the start has to append one. With no selection stored, it must skip the hidden first entry and
// pick A.
TEST_F(RegistryTest, FirstStartAddsThisComputerAndSelectsTheFirstShownConnection) {
    DocumentLibrariesState stored =
        withConnections({tenant("pc2.other.test", "local"), tenant("A", "SP")});
    // L1 belongs to the stored connection A. The second library names a tenant that has no
    // connection, so the start drops it and withdraws it from the backend by its library id.
    stored.myLibraries = {library("L1", "A"), library("orphan", "gone")};
    storeState(stored);

    auto& registry = start();
    const auto& s = registry.state();
    ASSERT_EQ(s.connectionList().size(), 3u);
    // The new local connection goes to the end, so the existing entries keep their positions: two
    // stored entries become three and the new one is last.
    const TenantInfo& local = s.connectionList().back();
    EXPECT_EQ(local.tenantId, kDevice);
    EXPECT_EQ(local.displayName, "Computer");
    EXPECT_EQ(local.login, "");
    EXPECT_EQ(local.key, "local");
    EXPECT_EQ(local.isPrimary, false);
    EXPECT_EQ(s.deviceId, kDevice);
    EXPECT_EQ(ids(s.connectionsFiltered()), (std::vector<QString>{"A", kDevice}))
        << "the other computer's local connection stays stored but hidden";
    EXPECT_EQ(s.selectedWorkspaceId, "A");
    EXPECT_EQ(libraryIds(s.myLibraries), (std::vector<QString>{"L1@A"}));
    EXPECT_EQ(backend->removed, (std::vector<QString>{"orphan"}));
    EXPECT_EQ(storedState(), s) << "every published state is stored";

    // A second start finds its local connection and adds nothing.
    auto& again = start();
    // Equality of the whole state also rules out a duplicate local connection, a changed selection
    // or a reordered list on a repeated start.
    EXPECT_EQ(again.state(), s);
}

TEST_F(RegistryTest, RestoresAfterRestartOrStartsFreshFromAnUnreadableState) {
    {
        auto& registry = start();
        registry.addNewConnection(tenant("A", "SP"));
        registry.setAppMode(AppMode::sharing);
        registry.updateLastNewsCheck();
    }
    // A copy, not a reference, so that the comparison does not depend on the registry that the
    // next start replaces.
    const auto before = cubit->state();
    auto& restored = start();
    EXPECT_EQ(restored.state(), before);
    EXPECT_EQ(restored.appMode(), AppMode::sharing);

    // A string where the library list belongs makes the stored value unreadable. The registry then
    // begins from the initial state, so A is gone and only this computer's connection is left,
    // which also becomes the selection.
    store->write(DocumentLibrariesCubit::kStorageKey, json{{"myLibraries", "broken"}});
    auto& fresh = start();
    EXPECT_EQ(ids(fresh.state().connectionList()), (std::vector<QString>{kDevice}));
    EXPECT_EQ(fresh.state().selectedWorkspaceId, kDevice);

    // Without a device id no local connection is made and nothing is selected.
    store->remove(DocumentLibrariesCubit::kStorageKey);
    // The device-id source now answers with no id, which still counts as an answer: the start
    // completes, but there is nothing to name a local connection after.
    deviceId->id.reset();
    auto& noDevice = start();
    EXPECT_TRUE(noDevice.state().connectionList().empty());
    EXPECT_FALSE(noDevice.state().selectedWorkspaceId);
}

TEST_F(RegistryTest, ClientSecretsOfAStoredConnectionAreDroppedAndNeverWrittenAgain) {
    TenantInfo google = tenant("G", "GDRIVE");
    google.authConfig = BaseAuthConfig{};
    google.authConfig->key = "GDRIVE";
    // The secrets are added to the JSON by hand because the registry's own output would not
    // contain them, and the restore has to meet them to show that it drops them.
    json stored = withConnections({google}).toJson();
    // As an earlier version wrote it, with the secrets of the sign-in configuration.
    stored["connections"][0]["authConfig"]["clientSecret"] = "gs-8f2a-client-secret";
    stored["connections"][0]["authConfig"]["secret"] = "gs-other-secret";
    store->write(DocumentLibrariesCubit::kStorageKey, stored);

    auto& registry = start();
    ASSERT_TRUE(registry.state().connectionList()[0].authConfig);
    EXPECT_FALSE(registry.state().connectionList()[0].authConfig->clientSecret);
    EXPECT_FALSE(registry.state().connectionList()[0].authConfig->secret);
    // A secret put into the record in memory (the kind's table fills them) is not written.
    TenantInfo withSecret = registry.state().connectionList()[0];
    withSecret.authConfig->clientSecret = "in-memory";
    // Renaming stores the whole record it is given, so this call carries the in-memory secret into
    // the state and causes a write at the same time.
    registry.setCustomConnectionName(withSecret, QStringLiteral("Drive"));
    const std::string written = store->read(DocumentLibrariesCubit::kStorageKey)->dump();
    // Finding the new name proves that the text is the one written after the rename. Without this
    // check, a write that never happened could not be told from one that left the secrets out.
    EXPECT_NE(written.find("\"customName\":\"Drive\""), std::string::npos);
    // Searches the complete text instead of single fields, so a secret written under any other
    // name would be found too.
    for (const char* secret : {"gs-8f2a-client-secret", "gs-other-secret", "in-memory"})
        EXPECT_EQ(written.find(secret), std::string::npos) << secret;
}

// A connection is the same when its tenant id matches ignoring case and its kind matches. Of the
// five calls, the second updates the first and the fifth updates the fourth, so three entries join
// the local one.
TEST_F(RegistryTest, AddNewConnectionAppendsOrUpdatesTheSameConnection) {
    auto& registry = start();
    TenantInfo a = tenant("Tenant-A", "SP");
    a.customName = "Work";
    registry.addNewConnection(a);
    registry.addNewConnection(tenant("tenant-a", "SP"));      // same, other case: login replaced
    registry.addNewConnection(tenant("TENANT-A", "dorvik"));  // other kind: a new connection
    TenantInfo noKey = tenant("K", "");
    // The key is absent here and an empty string in the next call. Both must count as the same
    // kind, otherwise K would appear twice.
    noKey.key.reset();
    registry.addNewConnection(noKey);
    registry.addNewConnection(tenant("k", ""));  // an empty key counts as no key
    const auto& list = registry.state().connectionList();
    ASSERT_EQ(ids(list), (std::vector<QString>{kDevice, "Tenant-A", "TENANT-A", "K"}));
    // The login comes from the second call, while the id spelling, custom name and display name
    // stay those of the first. Signing in again must not undo a name the user chose.
    EXPECT_EQ(list[1].login, "me@tenant-a");
    EXPECT_EQ(list[1].customName, "Work");
    EXPECT_EQ(list[1].displayName, "Name of Tenant-A");
    EXPECT_EQ(list[3].login, "me@k");

    DocumentLibrariesState noList;
    // An absent list is a different state from an empty one. It survives a start without a device
    // id, and the first added connection has to create it.
    noList.connections.reset();
    storeState(noList);
    deviceId->id.reset();
    auto& empty = start();
    EXPECT_FALSE(empty.state().connections);
    empty.addNewConnection(tenant("B", "GDRIVE"));
    EXPECT_EQ(ids(empty.state().connectionList()), (std::vector<QString>{"B"}));
}

TEST_F(RegistryTest, PrimaryConnection) {
    storeState(
        withConnections({tenant(kDevice, "local"), tenant("A", "SP"), tenant("b", "dorvik")}));
    auto& registry = start();
    // Collects every flagged connection instead of stopping at the first, so a flag left behind on
    // the former primary would show up as a second entry.
    const auto primaries = [&] {
        std::vector<QString> out;
        for (const auto& t : registry.state().connectionList())
            if (t.primary()) out.push_back(t.tenantId);
        return out;
    };
    // The id matches the stored "b" ignoring case. The other connections then consist of A alone,
    // since the local one is not listed among them.
    registry.setPrimary("B");
    EXPECT_EQ(primaries(), (std::vector<QString>{"b"}));
    EXPECT_EQ(registry.getPrimaryTenant()->tenantId, "b");
    EXPECT_EQ(ids(registry.getOtherTenants()), (std::vector<QString>{"A"}));
    // An unknown id does not leave the old primary in place: the flag moves from b to A, because
    // the entry before A is local and cannot be primary.
    registry.setPrimary("nobody");
    EXPECT_EQ(primaries(), (std::vector<QString>{"A"})) << "the first connection that is not local";

    // With nothing but a local connection there is no candidate to fall back to, so no entry may
    // be flagged.
    storeState(withConnections({tenant(kDevice, "local")}));
    auto& onlyLocal = start();
    onlyLocal.setPrimary("nobody");
    EXPECT_TRUE(std::none_of(onlyLocal.state().connectionList().begin(),
                             onlyLocal.state().connectionList().end(),
                             [](const TenantInfo& t) { return t.primary(); }));
    EXPECT_FALSE(onlyLocal.getPrimaryTenant());
    EXPECT_THROW(onlyLocal.getTenantById(""), NotFoundError);
}

// Follows the selection and the last selection through each step: A, then b with A as last, then A
// with b as last, then none with A as last.
TEST_F(RegistryTest, SelectionStaysOnAShownConnection) {
    TenantInfo icloud = tenant("iCloud/" + kDevice, "iCloud");
    icloud.tenantPrefix = "iCloud";
    storeState(withConnections({tenant("A", "SP"), tenant("B", "SP"), icloud}));
    auto& registry = start();
    EXPECT_EQ(registry.state().selectedWorkspaceId, "A");

    registry.setSelectedWorkspace(tenant("b", "SP"));
    EXPECT_EQ(registry.state().selectedWorkspaceId, "b") << "a match ignoring case is kept";
    EXPECT_EQ(registry.state().lastSelectedWorkspaceId, "A");

    // Choosing a connection that is not shown falls back to the first shown one, A, and still
    // records b as the previous choice.
    registry.setSelectedWorkspace(icloud);
    EXPECT_EQ(registry.state().selectedWorkspaceId, "A") << "iCloud is never shown";
    EXPECT_EQ(registry.state().lastSelectedWorkspaceId, "b");

    registry.deselectSelectedWorkspace();
    // The second call finds nothing selected. It must not replace the remembered A with an empty
    // value.
    registry.deselectSelectedWorkspace();
    EXPECT_FALSE(registry.state().selectedWorkspaceId);
    EXPECT_EQ(registry.state().lastSelectedWorkspaceId, "A");
}

// The shown order is this computer, A, B, C, because pc9 is another computer's connection.
// Deleting the selected B at shown position 2 selects C, which moves into that position. Deleting
// the selected C leaves no later entry, so B is chosen.
TEST_F(RegistryTest, DeleteConnectionMovesTheSelectionAndDeletesTabsAndTokens) {
    struct Case {
        const char* name;
        QString selected;
        QString deleted;
        std::optional<QString> selectedAfter;
    };
    const Case cases[] = {
        {"middle selected: the next one", "B", "B", QString("C")},
        {"last shown selected: the one before", "C", "C", QString("B")},
        {"another one selected: unchanged", "A", "C", QString("A")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentLibrariesState s =
            withConnections({tenant(kDevice, "local"), tenant("A", "SP"), tenant("pc9", "local"),
                             tenant("B", "SP"), tenant("C", "dorvik")});
        s.myLibraries = {library("LA", "A"), library("LB", "B"), library("LC", "C")};
        s.selectedWorkspaceId = c.selected;
        s.lastSelectedWorkspaceId = "A";
        storeState(s);
        // The recorders outlive each pass of the loop, so without clearing them the second case
        // would also see the ids deleted in the first.
        tabs->deleted.clear();
        tokens->deleted.clear();
        auto& registry = start();
        // The record has to equal the stored one in full, including its kind, or nothing is
        // deleted. C was stored as a different kind from the others, hence the choice here.
        runTask(registry.deleteConnection(tenant(c.deleted, c.deleted == "C" ? "dorvik" : "SP")));
        EXPECT_EQ(registry.state().selectedWorkspaceId, c.selectedAfter);
        EXPECT_EQ(registry.state().lastSelectedWorkspaceId, "A");
        for (const auto& l : registry.state().myLibraries) EXPECT_NE(l.tenantId, c.deleted);
        // Each of the three connections that matter owns one library, so exactly one library goes
        // with the deleted connection.
        EXPECT_EQ(registry.state().myLibraries.size(), 2u);
        EXPECT_EQ(tabs->deleted, (std::vector<QString>{c.deleted}));
        EXPECT_EQ(tokens->deleted, (std::vector<QString>{c.deleted}));
    }
    EXPECT_TRUE(backend->removed.empty()) << "deleting does not withdraw libraries";
}

// Tokens belong to a tenant id, not to a single connection. Two connections of tenant A share
// them, so they may go only when the second one is deleted.
TEST_F(RegistryTest, DeleteConnectionKeepsTokensOthersStillUse) {
    TenantInfo stranger = tenant("A", "GDRIVE");
    storeState(withConnections({tenant("A", "SP"), tenant("A", "OneDriveP")}));
    auto& registry = start();
    runTask(registry.deleteConnection(stranger));  // not stored: no list changes
    // Three entries are the two stored ones and the local connection added at the start.
    EXPECT_EQ(registry.state().connectionList().size(), 3u);
    EXPECT_TRUE(tokens->deleted.empty());
    runTask(registry.deleteConnection(tenant("A", "SP")));
    EXPECT_TRUE(tokens->deleted.empty()) << "the OneDrive connection shares the tokens";
    runTask(registry.deleteConnection(tenant("A", "OneDriveP")));
    EXPECT_EQ(tokens->deleted, (std::vector<QString>{"A"}));
    EXPECT_EQ(ids(registry.state().connectionList()), (std::vector<QString>{kDevice}));
    EXPECT_EQ(registry.state().selectedWorkspaceId, kDevice);
}

// A record that is not stored, like a copy the user's sign-in has since updated or another kind
// of the same tenant, deletes nothing: the stored connection keeps its tabs, libraries, tokens
// and selection.
TEST_F(RegistryTest, DeletingARecordThatIsNotStoredChangesNothing) {
    // Only the display name differs from the stored record, which is enough to make it a different
    // one: tenant id and kind alone do not identify what to delete.
    TenantInfo stale = tenant("A", "SP");
    stale.displayName = QStringLiteral("Renamed since");
    struct Case {
        const char* what;
        TenantInfo record;
    };
    for (const Case& c : {Case{"a stale copy", stale}, Case{"another kind", tenant("A", "GDRIVE")},
                          Case{"another tenant", tenant("Z", "SP")}}) {
        SCOPED_TRACE(c.what);
        DocumentLibrariesState s = withConnections({tenant(kDevice, "local"), tenant("A", "SP")});
        s.myLibraries = {library("LA", "A")};
        s.selectedWorkspaceId = "A";
        storeState(s);
        tabs->deleted.clear();
        tokens->deleted.clear();
        auto& registry = start();
        // Taken after the start, so that the device id recorded there does not count as a
        // difference.
        const DocumentLibrariesState before = registry.state();
        runTask(registry.deleteConnection(c.record));
        EXPECT_EQ(registry.state(), before);
        EXPECT_TRUE(tabs->deleted.empty());
        EXPECT_TRUE(tokens->deleted.empty());
    }
}

TEST_F(RegistryTest, ReorderKeepsHiddenConnectionsInPlace) {
    storeState(withConnections(
        {tenant("A", "SP"), tenant("other-pc", "local"), tenant("B", "SP"), tenant("C", "SP")}));
    auto& registry = start();         // appends this computer: A other B C pc1
    // The new index counts positions before the moved entry is taken out, so 3 places A after C
    // and before pc1. The shown entries are then refilled into stored positions 0, 2, 3 and 4, and
    // other-pc stays at 1.
    registry.reorderWorkspace(0, 3);  // shown A B C pc1 -> B C A pc1
    EXPECT_EQ(ids(registry.state().connectionList()),
              (std::vector<QString>{"B", "other-pc", "C", "A", kDevice}));
    // Moving towards the front needs no such shift: the entry lands exactly at index 0, again
    // without touching other-pc at stored position 1.
    registry.reorderWorkspace(3, 0);
    EXPECT_EQ(ids(registry.state().connectionList()),
              (std::vector<QString>{kDevice, "other-pc", "B", "C", "A"}));
    const auto before = registry.state();
    // Only four connections are shown, so index 7 names none of them and the call must leave the
    // state as it is.
    registry.reorderWorkspace(7, 0);
    EXPECT_EQ(registry.state(), before);
}

TEST_F(RegistryTest, CustomNameReplacesTheConnectionWithTheGivenOne) {
    storeState(withConnections({tenant("A", "SP")}));
    auto& registry = start();
    TenantInfo given = tenant("A", "SP");
    given.login = "new@A";
    // The given record replaces the stored one as a whole, so its newer login is taken over
    // together with the name.
    registry.setCustomConnectionName(given, QString("Office"));
    EXPECT_EQ(registry.state().connectionList()[0].customName, "Office");
    EXPECT_EQ(registry.state().connectionList()[0].login, "new@A");
    EXPECT_EQ(registry.state().connectionList()[0].shownName(), "Office");
    // The optional holds a value here, but a null string. It clears the custom name just as
    // passing no name would.
    registry.setCustomConnectionName(given, QString());
    EXPECT_FALSE(registry.state().connectionList()[0].customName);
    const auto before = registry.state();
    registry.setCustomConnectionName(tenant("a", "SP"), QString("x"));
    EXPECT_EQ(registry.state(), before) << "tenant ids compare exactly here";
}

TEST_F(RegistryTest, AddAndRemoveLibraries) {
    storeState(withConnections({tenant("A", "SP")}));
    auto& registry = start();
    // Set after the start, so it counts the checks caused by the adds and removals below: exactly
    // two over all of them.
    EXPECT_CALL(*permissions, check()).Times(2);

    auto repository = registry.addNewLibrary(library("L1", "A"));
    EXPECT_EQ(fakeRepositoryId(repository), "L1");
    EXPECT_EQ(registered, (std::vector<QString>{"L1"}));
    EXPECT_EQ(libraryIds(registry.state().myLibraries), (std::vector<QString>{"L1@A"}));
    EXPECT_TRUE(backend->added.empty()) << "a library added here is not announced";

    // Again: announced in normal mode, nothing in sharing mode; the list stays.
    EXPECT_FALSE(registry.addNewLibrary(library("L1", "a", "S2")));
    // The announcement is started without being awaited by addNewLibrary, so the test has to wait
    // for it to reach the backend.
    EXPECT_TRUE(waitUntil([&] { return backend->added.size() == 1; }));
    // The repeated add spelt the tenant "a" and gave another site, yet it matched the connected
    // library. The announcement uses the stored spelling A, not the given one.
    EXPECT_EQ(backend->added, (std::vector<QString>{"L1|A"}));
    registry.setAppMode(AppMode::sharing);
    EXPECT_FALSE(registry.addNewLibrary(library("L1", "A")));
    EXPECT_EQ(backend->added.size(), 1u);
    EXPECT_EQ(registry.state().myLibraries.size(), 1u);

    // A local library that is connected already gets a fresh repository.
    registry.addNewLibrary(library("C:", kDevice));
    // Forgets the registrations made so far, so the next check sees only the repository built by
    // the repeated add.
    registered.clear();
    EXPECT_EQ(fakeRepositoryId(registry.addNewLibrary(library("C:", kDevice))), "C:");
    EXPECT_EQ(registered, (std::vector<QString>{"C:"}));

    registry.removeLibrary(library("L1", "A"), false);
    EXPECT_EQ(backend->removed, (std::vector<QString>{"L1"}));
    // The library is already gone, so a second removal must not send another withdrawal to the
    // backend.
    registry.removeLibrary(library("L1", "A"));
    EXPECT_EQ(backend->removed.size(), 1u) << "not connected: nothing happens";
    EXPECT_EQ(libraryIds(registry.state().myLibraries), (std::vector<QString>{"C:@" + kDevice}));
}

TEST_F(RegistryTest, InitRepositoriesDropsOrphansBuildsRepositoriesAndSelectsThePrimary) {
    DocumentLibrariesState s =
        withConnections({tenant("A", "SP"), tenant("B", "dorvik", true), tenant(kDevice, "local")});
    // Lx names "b" while the connection is "B". Libraries are matched to connections by exact
    // spelling here, so Lx counts as an orphan and gets no repository.
    s.myLibraries = {library("L1", "A"), library("L2", "B"), library("Lx", "b")};
    storeState(s);
    auto& registry = start();
    // Clears the selection made at the start, so that initRepositories has to choose. It takes the
    // primary B, although A comes first in the list.
    registry.deselectSelectedWorkspace();
    // One check covers the whole run, not one for each repository built.
    EXPECT_CALL(*permissions, check()).Times(1);
    registry.initRepositories();
    EXPECT_EQ(libraryIds(registry.state().myLibraries), (std::vector<QString>{"L1@A", "L2@B"}));
    EXPECT_EQ(registered, (std::vector<QString>{"L1", "L2"}));
    EXPECT_EQ(registry.state().selectedWorkspaceId, "B");
}

TEST_F(RegistryTest, WorkspaceLoadWithMixedCaseIndividualStorageIdsLosesNoLibrary) {
    // A workspace written by another device: the individual-storage connection's id has capitals
    // and its libraries name it the same way.
    DocumentLibrariesState s =
        withConnections({tenant("Store.Example.TEST", "dorvik", true), tenant("Tenant-A", "SP")});
    s.myLibraries = {library("D1", "Store.Example.TEST"), library("D2", "Store.Example.TEST", "S2"),
                     library("A1", "Tenant-A")};
    s.selectedWorkspaceId = "Store.Example.TEST";
    storeState(s);
    // Its tabs are stored under its id as spelt there.
    const json tab = {{"id", "tab-1"}, {"name", "D1"}, {"config", s.myLibraries[0].toJson()}};
    // The tenant id is part of the storage key and also appears inside each tab's library, so a
    // changed id has to be carried into both places or the tabs are lost.
    store->write(
        "TabsManagerCubitStore.Example.TEST",
        json{{"tabViews", json::array({json::array({tab})})}, {"openTabs", {{"0", "tab-1"}}}});

    auto& registry = start();
    registry.reInit();
    EXPECT_FALSE(store->read("TabsManagerCubitStore.Example.TEST"));
    const auto tabs = store->read("TabsManagerCubitstore.example.test");
    ASSERT_TRUE(tabs) << "the tabs follow the connection's new id";
    EXPECT_EQ((*tabs)["openTabs"]["0"], "tab-1");
    EXPECT_EQ((*tabs)["tabViews"][0][0]["config"]["tenantId"], "store.example.test");
    EXPECT_EQ((*tabs)["tabViews"][0][0]["config"]["lib"]["id"], "D1");
    const auto& after = registry.state();
    // Only the individual-storage connection is lower-cased. Tenant-A keeps its capitals, and the
    // order of the list does not change.
    EXPECT_EQ(ids(after.connectionList()),
              (std::vector<QString>{"store.example.test", "Tenant-A", kDevice}));
    EXPECT_EQ(
        libraryIds(after.myLibraries),
        (std::vector<QString>{"D1@store.example.test", "D2@store.example.test", "A1@Tenant-A"}));
    EXPECT_EQ(after.selectedWorkspaceId, "store.example.test");

    // This step drops libraries whose tenant id matches no connection exactly, so it would expose
    // any library that had kept the old spelling. The restart after it checks the same for the
    // stored state.
    registry.initRepositories();
    EXPECT_EQ(registry.state().myLibraries.size(), 3u);
    auto& restarted = start();
    EXPECT_EQ(restarted.state().myLibraries.size(), 3u);
    EXPECT_EQ(restarted.state().cloudLibraries().size(), 3u);
    EXPECT_TRUE(backend->removed.empty()) << "nothing is withdrawn from the backend";

    // Deleting the connection by its new id finds its libraries and moves the selection.
    runTask(restarted.deleteConnection(restarted.state().connectionList()[0]));
    EXPECT_EQ(libraryIds(restarted.state().myLibraries), (std::vector<QString>{"A1@Tenant-A"}));
    // The deleted connection stood first, so the one that moves up into its place, Tenant-A,
    // becomes the selection.
    EXPECT_EQ(restarted.state().selectedWorkspaceId, "Tenant-A");
}

TEST_F(RegistryTest, ReInitPublishesTheRestoredStateOnce) {
    storeState(withConnections({tenant("A", "SP")}));
    deviceId->id.reset();
    // Built directly instead of through start(), so that the spy is attached before the first
    // reInit. Without a device id, no local connection is added that would publish a change of its
    // own.
    cubit = std::make_unique<DocumentLibrariesCubit>(*store, clock, services());
    QSignalSpy spy(cubit.get(), &CubitBase::changed);
    cubit->reInit();
    EXPECT_EQ(spy.count(), 1);
    // The state has not changed since the first call, so there is nothing new to announce and the
    // count stays at 1.
    cubit->reInit();
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(RegistryTest, NewsCheckTimeAppModeAndClose) {
    FakeClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC));
    auto& registry = start(clock);
    registry.updateLastNewsCheck();
    // QDateTime compares instants, so this holds although the clock gives UTC and the stored value
    // is in local time, as the next check shows.
    EXPECT_EQ(registry.state().lastCheck, clock.now());
    EXPECT_EQ(registry.state().lastCheck->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(registry.appMode(), AppMode::normal);
    registry.setAppMode(AppMode::sharing);
    EXPECT_EQ(storedState()->appMode, AppMode::sharing);

    registry.close();
    registry.setAppMode(AppMode::normal);
    EXPECT_EQ(registry.appMode(), AppMode::sharing) << "a closed registry publishes nothing";
}

TEST_F(RegistryTest, LibraryAndChoiceFindTheirConnectionInTheRegistry) {
    const DocumentLibraryInfo l = library("L", "tenant-a");
    // The registry holds only the local connection here, so the look-up fails: tenantOf throws,
    // while tryTenantOf reports the same by returning no value.
    EXPECT_THROW(start().state().tenantOf(l), NotFoundError);
    EXPECT_FALSE(cubit->state().tryTenantOf(l));
    DocumentLibrariesState stored = withConnections({tenant("Tenant-A", "SP")});
    stored.myLibraries = {library("L", "Tenant-A")};
    storeState(stored);
    const DocumentLibrariesState& s = start().state();
    EXPECT_EQ(s.tenantOf(l).tenantId, "Tenant-A");
    // The library spells its tenant "tenant-a" and the connection is "Tenant-A". tenantOf accepts
    // the difference in case, but tryTenantOf does not.
    EXPECT_FALSE(s.tryTenantOf(l));
    // A choice names its connection exactly.
    EXPECT_EQ(s.tenantOf(TenantLibraryInfo{false, "Tenant-A", QString("L")}).tenantId, "Tenant-A");
    EXPECT_THROW(s.tenantOf(TenantLibraryInfo{false, "tenant-a", QString("L")}), NotFoundError);
    EXPECT_EQ(s.libraryOf(TenantLibraryInfo{false, "Tenant-A", QString("L")}).lib.id, "L");
    // This choice carries no library id, so there is no library to return and the look-up throws
    // instead of picking one.
    EXPECT_THROW(s.libraryOf(TenantLibraryInfo{true, "Tenant-A", std::nullopt}), NotFoundError);
}
