#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"

namespace corvanta {

// One line of the transfer list.
struct TransferListLine {
    enum class Kind { entry, placeholder, failedTitle, finishedTitle };
    Kind kind = Kind::entry;
    // Set for an entry line.
    QueuedActionPtr action;
    bool operator==(const TransferListLine&) const = default;
};

// What the transfer list shows for a queue: running entries (newest first, running before
// waiting at equal start), or a placeholder when none runs; the failed section; the finished
// section. The program's own preview downloads are left out of every line and counter.
struct TransferList {
    std::vector<TransferListLine> lines;
    int active = 0;
    int finished = 0;
    int failed = 0;
    bool operator==(const TransferList&) const = default;
};

TransferList transferListOf(const ActionsQueueState& queue);

// The controls a row offers.
struct TransferControls {
    bool retry = false;
    bool cancel = false;
    bool remove = false;
    bool operator==(const TransferControls&) const = default;
};

// What a row of the transfer list shows of its entry.
struct TransferRow {
    // The file name, or for a paste its kind and title.
    QString title;
    // Translated status line (for a paste: the item being pasted).
    QString status;
    // Shown while above 0 and below 100.
    double percentage = 0;
    std::optional<ActionException> error;
    TransferControls controls;
    // A local folder's upload lists the items that failed: name and error text.
    std::vector<std::pair<QString, QString>> failedItems;
    bool operator==(const TransferRow&) const = default;
};

// `retryable`: whether the upload queue or the download holder would run the entry again now.
TransferRow transferRowOf(const QueuedAction& action, bool retryable);

}  // namespace corvanta
