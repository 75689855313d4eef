#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>
#include <vector>

#include "features/storage/repositories/file_exists_question.h"
#include "utils/async_sequential_executor.h"
#include "utils/cubit.h"

namespace corvanta {

// One user action that stores files; an apply-to-all answer holds for its remaining conflicts.
struct UploadBatchInfo {
    QString id;
    // The action may meet more than one conflict; only then is apply-to-all offered.
    bool hasMultipleFiles = false;
    // The remembered answer; none until the user applies one to all.
    std::optional<FileExistsOption> fileExistsOption;
    bool operator==(const UploadBatchInfo&) const = default;
};

struct FileExistsState {
    // The option highlighted in the open question; `overwrite` between questions.
    FileExistsOption selectedOption = FileExistsOption::overwrite;
    // In registration order.
    std::vector<UploadBatchInfo> batches;

    const UploadBatchInfo* batch(const std::optional<QString>& id) const;
    bool operator==(const FileExistsState&) const = default;
};

// The answer of one conflict question: the option, and whether it applies to all.
struct FileExistsAnswer {
    FileExistsOption option = FileExistsOption::cancel;
    bool applyToAll = false;
    bool operator==(const FileExistsAnswer&) const = default;
};

class FileExistsCubit;

// What one question shows. The names are outside text.
struct FileExistsPromptText {
    QString fileName;
    QString folderName;
    bool hasMultipleFiles = false;
};

// The screens' side of a conflict question: a dialog that does not block the event loop and
// reads and sets the highlighted option through the holder. None: closed unanswered.
class FileExistsPrompt {
public:
    virtual ~FileExistsPrompt() = default;
    virtual QCoro::Task<std::optional<FileExistsAnswer>> ask(FileExistsCubit& holder,
                                                             FileExistsPromptText text) = 0;
};

// Asks name-conflict questions one at a time, in the order they come, and remembers an
// apply-to-all answer per batch.
class FileExistsCubit : public Cubit<FileExistsState> {
    Q_OBJECT
public:
    // `prompt` outlives the holder; without one every question is answered `cancel`.
    explicit FileExistsCubit(FileExistsPrompt* prompt, QObject* parent = nullptr);

    // Registers a batch and answers its id.
    QString registerNewBatch(bool hasMultipleFiles);
    // The answer to one conflict, queued behind the questions asked before it.
    QCoro::Task<FileExistsOption> getFileExistsOption(std::optional<QString> batchId,
                                                      QString fileName, QString folderName);
    void updateDialogState(FileExistsOption option);
    // This holder as the repositories' asker.
    FileExistsAsker asker();

private:
    QCoro::Task<FileExistsOption> answer(std::optional<QString> batchId, QString fileName,
                                         QString folderName);

    FileExistsPrompt* prompt_;
    AsyncSequentialExecutor executor_;
};

}  // namespace corvanta
