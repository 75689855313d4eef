#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QtGlobal>
#include <exception>
#include <memory>
#include <optional>

#include "utils/cancel_token.h"

namespace corvanta {

// The requests of one owner (a holder or a screen) that replace one another. Starting a request
// cancels the one running (its cancel token fires), and the work that follows a request runs
// only while the owner lives and the request is current: a late answer, or a late error, of a
// request that was replaced or whose owner is gone is dropped.
//
//     const RequestSlot::Request request = listing_.start();
//     auto answer = co_await request.guard(repository->getRoot(filter));
//     if (!answer) co_return;  // replaced, cancelled or the owner gone: touch nothing
//
// Kept by value in its owner; all on the one event loop.
class RequestSlot {
    struct State;

public:
    // One request of the slot, copied into the work that belongs to it.
    class Request {
    public:
        // A request that is never current.
        Request() = default;

        // The owner lives, the slot was not cancelled and, unless the request runs alongside
        // the others, no newer request has started.
        bool isCurrent() const;
        // Fires when the request is replaced or cancelled, or when the slot ends with its owner.
        const std::shared_ptr<CorvantaCancelToken>& cancelToken() const { return token_; }

        // Awaits `task` for this request. Answers its value while the request is current and
        // nothing when it is not; the caller then returns without touching its owner. The error
        // of a current request is rethrown, the error of one that is not is dropped. The work
        // itself runs to its end (work that takes the cancel token ends early); `serving`, the
        // object whose work it is, is kept alive until then, even when the owner is gone.
        template <class T>
        QCoro::Task<std::optional<T>> guard(QCoro::Task<T> task,
                                            std::shared_ptr<const void> serving = {}) const {
            return guarded(*this, std::move(serving), std::move(task));
        }
        // The same for work without a value: true while the request is current.
        QCoro::Task<bool> guard(QCoro::Task<void> task,
                                std::shared_ptr<const void> serving = {}) const;

    private:
        friend class RequestSlot;
        Request(std::shared_ptr<const State> state, QPointer<QObject> owner,
                std::shared_ptr<CorvantaCancelToken> token, quint64 generation, quint64 epoch,
                bool replaceable);

        // Static, with the request copied: the awaiting work must not depend on the object
        // `guard` was called on. `serving` comes before `task`, so the finished work's frame
        // goes first.
        template <class T>
        static QCoro::Task<std::optional<T>> guarded(Request request,
                                                     [[maybe_unused]] std::shared_ptr<const void> serving,
                                                     QCoro::Task<T> task) {
            std::optional<T> value;
            std::exception_ptr error;
            try {
                value.emplace(co_await std::move(task));
            } catch (...) {
                error = std::current_exception();
            }
            if (!request.isCurrent()) co_return std::nullopt;
            if (error) std::rethrow_exception(error);
            co_return value;
        }
        static QCoro::Task<bool> guardedVoid(Request request, [[maybe_unused]] std::shared_ptr<const void> serving,
                                             QCoro::Task<void> task);

        std::shared_ptr<const State> state_;
        QPointer<QObject> owner_;
        std::shared_ptr<CorvantaCancelToken> token_;
        quint64 generation_ = 0;
        quint64 epoch_ = 0;
        bool replaceable_ = true;
    };

    explicit RequestSlot(QObject* owner);
    // Cancels every request of the slot.
    ~RequestSlot();
    RequestSlot(const RequestSlot&) = delete;
    RequestSlot& operator=(const RequestSlot&) = delete;

    // A new request that replaces the running one and fires its cancel token.
    Request start();
    // The newest request, for follow-up work that belongs to it (the tags of a listing, its next
    // page): no longer current once the next request starts.
    Request join() const;
    // A request beside the others (an item operation): no start() replaces it; cancel() and
    // the owner's end do.
    Request alongside() const;
    // Cancels every request, the ones alongside included; requests started later run as usual.
    void cancel();

private:
    QPointer<QObject> owner_;
    std::shared_ptr<State> state_;
};

}  // namespace corvanta
