/*
 * Turns the actions queue's state into what a list view needs: ordered lines with counters, and
 * for a single entry the texts, error and buttons of its row. transferListOf drops hidden entries,
 * splits the rest into running, failed and finished, sorts each group and joins them under section
 * titles. transferRowOf finds an entry's concrete kind by dynamic_cast and fills the row by that
 * kind's rules. Neither calls the other, and both build a fresh value and leave the queue
 * unchanged.
 */
#include "features/transfers/cubit/actions_queue/transfer_list.h"

#include <algorithm>

#include "features/transfers/cubit/copy_action/copy_action_state.h"
#include "features/transfers/cubit/download/file_download.h"
#include "features/transfers/cubit/upload/file_upload.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

// An upload or a paste fails the cast and is shown.
bool shown(const QueuedAction& a) {
    const auto* download = dynamic_cast<const FileDownload*>(&a);
    return !download || download->action != DownloadFileAction::downloadInApp;
}

// A percentage above 0 counts as running. Two entries at 40 and 10 percent with the same start
// compare as equal, and the stable sort keeps their queue order; ordering by the percentage itself
// would make rows swap places as progress comes in.
void newestFirst(std::vector<QueuedActionPtr>& list, bool runningFirst) {
    std::stable_sort(list.begin(), list.end(), [runningFirst](const auto& a, const auto& b) {
        if (a->startTime() != b->startTime()) return a->startTime() > b->startTime();
        return runningFirst && a->percentage() > 0 && b->percentage() <= 0;
    });
}

}  // namespace

TransferList transferListOf(const ActionsQueueState& queue) {
    std::vector<QueuedActionPtr> active;
    std::vector<QueuedActionPtr> failed;
    std::vector<QueuedActionPtr> finished;
    for (const auto& a : queue.currentActions) {
        if (!shown(*a)) continue;
        // Tested before finished, because a failed entry can be finished too and would otherwise
        // be listed as a success.
        if (a->error())
            failed.push_back(a);
        else if (a->finished())
            finished.push_back(a);
        else
            active.push_back(a);
    }
    newestFirst(active, true);
    newestFirst(failed, false);
    newestFirst(finished, false);
    TransferList out;
    out.active = int(active.size());
    out.failed = int(failed.size());
    out.finished = int(finished.size());
    using K = TransferListLine::Kind;
    // The 3 is an upper bound for the extra lines: the placeholder and the two titles, which do
    // not all occur together.
    out.lines.reserve(active.size() + failed.size() + finished.size() + 3);
    // Moving the pointers out leaves the vectors at their size, so the empty checks further down
    // still hold.
    for (auto& a : active) out.lines.push_back({K::entry, std::move(a)});
    // "No uploads" only over an empty list: above a failed or finished transfer it would say
    // that nothing was done.
    if (active.empty() && failed.empty() && finished.empty())
        out.lines.push_back({K::placeholder, nullptr});
    if (!failed.empty()) out.lines.push_back({K::failedTitle, nullptr});
    for (auto& a : failed) out.lines.push_back({K::entry, std::move(a)});
    if (!finished.empty()) out.lines.push_back({K::finishedTitle, nullptr});
    for (auto& a : finished) out.lines.push_back({K::entry, std::move(a)});
    return out;
}

// A kind other than the three handled here gets a row with percentage and error but no texts or
// buttons. A paste ignores `retryable`.
TransferRow transferRowOf(const QueuedAction& action, bool retryable) {
    TransferRow row;
    row.percentage = action.percentage();
    row.error = action.error();
    const bool failed = action.error().has_value();
    if (const auto* upload = dynamic_cast<const FileUpload*>(&action)) {
        // The first match gives the status: canceled, then the upload's own status text, then
        // uploaded if it finished without an error.
        row.title = upload->filename;
        // A failed upload ends finished too, but it was not uploaded: its row keeps the action's
        // name and shows the error below it.
        row.status = upload->isCanceled              ? tr("action_status.canceled")
                     : upload->statusText            ? *upload->statusText
                     : upload->isFinished && !failed ? tr("action_status.uploaded")
                                                     : tr("action_status.upload");
        // Only once its transfer has stopped: a retry must not run the upload twice.
        row.controls.retry = (failed || upload->isCanceled) && retryable;
        // Cancel and remove exclude each other: being finished or failed takes away the first and
        // brings the second.
        row.controls.cancel = !failed && !upload->isCanceled && !upload->isFinished;
        row.controls.remove = upload->isFinished || failed;
    } else if (const auto* download = dynamic_cast<const FileDownload*>(&action)) {
        using A = DownloadFileAction;
        row.title = download->shownName();
        // As for uploads, a failed download keeps the action's name with its error below.
        const bool done = download->isFinished && !failed;
        if (download->action == A::open)
            row.status = tr(done ? "action_status.file_opened" : "action_status.file_open");
        else if (download->action == A::downloadSystemPasteboard)
            row.status = tr("action_status.pasteboard");
        else
            row.status = tr(done ? "action_status.downloaded" : "action_status.download");
        // Set after the texts chosen by action, so that it replaces whichever of them was picked.
        if (download->isCanceled) row.status = tr("action_status.canceled");
        const bool pasteboard = download->action == A::downloadSystemPasteboard;
        // Unlike an upload, a download needs no failure or cancellation here: a finished one
        // offers retry too if the caller allows it.
        row.controls.retry = retryable && !pasteboard;
        row.controls.cancel =
            !download->isCanceled && !download->isFinished && !failed && !pasteboard;
        row.controls.remove = download->isFinished || failed;
    } else if (const auto* paste = dynamic_cast<const PasteAction*>(&action)) {
        const bool upload = paste->isUpload.value_or(false);
        // This title stays for a running paste and for a folder upload; a finished ordinary paste
        // replaces it below.
        row.title = (upload ? QStringLiteral("Upload") : tr("in_app_notification.paste_progress")) +
                    QLatin1Char(' ') + paste->title();
        if (paste->isFinished && !upload) {
            // A finished paste says what it did (or failed to do), to which folder, and with
            // what; a paste of a clipboard with nothing in it (a cut pasted before) says that
            // nothing was pasted.
            QStringList names;
            for (const auto& f : paste->sourceObject->files2Copy) names << f.name;
            for (const auto& d : paste->sourceObject->directories2Copy) names << d.name;
            const bool moved = paste->sourceObject->kind() == CopyActionType::cut;
            const QString folder = paste->destination.name;
            const char* key = failed ? (moved ? "in_app_notification.paste_move_failed"
                                              : "in_app_notification.paste_copy_failed")
                                     : (moved ? "in_app_notification.paste_moved"
                                              : "in_app_notification.paste_copied");
            const char* keyTo = failed ? (moved ? "in_app_notification.paste_move_failed_to"
                                                : "in_app_notification.paste_copy_failed_to")
                                       : (moved ? "in_app_notification.paste_moved_to"
                                                : "in_app_notification.paste_copied_to");
            // A failure takes precedence over "nothing pasted", even with no names to show. An
            // empty folder name picks the text that has no place for one.
            row.title = names.isEmpty() && !failed ? tr("in_app_notification.paste_nothing")
                        : folder.isEmpty()         ? tr(key)
                                                   : tr(keyTo).arg(folder);
            row.status = names.join(QStringLiteral(", "));
            // The check for failed operations also guards back(). The names of all failed items
            // are joined, but the cause is that of the last failure.
            if (failed && !paste->failedOperations.empty()) {
                // The items that failed and why: the wrapper's title ("Unknown error") tells
                // nothing, its cause does.
                QStringList failedNames;
                for (const FailedOperation& f : paste->failedOperations) failedNames << f.name;
                const ActionException& last = paste->failedOperations.back().error;
                row.error =
                    ActionException(failedNames.join(QStringLiteral(", ")),
                                    last.message().isEmpty() ? last.title() : last.message());
            }
        } else if (!paste->isFinished) {
            // A folder's name goes before a file's when both are set; with neither, the status
            // stays empty.
            const QString item = paste->currentlyPastingDir    ? paste->currentlyPastingDir->name
                                 : paste->currentlyPastingFile ? paste->currentlyPastingFile->name
                                                               : QString();
            if (!item.isEmpty())
                row.status = tr("in_app_notification.current_item") + QStringLiteral(": ") + item;
        }
        row.controls.remove = paste->isFinished || failed;
        // Not tied to finished, so a folder upload that is still running already lists what has
        // failed so far.
        if (paste->isUpload.value_or(false))
            for (const FailedOperation& f : paste->failedOperations)
                row.failedItems.emplace_back(
                    f.name, f.error.message().isEmpty() ? f.error.title() : f.error.message());
    }
    return row;
}

}  // namespace corvanta
