#pragma once

#include <QDateTime>
#include <QtGlobal>
#include <chrono>
#include <optional>

namespace corvanta {

// The progress of one transfer as a value: bytes done out of a total, a smoothed rate and the
// time that remains at that rate. Every transfer view reads it; samples come with the time of
// the injected clock, so the rate is the same in tests as on the machine.
class TransferProgress {
public:
    // Samples closer together than this only move the byte count; the rate waits for the
    // next one, so a burst of tiny reports does not make it jump.
    static constexpr qint64 kRateWindowMs = 200;
    // The weight of the newest window in the smoothed rate.
    static constexpr double kSmoothing = 0.3;

    TransferProgress() = default;
    TransferProgress(qint64 total, QDateTime start)
        : total_(total), windowStart_(std::move(start)) {}

    // The transfer at `done` bytes of its total at `now`.
    TransferProgress advanced(qint64 done, const QDateTime& now) const;
    // The same at a share of 0 to 100 of its total, as the repositories report it.
    TransferProgress advancedToPercentage(double percentage, const QDateTime& now) const;

    qint64 bytesDone() const { return done_; }
    qint64 bytesTotal() const { return total_; }
    // Bytes per second, smoothed; 0 until a window has passed.
    double bytesPerSecond() const { return rate_; }
    // 0 to 100; 0 for an unknown (zero) total.
    double percentage() const;
    // The time left at the smoothed rate; none before a rate is known.
    std::optional<std::chrono::milliseconds> remaining() const;

    bool operator==(const TransferProgress&) const = default;

private:
    qint64 done_ = 0;
    qint64 total_ = 0;
    double rate_ = 0;
    // The start of the window the rate is measured over, and the bytes done then.
    QDateTime windowStart_;
    qint64 windowBytes_ = 0;
};

}  // namespace corvanta
