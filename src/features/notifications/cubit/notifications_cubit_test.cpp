#include "features/notifications/cubit/notifications_cubit.h"

#include <gtest/gtest.h>

#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

// Answers its queued counts in order; a request numbered n waits at the gate "n" while held.
class CountingSource : public NewsCounterSource {
public:
    QCoro::Task<int> getAllNewsCounter() override {
        const int n = ++requests;
        co_await gates.pass(QString::number(n));
        if (failing.contains(n)) throw std::runtime_error("backend unreachable");
        co_return answers.value(n, 0);
    }
    int requests = 0;
    QHash<int, int> answers;
    QSet<int> failing;
    Gates gates;
};

}  // namespace

TEST(NotificationsCubit, CountsAtStartAndEveryMinuteWithoutOverlappingTicks) {
    FakeClock clock;
    CountingSource source;
    source.answers = {{1, 3}, {2, 4}, {3, 9}};
    NotificationsCubit news(source, clock);
    EXPECT_EQ(news.state().newsCounter, 3);
    EXPECT_TRUE(news.state().showsBadge());
    source.gates.hold("2");
    clock.advance(std::chrono::seconds(60));
    EXPECT_EQ(source.requests, 2);
    clock.advance(std::chrono::seconds(60));
    EXPECT_EQ(source.requests, 2) << "a tick while the tick's load runs does nothing";
    source.gates.release("2");
    EXPECT_EQ(news.state().newsCounter, 4);
    clock.advance(std::chrono::seconds(60));
    EXPECT_EQ(source.requests, 3);
    EXPECT_EQ(news.state().newsCounter, 9);
    news.close();
    clock.advance(std::chrono::seconds(600));
    runTask(news.loadNewsCounter());
    EXPECT_EQ(source.requests, 3) << "a closed holder loads nothing";
}

TEST(NotificationsCubit, TheNewestLoadWins) {
    struct Case {
        const char* name;
        // The order in which the answers of load 2 (the poll's) and 3 (the dialog's) arrive.
        std::vector<int> arrival;
        std::set<int> failing;
        std::optional<int> expected;
    };
    const std::vector<Case> cases{
        {"newer answers last", {2, 3}, {}, 30},
        {"older answers last", {3, 2}, {}, 30},
        {"newer fails: the count stays", {2, 3}, {3}, 1},
        {"older fails", {3, 2}, {2}, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        CountingSource source;
        source.answers = {{1, 1}, {2, 20}, {3, 30}};
        for (int f : c.failing) source.failing.insert(f);
        NotificationsCubit news(source, clock);
        ASSERT_EQ(news.state().newsCounter, 1);
        source.gates.hold("2");
        source.gates.hold("3");
        clock.advance(std::chrono::seconds(60));
        news.loadNewsCounter();
        ASSERT_EQ(source.requests, 3);
        for (int n : c.arrival) source.gates.release(QString::number(n));
        EXPECT_EQ(news.state().newsCounter, c.expected);
    }
    FakeClock clock;
    CountingSource source;
    source.answers = {{1, 0}};
    NotificationsCubit none(source, clock);
    EXPECT_EQ(none.state().newsCounter, 0);
    EXPECT_FALSE(none.state().showsBadge());
    EXPECT_FALSE(NotificationsState{}.showsBadge());
}
