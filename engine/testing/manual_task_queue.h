#pragma once

#include <deque>
#include <functional>

#include "corvanta_engine/linked_messenger.h"

namespace corvanta::test {

// A task queue that a test turns by hand: nothing runs until `runAll`.
class ManualTaskQueue : public engine::TaskQueue {
public:
    void post(std::function<void()> task) override { tasks_.push_back(std::move(task)); }
    // Runs the queued work, and the work it queues, until nothing is left.
    void runAll() {
        while (!tasks_.empty()) {
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            task();
        }
    }
    bool empty() const { return tasks_.empty(); }

private:
    std::deque<std::function<void()>> tasks_;
};

}  // namespace corvanta::test
