#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <utility>

#include "utils/auth/client/http_client.h"
#include "utils/cancel_token.h"

namespace corvanta {

// A request sent before its answer is wanted, such as the next page of a listing while the
// current one is read. It carries a cancel token of its own: dropped before its answer is taken,
// it is cancelled, so that nothing keeps running for a listing that no one reads on.
template <class T>
class RequestAhead {
public:
    // Starts `send(request)` at once, `request` given the new token.
    template <class Send>
    RequestAhead(HttpRequest request, Send&& send)
        : cancel_(std::make_shared<CorvantaCancelToken>()) {
        request.cancelToken = cancel_;
        answer_ = send(std::move(request));
    }
    RequestAhead(RequestAhead&&) noexcept = default;
    RequestAhead& operator=(RequestAhead&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::move(other.cancel_);
            answer_ = std::move(other.answer_);
        }
        return *this;
    }
    ~RequestAhead() { cancel(); }

    // Stops the request unless it has ended; its answer then is a cancellation.
    void cancel() {
        if (cancel_) cancel_->cancel();
    }
    // The answer, for its one reader; from here on the request runs to its end.
    QCoro::Task<T> answer() && {
        cancel_.reset();
        return std::move(answer_);
    }
    // Cancels the request and waits for its end, whatever that is: a request cancelled before
    // its answer ends at once.
    static QCoro::Task<void> settle(RequestAhead request) {
        request.cancel();
        try {
            co_await std::move(request.answer_);
        } catch (const std::exception&) {
        }
    }

private:
    std::shared_ptr<CorvantaCancelToken> cancel_;
    QCoro::Task<T> answer_;
};

}  // namespace corvanta
