#pragma once

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "features/storage/models/file_manager_directory.h"
#include "features/storage/models/file_manager_file.h"
#include "features/storage/models/transfer_progress.h"
#include "features/transfers/cubit/actions_queue/queued_action.h"

namespace corvanta {

class FileManagerCubit;
class IFileManagerRepository;

enum class CopyActionType { copy, cut };
// "CopyActionType." and the value's name.
QString toString(CopyActionType type);

// The app-wide clipboard. The source tab is held weakly: a tab closed after the copy is
// neither kept alive nor reloaded.
struct CopyActionState {
    std::vector<FileManagerFile> files2Copy;
    std::vector<FileManagerDirectory> directories2Copy;
    std::weak_ptr<FileManagerCubit> sourceCubit;
    std::shared_ptr<IFileManagerRepository> sourceRepository;
    // None counts as copy.
    std::optional<CopyActionType> copyActionType;

    bool isClear() const { return files2Copy.empty() && directories2Copy.empty(); }
    CopyActionType kind() const { return copyActionType.value_or(CopyActionType::copy); }
    bool operator==(const CopyActionState& other) const;
};

// The clipboard a paste started from, shared by every copy of the paste's queue entry: the
// entry is written at every step, and that must cost the same for one item as for 10,000.
class ClipboardSnapshot {
public:
    ClipboardSnapshot();
    explicit ClipboardSnapshot(CopyActionState state);
    const CopyActionState& operator*() const { return *state_; }
    const CopyActionState* operator->() const { return state_.get(); }
    bool operator==(const ClipboardSnapshot& other) const {
        return state_ == other.state_ || *state_ == *other.state_;
    }

private:
    std::shared_ptr<const CopyActionState> state_;
};

// One item that a paste or a folder upload could not transfer.
struct FailedOperation {
    // The item id, or the local path of a folder upload's entry.
    QString key;
    QString name;
    bool isFolder = false;
    ActionException error;
    bool operator==(const FailedOperation&) const = default;
};

// The queue entry of one paste, or of one upload of a local folder.
struct PasteAction final : QueuedAction {
    std::optional<FileManagerDirectory> currentlyPastingDir;
    std::optional<FileManagerFile> currentlyPastingFile;
    std::optional<ActionException> failure;
    bool isFinished = false;
    // In queue order of their first failure; a key fails once, its latest error kept.
    std::vector<FailedOperation> failedOperations;
    QString id;
    // The target folder when the paste started (without its listing).
    FileManagerDirectory destination;
    // The clipboard when the paste started.
    ClipboardSnapshot sourceObject;
    // The current file's transfer.
    TransferProgress progress;
    QDateTime started;
    std::optional<QString> finishedTitle;
    std::optional<bool> isUpload;
    std::optional<bool> doNotDeleteSource;

    static PasteAction initial(QString guid, FileManagerDirectory destination,
                               CopyActionState sourceObject, QDateTime now);

    QString guid() const override { return id; }
    double percentage() const override { return progress.percentage(); }
    bool finished() const override { return isFinished; }
    // A paste has no cancel control.
    bool canceled() const override { return false; }
    const std::optional<ActionException>& error() const override { return failure; }
    QDateTime startTime() const override { return started; }
    bool sameAs(const QueuedAction& other) const override { return sameQueuedValue(*this, other); }

    // The finished title once ended or for an upload; before, the names of the first six
    // items, files first.
    QString title() const;
    // Records a failure of the item and makes its error the entry's.
    void addFailure(FailedOperation failed);
    bool hasFailed(const QString& key) const;
    // Item name to error text, for the end-of-paste report.
    QMap<QString, QString> failureReport() const;

    bool operator==(const PasteAction& o) const;
};

}  // namespace corvanta
