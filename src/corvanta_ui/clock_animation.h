#pragma once

#include <QDateTime>
#include <QEasingCurve>
#include <QObject>
#include <chrono>
#include <memory>

namespace corvanta {

class Clock;
class Timer;

// A value animated from one number to another over a duration, ticking on the given clock (so
// tests move it with a fake clock; null: the system's). Optionally repeats for ever.
class ClockAnimation : public QObject {
    Q_OBJECT
public:
    explicit ClockAnimation(std::chrono::milliseconds duration, QObject* parent = nullptr,
                            Clock* clock = nullptr);
    ~ClockAnimation() override;

    void setCurve(QEasingCurve curve) { curve_ = curve; }
    void setDuration(std::chrono::milliseconds duration) { duration_ = duration; }
    std::chrono::milliseconds duration() const { return duration_; }
    // Runs from the current value to `target`; repeats from `from` to `target` when `loop`.
    void animateTo(double target, bool loop = false);
    void start(double from, double target, bool loop = false);
    // Stops where it is and sets the value without animation.
    void setValue(double value);
    // A looping animation runs on to the end of its current round and stops there.
    void finishRound();
    void stop();
    double value() const { return value_; }
    double target() const { return to_; }
    bool isRunning() const;

Q_SIGNALS:
    void valueChanged(double value);
    void finished();

private:
    void tick();
    std::chrono::milliseconds duration_;
    std::unique_ptr<Clock> ownClock_;
    Clock& clock_;
    QEasingCurve curve_{QEasingCurve::Linear};
    std::unique_ptr<Timer> timer_;
    QDateTime started_;
    double from_ = 0;
    double to_ = 0;
    double value_ = 0;
    bool loop_ = false;
    bool lastRound_ = false;
};

}  // namespace corvanta
