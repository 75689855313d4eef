/*
 * Settles name conflicts by queueing each question on `executor_` and letting `answer` handle it
 * in its turn. A remembered batch answer is returned at once; otherwise the prompt is awaited, and
 * an apply-to-all reply is written into the batch for the questions behind it. Callers register a
 * batch first and pass its id with each conflict.
 */
#include "features/transfers/cubit/file_exists/file_exists_cubit.h"

#include <QPointer>

#include "utils/generate_guid.h"

namespace corvanta {

// The pointer leads into `batches` of this state, so it must not be kept across an emit or a
// `co_await`.
const UploadBatchInfo* FileExistsState::batch(const std::optional<QString>& id) const {
    if (!id) return nullptr;
    for (const auto& b : batches)
        if (b.id == *id) return &b;
    return nullptr;
}

FileExistsCubit::FileExistsCubit(FileExistsPrompt* prompt, QObject* parent)
    : Cubit<FileExistsState>(FileExistsState{}, parent), prompt_(prompt) {}

QString FileExistsCubit::registerNewBatch(bool hasMultipleFiles) {
    FileExistsState next = state();
    UploadBatchInfo batch{generateGuid(), hasMultipleFiles, std::nullopt};
    const QString id = batch.id;
    next.batches.push_back(std::move(batch));
    emit(std::move(next));
    return id;
}

void FileExistsCubit::updateDialogState(FileExistsOption option) {
    FileExistsState next = state();
    next.selectedOption = option;
    emit(std::move(next));
}

QCoro::Task<FileExistsOption> FileExistsCubit::getFileExistsOption(std::optional<QString> batchId,
                                                                   QString fileName,
                                                                   QString folderName) {
    // Named, not a temporary of the co_await: GCC destroys a capturing lambda temporary there
    // twice.
    const auto question = [this, batchId = std::move(batchId), fileName = std::move(fileName),
                           folderName = std::move(folderName)]() {
        return answer(batchId, fileName, folderName);
    };
    co_return co_await executor_.addTask(question);
}

QCoro::Task<FileExistsOption> FileExistsCubit::answer(std::optional<QString> batchId,
                                                      QString fileName, QString folderName) {
    // Read inside the turn, so an apply-to-all given while this question waited holds here.
    if (const UploadBatchInfo* b = state().batch(batchId); b && b->fileExistsOption)
        co_return *b->fileExistsOption;
    // Copied out as a bool before the prompt is awaited, since batches may be registered while the
    // question is open.
    const bool multiple = [&] {
        const UploadBatchInfo* b = state().batch(batchId);
        return b && b->hasMultipleFiles;
    }();
    std::optional<FileExistsAnswer> reply;
    if (prompt_) {
        QPointer<FileExistsCubit> self(this);
        FileExistsPromptText text{fileName, folderName, multiple};
        reply = co_await prompt_->ask(*this, std::move(text));
        // The holder may be destroyed while the dialog is open; the reply is still passed on, but
        // no member is touched.
        if (!self) co_return reply ? reply->option : FileExistsOption::cancel;
    }
    const FileExistsOption option = reply ? reply->option : FileExistsOption::cancel;
    // With three conflicts in a batch, `overwrite` applied to all on the first makes the other two
    // return early without a prompt. `multiple` being true also proves that `batchId` has a value.
    if (reply && reply->applyToAll && multiple) {
        // The state is read after the wait, so batches added meanwhile are kept.
        FileExistsState next = state();
        for (auto& b : next.batches)
            if (b.id == *batchId) b.fileExistsOption = option;
        emit(std::move(next));
    }
    // Resets the highlight, so the next question doesn't open with this one's choice.
    updateDialogState(FileExistsOption::overwrite);
    co_return option;
}

FileExistsAsker FileExistsCubit::asker() {
    QPointer<FileExistsCubit> self(this);
    return [self](std::optional<QString> batchId, QString fileName,
                  QString folderName) -> QCoro::Task<FileExistsOption> {
        // The asker may outlive the holder; conflicts are then answered `cancel`.
        if (!self)
            return []() -> QCoro::Task<FileExistsOption> { co_return FileExistsOption::cancel; }();
        return self->getFileExistsOption(std::move(batchId), std::move(fileName),
                                         std::move(folderName));
    };
}

}  // namespace corvanta
