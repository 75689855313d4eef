// The repository registry's look-ups with their fallbacks to a connection's whole-connection or
// global library, the holder of a library, and the temporary repositories it refuses to build.
#include "features/file_manager/cubit/file_manager_singleton.h"

#include <gtest/gtest.h>

#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "models/library_selection_item.h"
#include "support/fake_clock.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

// Sets up a registry on fakes. Registered repositories (add) and listed cloud libraries (cloud)
// are filled separately, so a test can have either without the other.
class RepositoryRegistryTest : public testing::Test {
protected:
    FakeClock clock;
    TempHydratedStore temp;
    FakeServices services;
    // Declared last because its environment refers to the members above: they are built before it
    // and destroyed after it.
    FileManagerSingleton registry{ListingEnvironment{services, clock, temp.store.get()}};

    std::shared_ptr<FakeRepository> add(const QString& libraryId, const QString& tenantId) {
        auto repo = std::make_shared<FakeRepository>(libraryId, tenantId);
        registry.setRepository(repo);
        return repo;
    }
    // A cloud library of the connection registry; `global` marks the connection's global one.
    void cloud(const QString& libraryId, const QString& tenantId, bool global = false) {
        // Only lists the library in the fake services; no repository is registered for it.
        DocumentLibraryInfo info = libraryInfo(libraryId, tenantId);
        if (global) info.lib.isGlobalLibrary = true;
        services.libraries.push_back(info);
    }
    // Turns null into "none", so that a miss can be compared as text like any other result.
    static QString libraryOf(const std::shared_ptr<IFileManagerRepository>& repo) {
        return repo ? repo->info().lib.id : QStringLiteral("none");
    }
};

}  // namespace

// Checks that the fallback needs both a connection id and a listed whole-connection library.
TEST_F(RepositoryRegistryTest, AMissFallsBackToTheConnectionsWholeLibraryOnlyWithItsId) {
    add("lib1", "t1");
    add("t2_ALL_", "t2");
    add("t3_ALL_", "t3");
    cloud("t2_ALL_", "t2");
    // t3's whole-connection repository is registered, but the registry lists no such library.
    cloud("lib3", "t3");
    struct Case {
        const char* what;
        const char* library;
        std::optional<QString> tenant;
        const char* expected;
    };
    const Case cases[] = {
        {"a hit", "lib1", std::nullopt, "lib1"},
        {"a hit wins over the fallback", "lib1", QStringLiteral("t2"), "lib1"},
        {"a miss without connection", "missing", std::nullopt, "none"},
        {"a miss of a connection with a whole library", "missing", QStringLiteral("t2"), "t2_ALL_"},
        {"a miss of a connection without one", "missing", QStringLiteral("t3"), "none"},
        {"a miss of an unknown connection", "missing", QStringLiteral("t9"), "none"},
    };
    // For "missing" with "t2", the listed "t2_ALL_" leads to the repository of that id. With "t3"
    // only "lib3" is listed, so the result is null although a repository is registered under
    // "t3_ALL_".
    for (const Case& c : cases)
        EXPECT_EQ(libraryOf(registry.getRepository(QString::fromLatin1(c.library), c.tenant)),
                  QString::fromLatin1(c.expected))
            << c.what;
    // A second repository for a library replaces the first.
    auto second = add("lib1", "t1");
    // Compares the pointers, because both repositories carry the same library id.
    EXPECT_EQ(registry.getRepository("lib1"), second);
}

// Separates the three outcomes of a miss: the global library's repository, null when that library
// has no repository, and an exception when the connection lists no global library.
TEST_F(RepositoryRegistryTest, TheGlobalLibraryServesMissesOfItsConnectionAndNoneIsAnError) {
    add("lib1", "t1");
    add("global2", "t2");
    cloud("lib2", "t2");
    cloud("global2", "t2", true);
    cloud("global4", "t4", true);  // listed, but no repository registered under it
    // A direct hit ignores the connection: "lib1" belongs to "t1" but is found when asked for with
    // "t2".
    EXPECT_EQ(libraryOf(registry.getRepositoryForTenantId("lib1", "t2")), "lib1");
    // "lib2" comes first in the list but is not marked global, so the search goes on to "global2".
    EXPECT_EQ(libraryOf(registry.getRepositoryForTenantId("missing", "t2")), "global2");
    EXPECT_EQ(libraryOf(registry.getRepositoryForTenantId("missing", "t4")), "none");
    // "t1" has a registered repository but no listed cloud library, and the fallback goes by the
    // list.
    EXPECT_THROW(registry.getRepositoryForTenantId("missing", "t1"), std::runtime_error);
    // A search hit: by its library, else its connection's global library.
    EXPECT_EQ(libraryOf(registry.getRepositoryForExternalFile("lib1", std::nullopt)), "lib1");
    EXPECT_EQ(libraryOf(registry.getRepositoryForExternalFile("hit-lib", QStringLiteral("t2"))),
              "global2");
    // Without a connection id no listed library can match, so the miss ends in the exception.
    EXPECT_THROW(registry.getRepositoryForExternalFile("hit-lib", std::nullopt),
                 std::runtime_error);
    EXPECT_THROW(registry.getRepositoryForExternalFile("hit-lib", QStringLiteral("t1")),
                 std::runtime_error);
}

// Covers both ways to get a holder, and that making one leaves the registered holders as they
// were.
TEST_F(RepositoryRegistryTest, AHolderOfALibraryIsTheFirstRegisteredElseANewUnregisteredOne) {
    auto repo = add("lib1", "t1");
    add("global2", "t2");
    cloud("global2", "t2", true);
    auto first = std::make_shared<FileManagerCubit>(repo, QStringLiteral("tab-a"),
                                                    registry.environment(), false);
    auto second = std::make_shared<FileManagerCubit>(repo, QStringLiteral("tab-b"),
                                                     registry.environment(), false);
    registry.setCubit(first);
    registry.setCubit(second);
    // Both tabs show "lib1", so registration order decides between them.
    EXPECT_EQ(registry.getCubitByDriveId("lib1", "t1"), first);
    // No tab shows the library: a new holder on the global library, not registered.
    auto made = registry.getCubitByDriveId("lib2", "t2");
    ASSERT_TRUE(made);
    // "lib2" has neither a holder nor a repository, so the look-up moves on to the global library
    // of "t2", and the holder reports that library's id.
    EXPECT_EQ(made->libraryId(), "global2");
    EXPECT_TRUE(made->id().isEmpty());
    EXPECT_EQ(registry.cubits().size(), 2u);
    // "t3" lists no library at all, so the exception comes from the search for a global library.
    EXPECT_THROW(registry.getCubitByDriveId("lib3", "t3"), std::runtime_error);
}

// Tells the two refusals apart by their messages: one comes from the library look-up, the other
// from the check of the connection key.
TEST_F(RepositoryRegistryTest, TemporaryRepositoriesAreBuiltOnlyForSupportedServices) {
    const LibrarySelectionItem choice{"t1", "tmp-lib", {}, "Temporary", {}};
    // The library look-up's own refusal passes to the caller.
    try {
        runTask(registry.getTempRepository(choice));
        // Reached only when nothing was thrown, so a missing refusal fails the test.
        ADD_FAILURE() << "no refusal";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Unsupported connection type");
    }
    // From here on the library look-up succeeds, and the connection key alone decides the outcome.
    services.selection = libraryInfo("tmp-lib", "t1");
    for (const char* key : {"SP", "OneDriveB", "OneDriveP", "GDRIVE", "DRACOON", "dorvik"}) {
        services.connectionKey = QString::fromLatin1(key);
        auto repo = runTask(registry.getTempRepository(choice));
        ASSERT_TRUE(repo) << key;
        EXPECT_EQ(repo->info().lib.id, "tmp-lib") << key;
        // Asked without a connection id, so no fallback can hide or fake a registration.
        EXPECT_FALSE(registry.getRepository("tmp-lib")) << key << " was registered";
    }
    for (const char* key : {"local", "iCloud", "zoho", ""}) {
        services.connectionKey = QString::fromLatin1(key);
        try {
            runTask(registry.getTempRepository(choice));
            ADD_FAILURE() << key << " was built";
        } catch (const std::exception& e) {
            // The exact message shows that the key check refused, not the library look-up tested
            // above.
            EXPECT_STREQ(e.what(), "Connection is not supported") << key;
        }
    }
}
