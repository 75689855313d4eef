/*
 * Stands in for the services around the registry with scripted, in-memory versions. A test fills
 * their public maps and sets, lets the registry call them, then reads the vectors and counters
 * they recorded. RegistryTest ties this together: SetUp makes the doubles, storeState writes what
 * the next registry will load, and start builds the registry on that store. Many answers arrive
 * after a short QCoro sleep, so an event loop has to run before they complete.
 */
#pragma once

// Test doubles for what the connection registry calls, and a fixture that registers them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>
#include <QTemporaryDir>
#include <map>
#include <set>

#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/interfaces/document_library_services.h"
#include "support/fake_clock.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "utils/corvanta_hydrated_storage.h"

namespace corvanta {
// GoogleTest finds PrintTo by argument-dependent lookup, so it must stand in the namespace of the
// state type and not in corvanta::test. Failed comparisons then show the state's text.
inline void PrintTo(const DocumentLibrariesState& state, std::ostream* out) {
    *out << state.toString().toStdString();
}
}  // namespace corvanta

namespace corvanta::test {

// The id of this machine as the fake device id source answers it.
inline const QString kDevice = QStringLiteral("pc1.corp.test");

class FakeDeviceId : public IDeviceIdSource {
public:
    std::optional<QString> id = kDevice;
    QCoro::Task<std::optional<QString>> getDeviceId() override {
        const auto answer = id;
        // The wait makes the id arrive after the caller has gone on, which is why start() has to
        // wait for it. The answer is copied first, so nothing of this object is touched after the
        // wait.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_return answer;
    }
};

class MockPermissionCheck : public IPermissionCheck {
public:
    MOCK_METHOD(void, check, (), (override));
};

class MockRepositoryFactory : public IRepositoryFactory {
public:
    // Without a set behaviour gMock returns a default value, here a null pointer.
    // RegistryTest::SetUp installs one that returns a fakeRepository.
    MOCK_METHOD(std::shared_ptr<IFileManagerRepository>, fromConfig,
                (const DocumentLibraryInfo&, const TenantInfo&), (override));
};

class MockRepositoryRegistry : public IRepositoryRegistry {
public:
    MOCK_METHOD(void, setRepository,
                (const DocumentLibraryInfo&, std::shared_ptr<IFileManagerRepository>), (override));
};

class MockSingleLibrarySource : public ISingleLibrarySource {
public:
    // A test with single-library connections must set an answer, otherwise gMock returns a
    // default-built, empty record.
    MOCK_METHOD(DocumentLibraryInfo, getSingleTenantLibrary, (const TenantInfo&), (override));
};

// A repository stand-in: the registry only hands repositories on, never calls them.
inline std::shared_ptr<IFileManagerRepository> fakeRepository(const QString& libraryId) {
    // The returned pointer shares ownership of the string but points at it under the interface
    // type. The string is freed with the last copy. There is no repository object behind it, so a
    // virtual call through it would be undefined behaviour.
    auto owner = std::make_shared<QString>(libraryId);
    return std::shared_ptr<IFileManagerRepository>(
        owner, reinterpret_cast<IFileManagerRepository*>(owner.get()));
}
// Valid only for pointers made by fakeRepository, since it casts back to the string stored there.
// Null gives an empty id.
inline QString fakeRepositoryId(const std::shared_ptr<IFileManagerRepository>& repository) {
    return repository ? *reinterpret_cast<QString*>(repository.get()) : QString();
}

// Sites and libraries per provider, answered after a delay; failures throw.
class FakeConnectorApi : public IGeneralConnectorApi {
public:
    std::map<QString, std::vector<SharePointSite>> sites;            // by tenant id
    std::map<QString, std::vector<SharePointDocLibrary>> libraries;  // by site id
    std::set<QString> failingTenants;
    std::set<QString> failingSites;
    std::map<QString, int> delayMs;  // by tenant id or site id
    // Counts getSites calls, failed ones included; getDocumentLibraries leaves it alone.
    int calls = 0;

    QCoro::Task<std::vector<SharePointSite>> getSites(const TenantInfo& connection) override {
        // The answer is taken before the wait: the double may be gone when the wait ends.
        ++calls;
        // Decided at the time of the call: changing failingTenants during the wait affects later
        // calls only.
        const bool fail = failingTenants.count(connection.tenantId) > 0;
        // An id without an entry yields an empty list, which is a successful reading of no sites
        // and not a failure.
        auto answer = sites[connection.tenantId];
        co_await QCoro::sleepFor(std::chrono::milliseconds(delayOf(connection.tenantId)));
        // Thrown inside the coroutine, the error reaches the caller where it awaits the task.
        if (fail) throw std::runtime_error("sites unavailable");
        co_return answer;
    }
    QCoro::Task<std::vector<SharePointDocLibrary>> getDocumentLibraries(
        const SharePointSite& site, const TenantInfo&) override {
        // Works like getSites, but looks everything up by site id and ignores the connection.
        const bool fail = failingSites.count(site.id) > 0;
        auto answer = libraries[site.id];
        co_await QCoro::sleepFor(std::chrono::milliseconds(delayOf(site.id)));
        if (fail) throw std::runtime_error("libraries unavailable");
        co_return answer;
    }

private:
    int delayOf(const QString& id) const {
        auto it = delayMs.find(id);
        // Ids without an entry wait 1 ms. With delayMs {"A": 50}, the sites of A take 50 ms while
        // the libraries of SA1 take 1 ms.
        return it == delayMs.end() ? 1 : it->second;
    }
};

class FakeStorageRegistration : public IStorageRegistration {
public:
    std::vector<QString> added;    // "library|tenant"
    std::vector<QString> removed;  // library ids
    std::set<QString> failingAdds;
    QCoro::Task<bool> addStorageConnections(const QString& libraryId,
                                            const QString& tenantId) override {
        // Recorded before the outcome is known, so `added` also holds announcements that go on to
        // fail.
        added.push_back(libraryId + u'|' + tenantId);
        const bool fail = failingAdds.count(libraryId) > 0;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (fail) throw std::runtime_error("backend down");
        // False means that the backend answered without an error.
        co_return false;
    }
    QCoro::Task<bool> removeStorageConnections(const QString& libraryId) override {
        removed.push_back(libraryId);
        // No suspension here: the removal is recorded and finished as soon as it is called.
        co_return false;
    }
};

class FakeTabs : public ITabsManagerRegistry {
public:
    std::vector<QString> deleted;
    std::vector<QString> closed;  // "tenant|library"
    QCoro::Task<void> deleteTabs(const QString& tenantId) override {
        deleted.push_back(tenantId);
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    }
    void closeLibTabs(const QString& tenantId, const DocumentLibraryInfo& library) override {
        // Connection first, the reverse of FakeStorageRegistration::added: closing "gone" of B
        // gives "B|gone".
        closed.push_back(tenantId + u'|' + library.lib.id);
    }
    int cleared = 0;
    QCoro::Task<void> clearTabs() override {
        ++cleared;
        co_return;
    }
};

class FakeTokens : public IConnectionTokenStore {
public:
    std::vector<QString> deleted;
    QCoro::Task<void> deleteConnectionTokens(const QString& tenantId) override {
        deleted.push_back(tenantId);
        co_return;
    }
};

inline TenantInfo tenant(const QString& id, const QString& key, std::optional<bool> primary = {}) {
    TenantInfo t;
    t.tenantId = id;
    t.displayName = QStringLiteral("Name of ") + id;
    t.login = QStringLiteral("me@") + id;
    t.isPrimary = primary;
    t.key = key;
    return t;
}

// Fields are filled by position, so the order must follow the struct. The description stays unset
// and the raw JSON is null.
inline SharePointSite site(const QString& id) {
    return SharePointSite{id, QStringLiteral("https://sites.test/") + id,
                          QStringLiteral("Site ") + id, std::nullopt, nullptr};
}

// Without a name the library is called "Lib " plus its id. A stored library and a listed one made
// from the same id are therefore equal, and lib("A1", "Renamed") counts as a change.
inline SharePointDocLibrary lib(const QString& id, const QString& name = {}) {
    return SharePointDocLibrary{id,
                                QStringLiteral("https://libs.test/") + id,
                                name.isEmpty() ? QStringLiteral("Lib ") + id : name,
                                std::nullopt,
                                std::nullopt,
                                std::nullopt};
}

inline DocumentLibraryInfo library(const QString& libId, const QString& tenantId,
                                   const QString& siteId = QStringLiteral("S1"),
                                   const QString& name = {}) {
    return DocumentLibraryInfo{lib(libId, name), site(siteId), tenantId};
}

inline std::vector<QString> ids(const std::vector<TenantInfo>& list) {
    std::vector<QString> out;
    for (const auto& t : list) out.push_back(t.tenantId);
    return out;
}

// Gives "library@tenant" in list order, so comparisons also check the order.
inline std::vector<QString> libraryIds(const std::vector<DocumentLibraryInfo>& list) {
    std::vector<QString> out;
    for (const auto& l : list) out.push_back(l.lib.id + u'@' + l.tenantIdText());
    return out;
}

// A store in a temporary folder and a test double of every service; `start` builds the
// registry with them and waits until the device id has been handled.
class RegistryTest : public testing::Test {
public:
    test::FakeClock clock;
    test::TempHydratedStore temp;
    // Refers into `temp`, which lives as long as the fixture. A repeated SetUp thus keeps what was
    // stored until storeState overwrites it.
    std::shared_ptr<CorvantaHydratedStorage>& store = temp.store;
    // Every double, made afresh by each SetUp so that no case inherits another's failures.
    struct Doubles {
        FakeDeviceId deviceId;
        testing::NiceMock<MockPermissionCheck> permissions;
        testing::NiceMock<MockRepositoryFactory> factory;
        testing::NiceMock<MockRepositoryRegistry> repositories;
        testing::NiceMock<MockSingleLibrarySource> signIn;
        FakeConnectorApi api;
        FakeStorageRegistration backend;
        FakeTabs tabs;
        FakeTokens tokens;
    };
    std::unique_ptr<Doubles> doubles;
    // This pointer and those below point into `doubles` and are set anew by SetUp; a copy kept
    // from before a second SetUp would dangle.
    FakeDeviceId* deviceId = nullptr;
    testing::NiceMock<MockPermissionCheck>* permissions = nullptr;
    testing::NiceMock<MockRepositoryFactory>* factory = nullptr;
    testing::NiceMock<MockRepositoryRegistry>* repositories = nullptr;
    testing::NiceMock<MockSingleLibrarySource>* signIn = nullptr;
    FakeConnectorApi* api = nullptr;
    FakeStorageRegistration* backend = nullptr;
    FakeTabs* tabs = nullptr;
    FakeTokens* tokens = nullptr;
    std::vector<QString> registered;  // library ids given to the repository registry

    // Every double, as start-up hands the program's services.
    DocumentLibraryServices services() {
        // Filled by position in the order of the struct's fields. The interfaces are unrelated
        // types, so a swapped pair does not compile.
        return DocumentLibraryServices{deviceId, permissions, factory, repositories, api,
                                       signIn,   backend,     tabs,    tokens};
    }

    void SetUp() override {
        // The registry holds plain pointers to the doubles, so it must go before they are
        // replaced.
        cubit.reset();
        registered.clear();
        doubles = std::make_unique<Doubles>();
        deviceId = &doubles->deviceId;
        permissions = &doubles->permissions;
        factory = &doubles->factory;
        repositories = &doubles->repositories;
        signIn = &doubles->signIn;
        api = &doubles->api;
        backend = &doubles->backend;
        tabs = &doubles->tabs;
        tokens = &doubles->tokens;
        // Behaviours belong to a mock object and vanish with it, so they are installed again on
        // the new ones.
        ON_CALL(*factory, fromConfig)
            .WillByDefault([](const DocumentLibraryInfo& l, const TenantInfo&) {
                return fakeRepository(l.lib.id);
            });
        ON_CALL(*repositories, setRepository)
            .WillByDefault(
                [this](const DocumentLibraryInfo& l, std::shared_ptr<IFileManagerRepository> r) {
                    // Checks that the repository handed over was built for this same library.
                    EXPECT_EQ(fakeRepositoryId(r), l.lib.id);
                    registered.push_back(l.lib.id);
                });
    }
    void TearDown() override { cubit.reset(); }

    // Call it before start(), since a registry takes up the stored state when it is built.
    void storeState(const DocumentLibrariesState& state) {
        store->write(DocumentLibrariesCubit::kStorageKey, state.toJson());
    }
    std::optional<DocumentLibrariesState> storedState() const {
        auto j = store->read(DocumentLibrariesCubit::kStorageKey);
        if (!j) return std::nullopt;
        return DocumentLibrariesState::fromJson(*j);
    }

    // A registry made now, as after a restart, waited on until the device id is in.
    DocumentLibrariesCubit& start() { return start(clock); }
    DocumentLibrariesCubit& start(Clock& time) {
        // Destroys the old registry first. The assignment alone would build the new one while the
        // old still lived on the same store.
        cubit.reset();
        cubit = std::make_unique<DocumentLibrariesCubit>(*store, time, services());
        // ASSERT_TRUE cannot be used in a function that returns a value, so a timeout is recorded
        // as a failure and the test goes on.
        EXPECT_TRUE(waitUntil([&] { return cubit->deviceIdHandled(); }));
        return *cubit;
    }
    // Declared last and therefore destroyed first, before the doubles, store and clock it refers
    // to.
    std::unique_ptr<DocumentLibrariesCubit> cubit;
};

}  // namespace corvanta::test
