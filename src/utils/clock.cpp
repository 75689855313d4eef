#include "utils/clock.h"

#include <QTimer>

namespace corvanta {
namespace {

class SystemTimer : public Timer {
public:
    SystemTimer() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // Copy first: the callback may restart or destroy this timer.
            auto tick = onTick_;
            if (tick) tick();
        });
    }
    void start(std::chrono::milliseconds interval, bool periodic,
               std::function<void()> onTick) override {
        onTick_ = std::move(onTick);
        timer_.setSingleShot(!periodic);
        // A wait ends when it is due: a coarse timer may end a one-second wait 50 ms late, on
        // the start-up path among others. Periodic checks keep the cheaper coarse wake-ups.
        timer_.setTimerType(periodic ? Qt::CoarseTimer : Qt::PreciseTimer);
        timer_.start(interval);
    }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> onTick_;
};

}  // namespace

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTime();
}

QDateTime SystemClock::nowUtc() const {
    return QDateTime::currentDateTimeUtc();
}

std::unique_ptr<Timer> SystemClock::createTimer() {
    return std::make_unique<SystemTimer>();
}

}  // namespace corvanta
