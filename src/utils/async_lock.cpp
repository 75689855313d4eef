#include "utils/async_lock.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace corvanta {
namespace {

struct WaitTurn {
    std::deque<std::coroutine_handle<>>* waiters;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { waiters->push_back(handle); }
    void await_resume() const noexcept {}
};

}  // namespace

void AsyncLock::Guard::release() {
    if (!state_) return;
    auto state = std::move(state_);
    state_.reset();
    if (state->waiters.empty()) {
        state->locked = false;
        return;
    }
    // The lock passes straight to the next waiter, resumed from the loop rather than inside
    // the releasing coroutine.
    auto next = state->waiters.front();
    state->waiters.pop_front();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
}

QCoro::Task<AsyncLock::Guard> AsyncLock::lock() {
    auto state = state_;
    if (state->locked) {
        co_await WaitTurn{&state->waiters};
    } else {
        state->locked = true;
    }
    co_return Guard(state);
}

}  // namespace corvanta
