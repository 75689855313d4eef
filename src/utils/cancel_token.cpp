/*
 * Latches a cancellation once, then passes it on to signal connections first and suspended
 * coroutines second.
 */
#include "utils/cancel_token.h"

namespace corvanta {

CorvantaCancelToken::CorvantaCancelToken(QObject* parent) : QObject(parent) {}

CorvantaCancelToken::~CorvantaCancelToken() = default;

void CorvantaCancelToken::cancel() {
    if (cancelled_) return;
    // Set before anything is notified, so a callback that calls cancel() again returns at once and
    // a late onCancel() runs its callback directly.
    cancelled_ = true;
    // Taken first: a resumed waiter may let go of the last reference to this token.
    std::vector<std::coroutine_handle<>> waiters = std::move(waiters_);
    waiters_.clear();
    Q_EMIT cancelled();
    for (std::coroutine_handle<> waiter : waiters) waiter.resume();
}

QMetaObject::Connection CorvantaCancelToken::onCancel(const QObject* context,
                                                      std::function<void()> callback) {
    if (cancelled_) {
        callback();
        // An empty connection, which tests false: the callback has already run, so nothing is left
        // to disconnect.
        return {};
    }
    return connect(
        this, &CorvantaCancelToken::cancelled, context ? context : this,
        [callback = std::move(callback)] { callback(); }, Qt::SingleShotConnection);
}

}  // namespace corvanta
