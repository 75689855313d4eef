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

// The one source of time and timers. Every poll, debounce and throttle takes its timers from
// here, so that tests can replace it with a clock they advance by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    virtual std::unique_ptr<Timer> createTimer() = 0;

    static Clock& instance();
    // Null restores the system clock. The caller keeps ownership.
    static void setInstance(Clock* clock);
};

}  // namespace corvanta
