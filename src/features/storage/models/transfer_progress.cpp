/*
 * Turns byte reports into a smoothed rate and a remaining time. Each sample yields a new value and
 * leaves the old one unchanged, so callers have to keep the result.
 */
#include "features/storage/models/transfer_progress.h"

#include <algorithm>
#include <cmath>

namespace corvanta {

TransferProgress TransferProgress::advanced(qint64 done, const QDateTime& now) const {
    TransferProgress next = *this;
    next.done_ = std::max<qint64>(0, done);
    if (next.total_ > 0) next.done_ = std::min(next.done_, next.total_);
    // Without a start time the first sample opens the window, and its bytes do not count towards
    // the rate.
    if (!next.windowStart_.isValid()) {
        next.windowStart_ = now;
        next.windowBytes_ = next.done_;
        return next;
    }
    const qint64 elapsed = next.windowStart_.msecsTo(now);
    if (elapsed < kRateWindowMs) return next;
    const double windowRate =
        double(std::max<qint64>(0, next.done_ - next.windowBytes_)) * 1000.0 / double(elapsed);
    // With a rate of 2,000,000 and 1,000,000 new bytes in 250 ms, the window gives 4,000,000 and
    // the result is 0.3 * 4,000,000 + 0.7 * 2,000,000 = 2,600,000 bytes per second.
    next.rate_ = rate_ > 0 ? kSmoothing * windowRate + (1 - kSmoothing) * rate_ : windowRate;
    next.windowStart_ = now;
    next.windowBytes_ = next.done_;
    return next;
}

TransferProgress TransferProgress::advancedToPercentage(double percentage,
                                                        const QDateTime& now) const {
    const double share = std::clamp(percentage, 0.0, 100.0) / 100.0;
    return advanced(qint64(std::llround(double(total_) * share)), now);
}

double TransferProgress::percentage() const {
    if (total_ <= 0) return 0;
    return 100.0 * double(done_) / double(total_);
}

std::optional<std::chrono::milliseconds> TransferProgress::remaining() const {
    if (rate_ <= 0 || total_ <= 0) return std::nullopt;
    const double seconds = double(total_ - done_) / rate_;
    return std::chrono::milliseconds(qint64(std::llround(seconds * 1000.0)));
}

}  // namespace corvanta
