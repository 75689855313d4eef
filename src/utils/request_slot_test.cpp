// Requests that replace one another, and the cancel token they carry.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>
#include <stdexcept>

#include "support/test_support.h"
#include "utils/cancel_token.h"
#include "utils/request_slot.h"

using namespace corvanta;
using corvanta::test::runTask;

namespace {

// Work that answers 42, or fails, once its gate opens.
QCoro::Task<int> answerWhenOpened(std::shared_ptr<CorvantaCancelToken> gate, bool fail) {
    // A cancel token serves as the gate here: the work stays suspended until the test calls
    // cancel() on it, so the test chooses what happens before the work ends.
    co_await gate->whenCancelled();
    if (fail) throw std::runtime_error("refused");
    co_return 42;
}

enum class Outcome { value, dropped, error };

QCoro::Task<Outcome> outcomeOf(QCoro::Task<std::optional<int>> guarded) {
    try {
        const std::optional<int> value = co_await std::move(guarded);
        if (!value) co_return Outcome::dropped;
        // A wrong number counts as an error, so a case that expects the value passes only with 42.
        co_return *value == 42 ? Outcome::value : Outcome::error;
    } catch (const std::runtime_error&) {
        co_return Outcome::error;
    }
}

// An owner with two slots, as a holder keeps them.
struct Owner {
    // Declared before the slots, which take its pointer when they are built.
    std::unique_ptr<QObject> object = std::make_unique<QObject>();
    std::unique_ptr<RequestSlot> slot = std::make_unique<RequestSlot>(object.get());
    std::unique_ptr<RequestSlot> other = std::make_unique<RequestSlot>(object.get());

    // The owner's end: its slots go with it.
    void destroy() {
        // The slots go while the object still exists, so their destructors fire the tokens before
        // the owner pointer turns null.
        slot.reset();
        other.reset();
        object.reset();
    }
};

enum class Kind { start, join, alongside };

RequestSlot::Request requestOf(RequestSlot& slot, Kind kind) {
    switch (kind) {
        case Kind::start:
            return slot.start();
        case Kind::join:
            return slot.join();
        case Kind::alongside:
            return slot.alongside();
    }
    return {};
}

}  // namespace

// Each case makes a request, parks its work at a gate, lets something happen to the owner or its
// slots, and only then opens the gate. The outcome thus depends on the state of the slot when the
// work ends, not when it began.
TEST(RequestSlotTest, AnswersReachOnlyACurrentRequestOfALivingOwner) {
    struct Case {
        const char* name;
        Kind kind;
        // What happens while the work runs.
        std::function<void(Owner&)> meanwhile;
        bool fail;
        Outcome expected;
        // Whether the request's own token has fired after `meanwhile`, with the work still waiting
        // at its gate.
        bool tokenFired;
    };
    const auto nothing = [](Owner&) {};
    const auto restart = [](Owner& o) { o.slot->start(); };
    const auto cancel = [](Owner& o) { o.slot->cancel(); };
    const auto ownerGone = [](Owner& o) { o.destroy(); };
    // An owner that goes while a slot outlives it (a slot kept elsewhere).
    const auto onlyObjectGone = [](Owner& o) { o.object.reset(); };
    // Both slots belong to the same object but each has its own State, so neither the new
    // generation nor the new epoch here reaches the request under test.
    const auto otherSlotRestarts = [](Owner& o) {
        o.other->start();
        o.other->cancel();
    };
    // The token and the outcome are expected separately, as they can differ: when only the owner
    // object goes, no token fires, yet the null owner pointer is enough to drop the error.
    const Case cases[] = {
        {"current: the answer", Kind::start, nothing, false, Outcome::value, false},
        {"current: the error reaches the caller", Kind::start, nothing, true, Outcome::error,
         false},
        {"restart cancels and drops the answer", Kind::start, restart, false, Outcome::dropped,
         true},
        {"restart drops the error", Kind::start, restart, true, Outcome::dropped, true},
        {"cancel drops the answer", Kind::start, cancel, false, Outcome::dropped, true},
        {"owner gone: answer dropped", Kind::start, ownerGone, false, Outcome::dropped, true},
        {"owner gone: error dropped", Kind::start, ownerGone, true, Outcome::dropped, true},
        {"owner object gone, slot kept", Kind::start, onlyObjectGone, true, Outcome::dropped,
         false},
        {"another slot of the owner is independent", Kind::start, otherSlotRestarts, true,
         Outcome::error, false},
        {"joined follow-up: current", Kind::join, nothing, false, Outcome::value, false},
        {"joined follow-up: stale after a restart", Kind::join, restart, false, Outcome::dropped,
         true},
        {"alongside: a restart leaves it", Kind::alongside, restart, false, Outcome::value, false},
        {"alongside: its error reaches the caller", Kind::alongside, restart, true, Outcome::error,
         false},
        {"alongside: cancel ends it", Kind::alongside, cancel, false, Outcome::dropped, true},
        {"alongside: owner gone", Kind::alongside, ownerGone, true, Outcome::dropped, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Owner owner;
        // The join and alongside cases run on a slot that was never started; their request matches
        // generation 0 and is current all the same.
        const RequestSlot::Request request = requestOf(*owner.slot, c.kind);
        ASSERT_TRUE(request.isCurrent());
        auto gate = std::make_shared<CorvantaCancelToken>();
        // The task runs at once up to the closed gate, so the work is already under way when
        // `meanwhile` is called.
        auto pending = outcomeOf(request.guard(answerWhenOpened(gate, c.fail)));
        c.meanwhile(owner);
        // The token fires when the request ends, not when its work does.
        EXPECT_EQ(request.cancelToken()->isCancelled(), c.tokenFired);
        // Lets the work finish, and guard() checks the request only now. After a restart, a
        // started request holds generation 1 against the State's 2 and is dropped.
        gate->cancel();
        EXPECT_EQ(runTask(std::move(pending)), c.expected);
    }
}

// Checks the order inside start() from a callback on the old token, the one place where a State
// changed too late would show.
TEST(RequestSlotTest, AStartedRequestIsCurrentWhenTheReplacedOneHearsOfItsEnd) {
    Owner owner;
    const RequestSlot::Request first = owner.slot->start();
    // Left empty so that a callback that never ran fails the checks below: an empty optional
    // equals neither true nor false.
    std::optional<bool> firstCurrent, newestCurrent;
    first.cancelToken()->onCancel(nullptr, [&] {
        firstCurrent = first.isCurrent();
        newestCurrent = owner.slot->join().isCurrent();
    });
    // The State moves from generation 1 to 2 before the first token fires, so in the callback
    // `first` is stale while join() already takes the new generation.
    const RequestSlot::Request second = owner.slot->start();
    EXPECT_EQ(firstCurrent, false);
    EXPECT_EQ(newestCurrent, true);
    EXPECT_TRUE(second.isCurrent());
    EXPECT_FALSE(second.cancelToken()->isCancelled());
    // A default request has no State, which isCurrent() tests before it reads anything from it.
    EXPECT_FALSE(RequestSlot::Request().isCurrent());
}

TEST(RequestSlotTest, TheServingObjectLivesUntilTheWorkEndsEvenWhenTheOwnerIsGone) {
    Owner owner;
    auto service = std::make_shared<int>(7);
    // A weak pointer sees when the service goes without keeping it alive itself.
    const std::weak_ptr<int> watch = service;
    auto gate = std::make_shared<CorvantaCancelToken>();
    // The service is moved in, which leaves the guarded work as its only holder. The Request is a
    // temporary that ends with this statement; the work goes on with its own copy.
    auto pending =
        outcomeOf(owner.slot->start().guard(answerWhenOpened(gate, false), std::move(service)));
    owner.destroy();
    // Slots and owner are gone, but the work is still suspended at the gate and holds the service.
    EXPECT_FALSE(watch.expired());
    gate->cancel();
    EXPECT_EQ(runTask(std::move(pending)), Outcome::dropped);
    EXPECT_TRUE(watch.expired());
}

// Covers the token by itself: what cancel() does for those registered before it, that a second
// call adds nothing, and what those who come later get.
TEST(CancelTokenTest, CancelsOnceAndTellsCallbacksSignalAndWaiters) {
    auto token = std::make_shared<CorvantaCancelToken>();
    QSignalSpy signal(token.get(), &CorvantaCancelToken::cancelled);
    int calls = 0, goneCalls = 0;
    token->onCancel(nullptr, [&] { ++calls; });
    auto context = std::make_unique<QObject>();
    token->onCancel(context.get(), [&] { ++goneCalls; });
    // The context goes before the token fires, so the callback tied to it must not run and
    // goneCalls stays 0.
    context.reset();
    bool resumed = false;
    // Token and flag are parameters, not captures: the coroutine keeps its parameters while
    // suspended, whereas captures would go with the temporary lambda at the end of the statement.
    auto waiter = [](std::shared_ptr<CorvantaCancelToken> t, bool& done) -> QCoro::Task<void> {
        co_await t->whenCancelled();
        done = true;
    }(token, resumed);
    EXPECT_FALSE(token->isCancelled());
    EXPECT_FALSE(resumed);

    token->cancel();
    token->cancel();
    EXPECT_TRUE(token->isCancelled());
    EXPECT_EQ(signal.count(), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(goneCalls, 0);
    // The waiter was resumed within cancel(), before any event loop ran.
    EXPECT_TRUE(resumed);
    runTask(std::move(waiter));

    // Once cancelled, a late callback runs at once and a late waiter does not wait.
    token->onCancel(nullptr, [&] { ++calls; });
    EXPECT_EQ(calls, 2);
    bool late = false;
    runTask([](std::shared_ptr<CorvantaCancelToken> t, bool& done) -> QCoro::Task<void> {
        co_await t->whenCancelled();
        done = true;
    }(token, late));
    EXPECT_TRUE(late);
}
