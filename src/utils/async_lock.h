#pragma once

#include <qcoro/qcorotask.h>
#include <coroutine>
#include <deque>
#include <memory>

namespace corvanta {

// A non-reentrant lock held across waits on the one event loop; waiters get it in arrival
// order. The guard releases it, also when the lock itself is gone by then.
class AsyncLock {
    struct State {
        bool locked = false;
        std::deque<std::coroutine_handle<>> waiters;
    };

public:
    class Guard {
    public:
        Guard() = default;
        explicit Guard(std::shared_ptr<State> state) : state_(std::move(state)) {}
        Guard(Guard&& other) noexcept = default;
        Guard& operator=(Guard&& other) noexcept {
            if (this != &other) {
                release();
                state_ = std::move(other.state_);
            }
            return *this;
        }
        ~Guard() { release(); }

    private:
        void release();
        std::shared_ptr<State> state_;
    };

    QCoro::Task<Guard> lock();
    bool isLocked() const { return state_->locked; }

private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace corvanta
