/*
 * Tests how a state holder and its store stay in step, using a small counter holder on a store in
 * a temporary directory. Construction must restore or fall back and write back, changes must reach
 * the store, and restore must bring an existing holder to what the store says. The tests compare
 * the holder's state, the stored JSON and the number of changed signals.
 */
#include "utils/hydrated_cubit.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <type_traits>

using namespace corvanta;

namespace {

struct CounterState {
    int count = 0;
    QString label;
    bool operator==(const CounterState&) const = default;
};

class CounterCubit : public HydratedCubit<CounterState> {
public:
    // hydrate() is called here and not in the base constructor, because it uses the virtual
    // fromJson and toJson, which reach this class's versions only once the base is built.
    explicit CounterCubit(CorvantaHydratedStorage& store, QString id = {})
        : HydratedCubit(store, {}, "CounterCubit", std::move(id)) {
        hydrate();
    }
    void increment() { emit({state().count + 1, state().label}); }
    void setLabel(QString l) { emit({state().count, std::move(l)}); }
    using HydratedCubit::restore;

protected:
    std::optional<CounterState> fromJson(const json& j) const override {
        if (!j.is_object() || !j.contains("count")) return std::nullopt;
        // A count of another type makes get throw, which the base turns into "unreadable"; a
        // missing or mistyped label just reads as empty.
        return CounterState{j.at("count").get<int>(), jsonValue<QString>(j, "label")};
    }
    std::optional<json> toJson(const CounterState& s) const override {
        if (s.label == "secret") return std::nullopt;  // a writer that gives nothing
        return json{{"count", s.count}, {"label", s.label}};
    }
};

class HydratedCubitTest : public testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<CorvantaHydratedStorage> store;
    void SetUp() override {
        // Forgotten before building as well as after each test, so that a test gets a store on its
        // own directory.
        CorvantaHydratedStorage::forgetSingleStore();
        store = CorvantaHydratedStorage::build(dir.path());
    }
    void TearDown() override { CorvantaHydratedStorage::forgetSingleStore(); }
};

// A holder is handed its store; there is none to fall back on.
static_assert(!std::is_constructible_v<CounterCubit, QString>);
static_assert(!std::is_default_constructible_v<CounterCubit>);

}  // namespace

TEST_F(HydratedCubitTest, RestoresOrKeepsInitialStateAndWritesBackAtOnce) {
    struct Case {
        const char* name;
        std::optional<json> stored;
        CounterState expected;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, {0, ""}},
        {"stored state", json{{"count", 4}, {"label", "x"}}, {4, "x"}},
        {"unreadable map", json{{"other", 1}}, {0, ""}},
        {"mistyped field throws inside", json{{"count", "four"}}, {0, ""}},
        {"not a map", json("text"), {0, ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one store and one token, so what the previous case wrote back must go
        // first.
        store->remove("CounterCubittab1");
        if (c.stored) store->write("CounterCubittab1", *c.stored);
        CounterCubit cubit(*store, "tab1");
        EXPECT_EQ(cubit.state(), c.expected);
        EXPECT_EQ(cubit.storageToken(), "CounterCubittab1");
        // Holds for the fallback cases too: with nothing stored, hydrate has already written count
        // 0 and an empty label.
        EXPECT_EQ(store->read("CounterCubittab1"),
                  (json{{"count", c.expected.count}, {"label", c.expected.label}}));
    }
}

TEST_F(HydratedCubitTest, WritesEveryChangeButNotAnEqualStateAndClearDeletes) {
    CounterCubit cubit(*store);
    QSignalSpy spy(&cubit, &CubitBase::changed);
    cubit.increment();
    EXPECT_EQ(store->read("CounterCubit"), (json{{"count", 1}, {"label", ""}}));
    cubit.setLabel("");  // equal: neither signalled nor written
    EXPECT_EQ(spy.count(), 1);
    cubit.setLabel("secret");
    EXPECT_EQ(spy.count(), 2);
    // The "secret" state was signalled, but toJson gave nothing for it, so the store still has the
    // state before it.
    EXPECT_EQ(store->read("CounterCubit"), (json{{"count", 1}, {"label", ""}}));
    cubit.clear();
    EXPECT_FALSE(store->read("CounterCubit"));
}

TEST_F(HydratedCubitTest, RestoreGoesBackInPlaceToTheStoredOrTheInitialState) {
    CounterCubit cubit(*store, "tab1");
    QSignalSpy spy(&cubit, &CubitBase::changed);
    cubit.increment();
    cubit.increment();
    // The store was replaced from outside (a workspace load): the same holder shows it.
    store->write("CounterCubittab1", json{{"count", 9}, {"label", "loaded"}});
    cubit.restore();
    EXPECT_EQ(cubit.state(), (CounterState{9, "loaded"}));
    // Two increments and one restore, which signals like any other change.
    EXPECT_EQ(spy.count(), 3);
    // Nothing stored (signed out): the initial state, written back at once.
    cubit.clear();
    cubit.restore();
    EXPECT_EQ(cubit.state(), CounterState{});
    EXPECT_EQ(store->read("CounterCubittab1"), (json{{"count", 0}, {"label", ""}}));
    // The fourth signal is the step from {9, "loaded"} back to {0, ""}.
    EXPECT_EQ(spy.count(), 4);
}
