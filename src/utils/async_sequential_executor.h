#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <deque>
#include <memory>

namespace corvanta {

class SequentialWaiter;

// A first-in first-out queue of asynchronous tasks that runs one task at a time. A failing
// task hands its error to its own caller only; the queue goes on with the next one.
class AsyncSequentialExecutor {
public:
    AsyncSequentialExecutor();
    ~AsyncSequentialExecutor();
    AsyncSequentialExecutor(const AsyncSequentialExecutor&) = delete;
    AsyncSequentialExecutor& operator=(const AsyncSequentialExecutor&) = delete;

    // `task` is a callable answering a QCoro::Task. It is kept alive in this coroutine's frame
    // until its task has finished, so a capturing lambda is safe here.
    template <class Task>
    auto addTask(Task task) -> decltype(task()) {
        co_await acquire();
        Turn turn(this);
        co_return co_await task();
    }

private:
    // Releases the queue when the running task ends, also when it fails.
    struct Turn {
        explicit Turn(AsyncSequentialExecutor* owner) : owner(owner) {}
        ~Turn() { owner->release(); }
        AsyncSequentialExecutor* owner;
    };

    QCoro::Task<void> acquire();
    void release();

    bool running_ = false;
    std::deque<std::shared_ptr<SequentialWaiter>> queue_;
};

}  // namespace corvanta
