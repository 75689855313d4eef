/*
 * Decides whether the outcome of asynchronous work still counts. Each Request carries the
 * generation and epoch it was made with and compares them with the slot's State, which start() and
 * cancel() move on. Requests share the State, so isCurrent() can still be asked when the slot is
 * gone. The State changes first and the tokens fire last, because a token's callbacks run within
 * cancel() and may ask the slot again.
 */
#include "utils/request_slot.h"

#include <utility>

namespace corvanta {

struct RequestSlot::State {
    // The newest replaceable request.
    quint64 generation = 0;
    // Counts cancel(): every request of an earlier epoch is over.
    quint64 epoch = 0;
    bool ended = false;
    std::shared_ptr<CorvantaCancelToken> newest = std::make_shared<CorvantaCancelToken>();
    std::shared_ptr<CorvantaCancelToken> alongside = std::make_shared<CorvantaCancelToken>();
};

RequestSlot::Request::Request(std::shared_ptr<const State> state, QPointer<QObject> owner,
                              std::shared_ptr<CorvantaCancelToken> token, quint64 generation,
                              quint64 epoch, bool replaceable)
    : state_(std::move(state)),
      owner_(std::move(owner)),
      token_(std::move(token)),
      generation_(generation),
      epoch_(epoch),
      replaceable_(replaceable) {}

bool RequestSlot::Request::isCurrent() const {
    // A request made at generation 3 goes stale when start() moves the State to 4; one running
    // alongside skips that test and ends by the epoch.
    return state_ && !state_->ended && owner_ && epoch_ == state_->epoch &&
           (!replaceable_ || generation_ == state_->generation);
}

QCoro::Task<bool> RequestSlot::Request::guard(QCoro::Task<void> task,
                                              std::shared_ptr<const void> serving) const {
    return guardedVoid(*this, std::move(serving), std::move(task));
}

QCoro::Task<bool> RequestSlot::Request::guardedVoid(Request request,
                                                    [[maybe_unused]] std::shared_ptr<const void> serving,
                                                    QCoro::Task<void> task) {
    // The error is kept until after the wait, so that one isCurrent() check decides over answers
    // and errors alike.
    std::exception_ptr error;
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    if (!request.isCurrent()) co_return false;
    if (error) std::rethrow_exception(error);
    co_return true;
}

RequestSlot::RequestSlot(QObject* owner) : owner_(owner), state_(std::make_shared<State>()) {}

RequestSlot::~RequestSlot() {
    state_->ended = true;
    // Copies: a cancelled request's work may end and let go of its token at once.
    const auto newest = state_->newest;
    const auto alongside = state_->alongside;
    newest->cancel();
    alongside->cancel();
}

RequestSlot::Request RequestSlot::start() {
    // The new request is current before the old one hears of its cancellation.
    auto replaced = std::exchange(state_->newest, std::make_shared<CorvantaCancelToken>());
    ++state_->generation;
    // join() reads the State just moved on, so the request gets the new token and generation.
    Request request = join();
    replaced->cancel();
    return request;
}

RequestSlot::Request RequestSlot::join() const {
    return Request(state_, owner_, state_->newest, state_->generation, state_->epoch, true);
}

RequestSlot::Request RequestSlot::alongside() const {
    return Request(state_, owner_, state_->alongside, state_->generation, state_->epoch, false);
}

void RequestSlot::cancel() {
    // Fresh tokens go in before the old ones fire; a request made after cancel() would otherwise
    // carry a token that has already fired.
    auto newest = std::exchange(state_->newest, std::make_shared<CorvantaCancelToken>());
    auto alongside = std::exchange(state_->alongside, std::make_shared<CorvantaCancelToken>());
    ++state_->generation;
    ++state_->epoch;
    newest->cancel();
    alongside->cancel();
}

}  // namespace corvanta
