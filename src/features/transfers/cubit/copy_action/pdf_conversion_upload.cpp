// The two actions that download a stored file and hand it on: conversion to PDF with an upload
// of the PDF, and smart upload of the stored file.
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/utils/item_names.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "features/transfers/cubit/copy_action/conversion_services.h"
#include "features/transfers/cubit/copy_action/copy_action_cubit.h"
#include "features/transfers/cubit/download/in_app_download_cubit.h"
#include "features/transfers/cubit/upload/file_upload.h"
#include "models/tenant_info.h"
#include "utils/cancel_token.h"
#include "utils/clock.h"
#include "utils/generate_guid.h"
#include "utils/localization.h"
#include "utils/logger.h"
#include "utils/temporary_downloads.h"

namespace corvanta {
namespace {

// Names both the queue entry and the uploaded file, so the row and the stored PDF agree.
QString pdfNameOf(const QString& name) {
    return nameStem(name) + QStringLiteral(".pdf");
}

// A file a download or the conversion wrote for this action (never the source of a local
// library, which is its own download).
void removeOwnCopy(const QString& path) {
    // The slash belongs to the compared prefix, so a sibling folder whose name merely begins the
    // same way does not match: with the folder "/t/dl", "/t/dl/a.pdf" is discarded and
    // "/t/dl2/a.pdf" is kept. An empty path, left when a download threw before it answered, is
    // skipped.
    if (!path.isEmpty() && path.startsWith(temporaryDownloadFolder() + QLatin1Char('/')))
        discardTemporaryDownloadFile(path);
}

// The conversion's entry in the actions queue, read afresh and written back per change.
class ConversionEntry {
public:
    ConversionEntry(ActionsQueueCubit& queue, QString id) : queue_(queue), id_(std::move(id)) {}

    // Applies one change to a copy of the listed entry and puts the copy in its place, so a holder
    // of the earlier object sees no half-made change. Frequent progress reports pass progressOnly
    // and go through updateProgress; changes of state go through addOrUpdateAction.
    template <class Change>
    void change(Change&& apply, bool progressOnly = false) {
        const auto current = queue_.getQueueAction<FileUpload>(id_);
        // An entry the user removed is not brought back.
        if (!current) return;
        auto next = std::make_shared<FileUpload>(*current);
        apply(*next);
        if (progressOnly)
            queue_.updateProgress(std::move(next));
        else
            queue_.addOrUpdateAction(std::move(next));
    }
    // Ends the entry as failed. Its progress stays as it stands, and without a status its present
    // status text stays too.
    void fail(ActionException error, std::optional<QString> status = std::nullopt) {
        change([&](FileUpload& e) {
            e.failure = std::move(error);
            e.isFinished = true;
            if (status) e.statusText = status;
        });
    }
    // The user cancelled it (the upload queue's cancel marks the entry).
    bool canceled() const {
        // Either sign is enough: the mark on the entry or the token now registered under its id.
        // An entry that is gone and has no token counts as not cancelled.
        const auto current = queue_.getQueueAction<FileUpload>(id_);
        const auto flag = queue_.cancelToken(id_);
        return (current && current->isCanceled) || (flag && flag->isCancelled());
    }

private:
    ActionsQueueCubit& queue_;
    QString id_;
};

}  // namespace

// First half of the action: finds the source and the folder for the PDF, lists an entry, downloads
// the file and starts convertToPdfAndUpload. A missing repository, conversion service or source
// ends it silently, and a missing folder throws, all before an entry exists. Once the entry is
// listed, each early return cleans up the download and calls releaseHandles.
QCoro::Task<void> CopyActionCubit::runPDFConvertionUpload(
    QString fileId, std::shared_ptr<IFileManagerRepository> repository,
    std::shared_ptr<FileManagerCubit> tab) {
    const CopyActionServices services = services_;
    if (!repository || !services.conversion) co_return;
    const std::optional<FileManagerFile> source = co_await repository->getFileById(fileId);
    if (!source) co_return;
    std::optional<FileManagerDirectory> target;
    // The folder shown in the tab wins over the source's own parent, so the PDF can land in a
    // different folder than its source.
    if (tab && tab->state().dir()) target = tab->state().dir()->withoutChildren();
    if (!target) target = co_await repository->getEmptyDirectory(source->parentId);
    if (!target) throw std::runtime_error("Could not find parent directory");

    const QString id = generateGuid();
    auto entry = std::make_shared<FileUpload>();
    entry->id = id;
    entry->repository = repository;
    entry->directory = target;
    entry->filename = pdfNameOf(source->name);
    entry->started = services.clock.now();
    entry->localFile = CorvantaLocalFile::empty();
    entry->statusText = QStringLiteral("Downloading file");
    services.queue.addOrUpdateAction(entry);
    // The upload queue's cancel control reaches the download through this flag.
    const auto flag = std::make_shared<CorvantaCancelToken>();
    services.queue.setCancelToken(id, flag);
    ConversionEntry conversion(services.queue, id);

    // Shared between the progress callback, which fills it, and this coroutine, which judges the
    // download by it afterwards. A repository may report an error here without throwing.
    struct Report {
        bool done = false;
        std::optional<ActionException> error;
    };
    const auto report = std::make_shared<Report>();
    // The callback captures this pointer by value and so does not refer to the local `services`.
    ActionsQueueCubit* queue = &services.queue;
    const DownloadProgress onProgress =
        [queue, id, report](double p, bool done, const std::optional<ActionException>& error,
                            const std::optional<QString>&) {
            // Once set, the end stays set, even if a later report says done = false.
            report->done = report->done || done;
            if (error) report->error = error;
            ConversionEntry(*queue, id).change([p](FileUpload& e) { e.progress = p; }, true);
        };
    QString downloaded;
    try {
        downloaded = (co_await repository->downloadFileTemp(*source, onProgress, flag)).path;
    } catch (const std::exception& e) {
        // Takes the place of an error reported earlier; `downloaded` stays empty, so the checks
        // below end the entry as failed.
        report->error = ActionException::unknow(QString::fromUtf8(e.what()));
    }
    queue->flushProgress();
    // Checked before the error, so that a download aborted by the user is not shown as a failed
    // one.
    if (conversion.canceled()) {
        removeOwnCopy(downloaded);
        queue->releaseHandles(id);
        co_return;
    }
    // Only a download that reported its end without an error is converted.
    if (!report->done || report->error || !QFileInfo(downloaded).isFile()) {
        removeOwnCopy(downloaded);
        const QString text = QStringLiteral("File could not be downloaded");
        // The reported error is the failure's reason where there is one; the general text stands
        // in when the download merely never reported its end or left no file.
        conversion.fail(report->error.value_or(ActionException::unknow(text)), text);
        queue->releaseHandles(id);
        co_return;
    }
    // The screen that started it may close now: the conversion carries on without it.
    convertToPdfAndUpload(repository, tab, downloaded, *source, *target, id);
}

// Second half: converts the local copy, writes the PDF to a temporary file, uploads it and carries
// the metadata over. The caller does not await it; a QCoro task starts at once and runs on after
// its Task object is dropped. Errors of the conversion, the file writing, the upload and the
// metadata step therefore end up in the entry, as no caller would receive them. The tab is held
// weakly, so this work does not keep it alive.
QCoro::Task<void> CopyActionCubit::convertToPdfAndUpload(
    std::shared_ptr<IFileManagerRepository> repository, std::weak_ptr<FileManagerCubit> tab,
    QString localPath, FileManagerFile source, FileManagerDirectory target, QString entryId) {
    // Copied before the first suspension; nothing after this line reads the cubit's own members.
    const CopyActionServices services = services_;
    ActionsQueueCubit* queue = &services.queue;
    ConversionEntry conversion(*queue, entryId);
    const QString pdfName = pdfNameOf(source.name);
    conversion.change([&](FileUpload& e) {
        e.progress = 0;
        e.statusText = corvanta::tr("status.pdf_conversion_in_progress");
        e.localFile = CorvantaLocalFile::io(localPath);
    });
    // Conversion is a request rather than a transfer, so it gets its own token. The cancel check
    // after it reads this token as well as the entry.
    const auto request = std::make_shared<CorvantaCancelToken>();
    queue->setRequestCancelToken(entryId, request);
    std::optional<QByteArray> pdf;
    std::optional<QString> refusal;
    try {
        auto pending = services.conversion->convertToPdf(localPath, request);
        pdf = co_await std::move(pending);
    } catch (const std::exception& e) {
        refusal = QString::fromUtf8(e.what());
    }
    // Done before the outcome is looked at, so success, refusal and cancel all leave the
    // downloaded copy removed.
    removeOwnCopy(localPath);
    if (conversion.canceled() || request->isCancelled()) {
        queue->releaseHandles(entryId);
        co_return;
    }
    if (!pdf || pdf->isEmpty()) {
        conversion.change([&](FileUpload& e) {
            // Reached by a thrown refusal and by an empty answer alike. Only the first has a text
            // to show; the second leaves the status as it was and gives "null" as the detail.
            e.failure = ActionException(QStringLiteral("Could not convert file to PDF"),
                                        refusal.value_or(QStringLiteral("null")));
            e.isFinished = true;
            e.progress = 100;
            if (refusal) e.statusText = refusal;
        });
        queue->releaseHandles(entryId);
        co_return;
    }

    // The PDF goes to a private path of its own, never over another file.
    QString pdfPath;
    try {
        pdfPath = createTemporaryDownloadFile(pdfName);
        QFile out(pdfPath);
        // Flushed and checked here because the upload reads the file by its path. A short write
        // counts as an error, and the partial file is then removed below.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(*pdf) != pdf->size() || !out.flush())
            throw std::runtime_error("Cannot write the converted document");
    } catch (const std::exception& e) {
        removeOwnCopy(pdfPath);
        conversion.fail(ActionException::unknow(QString::fromUtf8(e.what())));
        queue->releaseHandles(entryId);
        co_return;
    }
    // A new token for the upload, registered under the same id, so that a cancel from now on
    // reaches the upload.
    const auto flag = std::make_shared<CorvantaCancelToken>();
    queue->setCancelToken(entryId, flag);
    const UploadProgress onProgress = [queue, entryId](double p, bool done,
                                                       const std::optional<ActionException>& e) {
        ConversionEntry(*queue, entryId)
            .change(
                [&](FileUpload& entry) {
                    entry.progress = p;
                    // A report that arrives after a cancel ends the entry even when the transfer
                    // does not call itself done.
                    entry.isFinished = done || entry.isCanceled;
                    entry.failure = e;
                    entry.statusText.reset();
                },
                !done && !e);
    };
    std::optional<FileManagerFile> uploaded;
    try {
        uploaded = co_await repository->uploadLocalFile(pdfName, pdfPath, target, {}, onProgress,
                                                        flag, {}, nullptr, std::nullopt, false);
    } catch (const ActionException& e) {
        // A thrown error takes the same way as a reported one, so the entry ends once and with the
        // same fields set.
        onProgress(0, true, e);
    } catch (const std::exception& e) {
        onProgress(0, true, ActionException::unknow(QString::fromUtf8(e.what())));
    }
    queue->flushProgress();
    if (uploaded) {
        conversion.change([&](FileUpload& e) {
            e.file = uploaded;
            // A repository that stored the file without a final report has still ended.
            if (!e.failure) {
                e.isFinished = true;
                e.progress = 100;
            }
        });
        // Without a connectionKind service the kind is empty, which counts as not local, so the
        // metadata is still carried over.
        const QString kind = services.connectionKind
                                 ? services.connectionKind(repository->info().tenantIdText())
                                 : QString();
        const bool local = kind == QLatin1String(ConnectionKey::local) ||
                           kind == QLatin1String(ConnectionKey::iCloud);
        if (!local && services.conversion->carryMetadata) {
            try {
                auto carry =
                    services.conversion->carryMetadata(repository, source, *uploaded, pdfPath);
                co_await std::move(carry);
            } catch (const std::exception& e) {
                // The PDF is stored; the entry says what it lacks.
                logger().e(QStringLiteral("PDF metadata: %1").arg(QString::fromUtf8(e.what())));
                conversion.change([&](FileUpload& entry) {
                    entry.failure = ActionException(corvanta::tr("status.pdf_metadata_failed"),
                                                    QString::fromUtf8(e.what()));
                });
            }
        }
    } else if (const auto current = queue->getQueueAction<FileUpload>(entryId);
               current && !current->ended()) {
        // No file came back, yet neither a report nor an exception ended the entry; without this
        // it would stay listed as running.
        conversion.fail(ActionException::unknow(QStringLiteral("Nothing was stored")));
    }
    // Only now, because carryMetadata is given this path too.
    removeOwnCopy(pdfPath);
    queue->releaseHandles(entryId);
    if (const auto shown = tab.lock(); shown && !shown->isClosed()) co_await shown->reload(false);
}

QCoro::Task<void> CopyActionCubit::runSmartUpload(
    QString fileId, std::shared_ptr<IFileManagerRepository> repository, QPointer<QObject> screen) {
    const CopyActionServices services = services_;
    if (!repository || !services.conversion || !services.conversion->inAppDownloads) co_return;
    const std::optional<FileManagerFile> file = co_await repository->getFileById(fileId);
    if (!file) co_return;
    const std::optional<CorvantaLocalFile> local =
        co_await services.conversion->inAppDownloads->startDownload(*file, repository);
    // The dialog needs its screen, which may have gone during the download; the QPointer is then
    // null and nothing is shown.
    if (!local || !screen || !services.conversion->showSmartUploadDialog) co_return;
    QStringList paths;
    paths << local->path;
    co_await services.conversion->showSmartUploadDialog(std::move(paths));
}

}  // namespace corvanta
