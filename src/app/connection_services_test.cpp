/*
 * Checks the connection services as start-up registers them: the tests fetch them from getIt or
 * BackendConnections::current() and do not call the creating functions directly. A test describes
 * its connections and libraries as a DocumentLibrariesState, which the fixture writes to a
 * temporary store before building the registry. Several tests take a service before the object it
 * depends on is registered, to show that the lookup happens at each call.
 */
#include "app/connection_services.h"

#include <gtest/gtest.h>

#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/interfaces/document_library_services.h"
#include "features/document_library/models/not_found_error.h"
#include "features/file_manager/repositories/local_repository.h"
#include "features/file_manager/repositories/sharepoint_repository.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "utils/backend/backend_client.h"
#include "utils/backend/backend_connections.h"

using namespace corvanta;
using corvanta::test::runTask;

namespace {

// The id also serves as display name and login suffix: "SP1" gives the login "me@SP1". The
// authConfig is left alone, so a test that needs one sets it afterwards.
TenantInfo connection(const char* id, const char* key, bool primary = false) {
    TenantInfo t;
    t.tenantId = id;
    t.displayName = id;
    t.login = QStringLiteral("me@") + id;
    t.isPrimary = primary;
    t.key = key;
    return t;
}

DocumentLibraryInfo library(const char* id, const char* tenantId) {
    DocumentLibraryInfo d;
    d.lib.id = id;
    d.lib.name = id;
    d.site.id = "S";
    d.tenantId = tenantId;
    return d;
}

// Makes three outcomes comparable in one expectation: true, false, or nullopt when the task threw.
QCoro::Task<std::optional<bool>> caught(QCoro::Task<bool> task) {
    try {
        co_return co_await std::move(task);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

class ConnectionServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The container is shared by the whole process, so it is emptied before registering as
        // well as after the test.
        getIt.reset();
        registerConnectionServices();
    }
    void TearDown() override {
        getIt.reset();
        // The current connections are set apart from getIt, so they are cleared separately;
        // otherwise the next test could find a stale pointer.
        BackendConnections::setCurrent(nullptr);
    }

    // A registry holding the given state, registered as start-up does.
    DocumentLibrariesCubit& registry(const DocumentLibrariesState& state) {
        // The state reaches the cubit only through the store, so the write has to come before the
        // construction.
        store.store->write(DocumentLibrariesCubit::kStorageKey, state.toJson());
        return getIt.registerSingleton(std::make_unique<DocumentLibrariesCubit>());
    }

    // As a fixture member the store is created before SetUp and destroyed after TearDown, so it
    // outlives the cubit in getIt.
    test::TempHydratedStore store;
};

}  // namespace

TEST_F(ConnectionServicesTest, TheBackendClientSeesTheRegisteredRegistry) {
    // This reference is taken while there is no registry and is used unchanged after one is
    // registered.
    auto& backend = BackendConnections::current();
    EXPECT_TRUE(backend.connections().empty()) << "no registry yet";

    TenantInfo dracoon = connection("DR.Host", "DRACOON");
    dracoon.authConfig = BaseAuthConfig{};
    dracoon.authConfig->authType = AuthType::basic;
    dracoon.authConfig->host = "dracoon.test";
    DocumentLibrariesState s;
    // The order matters for the indexes below: the DRACOON connection is at 1 and SP1 at 2.
    s.connections = std::vector<TenantInfo>{connection("pc1", "local", true), dracoon,
                                            connection("SP1", "SP", true)};
    s.myLibraries = {library("D1", "DR.Host"), library("C1", "pc1")};
    auto& cubit = registry(s);

    const auto all = backend.connections();
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[1].tenantId, "DR.Host");
    EXPECT_EQ(all[1].key, "DRACOON");
    EXPECT_EQ(all[1].login, "me@DR.Host");
    EXPECT_EQ(all[1].host, "dracoon.test");
    EXPECT_TRUE(all[1].basicAuth);
    EXPECT_FALSE(all[2].basicAuth);
    // Both pc1 and SP1 are flagged primary, and pc1 is listed first, yet SP1 is expected: being
    // the first flagged entry is not enough.
    EXPECT_EQ(backend.primary()->tenantId, "SP1");
    EXPECT_EQ(backend.tenantForDrive("D1"), "DR.Host");
    EXPECT_FALSE(backend.tenantForDrive("nothing"));

    EXPECT_FALSE(backend.sharingMode());
    cubit.setAppMode(AppMode::sharing);
    EXPECT_TRUE(backend.sharingMode()) << "read at every call";
}

TEST_F(ConnectionServicesTest, RepositoryFactoryBuildsWhatThisBuildHas) {
    DocumentLibrariesState s;
    s.connections = std::vector<TenantInfo>{connection("pc1", "local"), connection("SP1", "SP"),
                                            connection("DR1", "DRACOON")};
    registry(s);
    auto& factory = getIt.get<IRepositoryFactory>();

    auto local = factory.fromConfig(library("C:", "PC1"));
    EXPECT_NE(dynamic_cast<LocalRepository*>(local.get()), nullptr)
        << "the connection is found ignoring case";
    auto graph = factory.fromConfig(library("L1", "SP1"));
    EXPECT_NE(dynamic_cast<SharePointRepository*>(graph.get()), nullptr);
    // Two failures are kept apart: a known connection of an unsupported kind gives null, while a
    // library whose tenant matches no connection throws.
    EXPECT_EQ(factory.fromConfig(library("L3", "DR1")), nullptr) << "no DRACOON repository yet";
    EXPECT_THROW(factory.fromConfig(library("L2", "nobody")), NotFoundError);
}

TEST_F(ConnectionServicesTest, StorageRegistrationGoesThroughTheRegisteredBackendClient) {
    DocumentLibrariesState s;
    s.connections = std::vector<TenantInfo>{connection("SP1", "SP")};
    s.appMode = AppMode::sharing;
    registry(s);
    auto& registration = getIt.get<IStorageRegistration>();
    // The registration is already resolved here, but its client is not, so the call throws and
    // nullopt comes back. Once a client is registered, the same reference works.
    EXPECT_EQ(runTask(caught(registration.addStorageConnections("L1", "SP1"))), std::nullopt)
        << "no backend client registered";
    getIt.registerSingleton(std::make_unique<BackendClient>());
    // In sharing mode the client sends nothing and answers false.
    EXPECT_EQ(runTask(caught(registration.addStorageConnections("L1", "SP1"))), false);
}
