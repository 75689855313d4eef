/*
 * Drives the actions queue on a fake clock and checks what its observers see: the number of
 * changed signals, the derived lists and the look-ups by id. Whole writes are expected to emit at
 * once, while progress waits until the clock has moved by the progress interval. A table of
 * operation sequences covers the whole writes, and a scripted test covers how pending progress
 * meets later writes and removals. The last test leaves the queue aside and feeds timed samples to
 * TransferProgress.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "features/transfers/cubit/copy_action/copy_action_state.h"
#include "support/fake_clock.h"
#include "utils/cancel_token.h"

using namespace corvanta;

namespace {

// The percentage goes in as bytes done out of a total of 100, so 50 reads back as 50 percent.
// Equal arguments give separate objects of equal value, which the case that adds the same entry
// twice relies on.
std::shared_ptr<PasteAction> entry(const QString& id, bool finished = false,
                                   std::optional<ActionException> error = std::nullopt,
                                   double percentage = 0) {
    auto a = std::make_shared<PasteAction>();
    a->id = id;
    a->isFinished = finished;
    a->failure = std::move(error);
    a->progress = TransferProgress(100, {}).advanced(qint64(percentage), {});
    return a;
}

// Keeps the list's order, so a comparison checks positions as well as membership.
QStringList ids(const std::vector<QueuedActionPtr>& list) {
    QStringList out;
    for (const auto& a : list) out << a->guid();
    return out;
}

const ActionException kFailed = ActionException::unknow("boom");

}  // namespace

TEST(ActionsQueueTest, EmissionsAndDerivedLists) {
    using Op = std::function<void(ActionsQueueCubit&)>;
    // The operations run in order on a fresh queue; the lists are those expected after the last
    // one, and emissions is the total over the sequence.
    struct Case {
        const char* name;
        std::vector<Op> ops;
        int emissions;
        QStringList all, active, finished, failed;
        bool queueFinished;
    };
    const auto add = [](std::shared_ptr<PasteAction> a) {
        return Op([a](ActionsQueueCubit& q) { q.addOrUpdateAction(a); });
    };
    const auto remove = [](QString id) {
        return Op([id](ActionsQueueCubit& q) { q.removeAction(id); });
    };
    // The last case traced: a, b, c stand at 0, 1, 2; removing a moves b and c to 0 and 1, so the
    // update of c must land at 1, and the new a is appended at 2. That gives b, c, a, with one
    // emission for each of the six operations.
    const Case cases[] = {
        {"empty queue", {}, 0, {}, {}, {}, {}, true},
        {"one running entry", {add(entry("a"))}, 1, {"a"}, {"a"}, {}, {}, false},
        {"equal value twice emits once",
         {add(entry("a")), add(entry("a"))},
         1,
         {"a"},
         {"a"},
         {},
         {},
         false},
        {"update keeps the position",
         {add(entry("a")), add(entry("b")), add(entry("a", true))},
         3,
         {"a", "b"},
         {"b"},
         {"a"},
         {},
         false},
        {"finished with an error lists only as failed",
         {add(entry("a", true, kFailed)), add(entry("b", true))},
         2,
         {"a", "b"},
         {},
         {"b"},
         {"a"},
         true},
        {"running with an error counts as ended",
         {add(entry("a", false, kFailed))},
         1,
         {"a"},
         {},
         {},
         {"a"},
         true},
        {"removing an absent id changes nothing",
         {add(entry("a")), remove("x")},
         1,
         {"a"},
         {"a"},
         {},
         {},
         false},
        {"removing the running entry ends the queue",
         {add(entry("a")), remove("a")},
         2,
         {},
         {},
         {},
         {},
         true},
        {"entries after a removed one are still found and changed in place",
         {add(entry("a")), add(entry("b")), add(entry("c")), remove("a"), add(entry("c", true)),
          add(entry("a", false, kFailed))},
         6,
         {"b", "c", "a"},
         {"b"},
         {"c"},
         {"a"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeClock clock;
        ActionsQueueCubit queue(clock);
        // Attached before the operations run, since a spy does not see signals emitted earlier.
        QSignalSpy spy(&queue, &CubitBase::changed);
        for (const auto& op : c.ops) op(queue);
        EXPECT_EQ(spy.count(), c.emissions);
        const ActionsQueueState& s = queue.state();
        EXPECT_EQ(ids(s.currentActions), c.all);
        EXPECT_EQ(ids(s.activeActions()), c.active);
        EXPECT_EQ(ids(s.finishedActions()), c.finished);
        EXPECT_EQ(ids(s.errorActions()), c.failed);
        EXPECT_EQ(s.finished, c.queueFinished);
        // The holder's look-up by id agrees with the list.
        for (const auto& a : s.currentActions) EXPECT_EQ(queue.find(a->guid()), a);
        EXPECT_EQ(queue.find("x"), nullptr);
    }
}

TEST(ActionsQueueTest, ProgressIsCoalescedAndNeverRevivesOrOverridesAnEntry) {
    test::FakeClock clock;
    ActionsQueueCubit queue(clock);
    queue.addOrUpdateAction(entry("a"));
    queue.addOrUpdateAction(entry("b"));
    // The spy starts after both entries are added, so their own emissions stay out of the counts
    // below.
    QSignalSpy spy(&queue, &CubitBase::changed);
    for (int p = 1; p <= 50; ++p) {
        queue.updateProgress(entry("a", false, std::nullopt, p));
        queue.updateProgress(entry("b", false, std::nullopt, p));
    }
    EXPECT_EQ(spy.count(), 0);
    clock.advance(ActionsQueueCubit::kProgressInterval);
    // Both entries' progress in one emission, at their latest values.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_DOUBLE_EQ(queue.state().find("a")->percentage(), 50);
    EXPECT_DOUBLE_EQ(queue.state().find("b")->percentage(), 50);

    // A later whole write wins over progress still pending.
    queue.updateProgress(entry("a", false, std::nullopt, 60));
    queue.addOrUpdateAction(entry("a", true, std::nullopt, 100));
    // Progress of an entry the user removed does not bring it back.
    queue.updateProgress(entry("b", false, std::nullopt, 70));
    queue.removeAction("b");
    // Three intervals pass, so a pending 60 for a or 70 for b would have been written by now had
    // it survived.
    clock.advance(ActionsQueueCubit::kProgressInterval * 3);
    EXPECT_TRUE(queue.state().find("a")->finished());
    EXPECT_DOUBLE_EQ(queue.state().find("a")->percentage(), 100);
    EXPECT_EQ(queue.state().find("b"), nullptr);
    EXPECT_TRUE(queue.state().finished);
}

TEST(ActionsQueueTest, LookupsOfAbsentIdsAndHandlesOfEndedTransfers) {
    test::FakeClock clock;
    ActionsQueueCubit queue(clock);
    EXPECT_EQ(queue.getQueueAction<PasteAction>("missing"), nullptr);
    queue.addOrUpdateAction(entry("a"));
    ASSERT_NE(queue.getQueueAction<PasteAction>("a"), nullptr);

    auto token = std::make_shared<CorvantaCancelToken>();
    queue.setCancelToken("a", token);
    queue.setRequestCancelToken("a", std::make_shared<CorvantaCancelToken>());
    // Removing the entry leaves a running transfer's handles in place.
    queue.removeAction("a");
    EXPECT_EQ(queue.cancelToken("a"), token);
    queue.releaseHandles("a");
    // Two tokens were set for a, and the one release call must drop both.
    EXPECT_EQ(queue.handleCount(), 0);
}

TEST(TransferProgressTest, RateAndRemainingTimeFollowTheClock) {
    const QDateTime t0(QDate(2026, 1, 1), QTime(12, 0));
    struct Sample {
        qint64 atMs;
        qint64 done;
        double rate;
        std::optional<qint64> remainingMs;
    };
    struct Case {
        const char* name;
        qint64 total;
        std::vector<Sample> samples;
    };
    // In the smoothing case the second window moves 4000 bytes in a second, and the expected 1900
    // equals 0.7 * 1000 + 0.3 * 4000; the 5000 bytes left then take 2632 ms. In the window case
    // 500 bytes after 50 ms leave the rate at 0, and the next sample counts 1000 bytes over the
    // full second.
    const Case cases[] = {
        {"steady 1000 bytes a second",
         10000,
         {{0, 0, 0, std::nullopt}, {1000, 1000, 1000, 9000}, {2000, 2000, 1000, 8000}}},
        {"reports inside the window move bytes, not the rate",
         10000,
         {{0, 0, 0, std::nullopt}, {50, 500, 0, std::nullopt}, {1000, 1000, 1000, 9000}}},
        {"a faster window is smoothed in",
         10000,
         {{0, 0, 0, std::nullopt}, {1000, 1000, 1000, 9000}, {2000, 5000, 1900, 2632}}},
        {"done beyond the total is capped", 100, {{0, 0, 0, std::nullopt}, {1000, 500, 100, 0}}},
        {"an unknown total has no remaining time",
         0,
         {{0, 0, 0, std::nullopt}, {1000, 0, 0, std::nullopt}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TransferProgress p(c.total, {});
        for (const auto& s : c.samples) {
            // The result is a new value and has to be carried over, so that a sample builds on
            // those before it.
            p = p.advanced(s.done, t0.addMSecs(s.atMs));
            EXPECT_DOUBLE_EQ(p.bytesPerSecond(), s.rate) << s.atMs;
            const auto remaining = p.remaining();
            // No remaining time must stay distinct from zero: the capped case expects 0 ms, the
            // unknown total expects none.
            EXPECT_EQ(remaining ? std::optional<qint64>(remaining->count()) : std::nullopt,
                      s.remainingMs)
                << s.atMs;
        }
    }
    EXPECT_DOUBLE_EQ(TransferProgress(400, t0).advancedToPercentage(25, t0).percentage(), 25);
}
