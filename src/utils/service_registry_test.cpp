/*
 * Drives the registry with small types that log their own construction and destruction, so
 * ownership and release order can be read from two static members. Each test builds its own
 * registry, but the statics are shared by the whole process, so a test that reads them clears them
 * first.
 */
#include "utils/service_registry.h"

#include <gtest/gtest.h>

using namespace corvanta;

namespace {
struct Counter {
    static inline int made = 0;
    static inline std::vector<std::string> destroyed;
    explicit Counter(std::string n) : name(std::move(n)) { ++made; }
    // Runs even though the registry holds `shared_ptr<void>`, because that pointer keeps the
    // deleter of the concrete type.
    ~Counter() { destroyed.push_back(name); }
    std::string name;
};
struct A : Counter {
    A() : Counter("A") {}
};
struct B : Counter {
    B() : Counter("B") {}
};
struct Lazy : Counter {
    Lazy() : Counter("Lazy") {}
};
struct Broken {
    Broken() { throw std::runtime_error("cannot build"); }
};
}  // namespace

TEST(ServiceRegistry, InstanceAndLazyRegistrationsAndReset) {
    ServiceRegistry registry;
    Counter::made = 0;
    Counter::destroyed.clear();
    A& a = registry.registerSingleton(std::make_unique<A>());
    registry.registerLazySingleton<Lazy>([] { return std::make_unique<Lazy>(); });
    EXPECT_EQ(registry.find<B>(), nullptr);
    registry.registerSingleton(std::make_unique<B>());
    EXPECT_EQ(Counter::made, 2) << "the lazy one waits for its first lookup";
    EXPECT_EQ(&registry.get<A>(), &a);
    EXPECT_EQ(registry.find<A>(), &a);
    Lazy& first = *registry.find<Lazy>();
    EXPECT_EQ(&registry.get<Lazy>(), &first);
    EXPECT_EQ(Counter::made, 3);
    EXPECT_TRUE(registry.isRegistered<Lazy>());

    EXPECT_THROW(registry.registerSingleton(std::make_unique<A>()), std::logic_error);
    registry.reset();
    // Registration order counts, not construction order. Registered were A, Lazy, B, but Lazy was
    // built last, at its lookup. Reset therefore gives B, Lazy, A, after the refused A; undoing
    // construction would put Lazy before B.
    EXPECT_EQ(Counter::destroyed, (std::vector<std::string>{"A", "B", "Lazy", "A"}))
        << "a refused duplicate dies at once; reset drops the newest first";
    EXPECT_FALSE(registry.isRegistered<A>());
    EXPECT_THROW(registry.get<A>(), std::logic_error);
}

TEST(ServiceRegistry, FactoryErrorReachesTheCallerAndLeavesTheRowUsable) {
    ServiceRegistry registry;
    registry.registerLazySingleton<Broken>([] { return std::make_unique<Broken>(); });
    EXPECT_THROW(registry.get<Broken>(), std::runtime_error);
    EXPECT_TRUE(registry.isRegistered<Broken>());
    // The failed build stored no object, so the second lookup runs the factory again and meets its
    // own error, not the `logic_error` of an unregistered type.
    EXPECT_THROW(registry.get<Broken>(), std::runtime_error);
}

TEST(ServiceRegistry, SharedAndExternalObjectsOutliveTheirRegistration) {
    Counter::made = 0;
    Counter::destroyed.clear();
    A outside;
    auto shared = std::make_shared<B>();
    {
        ServiceRegistry registry;
        EXPECT_EQ(&registry.registerExternal(outside), &outside);
        EXPECT_EQ(&registry.registerShared(shared), shared.get());
        EXPECT_EQ(&registry.get<A>(), &outside);
        EXPECT_EQ(&registry.get<B>(), shared.get());
        // The type is the key, so even the same object is refused a second time.
        EXPECT_THROW(registry.registerExternal(outside), std::logic_error) << "only once";
    }
    EXPECT_TRUE(Counter::destroyed.empty()) << "the registry owned neither";
    shared.reset();
    EXPECT_EQ(Counter::destroyed, std::vector<std::string>{"B"});
}
