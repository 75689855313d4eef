// Start-up's registration: the services as the program wires them, built into a registry of
// the test's own.
#include <gtest/gtest.h>

#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>

#include "app/connection_services.h"
#include "app/connector_wiring.h"
#include "app/injection.h"
#include "corvanta_engine/method_channel.h"
#include "features/app_settings/app_settings_cubit.h"
#include "features/auth/config/auth_configs.h"
#include "features/auth/cubit/auth_cubit.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/interfaces/document_library_services.h"
#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/file_manager/cubit/item_actions.h"
#include "features/file_manager/cubit/tabs_manager_cubit.h"
#include "features/file_manager/cubit/tabs_manager_singleton.h"
#include "features/storage/repositories/dracoon_repository.h"
#include "features/storage/repositories/hidden_file_check.h"
#include "features/storage/repositories/local_repository.h"
#include "features/storage/repositories/sharepoint_repository.h"
#include "models/library_selection_item.h"
#include "models/not_found_error.h"
#include "peers/backend/backend_peer.h"
#include "peers/graph/graph_peer.h"
#include "support/fake_clock.h"
#include "support/temp_hydrated_store.h"
#include "support/test_program.h"
#include "support/test_support.h"
#include "utils/auth/token_storage.h"
#include "utils/backend/backend_client.h"
#include "utils/backend/backend_connections.h"
#include "utils/service_registry.h"
#include "utils/service_settings.h"
#include "utils/temporary_downloads.h"

using namespace corvanta;
using corvanta::test::runTask;

namespace {

// The id doubles as the display name and goes into the login, so connection("SP1", "SP", true) has
// the login me@SP1. No authConfig is set here; a test that needs a server host or basic
// authentication adds its own.
TenantInfo connection(const char* id, const char* key, bool primary = false) {
    TenantInfo t;
    t.tenantId = id;
    t.displayName = id;
    t.login = QStringLiteral("me@") + id;
    t.isPrimary = primary;
    t.key = key;
    return t;
}

// The id doubles as the name, and the site is "S" throughout. tenantId ties the library to a
// connection by that connection's id, so it must match one in the stored state unless the test is
// after the mismatch.
DocumentLibraryInfo library(const QString& id, const char* tenantId) {
    DocumentLibraryInfo d;
    d.lib.id = id;
    d.lib.name = id;
    d.site.id = "S";
    d.tenantId = tenantId;
    return d;
}

// Folds an exception into the result, so one comparison tells three outcomes apart: true, false,
// and nullopt for a task that threw. The await has to sit inside the try, because that is where
// the task's exception comes out.
QCoro::Task<std::optional<bool>> caught(QCoro::Task<bool> task) {
    try {
        co_return co_await std::move(task);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

// The program's services over a store that `start` fills first; the native plug-in answers
// the hidden-file question.
class WiringTest : public ::testing::Test {
protected:
    // The clock is declared first because the store and the program are both given it. Members are
    // destroyed in reverse order, so it outlives them.
    test::FakeClock clock;
    test::TempHydratedStore temp{&clock};
    std::unique_ptr<test::TestProgram> program;

    // The program with the stored state `stored` of the connection registry.
    void start(const std::optional<DocumentLibrariesState>& stored = std::nullopt) {
        // The callback captures stored by reference, so it may run only while start is still
        // executing. With no stored state it writes nothing, and the connection registry finds no
        // entry under its key.
        program = std::make_unique<test::TestProgram>(
            clock, nullptr, [&stored](CorvantaHydratedStorage& store) {
                if (stored) store.write(DocumentLibrariesCubit::kStorageKey, stored->toJson());
            });
        // The native plug-in marks files ending in ".key" hidden.
        engine::MethodChannel(&program->plugins, "tavix_windows")
            .setMethodCallHandler(
                [](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
                    // getIf gives null when the argument is not a string, and the answer is then
                    // false. Otherwise "marked.key" answers true and "shown.txt" false.
                    const auto* path = call.arguments.getIf<std::string>();
                    result->success(engine::EncodableValue(
                        path && QString::fromStdString(*path).endsWith(QStringLiteral(".key"))));
                });
    }
    // Like store() and libraries(), this dereferences program, so a test must call start before
    // using any of them.
    ServiceRegistry& services() { return program->services; }
    // The connection signed in with `token`, valid for a day.
    void signIn(const QString& tenantId, const QString& token) {
        // Signing in takes two entries: the token under the connection's key, and an expiry put
        // straight into the sign-in cubit. The expiry is reckoned on the fake clock, so real time
        // spent in a test does not use it up.
        runTask(
            services().get<TokenStorage>().saveToken(AuthCubit::connectionKey(tenantId), token));
        services().get<AuthCubit>().tokenExpiries.insert(tenantId, clock.now().addDays(1));
    }
    // The settings are one instance for the whole process. An override left behind would point
    // later tests at a peer that is already gone.
    void TearDown() override { ServiceSettings::instance().clearOverrides(); }
    // This is the store of the running program. The fixture's temp store is not handed to it and
    // serves the test that builds a registry by hand.
    CorvantaHydratedStorage& store() { return program->store(); }
    DocumentLibrariesCubit& libraries() { return services().get<DocumentLibrariesCubit>(); }
};

}  // namespace

// The view is given a getter instead of the registry itself, so it can exist first. While the
// getter returns null the list is empty, and once built is filled the same view shows the stored
// connections.
TEST_F(WiringTest, TheBackendClientSeesTheConnectionRegistryOnceBuilt) {
    std::unique_ptr<DocumentLibrariesCubit> built;
    const auto backend = registryConnections([&built] { return built.get(); });
    EXPECT_TRUE(backend->connections().empty()) << "no registry yet";

    TenantInfo dracoon = connection("DR.Host", "DRACOON");
    // The view takes its host and basicAuth from this configuration. SP1 below has none and must
    // therefore report basicAuth as false.
    dracoon.authConfig = BaseAuthConfig{};
    dracoon.authConfig->authType = AuthType::basic;
    dracoon.authConfig->host = "dracoon.test";
    DocumentLibrariesState s;
    s.connections = std::vector<TenantInfo>{connection("pc1", "local", true), dracoon,
                                            connection("SP1", "SP", true)};
    s.myLibraries = {library("D1", "DR.Host"), library("C1", "pc1")};
    // The state has to be in the store before the cubit is constructed, since the cubit takes it
    // up from there under this key.
    temp.store->write(DocumentLibrariesCubit::kStorageKey, s.toJson());
    built = std::make_unique<DocumentLibrariesCubit>(*temp.store, clock, DocumentLibraryServices{});
    auto& cubit = *built;

    const auto all = backend->connections();
    // The checks below index entries 1 and 2, so a shorter list must end the test here. The stored
    // order is kept: DR.Host is at 1 and SP1 at 2.
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[1].tenantId, "DR.Host");
    EXPECT_EQ(all[1].key, "DRACOON");
    EXPECT_EQ(all[1].login, "me@DR.Host");
    EXPECT_EQ(all[1].host, "dracoon.test");
    EXPECT_TRUE(all[1].basicAuth);
    EXPECT_FALSE(all[2].basicAuth);
    // Both pc1 and SP1 are marked primary and pc1 comes first, yet SP1 is the answer: the local
    // connection is passed over.
    EXPECT_EQ(backend->primary()->tenantId, "SP1");
    // The drive is resolved through the connected libraries, where D1 belongs to DR.Host. A drive
    // that is not among them gives no value.
    EXPECT_EQ(backend->tenantForDrive("D1"), "DR.Host");
    EXPECT_FALSE(backend->tenantForDrive("nothing"));

    EXPECT_FALSE(backend->sharingMode());
    cubit.setAppMode(AppMode::sharing);
    EXPECT_TRUE(backend->sharingMode()) << "read at every call";

    // The program's registry hands the same view to its backend client.
    start(s);
    // The size is compared with the program's own registry and not with a fixed number, so the
    // check holds even if the registry lists more than was stored.
    EXPECT_EQ(services().get<BackendConnections>().connections().size(),
              libraries().state().connectionList().size());
}

// The library look-up behind the backend's messages and items, as the program's backend client
// sees the connection registry: a connected library's connection, else that of the given
// connection's global library; nothing where neither is.
TEST_F(WiringTest, TheBackendFindsALibrarysConnectionThroughTheRegistry) {
    DocumentLibrariesState s;
    s.connections =
        std::vector<TenantInfo>{connection("pc1", "local"), connection("SP1", "SP", true),
                                connection("SP2", "SP"), connection("DR1", "DRACOON")};
    // G1 is the one global library here, and it belongs to SP1. SP2 also has a library, L2, but an
    // ordinary one, so it cannot stand in for an unknown drive.
    DocumentLibraryInfo global = library("G1", "SP1");
    global.lib.isGlobalLibrary = true;
    s.myLibraries = {library("D1", "DR1"), library("C1", "pc1"), global, library("L2", "SP2")};
    start(s);
    const BackendConnections& backend = services().get<BackendConnections>();
    struct Case {
        const char* drive;
        std::optional<QString> tenant;
        std::optional<QString> found;
    };
    // The rows go from a drive that is connected, where the given connection does not matter, to
    // an unknown drive, where the result hangs on whether the given connection has a global
    // library.
    const Case cases[] = {
        {"D1", std::nullopt, "DR1"},
        {"D1", "SP1", "DR1"},  // a connected library answers for itself
        {"C1", std::nullopt, "pc1"},
        {"unknown", "SP1", "SP1"},         // the connection's global library
        {"unknown", "SP2", std::nullopt},  // a connection without a global library
        {"unknown", "DR1", std::nullopt},
        {"unknown", std::nullopt, std::nullopt},
    };
    // The trace names the failing row, for example "unknown of SP2", as the rows share one
    // expectation.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.drive) + " of " + c.tenant.value_or("none").toStdString());
        EXPECT_EQ(backend.libraryTenant(c.drive, c.tenant), c.found);
    }
    // A library added later is found at the next call.
    libraries().addNewLibrary(library("L9", "SP2"));
    // The view was fetched before L9 was added, so finding it shows that the libraries are read at
    // the call and not copied when the view is made.
    EXPECT_EQ(backend.libraryTenant("L9", std::nullopt), "SP2");

    // Before the registry is built there is nothing to find.
    const auto early = registryConnections([] { return nullptr; });
    // A connection is passed on purpose: even with SP1 to fall back on, a null registry must give
    // no value instead of being dereferenced.
    EXPECT_EQ(early->libraryTenant("D1", QString("SP1")), std::nullopt);
}

// addNewLibrary finds the connection by the library's tenantId, and the connection's key decides
// the kind of repository: "local", "SP" or "DRACOON". The dynamic casts check which class came
// out.
TEST_F(WiringTest, RepositoriesAreBuiltForWhatThisBuildHasThroughTheRegistry) {
    DocumentLibrariesState s;
    // This differs from DR1 in having a host. The two share the key "DRACOON", so the host alone
    // decides whether a repository can be made.
    TenantInfo withHost = connection("dr2.test", "DRACOON");
    withHost.authConfig = BaseAuthConfig{};
    withHost.authConfig->host = "dr2.test";
    s.connections = std::vector<TenantInfo>{connection("pc1", "local"), connection("SP1", "SP"),
                                            connection("DR1", "DRACOON"), withHost};
    start(s);

    auto local = libraries().addNewLibrary(library("C:", "PC1"));
    EXPECT_NE(dynamic_cast<LocalRepository*>(local.get()), nullptr)
        << "the connection is found ignoring case";
    // Comparing the pointers shows that the manager holds the very object addNewLibrary returned,
    // not a second repository for the same drive.
    EXPECT_EQ(services().get<FileManagerSingleton>().getRepository("C:"), local) << "registered";
    auto graph = libraries().addNewLibrary(library("L1", "SP1"));
    EXPECT_NE(dynamic_cast<SharePointRepository*>(graph.get()), nullptr);
    EXPECT_EQ(libraries().addNewLibrary(library("L3", "DR1")), nullptr)
        << "a DRACOON connection without its server has no repository";
    auto dracoon = libraries().addNewLibrary(library("dr2.test17", "dr2.test"));
    // A failed cast must stop the test, because the next line dereferences the same cast.
    ASSERT_NE(dynamic_cast<DracoonRepository*>(dracoon.get()), nullptr);
    EXPECT_EQ(dynamic_cast<DracoonRepository*>(dracoon.get())->host(), "dr2.test");
    // An unknown connection throws, while a known one that lacks its server gives null, as with L3
    // above. Callers have to handle both.
    EXPECT_THROW(libraries().addNewLibrary(library("L2", "nobody")), NotFoundError);
    // The factory can also be asked directly. It is then handed the connection, so nothing has to
    // be found by id.
    auto& factory = services().get<IRepositoryFactory>();
    EXPECT_NE(dynamic_cast<LocalRepository*>(
                  factory.fromConfig(library("C:", "pc1"), connection("pc1", "local")).get()),
              nullptr);
}

// A library chosen for an upload (a temporary repository) is looked up through the connector
// facade of its connection's kind.
TEST_F(WiringTest, AChosenLibraryGetsATemporaryRepositoryThroughItsConnectionsKind) {
    DocumentLibrariesState s;
    // The choice below names D1, which is neither the first connection nor the primary one, so a
    // look-up that fell back to SP1 would show in the tenant checked at the end.
    TenantInfo storage = connection("D1", "dorvik");
    storage.authConfig = BaseAuthConfig{};
    storage.authConfig->host = "storage.test";
    s.connections = std::vector<TenantInfo>{connection("SP1", "SP", true), storage};
    start(s);
    LibrarySelectionItem choice;
    choice.tenantId = "D1";
    choice.id1 = "lib9";
    choice.id2 = "site9";
    choice.title = "Offers";
    std::shared_ptr<IFileManagerRepository> repository;
    // runTask passes on what the task throws. Catching it here puts the exception's text into the
    // failure, and FAIL leaves the test before the null repository is used.
    try {
        repository = runTask(services().get<FileManagerSingleton>().getTempRepository(choice));
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    ASSERT_TRUE(repository);
    // id1 of the choice arrives as the library's id, and the repository belongs to the chosen
    // connection.
    EXPECT_EQ(repository->info().lib.id, "lib9");
    EXPECT_EQ(repository->info().tenantIdText(), "D1");
}

// The three calls pin down the order of the checks: sharing mode comes first and answers false,
// and only in normal mode is the connection looked up, where an unknown one throws. caught turns
// that throw into nullopt.
TEST_F(WiringTest, StorageRegistrationGoesThroughTheBackendClient) {
    DocumentLibrariesState s;
    s.connections = std::vector<TenantInfo>{connection("SP1", "SP")};
    s.appMode = AppMode::sharing;
    start(s);
    auto& registration = services().get<IStorageRegistration>();
    EXPECT_EQ(runTask(caught(registration.addStorageConnections("L1", "nobody"))), false)
        << "in sharing mode nothing is sent, not even for an unknown connection";
    // The mode is changed on the live registry while registration stays the same object, so the
    // new answer shows that the mode is read at the call.
    libraries().setAppMode(AppMode::normal);
    EXPECT_EQ(runTask(caught(registration.addStorageConnections("L1", "nobody"))), std::nullopt)
        << "a connection the registry does not hold fails before any request";
    libraries().setAppMode(AppMode::sharing);
    // In sharing mode the client sends nothing and answers false.
    EXPECT_EQ(runTask(caught(registration.addStorageConnections("L1", "SP1"))), false);
}

TEST_F(WiringTest, HiddenEntriesFollowTheAppSettingAndThePlugInsAnswer) {
    QTemporaryDir folder;
    test::writeFile(folder.filePath("shown.txt"), "a");
    test::writeFile(folder.filePath("marked.key"), "b");
    start();
    // A new repository is made for every count, so the number reflects the setting at that moment
    // and not a listing kept from before.
    auto listedFiles = [&] {
        DocumentLibraryInfo info;
        info.lib.id = folder.path();
        info.lib.name = QStringLiteral("Lokal");
        auto repo =
            services().get<IRepositoryFactory>().fromConfig(info, connection("pc", "local"));
        return runTask(repo->getRoot()).files.size();
    };
    auto& settings = services().get<AppSettingsCubit>();
    // The plug-in is asked only where the system marks entries hidden apart from their names;
    // elsewhere hidden means a leading dot and the marked entry is listed.
    const std::size_t withoutHidden = kHiddenByAttribute ? 1 : 2;
    EXPECT_EQ(listedFiles(), withoutHidden);
    settings.setShowHiddenElements(true);
    EXPECT_EQ(listedFiles(), 2);
    // Switching back shows that the setting works in both directions: a count of 2 from the step
    // before must not stick.
    settings.setShowHiddenElements(false);
    EXPECT_EQ(listedFiles(), withoutHidden);
}

// A local Office file is shown in the browser through the backend's preview service, as the
// program wires its repositories.
TEST_F(WiringTest, ALocalOfficeFileHasAPreviewAddressFromTheBackend) {
    test::BackendPeer backend;
    // The override is set before the program is built, so the peer's address is already there
    // whenever the backend client reads it.
    ServiceSettings::instance().setOverride(QLatin1String(BackendClient::kHostSetting),
                                            backend.host());
    QTemporaryDir folder;
    test::writeFile(folder.filePath("Letter.docx"), "a letter");
    DocumentLibrariesState s;
    s.connections =
        std::vector<TenantInfo>{connection("SP1", "SP", true), connection("pc1", "local")};
    start(s);
    // Only the cloud connection gets a token. The file belongs to pc1, which has none, so the
    // preview has to work with SP1 signed in.
    signIn("SP1", "tok-1");
    DocumentLibraryInfo info = library(folder.path(), "pc1");
    auto repo = services().get<IRepositoryFactory>().fromConfig(info, connection("pc1", "local"));
    const auto file = runTask(repo->getFile(folder.filePath("Letter.docx")));
    ASSERT_TRUE(file);
    EXPECT_TRUE(repo->previewUriSupported(*file));
    std::optional<QString> address;
    try {
        address = runTask(repo->loadPreviewUri(file->id));
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
    ASSERT_TRUE(address);
    // Only the beginning of the address is fixed: the peer's host and the path of the preview
    // service. What follows is left unchecked.
    EXPECT_TRUE(address->startsWith(
        QStringLiteral("https://%1/OnlyOfficePreview/api/DMS/OpenOnlyOfficePreview/")
            .arg(backend.host())))
        << address->toStdString();
    const nlohmann::json sent = backend.requests();
    // Calling back() on an empty list would be undefined, so the test stops here if nothing was
    // sent. The last request must carry the file's own name with the upload.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back()["upload"]["fileName"], "Letter.docx");
}

// The library a link names by site and drive is read from Microsoft Graph through the primary
// connection, as the program wires the look-up.
TEST_F(WiringTest, ALinkedLibraryIsReadFromGraphThroughThePrimaryConnection) {
    // The peer is shared, so it is reset before this test's token and switches are set on it.
    test::GraphPeer& graph = test::GraphPeer::shared();
    graph.trust();
    graph.reset();
    graph.acceptToken(QStringLiteral("graph-token"));
    const std::string siteId = "peer.test,site-000000";
    // The drive is listed under the same site id that the look-up is given further down. With a
    // different id there the peer would have no such drive to offer.
    graph.setSwitches(
        {{"sites", {{"count", 1}}},
         {"siteDrives",
          {{siteId, nlohmann::json::array({{{"id", "b!docs"},
                                            {"name", "Documents"},
                                            {"webUrl", "https://sharepoint.test/docs"}}})}}}});
    ServiceSettings::instance().setOverride(QString::fromLatin1(AuthSetting::microsoftGraph),
                                            graph.base());
    DocumentLibrariesState s;
    s.connections = std::vector<TenantInfo>{connection("SP1", "SP", true)};
    start(s);
    // This must be the token the peer was told to accept above.
    signIn("SP1", "graph-token");
    DocumentLibraryInfo found;
    try {
        found = runTask(lookUpDeepLinkLibrary(services(), QStringLiteral("b!docs"),
                                              QString::fromStdString(siteId)));
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
    EXPECT_EQ(found.lib.id, "b!docs");
    // The look-up was given only the two ids, so the name "Documents" can come only from the
    // peer's answer. Likewise SP1 was not passed in and is found as the primary connection.
    EXPECT_EQ(found.lib.name, "Documents");
    EXPECT_EQ(found.site.id, QString::fromStdString(siteId));
    EXPECT_EQ(found.tenantIdText(), "SP1");
    // The same site and sign-in worked a moment ago, so it is the drive id with its path step that
    // is refused, by an exception and not by an empty result.
    EXPECT_THROW(runTask(lookUpDeepLinkLibrary(services(), QStringLiteral("../me"),
                                               QString::fromStdString(siteId))),
                 std::invalid_argument);
}

// Two things could write after sign-out: a listing whose save is delayed, and a listing still
// waiting for its answer. The test sets up both, signs out, lets both run on, and then searches
// the store for traces of the account.
TEST_F(WiringTest, SignOutStopsEveryHolderBeforeClearingSoNothingOfTheAccountComesBack) {
    DocumentLibrariesState s;
    s.connections = std::vector<TenantInfo>{connection("Tenant-A", "SP", true)};
    s.myLibraries = {library("lib1", "Tenant-A")};
    start(s);
    // The address is kept to show after sign-out that the registry is still the same object.
    DocumentLibrariesCubit* const registryBefore = &libraries();
    auto& listings = services().get<FileManagerSingleton>();
    auto& tabs = services().get<TabsManagerSingleton>().getTabsManagerCubit("Tenant-A");
    // The tab is given a library of the account, so the tabs' state also holds data that sign-out
    // must remove.
    const FileManagerTab tab = tabs.openNewTabView();
    tabs.setTabConfig(tab, library("lib1", "Tenant-A"));

    auto repo = std::make_shared<test::FakeRepository>("lib1", "Tenant-A");
    // The file name "report" is the marker searched for later in the stored texts.
    repo->folders["A"] = test::makeFolder("A", {test::makeFile("report", "A")});
    auto holder = std::make_shared<FileManagerCubit>(repo, tab.id, listings.environment());
    // The cubit was made by hand, so it has to be registered with the manager; sign-out could not
    // find and close it otherwise.
    listings.setCubit(holder);
    // A shown listing whose write is pending, and a second listing still in flight.
    runTask(holder->navigateTo(test::makeFolder("A")));
    // The gate keeps the listing of B from finishing. A QCoro task starts when it is called, so
    // this one is already waiting at the gate when sign-out begins.
    repo->gates.hold("B");
    auto inFlight = holder->navigateTo(test::makeFolder("B"));
    const std::string listingKey = FileManagerCubit::kStoragePrefix + tab.id.toStdString();
    // If the listing were already saved, the test would no longer cover a write that is still to
    // come, so it stops here.
    ASSERT_FALSE(store().read(listingKey)) << "the write is pending";

    runTask(services().get<AuthCubit>().signOut());
    // The order matters: the late answer arrives only after sign-out, and the clock then moves on
    // a minute so that a delayed write still alive would fire. The store is searched after both.
    repo->gates.release("B");
    runTask(std::move(inFlight));
    clock.advance(std::chrono::minutes(1));

    // Both keys and contents are searched, since an entry may hold the account's data under a key
    // that does not name it.
    for (const std::string& key : store().keys()) {
        EXPECT_EQ(key.find("Tenant-A"), std::string::npos) << key;
        EXPECT_EQ(key.find(tab.id.toStdString()), std::string::npos) << key;
        const auto text = store().readText(key);
        EXPECT_EQ(text->find("Tenant-A"), std::string::npos) << key;
        EXPECT_EQ(text->find("report"), std::string::npos) << key;
    }
    EXPECT_TRUE(holder->isClosed());
    EXPECT_EQ(&libraries(), registryBefore) << "reset in place: whoever held it keeps a live one";
    EXPECT_TRUE(libraries().state().cloudConnections().empty());
    // Asking for the tabs of the same connection again must give an empty set, not the tab opened
    // above.
    EXPECT_TRUE(services()
                    .get<TabsManagerSingleton>()
                    .getTabsManagerCubit("Tenant-A")
                    .state()
                    .tabViews.empty());
}

// The store is changed behind the running holders, and the reset must make them match it. Settings
// and registry keep their objects, while the tabs cubit is closed and replaced.
TEST_F(WiringTest, AWorkspaceResetTakesUpTheStoreInTheSameHolders) {
    start();
    auto& settings = services().get<AppSettingsCubit>();
    auto& registryHolder = libraries();
    auto& oldTabs = services().get<TabsManagerSingleton>().getTabsManagerCubit("T1");
    // An open tab makes the difference visible: the stored tabs are empty, so a reset that kept
    // the old ones would show one.
    oldTabs.openNewTabView();

    // A loaded workspace: other settings, another connection, other tabs.
    AppSettingsState loadedSettings = settings.state();
    // Flipping the current value makes the loaded state differ from the running one whatever the
    // default is.
    loadedSettings.showHiddenElements = !loadedSettings.showHiddenElements;
    store().write("AppSettingsCubit", loadedSettings.toJson());
    DocumentLibrariesState loaded;
    loaded.connections = std::vector<TenantInfo>{connection("T1", "SP", true)};
    store().write(DocumentLibrariesCubit::kStorageKey, loaded.toJson());
    store().write("TabsManagerCubitT1", TabsManagerState{}.toJson());
    // The spy is attached just before the reset, so it counts only what the reset emits: one
    // change, not one per step.
    QSignalSpy settingsChanged(&settings, &CubitBase::changed);

    resetWorkspace(services());
    EXPECT_EQ(&services().get<AppSettingsCubit>(), &settings);
    EXPECT_EQ(settings.state().showHiddenElements, loadedSettings.showHiddenElements);
    EXPECT_EQ(settingsChanged.count(), 1);
    EXPECT_EQ(&libraries(), &registryHolder);
    // The device id is dealt with asynchronously after the reset, so the test waits for it before
    // it looks at the connections.
    ASSERT_TRUE(test::waitUntil([&] { return libraries().deviceIdHandled(); }));
    EXPECT_EQ(libraries().state().cloudConnections().size(), 1u);
    EXPECT_TRUE(oldTabs.isClosed());
    EXPECT_TRUE(
        services().get<TabsManagerSingleton>().getTabsManagerCubit("T1").state().tabViews.empty())
        << "made again from the store";
}

TEST_F(WiringTest, AListingOfACloudLibraryShowsTheBackendsTagChips) {
    test::BackendPeer peer;
    ServiceSettings::instance().setOverride(QLatin1String(BackendClient::kHostSetting),
                                            peer.host());
    DocumentLibrariesState s;
    s.connections = std::vector<TenantInfo>{connection("T1", "SP", true)};
    start(s);
    // The answer covers three cases: f1 has a document type, f2 a custom field with a value, and
    // f3 nothing.
    peer.setScenario({{"data",
                       {{"documentTypes", {{"f1", "Invoice"}}},
                        {"customFieldValues",
                         {{"f2", json::array({{{"value", "2024"},
                                               {"customFieldId", 3},
                                               {"documentGuid", "f2"},
                                               {"customField",
                                                {{"customFieldName", "Year"},
                                                 {"customFieldId", 3},
                                                 {"customFieldTypeENumber", 0}}}}})}}}}}});
    auto repo = std::make_shared<test::FakeRepository>("lib1", "T1");
    repo->folders["A"] = test::makeFolder(
        "A", {test::makeFile("f1", "A"), test::makeFile("f2", "A"), test::makeFile("f3", "A")});
    // The environment comes from the program's manager, which is how this cubit gets the program's
    // wiring although its repository is a fake.
    auto holder = std::make_shared<FileManagerCubit>(
        repo, "tab", services().get<FileManagerSingleton>().environment());
    runTask(holder->navigateTo(test::makeFolder("A")));

    // Gives nullopt both for a file that is not listed and for one without tags, so the check on
    // f3 accepts a missing list as well as an empty one.
    const auto tagsOf = [&](const char* id) -> std::optional<std::vector<FileTag>> {
        for (const auto& file : holder->state().dir()->files)
            if (file.id == QLatin1String(id)) return file.tags;
        return std::nullopt;
    };
    // The chips may arrive after navigateTo has finished, so f1 is polled. f2 needs no wait of its
    // own, because a single request brings the tags of the whole listing.
    ASSERT_TRUE(test::waitUntil([&] { return tagsOf("f1") && !tagsOf("f1")->empty(); }));
    EXPECT_EQ(tagsOf("f1")->at(0).at("text"), "Invoice");
    EXPECT_EQ(tagsOf("f1")->at(0).at("tagType"), "documentType");
    ASSERT_TRUE(tagsOf("f2") && tagsOf("f2")->size() == 1u);
    // The chip joins the field's name and its value: "Year" and "2024" give "Year: 2024".
    EXPECT_EQ(tagsOf("f2")->at(0).at("text"), "Year: 2024");
    EXPECT_TRUE(!tagsOf("f3") || tagsOf("f3")->empty()) << "no chips for a document without";
    const json seen = peer.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["body"]["variables"]["documentGuids"], json::array({"f1", "f2", "f3"}));
}

namespace {

// The parent test sets this variable for its child process. In an ordinary run it is absent and
// Child skips itself.
constexpr const char* kWithoutSecretService = "CORVANTA_TEST_WITHOUT_SECRET_SERVICE";

// Run only as the child of the test below, on a session bus that does not exist.
TEST(TestProgramWithoutSecretService, Child) {
    if (!qEnvironmentVariableIsSet(kWithoutSecretService)) GTEST_SKIP();
    test::FakeClock clock;
    // Constructing the program is the whole test: with no bus to reach, this must record a failure
    // and return.
    test::TestProgram program(clock);
}

// A test program made where no Secret Service answers fails the test that made it; the test run
// goes on to report it rather than ending in std::terminate.
TEST(TestProgramWithoutSecretService, FailsItsTestAndTheRunGoesOn) {
    // The expected failure has to happen in a process of its own, or it would count against this
    // run. The test starts its own executable again and judges it by exit code and output.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kWithoutSecretService), QStringLiteral("1"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=/nonexistent/corvanta-test-bus"));
    child.setProcessEnvironment(env);
    // Both output streams are merged, so the messages are found whichever of them they were
    // written to.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=TestProgramWithoutSecretService.Child")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAll());
    // std::terminate would abort the child and show as a crash. A normal exit with code 1 is what
    // GoogleTest gives when a test failed; 0 would mean that Child passed or was skipped.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 1) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("could not be emptied"))) << output.toStdString();
    EXPECT_TRUE(
        output.contains(QStringLiteral("[  FAILED  ] TestProgramWithoutSecretService.Child")))
        << output.toStdString();
}

}  // namespace
// Transfers of a process that crashed or was killed leave their work files (the private copy of
// an upload, a paste's download); a start clears them, and only them.
TEST_F(WiringTest, AStartClearsTheTransferWorkOfEndedProcessesOnly) {
    const QString base = temporaryDownloadFolder();
    const QString own = transferWorkFolder();
    // The folder is shared with other processes of this machine, so a fresh tag keeps the names
    // made here from meeting those of another run.
    const QString tag = QUuid::createUuid().toString(QUuid::Id128);
    // A process that has ended, as a kill leaves it: its folder, and its lock naming its id.
    const QString ended = base + "/work-ended" + tag;
    QDir().mkpath(ended + "/up-1");
    test::writeFile(ended + "/up-1/big.bin", QByteArray(64 * 1024, 'x'));
    QProcess gone;
    gone.start("sleep", {"0.1"});
    ASSERT_TRUE(gone.waitForStarted(10000));
    // The id must be read while the process runs, since QProcess reports 0 afterwards. Waiting for
    // its end then makes it the id of a process that is really gone.
    const qint64 deadPid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished(10000));
    QByteArray lockText;
    {
        // A real lock supplies the file's exact format. The text is read inside the block because
        // leaving it releases the lock and removes the file, which is why the file is written
        // again below.
        QLockFile mine(ended + ".lock");
        ASSERT_TRUE(mine.tryLock(0));
        lockText = test::readFile(ended + ".lock");
    }
    // The process id is the first line of the lock file. Only that line is replaced, so
    // "500\napp\nhost" becomes "612\napp\nhost" for an ended process 612.
    lockText = QByteArray::number(deadPid) + lockText.mid(lockText.indexOf('\n'));
    test::writeFile(ended + ".lock", lockText);
    // A process that still runs: its lock is held.
    const QString running = base + "/work-running" + tag;
    // The lock is held by this living process until the checks are done, so the folder beside it
    // must count as in use.
    QLockFile held(running + ".lock");
    ASSERT_TRUE(held.tryLock(0));
    QDir().mkpath(running);
    test::writeFile(running + "/part", "still uploading");

    start();
    EXPECT_FALSE(QFileInfo::exists(ended));
    EXPECT_TRUE(QFileInfo::exists(running + "/part"));
    // The program's own work folder was asked for before start and must survive the clearing too.
    EXPECT_TRUE(QFileInfo::exists(own));
    // The folder is not inside a temporary directory of the test, so it has to be removed by hand
    // once the lock is released.
    held.unlock();
    QDir(running).removeRecursively();
}

// Renames and deletions made through the program's entries tell the backend about documents
// of cloud libraries: a rename carries the whole new name, a deletion one notice per file that
// was deleted; local disk items tell it nothing.
TEST_F(WiringTest, RenamesAndDeletionsOfCloudDocumentsReachTheBackend) {
    test::BackendPeer peer;
    ServiceSettings::instance().setOverride(QLatin1String(BackendClient::kHostSetting),
                                            peer.host());
    DocumentLibrariesState s;
    s.connections =
        std::vector<TenantInfo>{connection("T1", "SP", true), connection("PC", "local")};
    start(s);
    // Picks out the requests whose query text contains the given name and returns their variables.
    // The peer is asked anew at each call, so the function can be polled.
    const auto noticesOf = [&peer](const char* field) {
        std::vector<json> out;
        for (const json& r : peer.requests())
            if (r["body"].value("query", "").find(field) != std::string::npos)
                out.push_back(r["body"]["variables"]);
        return out;
    };
    auto cloud = std::make_shared<test::FakeRepository>("lib1", "T1");
    auto local = std::make_shared<test::FakeRepository>("disk", "PC");
    // Both repositories hold the same three files, so any difference in what the backend hears
    // comes from the connection's kind or from the failing f3.
    for (auto* repo : {cloud.get(), local.get()})
        repo->folders["A"] = test::makeFolder(
            "A", {test::makeFile("f1", "A"), test::makeFile("f2", "A"), test::makeFile("f3", "A")});
    cloud->failing.insert("f3");

    for (const auto& repo : {cloud, local}) {
        ItemRename rename(itemActionServices(services()), ItemActionScope{nullptr, repo}, false,
                          "f1");
        runTask(rename.load());
        // The new name is given without an ending, and the notice is expected to say "Offer
        // 2024.txt".
        ASSERT_TRUE(runTask(rename.submit("Offer 2024")).newName);
        ItemDeletion deletion(itemActionServices(services()), ItemActionScope{nullptr, repo}, {},
                              {"f2", "f3"});
        runTask(deletion.load());
        runTask(deletion.submit());
    }
    ASSERT_TRUE(test::waitUntil([&] {
        return !noticesOf("notifyExternalDocumentRenamed").empty() &&
               !noticesOf("notifyExternalDocumentDeleted").empty();
    }));
    // The condition is never true, so this waits out its limit. It gives a surplus notice time to
    // arrive; without it the counts of one could pass too early.
    test::waitUntil([] { return false; }, 300);
    const auto renames = noticesOf("notifyExternalDocumentRenamed");
    ASSERT_EQ(renames.size(), 1u) << "the local disk's rename tells the backend nothing";
    EXPECT_EQ(renames[0]["documentId"], "f1");
    EXPECT_EQ(renames[0]["documentName"], "Offer 2024.txt");
    const auto deletions = noticesOf("notifyExternalDocumentDeleted");
    // Of the four deletions asked for, f3 fails in the cloud and two are on the local disk, which
    // leaves f2 of the cloud library.
    ASSERT_EQ(deletions.size(), 1u) << "f3 failed, and the local disk sends none";
    EXPECT_EQ(deletions[0]["documentId"], "f2");
}
