#pragma once

#include <QObject>
#include <coroutine>
#include <functional>
#include <vector>

namespace corvanta {

// The cancellation of one piece of work, shared (std::shared_ptr) by whoever starts the work
// and whoever may stop it. Cancelled once, never reset. The work observes it by asking
// `isCancelled()`, through `onCancel` or the `cancelled` signal, or by awaiting
// `whenCancelled()`.
class CorvantaCancelToken : public QObject {
    Q_OBJECT
public:
    explicit CorvantaCancelToken(QObject* parent = nullptr);
    ~CorvantaCancelToken() override;

    bool isCancelled() const { return cancelled_; }
    // The first call signals `cancelled` and resumes the waiters; later calls do nothing.
    void cancel();
    // Calls `callback` once when the token is cancelled (at once when it already is), unless
    // `context` (when given) is gone by then. The connection can be dropped earlier with
    // QObject::disconnect.
    QMetaObject::Connection onCancel(const QObject* context, std::function<void()> callback);

    class Awaiter {
    public:
        explicit Awaiter(CorvantaCancelToken* token) : token_(token) {}
        bool await_ready() const noexcept { return token_->cancelled_; }
        void await_suspend(std::coroutine_handle<> waiter) { token_->waiters_.push_back(waiter); }
        void await_resume() const noexcept {}

    private:
        CorvantaCancelToken* token_;
    };
    // `co_await token->whenCancelled()` resumes once the token is cancelled. A waiter must hold
    // the token: one dropped without being cancelled resumes nobody.
    Awaiter whenCancelled() { return Awaiter(this); }

Q_SIGNALS:
    void cancelled();

private:
    bool cancelled_ = false;
    std::vector<std::coroutine_handle<>> waiters_;
};

}  // namespace corvanta
