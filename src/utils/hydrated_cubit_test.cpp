#include "utils/hydrated_cubit.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace corvanta;

namespace {

struct CounterState {
    int count = 0;
    QString label;
    bool operator==(const CounterState&) const = default;
};

class CounterCubit : public HydratedCubit<CounterState> {
public:
    explicit CounterCubit(QString id = {}) : HydratedCubit({}, "CounterCubit", std::move(id)) {
        hydrate();
    }
    void increment() { emit({state().count + 1, state().label}); }
    void setLabel(QString l) { emit({state().count, std::move(l)}); }

protected:
    std::optional<CounterState> fromJson(const json& j) const override {
        if (!j.is_object() || !j.contains("count")) return std::nullopt;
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
        CorvantaHydratedStorage::forgetSingleStore();
        store = CorvantaHydratedStorage::build(dir.path());
        HydratedStorage::set(store);
    }
    void TearDown() override {
        HydratedStorage::set(nullptr);
        CorvantaHydratedStorage::forgetSingleStore();
    }
};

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
        store->remove("CounterCubittab1");
        if (c.stored) store->write("CounterCubittab1", *c.stored);
        CounterCubit cubit("tab1");
        EXPECT_EQ(cubit.state(), c.expected);
        EXPECT_EQ(cubit.storageToken(), "CounterCubittab1");
        EXPECT_EQ(store->read("CounterCubittab1"),
                  (json{{"count", c.expected.count}, {"label", c.expected.label}}));
    }
}

TEST_F(HydratedCubitTest, WritesEveryChangeButNotAnEqualStateAndClearDeletes) {
    CounterCubit cubit;
    QSignalSpy spy(&cubit, &CubitBase::changed);
    cubit.increment();
    EXPECT_EQ(store->read("CounterCubit"), (json{{"count", 1}, {"label", ""}}));
    cubit.setLabel("");  // equal: neither signalled nor written
    EXPECT_EQ(spy.count(), 1);
    cubit.setLabel("secret");
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(store->read("CounterCubit"), (json{{"count", 1}, {"label", ""}}));
    cubit.clear();
    EXPECT_FALSE(store->read("CounterCubit"));
}

TEST(HydratedStorageMissing, HolderWithoutStoreFailsAtOnce) {
    HydratedStorage::set(nullptr);
    EXPECT_THROW(CounterCubit(), std::logic_error);
}
