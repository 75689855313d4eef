/*
 * Drives addAllLibraries of the registry against scripted providers and checks which libraries are
 * kept, added, announced or removed. SetUp stores a state and fills the doubles with answers that
 * differ from it, so a refresh has something to rename, add and drop. A test may then change the
 * doubles, builds the registry with start() and runs the refresh, either to its end or with a
 * change made while it is suspended. Results are read from the registry's state, the stored state
 * and the calls the doubles recorded.
 */
#include "features/document_library/cubit/document_libraries_cubit.h"

#include "features/document_library/cubit/registry_test_doubles.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

// authConfig has to be given a value before its fields can be set through the arrow.
TenantInfo singleLibrary(const QString& id) {
    TenantInfo t = tenant(id, "GDRIVE");
    t.authConfig = BaseAuthConfig{};
    t.authConfig->key = "GDRIVE";
    t.authConfig->isSingleLibrary = true;
    return t;
}

}  // namespace

// Two cloud connections with two sites, this computer, and a single-library connection.
class LibraryRefreshTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        DocumentLibrariesState s;
        s.connections = std::vector<TenantInfo>{tenant("A", "SP"), tenant("B", "dorvik"),
                                                tenant(kDevice, "local"), singleLibrary("G")};
        // Differs from the providers' answers on purpose: A1 carries the default name "Lib A1"
        // while SA1 lists it as "Renamed", A4 is listed but not stored, and "gone" is stored but
        // not listed by SB1.
        s.myLibraries = {library("A1", "A", "SA1"), library("A2", "A", "SA1"),
                         library("A3", "A", "SA2"), library("B1", "B", "SB1"),
                         library("gone", "B", "SB1")};
        storeState(s);
        api->sites["A"] = {site("SA1"), site("SA2")};
        api->sites["B"] = {site("SB1")};
        api->sites[kDevice] = {site("/"), site("/media/usb")};
        api->libraries["SA1"] = {lib("A1", "Renamed"), lib("A2"), lib("A_ALL_")};
        api->libraries["SA2"] = {lib("A3"), lib("A4")};
        api->libraries["SB1"] = {lib("B1")};
        // The library takes the connection's own id, so connection G yields "G@G" in the expected
        // lists.
        ON_CALL(*signIn, getSingleTenantLibrary).WillByDefault([](const TenantInfo& t) {
            return DocumentLibraryInfo{lib(t.tenantId, "My Drive"), site(t.tenantId), t.tenantId};
        });
    }
};

TEST_F(LibraryRefreshTest, FullRefreshKeepsFindsAddsAndRemoves) {
    auto& registry = start();
    EXPECT_CALL(*permissions, check()).Times(1);
    runTask(registry.addAllLibraries());
    // The order counts here: libraries already stored keep their places, and new ones follow them.
    // "gone" drops out because SB1 was read and did not list it.
    EXPECT_EQ(libraryIds(registry.state().myLibraries),
              (std::vector<QString>{"A1@A", "A2@A", "A3@A", "B1@B", "G@G", "/@" + kDevice,
                                    "/media/usb@" + kDevice, "A4@A"}));
    EXPECT_EQ(registry.state().myLibraries[0].lib.name, "Renamed")
        << "a renamed library is kept under its new name";
    // Announcements are compared as a sorted copy, so the test does not depend on which connection
    // answers first.
    std::vector<QString> announced = backend->added;
    std::sort(announced.begin(), announced.end());
    EXPECT_EQ(announced, (std::vector<QString>{"A4|A", "G|G"}))
        << "only new cloud libraries are announced; local ones never";
    EXPECT_EQ(backend->removed, (std::vector<QString>{"gone"}));
    EXPECT_EQ(tabs->closed, (std::vector<QString>{"B|gone"}));
    std::vector<QString> built = registered;
    std::sort(built.begin(), built.end());
    EXPECT_EQ(built, (std::vector<QString>{"A1", "A2", "A3", "A4", "B1", "G"}))
        << "every listed cloud library gets a repository; _ALL_ ones are skipped";
    EXPECT_EQ(storedState()->myLibraries, registry.state().myLibraries);

    // Running it again changes nothing and announces nothing.
    backend->added.clear();
    const auto before = registry.state();
    // gMock tries the newest expectation first, so this one counts the second run and the earlier
    // one keeps its single call.
    EXPECT_CALL(*permissions, check()).Times(1);
    runTask(registry.addAllLibraries());
    EXPECT_EQ(registry.state(), before);
    EXPECT_TRUE(backend->added.empty());
}

// A library may be removed only when its own connection was read in full. Each case breaks one
// reading or announcement and checks that "gone" stays, except in the last, where B is still read
// and "gone" does go.
TEST_F(LibraryRefreshTest, FailedReadingsKeepTheirLibraries) {
    struct Case {
        const char* name;
        std::function<void(LibraryRefreshTest&)> fail;
        std::vector<QString> expectedRemoved;
    };
    const Case cases[] = {
        {"a connection's sites fail",
         [](LibraryRefreshTest& t) { t.api->failingTenants = {"B"}; },
         {}},
        {"one site's libraries fail",
         [](LibraryRefreshTest& t) { t.api->failingSites = {"SB1"}; },
         {}},
        {"an awaited announcement fails",
         [](LibraryRefreshTest& t) {
             // B2 must be listed as new, or no announcement would be made for the failure to hit.
             t.api->libraries["SB1"] = {lib("B1"), lib("B2")};
             t.backend->failingAdds = {"B2"};
         },
         {}},
        {"every provider fails",
         [](LibraryRefreshTest& t) {
             t.api->failingTenants = {"A", "B", kDevice};
         },
         {}},
        {"another connection failing keeps only its own",
         [](LibraryRefreshTest& t) { t.api->failingTenants = {"A"}; },
         {"gone"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Run by hand for each case: it writes the starting state again, so a removal in one case
        // does not reach the next, and it replaces the doubles. The failure must therefore be set
        // after it.
        SetUp();
        c.fail(*this);
        auto& registry = start();
        runTask(registry.addAllLibraries());
        EXPECT_EQ(backend->removed, c.expectedRemoved);
        for (const char* kept : {"A1", "A2", "A3", "B1"})
            EXPECT_TRUE(registry.checkExistingTenant(kept)) << kept;
        EXPECT_EQ(registry.checkExistingTenant("gone"), c.expectedRemoved.empty());
        TearDown();
    }
}

TEST_F(LibraryRefreshTest, SingleConnectionRefreshNeverRemoves) {
    auto& registry = start();
    api->libraries["SB1"] = {lib("B1"), lib("B9")};
    runTask(registry.addAllLibraries(tenant("B", "dorvik")));
    EXPECT_TRUE(registry.checkExistingTenant("gone"));
    EXPECT_TRUE(registry.checkExistingTenant("B9"));
    EXPECT_EQ(backend->added, (std::vector<QString>{"B9|B"}));
    EXPECT_TRUE(backend->removed.empty());
    // The counter rises in getSites alone, so reading the libraries of SB1 does not add to it.
    EXPECT_EQ(api->calls, 1) << "only the given connection is read";

    TenantInfo icloud = tenant("iCloud/pc1", "iCloud");
    const auto before = registry.state();
    runTask(registry.addAllLibraries(icloud));
    EXPECT_EQ(registry.state(), before);
}

TEST_F(LibraryRefreshTest, ChangesMadeDuringTheRefreshSurviveIt) {
    auto& registry = start();
    api->delayMs["A"] = 50;
    bool done = false;
    // Registry and flag come in as parameters because a coroutine keeps its parameters in its own
    // frame, while captures would live in the lambda object.
    auto refresh = [](DocumentLibrariesCubit& r, bool& finished) -> QCoro::Task<void> {
        co_await r.addAllLibraries();
        finished = true;
    };
    // A QCoro task starts at once and runs to its first suspension, so the two edits below fall
    // inside the refresh.
    auto task = refresh(registry, done);
    // While A's sites are being read, the user adds one library and removes another.
    registry.addNewLibrary(library("Manual", "B", "SB7"));
    // SA2 still lists A3, so a refresh that trusted the provider alone would bring it back.
    registry.removeLibrary(library("A3", "A", "SA2"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(registry.checkExistingTenant("Manual"))
        << "added meanwhile: kept although the provider does not list it";
    EXPECT_FALSE(registry.checkExistingTenant("A3")) << "removed meanwhile: stays removed";
    EXPECT_TRUE(registry.checkExistingTenant("A4"));
    EXPECT_FALSE(registry.checkExistingTenant("gone"));
}

TEST_F(LibraryRefreshTest, ARegistryDroppedDuringTheRefreshIsLeftAlone) {
    auto& registry = start();
    api->delayMs["SA1"] = 30;
    bool done = false;
    auto refresh = [](DocumentLibrariesCubit& r, bool& finished) -> QCoro::Task<void> {
        co_await r.addAllLibraries();
        finished = true;
    };
    auto task = refresh(registry, done);
    const auto storedBefore = storedState();
    // `registry` dangles from here on. The checks below use only the store and the doubles, which
    // outlive the cubit, and `done` shows that the suspended refresh still runs to its end.
    cubit.reset();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(storedState(), storedBefore) << "nothing is stored for a registry that is gone";
    EXPECT_TRUE(backend->removed.empty());
}
