/*
 * Runs a temporary download and mirrors its progress in the state. Each `startDownload` puts a
 * fresh token in `token_`, and a run touches the state only while that token is still its own, so
 * a superseded run reports nothing more. `cancel` and the destructor signal the latest token; the
 * coroutine then ends by itself and checks `self` before using the holder.
 */
#include "features/transfers/cubit/download/in_app_download_cubit.h"

#include <QPointer>

#include "features/storage/repositories/i_file_manager_repository.h"
#include "utils/cancel_token.h"
#include "utils/logger.h"
#include "utils/temporary_downloads.h"

namespace corvanta {

InAppDownloadCubit::InAppDownloadCubit(QObject* parent)
    : Cubit<InAppDownloadState>(InAppDownloadState{}, parent) {}

InAppDownloadCubit::~InAppDownloadCubit() {
    if (token_) token_->cancel();
}

QCoro::Task<std::optional<CorvantaLocalFile>> InAppDownloadCubit::startDownload(
    FileManagerFile file, std::shared_ptr<IFileManagerRepository> repository) {
    QPointer<InAppDownloadCubit> self(this);
    const auto token = std::make_shared<CorvantaCancelToken>();
    token_ = token;
    emit({state().percentage, true, file});
    struct Outcome {
        bool done = false;
        bool failed = false;
    };
    // Shared with the callback, so a copy of it that outlives this coroutine still writes to valid
    // memory.
    const auto outcome = std::make_shared<Outcome>();
    const DownloadProgress onProgress =
        [self, token, outcome](double p, bool done, const std::optional<ActionException>& error,
                               const std::optional<QString>&) {
            // Both flags stick: a later report without `done` or without an error doesn't undo an
            // earlier one.
            outcome->done = outcome->done || done;
            outcome->failed = outcome->failed || error.has_value();
            if (self && self->token_ == token) self->emit({p, true, self->state().file});
        };
    std::optional<CorvantaLocalFile> local;
    try {
        local = co_await repository->downloadFileTemp(std::move(file), onProgress, token);
    } catch (const std::exception& e) {
        logger().d(QStringLiteral("In-app download failed: %1").arg(QString::fromUtf8(e.what())));
        outcome->failed = true;
    }
    // A returned file alone is not enough: if the user cancels just as it arrives, the result is
    // still none.
    const bool ok = local && !token->isCancelled() && outcome->done && !outcome->failed;
    // A copy the download made and that is not handed on goes.
    if (local && !ok && local->path.startsWith(temporaryDownloadFolder() + QLatin1Char('/')))
        discardTemporaryDownloadFile(local->path);
    if (self && self->token_ == token) self->emit(InAppDownloadState{});
    if (!ok) co_return std::nullopt;
    co_return local;
}

void InAppDownloadCubit::cancel() {
    if (token_) token_->cancel();
}

}  // namespace corvanta
