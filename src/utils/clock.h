#pragma once

#include <QDateTime>
#include <chrono>
#include <functional>
#include <memory>

namespace corvanta {

// A timer from the process's clock; the callback runs on the event loop.
class Timer {
public:
    virtual ~Timer() = default;
    // Restarts the timer: `onTick` runs after `interval`, and again every `interval` when
    // `periodic`.
    virtual void start(std::chrono::milliseconds interval, bool periodic,
                       std::function<void()> onTick) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// The source of time and timers. Every poll, debounce and throttle is handed a clock and takes
// its timers from it, so that tests can pass a clock they advance by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // The same instant in UTC, for measuring spans: a local time is converted through the time
    // zone rules on every comparison, which a progress sample per small file pays several times.
    virtual QDateTime nowUtc() const { return now().toUTC(); }
    virtual std::unique_ptr<Timer> createTimer() = 0;
};

// The computer's time and Qt timers on the event loop; start-up makes the program's one.
class SystemClock : public Clock {
public:
    QDateTime now() const override;
    QDateTime nowUtc() const override;
    std::unique_ptr<Timer> createTimer() override;
};

}  // namespace corvanta
