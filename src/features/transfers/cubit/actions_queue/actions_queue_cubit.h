#pragma once

#include <QHash>
#include <QString>
#include <chrono>
#include <memory>
#include <vector>

#include "features/transfers/cubit/actions_queue/queued_action.h"
#include "utils/cubit.h"

namespace corvanta {

class Clock;
class CorvantaCancelToken;
class Timer;

using QueuedActionPtr = std::shared_ptr<const QueuedAction>;

// Every transfer the user can watch, in the order they were first queued.
struct ActionsQueueState {
    std::vector<QueuedActionPtr> currentActions;
    // No entry is still running.
    bool finished = true;

    // Still running, in queue order.
    std::vector<QueuedActionPtr> activeActions() const;
    // Ended without an error (a cancelled one among them).
    std::vector<QueuedActionPtr> finishedActions() const;
    // Carrying an error, ended or not.
    std::vector<QueuedActionPtr> errorActions() const;
    QueuedActionPtr find(const QString& guid) const;

    bool operator==(const ActionsQueueState& other) const;
};

// The one app-wide actions queue. Not persisted. Besides the entries it keeps, by entry id,
// the cancel handles of running transfers so that a control can stop a transfer another
// holder started; the transfer drops its handles when it ends.
class ActionsQueueCubit : public Cubit<ActionsQueueState> {
    Q_OBJECT
public:
    // Progress of one entry reaches listeners at most this often.
    static constexpr std::chrono::milliseconds kProgressInterval{100};

    explicit ActionsQueueCubit(Clock& clock, QObject* parent = nullptr);
    ~ActionsQueueCubit() override;

    // Stores the entry under its id now: a known id keeps its place, a new one is appended.
    // A pending progress write of the same id is superseded.
    void addOrUpdateAction(QueuedActionPtr action);
    // The same for several entries, in their order, as one change.
    void addOrUpdateActions(std::vector<QueuedActionPtr> actions);
    // The same for a change of progress only: written with the next progress tick, together
    // with the other entries' progress, so a fast transfer does not redraw the views per chunk.
    void updateProgress(QueuedActionPtr action);
    // Removing an absent id changes nothing.
    void removeAction(const QString& guid);
    // The entry as the kind asked for; null when the id is absent or holds another kind.
    template <class Kind>
    std::shared_ptr<const Kind> getQueueAction(const QString& guid) const {
        return std::dynamic_pointer_cast<const Kind>(find(guid));
    }
    // The entry with the id, or null; found by its position, without searching.
    QueuedActionPtr find(const QString& guid) const;
    // Writes pending progress now.
    void flushProgress();

    // Cancel handles by entry id.
    void setCancelToken(const QString& guid, std::shared_ptr<CorvantaCancelToken> token);
    std::shared_ptr<CorvantaCancelToken> cancelToken(const QString& guid) const;
    void setRequestCancelToken(const QString& guid, std::shared_ptr<CorvantaCancelToken> token);
    std::shared_ptr<CorvantaCancelToken> requestCancelToken(const QString& guid) const;
    // Drops both handles of an ended transfer.
    void releaseHandles(const QString& guid);
    qsizetype handleCount() const { return cancelTokens_.size() + requestCancelTokens_.size(); }

private:
    // Puts the entry in place of the one with its id (appended when new) and keeps the running
    // count; false when the listed entry has the same values.
    bool put(ActionsQueueState& s, QueuedActionPtr action);

    std::unique_ptr<Timer> progressTimer_;
    // Progress waiting for the next tick, by entry id.
    QHash<QString, QueuedActionPtr> pending_;
    // Position of each id in the list, and the number of entries still running.
    QHash<QString, std::size_t> positions_;
    std::size_t running_ = 0;
    QHash<QString, std::shared_ptr<CorvantaCancelToken>> cancelTokens_;
    QHash<QString, std::shared_ptr<CorvantaCancelToken>> requestCancelTokens_;
};

}  // namespace corvanta
