#pragma once

#include <algorithm>
#include <vector>

#include "utils/clock.h"

namespace corvanta::test {

// A clock that moves only when the test advances it; timers fire in time order.
class FakeClock : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0)))
        : now_(std::move(start)) {}

    QDateTime now() const override { return now_; }
    std::unique_ptr<Timer> createTimer() override { return std::make_unique<FakeTimer>(this); }

    void advance(std::chrono::milliseconds by) {
        const QDateTime target = now_.addMSecs(by.count());
        while (FakeTimer* next = nextDue(target)) {
            now_ = next->due;
            next->fire();
        }
        now_ = target;
    }

private:
    class FakeTimer : public Timer {
    public:
        explicit FakeTimer(FakeClock* clock) : clock_(clock) { clock_->timers_.push_back(this); }
        ~FakeTimer() override { std::erase(clock_->timers_, this); }
        void start(std::chrono::milliseconds interval, bool periodic,
                   std::function<void()> onTick) override {
            interval_ = interval;
            periodic_ = periodic;
            onTick_ = std::move(onTick);
            due = clock_->now_.addMSecs(interval.count());
            active_ = true;
        }
        void stop() override { active_ = false; }
        bool isActive() const override { return active_; }
        void fire() {
            if (periodic_)
                due = due.addMSecs(std::max<qint64>(1, interval_.count()));
            else
                active_ = false;
            auto tick = onTick_;
            tick();
        }
        QDateTime due;
        bool active_ = false;

    private:
        FakeClock* clock_;
        std::chrono::milliseconds interval_{0};
        bool periodic_ = false;
        std::function<void()> onTick_;
    };

    FakeTimer* nextDue(const QDateTime& target) {
        FakeTimer* best = nullptr;
        for (auto* t : timers_) {
            if (t->active_ && t->due <= target && (!best || t->due < best->due)) best = t;
        }
        return best;
    }

    QDateTime now_;
    std::vector<FakeTimer*> timers_;
};

}  // namespace corvanta::test
