/*
 * Keeps the list of queued actions and publishes each change as a new state. Additions and updates
 * are written at once, while progress of a listed action gathers in pending_ until a timer tick
 * writes it in one go. Entries are matched by guid throughout. The cancel tokens are kept beside
 * the state, so setting or releasing them emits nothing.
 */
#include "features/file_manager/cubit/actions_queue/actions_queue_cubit.h"

#include <algorithm>

#include "utils/cancel_token.h"
#include "utils/clock.h"

namespace corvanta {
namespace {

template <class Keep>
std::vector<QueuedActionPtr> filtered(const std::vector<QueuedActionPtr>& all, Keep keep) {
    std::vector<QueuedActionPtr> out;
    for (const auto& a : all)
        if (keep(*a)) out.push_back(a);
    return out;
}

// True for an empty list too, so removing the last entry leaves the queue finished.
bool allEnded(const std::vector<QueuedActionPtr>& entries) {
    return std::none_of(entries.begin(), entries.end(),
                        [](const QueuedActionPtr& a) { return a->active(); });
}

}  // namespace

std::vector<QueuedActionPtr> ActionsQueueState::activeActions() const {
    return filtered(currentActions, [](const QueuedAction& a) { return a.active(); });
}

std::vector<QueuedActionPtr> ActionsQueueState::finishedActions() const {
    return filtered(currentActions,
                    [](const QueuedAction& a) { return a.finished() && !a.error(); });
}

// Goes by the error alone, whereas finishedActions() leaves out entries with an error; no entry is
// in both lists.
std::vector<QueuedActionPtr> ActionsQueueState::errorActions() const {
    return filtered(currentActions, [](const QueuedAction& a) { return a.error().has_value(); });
}

QueuedActionPtr ActionsQueueState::find(const QString& guid) const {
    for (const auto& a : currentActions)
        if (a->guid() == guid) return a;
    return nullptr;
}

// Order counts. Successive states share the pointers of untouched entries, so the pointer test
// settles those and sameAs() runs only for replaced ones.
bool ActionsQueueState::operator==(const ActionsQueueState& other) const {
    if (finished != other.finished || currentActions.size() != other.currentActions.size())
        return false;
    for (std::size_t i = 0; i < currentActions.size(); ++i) {
        const auto& a = currentActions[i];
        const auto& b = other.currentActions[i];
        if (a != b && !a->sameAs(*b)) return false;
    }
    return true;
}

ActionsQueueCubit::ActionsQueueCubit(Clock& clock, QObject* parent)
    : Cubit<ActionsQueueState>(ActionsQueueState{}, parent), progressTimer_(clock.createTimer()) {}

ActionsQueueCubit::~ActionsQueueCubit() = default;

// Works on its own copy of the pointer list, leaving the current state untouched. A known guid is
// replaced in place, so an update does not move the entry; a new one goes to the end.
std::vector<QueuedActionPtr> ActionsQueueCubit::with(std::vector<QueuedActionPtr> entries,
                                                     QueuedActionPtr action) {
    const QString id = action->guid();
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const QueuedActionPtr& a) { return a->guid() == id; });
    if (it != entries.end())
        *it = std::move(action);
    else
        entries.push_back(std::move(action));
    return entries;
}

void ActionsQueueCubit::write(std::vector<QueuedActionPtr> entries) {
    ActionsQueueState next;
    // Must come before the move below, which empties the list.
    next.finished = allEnded(entries);
    next.currentActions = std::move(entries);
    emit(std::move(next));
}

void ActionsQueueCubit::addOrUpdateAction(QueuedActionPtr action) {
    if (!action) return;
    const QString id = action->guid();
    // Progress still waiting for this action is older than what is written now; left in place, it
    // would overwrite the new entry at the next tick.
    std::erase_if(pending_, [&](const QueuedActionPtr& a) { return a->guid() == id; });
    write(with(state().currentActions, std::move(action)));
}

void ActionsQueueCubit::updateProgress(QueuedActionPtr action) {
    if (!action) return;
    // A new entry is shown at once; progress of a known one waits for the tick.
    if (!state().find(action->guid())) {
        addOrUpdateAction(std::move(action));
        return;
    }
    // Keeps just the newest progress per action: reports of 10, 20 and 30 percent between two
    // ticks show only the 30. A running timer is not restarted, so steady reports cannot keep
    // putting off the tick.
    pending_ = with(std::move(pending_), std::move(action));
    if (!progressTimer_->isActive())
        progressTimer_->start(kProgressInterval, false, [this] { flushProgress(); });
}

void ActionsQueueCubit::flushProgress() {
    // Stopped first, so that the next progress report finds it inactive and starts it again. If an
    // update or removal has emptied pending_ meanwhile, no state is emitted.
    progressTimer_->stop();
    if (pending_.empty()) return;
    std::vector<QueuedActionPtr> entries = state().currentActions;
    for (auto& a : pending_) {
        // An entry the user removed meanwhile is not brought back by its progress.
        if (state().find(a->guid())) entries = with(std::move(entries), std::move(a));
    }
    pending_.clear();
    write(std::move(entries));
}

// The tokens of the action stay until releaseHandles() is called.
void ActionsQueueCubit::removeAction(const QString& guid) {
    std::erase_if(pending_, [&](const QueuedActionPtr& a) { return a->guid() == guid; });
    std::vector<QueuedActionPtr> entries = state().currentActions;
    std::erase_if(entries, [&](const QueuedActionPtr& a) { return a->guid() == guid; });
    write(std::move(entries));
}

void ActionsQueueCubit::setCancelToken(const QString& guid,
                                       std::shared_ptr<CorvantaCancelToken> token) {
    cancelTokens_.insert(guid, std::move(token));
}

// Null when no token was set for the guid or it has been released.
std::shared_ptr<CorvantaCancelToken> ActionsQueueCubit::cancelToken(const QString& guid) const {
    return cancelTokens_.value(guid);
}

void ActionsQueueCubit::setRequestCancelToken(const QString& guid,
                                              std::shared_ptr<CorvantaCancelToken> token) {
    requestCancelTokens_.insert(guid, std::move(token));
}

std::shared_ptr<CorvantaCancelToken> ActionsQueueCubit::requestCancelToken(
    const QString& guid) const {
    return requestCancelTokens_.value(guid);
}

// Drops only the queue's share of the tokens and cancels nothing; whoever still holds one can go
// on using it.
void ActionsQueueCubit::releaseHandles(const QString& guid) {
    cancelTokens_.remove(guid);
    requestCancelTokens_.remove(guid);
}

}  // namespace corvanta
