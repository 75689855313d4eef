/*
 * Holds the ordered list of queued actions and changes it inside modify, whose callback returns
 * whether anything changed. Immediate writes and progress ticks both end in put, which replaces an
 * entry in place or appends it. The index positions_ and the count running_ live outside the
 * state, so each change to the list has to update them in the same step. Progress of known entries
 * collects in pending_ until flushProgress, and cancel tokens sit in maps of their own.
 */
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"

#include <algorithm>
#include <utility>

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

}  // namespace

std::vector<QueuedActionPtr> ActionsQueueState::activeActions() const {
    return filtered(currentActions, [](const QueuedAction& a) { return a.active(); });
}

std::vector<QueuedActionPtr> ActionsQueueState::finishedActions() const {
    return filtered(currentActions,
                    [](const QueuedAction& a) { return a.finished() && !a.error(); });
}

std::vector<QueuedActionPtr> ActionsQueueState::errorActions() const {
    return filtered(currentActions, [](const QueuedAction& a) { return a.error().has_value(); });
}

QueuedActionPtr ActionsQueueState::find(const QString& guid) const {
    for (const auto& a : currentActions)
        if (a->guid() == guid) return a;
    return nullptr;
}

bool ActionsQueueState::operator==(const ActionsQueueState& other) const {
    if (finished != other.finished || currentActions.size() != other.currentActions.size())
        return false;
    for (std::size_t i = 0; i < currentActions.size(); ++i) {
        const auto& a = currentActions[i];
        const auto& b = other.currentActions[i];
        // Equal pointers skip the comparison by value, which keeps comparing two states cheap when
        // most entries are shared.
        if (a != b && !a->sameAs(*b)) return false;
    }
    return true;
}

ActionsQueueCubit::ActionsQueueCubit(Clock& clock, QObject* parent)
    : Cubit<ActionsQueueState>(ActionsQueueState{}, parent), progressTimer_(clock.createTimer()) {}

// Defaulted here because destroying the unique_ptr needs the complete Timer type, which the header
// only declares.
ActionsQueueCubit::~ActionsQueueCubit() = default;

QueuedActionPtr ActionsQueueCubit::find(const QString& guid) const {
    const auto at = positions_.constFind(guid);
    return at == positions_.constEnd() ? nullptr : state().currentActions[*at];
}

// Relies on positions_ matching the list in `s`. Replacing the only running entry with an ended
// one takes running_ from 1 to 0 and sets finished.
bool ActionsQueueCubit::put(ActionsQueueState& s, QueuedActionPtr action) {
    const QString id = action->guid();
    const auto at = positions_.constFind(id);
    if (at != positions_.constEnd()) {
        QueuedActionPtr& listed = s.currentActions[*at];
        if (listed == action || listed->sameAs(*action)) return false;
        // The old entry's share is taken off before the new one's is added, so running to running
        // leaves the count as it was.
        if (listed->active()) --running_;
        if (action->active()) ++running_;
        listed = std::move(action);
    } else {
        if (action->active()) ++running_;
        positions_.insert(id, s.currentActions.size());
        s.currentActions.push_back(std::move(action));
    }
    s.finished = running_ == 0;
    return true;
}

void ActionsQueueCubit::addOrUpdateAction(QueuedActionPtr action) {
    if (!action) return;
    // Progress still waiting is older than this entry and would overwrite it at the next tick.
    pending_.remove(action->guid());
    modify([&](ActionsQueueState& s) { return put(s, std::move(action)); });
}

void ActionsQueueCubit::addOrUpdateActions(std::vector<QueuedActionPtr> actions) {
    std::erase(actions, nullptr);
    // Done before the loop below, which moves the pointers away.
    for (const auto& a : actions) pending_.remove(a->guid());
    modify([&](ActionsQueueState& s) {
        bool changed = false;
        // put stands left of ||, so it runs for each entry; the other way round, the first change
        // would skip the rest.
        for (auto& a : actions) changed = put(s, std::move(a)) || changed;
        return changed;
    });
}

void ActionsQueueCubit::updateProgress(QueuedActionPtr action) {
    if (!action) return;
    // A new entry is shown at once; progress of a known one waits for the tick.
    if (!positions_.contains(action->guid())) {
        addOrUpdateAction(std::move(action));
        return;
    }
    pending_.insert(action->guid(), std::move(action));
    // A running timer is not restarted, or steady progress would keep postponing the flush.
    // Updates at 0, 40 and 80 ms give one write at about 100 ms, with the last value.
    if (!progressTimer_->isActive())
        progressTimer_->start(kProgressInterval, false, [this] { flushProgress(); });
}

void ActionsQueueCubit::flushProgress() {
    progressTimer_->stop();
    if (pending_.isEmpty()) return;
    // Emptied before modify, so progress reported during the change gathers for the next tick and
    // leaves the walked hash alone. The hash has no fixed order, which is harmless because known
    // entries keep their places.
    const QHash<QString, QueuedActionPtr> pending = std::exchange(pending_, {});
    modify([&](ActionsQueueState& s) {
        bool changed = false;
        // An entry the user removed meanwhile is not brought back by its progress.
        for (const auto& a : pending)
            if (positions_.contains(a->guid())) changed = put(s, a) || changed;
        return changed;
    });
}

// Leaves the cancel tokens in place: until releaseHandles, the transfer can still be reached by
// id.
void ActionsQueueCubit::removeAction(const QString& guid) {
    pending_.remove(guid);
    const auto at = positions_.constFind(guid);
    if (at == positions_.constEnd()) return;
    // Copied because removing the id from positions_ invalidates the iterator.
    const std::size_t removed = *at;
    modify([&](ActionsQueueState& s) {
        // Has to be read before the erase, while the position still names this entry.
        if (s.currentActions[removed]->active()) --running_;
        s.currentActions.erase(s.currentActions.begin() + std::ptrdiff_t(removed));
        positions_.remove(guid);
        // Later entries moved up by one: removing B from A, B, C takes C from position 2 to 1.
        for (std::size_t i = removed; i < s.currentActions.size(); ++i)
            positions_[s.currentActions[i]->guid()] = i;
        s.finished = running_ == 0;
        return true;
    });
}

void ActionsQueueCubit::setCancelToken(const QString& guid,
                                       std::shared_ptr<CorvantaCancelToken> token) {
    cancelTokens_.insert(guid, std::move(token));
}

std::shared_ptr<CorvantaCancelToken> ActionsQueueCubit::cancelToken(const QString& guid) const {
    // An unknown id gives a null pointer, and the lookup adds no entry.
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

void ActionsQueueCubit::releaseHandles(const QString& guid) {
    cancelTokens_.remove(guid);
    requestCancelTokens_.remove(guid);
}

}  // namespace corvanta
