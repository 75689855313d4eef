/*
 * Holds the value logic of the clipboard and of the queue entry for a paste or folder upload:
 * comparison, title and failures. The entry shares its clipboard through an immutable snapshot, so
 * copying the entry copies a pointer and not the items. Failures are gathered by key while the
 * transfer runs and turned into a report by name at its end.
 */
#include "features/transfers/cubit/copy_action/copy_action_state.h"

#include <QMap>

#include "features/file_manager/cubit/file_manager_cubit.h"

namespace corvanta {

QString toString(CopyActionType type) {
    return QStringLiteral("CopyActionType.") +
           (type == CopyActionType::copy ? QStringLiteral("copy") : QStringLiteral("cut"));
}

bool CopyActionState::operator==(const CopyActionState& other) const {
    // Tabs compare by identity; a gone tab equals only another gone one.
    return files2Copy == other.files2Copy && directories2Copy == other.directories2Copy &&
           sourceCubit.lock() == other.sourceCubit.lock() &&
           sourceRepository == other.sourceRepository && copyActionType == other.copyActionType;
}

// The snapshot's operators dereference without a check, so a default one needs an object too. All
// default snapshots share one empty state, and comparing two of them ends at the pointer test.
ClipboardSnapshot::ClipboardSnapshot() {
    static const auto empty = std::make_shared<const CopyActionState>();
    state_ = empty;
}

ClipboardSnapshot::ClipboardSnapshot(CopyActionState state)
    : state_(std::make_shared<const CopyActionState>(std::move(state))) {}

PasteAction PasteAction::initial(QString guid, FileManagerDirectory destination,
                                 CopyActionState sourceObject, QDateTime now) {
    PasteAction a;
    a.id = std::move(guid);
    a.destination = destination.withoutChildren();
    a.sourceObject = ClipboardSnapshot(std::move(sourceObject));
    a.started = std::move(now);
    return a;
}

// Written out by hand: a field added to the struct must be added here, or entries that differ only
// in it compare equal.
bool PasteAction::operator==(const PasteAction& o) const {
    return currentlyPastingDir == o.currentlyPastingDir &&
           currentlyPastingFile == o.currentlyPastingFile && failure == o.failure &&
           isFinished == o.isFinished && failedOperations == o.failedOperations && id == o.id &&
           destination == o.destination && sourceObject == o.sourceObject &&
           progress == o.progress && started == o.started && finishedTitle == o.finishedTitle &&
           isUpload == o.isUpload && doNotDeleteSource == o.doNotDeleteSource;
}

QString PasteAction::title() const {
    if (isFinished || isUpload.value_or(false)) return finishedTitle.value_or(QString());
    QString out;
    int named = 0;
    for (const auto& f : sourceObject->files2Copy) {
        // The count runs on from files to folders. With four files and three folders, the four
        // files and two folders are joined without a separator, and the seventh item returns.
        if (named++ == 6) return out;
        out += f.name;
    }
    for (const auto& d : sourceObject->directories2Copy) {
        if (named++ == 6) return out;
        out += d.name;
    }
    return out;
}

void PasteAction::addFailure(FailedOperation failed) {
    failure = failed.error;
    // A repeated key is replaced in place. Failures of A, B and A again leave A, B in the list, A
    // with its second error, and that error is also the entry's.
    for (auto& f : failedOperations) {
        if (f.key == failed.key) {
            f = std::move(failed);
            return;
        }
    }
    failedOperations.push_back(std::move(failed));
}

bool PasteAction::hasFailed(const QString& key) const {
    return std::any_of(failedOperations.begin(), failedOperations.end(),
                       [&](const FailedOperation& f) { return f.key == key; });
}

QMap<QString, QString> PasteAction::failureReport() const {
    QMap<QString, QString> out;
    // The map sorts by name, so the report does not follow the order of failure. For items with
    // equal names the later one in the list is kept.
    for (const auto& f : failedOperations) out.insert(f.name, f.error.message());
    return out;
}

}  // namespace corvanta
