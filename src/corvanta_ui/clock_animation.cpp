/*
 * Moves a number between two values by elapsed clock time, not by counting ticks, so a late tick
 * still lands where the time says. start() notes the time and sets the timer that calls tick(),
 * which bends the progress by the curve and emits valueChanged. A run that reaches its end emits
 * finished; stop() and setValue() end it without that signal.
 */
#include "corvanta_ui/clock_animation.h"

#include "utils/clock.h"

namespace corvanta {

namespace {
constexpr std::chrono::milliseconds kFrame{16};
}

ClockAnimation::ClockAnimation(std::chrono::milliseconds duration, QObject* parent, Clock* clock)
    : QObject(parent),
      duration_(duration),
      ownClock_(clock ? nullptr : std::make_unique<SystemClock>()),
      clock_(clock ? *clock : *ownClock_),
      timer_(clock_.createTimer()) {}

ClockAnimation::~ClockAnimation() = default;

bool ClockAnimation::isRunning() const {
    return timer_->isActive();
}

void ClockAnimation::animateTo(double target, bool loop) {
    start(value_, target, loop);
}

void ClockAnimation::start(double from, double target, bool loop) {
    from_ = from;
    to_ = target;
    loop_ = loop;
    lastRound_ = false;
    started_ = clock_.now();
    // Ends at once, with finished emitted before start() returns. A duration of zero must not
    // reach tick(), which divides by it.
    if (duration_.count() <= 0 || (from == target && !loop)) {
        setValue(target);
        Q_EMIT finished();
        return;
    }
    timer_->start(kFrame, true, [this] { tick(); });
    if (value_ != from) {
        value_ = from;
        Q_EMIT valueChanged(value_);
    }
}

void ClockAnimation::setValue(double value) {
    timer_->stop();
    to_ = value;
    if (value_ == value) return;
    value_ = value;
    Q_EMIT valueChanged(value_);
}

void ClockAnimation::finishRound() {
    if (loop_ && isRunning()) lastRound_ = true;
}

void ClockAnimation::stop() {
    timer_->stop();
}

void ClockAnimation::tick() {
    const qint64 elapsed = started_.msecsTo(clock_.now());
    const qint64 total = duration_.count();
    double progress;
    bool done = false;
    if (loop_) {
        const qint64 rounds = elapsed / total;
        if (lastRound_ && rounds >= 1) {
            progress = 1.0;
            done = true;
        } else {
            // Moves the start to the current round: with 300 ms a round, a tick at 650 ms moves it
            // by 600 and leaves 50 ms of progress. Without this, rounds would stay at 1 or more
            // and finishRound() would jump to the end at the next tick.
            if (rounds >= 1) started_ = started_.addMSecs(rounds * total);
            progress = double(elapsed % total) / double(total);
        }
    } else {
        progress = std::min(1.0, double(elapsed) / double(total));
        done = progress >= 1.0;
    }
    value_ = from_ + (to_ - from_) * curve_.valueForProgress(progress);
    Q_EMIT valueChanged(value_);
    if (done) {
        timer_->stop();
        Q_EMIT finished();
    }
}

}  // namespace corvanta
