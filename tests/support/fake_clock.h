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
    ~FakeClock() override {
        // A timer that outlives its clock (a store kept past the test's clock) stays inert.
        for (auto* t : timers_) t->clock_ = nullptr;
    }

    QDateTime now() const override { return now_; }
    std::unique_ptr<Timer> createTimer() override { return std::make_unique<FakeTimer>(this); }

    // The computer's time was set to another one (timers keep their due times).
    void setNow(QDateTime time) { now_ = std::move(time); }

    void advance(std::chrono::milliseconds by) {
        const QDateTime target = now_.addMSecs(by.count());
        while (FakeTimer* next = nextDue(target)) {
            now_ = next->due;
            next->fire();
        }
        now_ = target;
    }

    // Moves the time on to the next one-shot timer and fires it (with the periodic ones that
    // come due on the way); false when no one-shot timer runs.
    bool advanceToNextOneShot() {
        FakeTimer* next = nullptr;
        for (auto* t : timers_) {
            if (t->active_ && !t->periodic() && (!next || t->due < next->due)) next = t;
        }
        if (!next) return false;
        advance(std::chrono::milliseconds(std::max<qint64>(0, now_.msecsTo(next->due))));
        return true;
    }

    // How many one-shot timers run: a test waits for code that arms one (a delay on this
    // clock) before it advances the time past it.
    int runningOneShots() const {
        return int(std::count_if(timers_.begin(), timers_.end(),
                                 [](const FakeTimer* t) { return t->active_ && !t->periodic(); }));
    }

private:
    class FakeTimer : public Timer {
    public:
        explicit FakeTimer(FakeClock* clock) : clock_(clock) { clock_->timers_.push_back(this); }
        ~FakeTimer() override {
            if (clock_) std::erase(clock_->timers_, this);
        }
        void start(std::chrono::milliseconds interval, bool periodic,
                   std::function<void()> onTick) override {
            interval_ = interval;
            periodic_ = periodic;
            onTick_ = std::move(onTick);
            if (!clock_) return;
            due = clock_->now_.addMSecs(interval.count());
            active_ = true;
        }
        void stop() override { active_ = false; }
        bool isActive() const override { return active_; }
        bool periodic() const { return periodic_; }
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
        friend class FakeClock;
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
