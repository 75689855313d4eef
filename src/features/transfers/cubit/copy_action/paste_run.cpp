#include "features/transfers/cubit/copy_action/paste_run.h"

#include <qcoro/qcorosignal.h>
#include <QFileInfo>
#include <QTimer>

#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "models/tenant_info.h"
#include "utils/backend/backend_client.h"
#include "utils/cancel_token.h"
#include "utils/clock.h"
#include "utils/logger.h"
#include "utils/temporary_downloads.h"

namespace corvanta {
namespace {

const QString kUploadFailed =
    QStringLiteral("An error occured while uploading the file. Please try again later.");

// A temporary download of ours, not the source file itself (a local source is its own
// download).
void removeDownload(const CorvantaLocalFile& local, const FileManagerFile& file) {
    if (local.path.isEmpty() || local.path == file.id) return;
    try {
        if (!local.path.startsWith(temporaryDownloadFolder() + QLatin1Char('/'))) return;
    } catch (const std::exception&) {
        return;
    }
    discardTemporaryDownloadFile(local.path);
}

}  // namespace

ActionException actionErrorOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ActionException& e) {
        return e;
    } catch (const std::exception& e) {
        return ActionException::unknow(QString::fromUtf8(e.what()));
    } catch (...) {
        return ActionException::unknow(QStringLiteral("Unknown error"));
    }
}

PasteRun::PasteRun(CopyActionServices services, PasteAction entry,
                   std::shared_ptr<IFileManagerRepository> source,
                   std::shared_ptr<IFileManagerRepository> target,
                   std::weak_ptr<FileManagerCubit> targetTab, QString batchId)
    : services_(services),
      entry_(std::move(entry)),
      source_(std::move(source)),
      target_(std::move(target)),
      targetTab_(std::move(targetTab)),
      batchId_(std::move(batchId)) {}

QString PasteRun::connectionKind(const QString& tenantId) const {
    return services_.connectionKind ? services_.connectionKind(tenantId) : QString();
}

// ---- the entry ----

void PasteRun::write() {
    services_.queue.addOrUpdateAction(std::make_shared<PasteAction>(entry_));
}

void PasteRun::startFolder(const FileManagerDirectory& folder) {
    entry_.currentlyPastingDir = folder.withoutChildren();
    entry_.currentlyPastingFile.reset();
    // Shown with the next progress tick: 10,000 small files must not redraw 10,000 times.
    services_.queue.updateProgress(std::make_shared<PasteAction>(entry_));
}

void PasteRun::startFile(const FileManagerFile& file, int phases, bool publish) {
    entry_.currentlyPastingFile = file;
    entry_.currentlyPastingDir.reset();
    fileBytes_ = file.size;
    entry_.progress = TransferProgress(file.size * phases, services_.clock.nowUtc());
    if (publish) publishProgress();
}

void PasteRun::publishProgress() {
    sinceProgress_.start();
    services_.queue.updateProgress(std::make_shared<PasteAction>(entry_));
}

void PasteRun::progress(int phase, double percentage) {
    const qint64 done = phase * fileBytes_ + qint64(double(fileBytes_) * percentage / 100.0);
    TransferProgress next = entry_.progress.advanced(done, services_.clock.nowUtc());
    if (next == entry_.progress) return;
    entry_.progress = next;
    // The entry keeps every step; the queue gets a copy of it at most every
    // kProgressSnapshotInterval, as it shows no more often: a small file's steps would cost a
    // copy each. The next file, folder, failure or the end is handed over at once anyway.
    if (sinceProgress_.isValid() && sinceProgress_.elapsed() < kProgressSnapshotIntervalMs) return;
    publishProgress();
}

void PasteRun::fail(const QString& key, const QString& name, bool isFolder, ActionException error) {
    logger().w(QStringLiteral("Paste: %1 failed: %2").arg(name, error.message()));
    entry_.addFailure({key, name, isFolder, std::move(error)});
    write();
}

void PasteRun::refuse(const ActionException& error) {
    entry_.failure = error;
    write();
}

void PasteRun::show(const FileManagerFile& stored, bool reloadTags) {
    if (!tabShowing(stored.parentId)) return;
    unshown_.push_back(stored);
    unshownTags_ = unshownTags_ || reloadTags;
    showPending(false);
}

void PasteRun::showPending(bool now) {
    if (unshown_.empty()) return;
    const QDateTime time = services_.clock.nowUtc();
    if (!now && lastShown_.isValid() && lastShown_.msecsTo(time) < kShowInterval.count()) return;
    lastShown_ = time;
    std::vector<FileManagerFile> files = std::move(unshown_);
    unshown_.clear();
    const bool tags = std::exchange(unshownTags_, false);
    auto tab = targetTab_.lock();
    if (tab && !tab->isClosed()) tab->addFiles(std::move(files), tags);
}

void PasteRun::finish() {
    showPending(true);
    entry_.isFinished = true;
    entry_.currentlyPastingDir.reset();
    entry_.currentlyPastingFile.reset();
    write();
    services_.queue.releaseHandles(entry_.id);
}

std::shared_ptr<FileManagerCubit> PasteRun::tabShowing(const QString& folderId) const {
    auto tab = targetTab_.lock();
    if (!tab || tab->isClosed() || !tab->state().dir() || tab->state().dir()->id != folderId)
        return nullptr;
    return tab;
}

bool PasteRun::confirmStored(const FileManagerFile& file,
                             const std::optional<FileManagerFile>& stored,
                             std::optional<qint64> sentBytes) {
    if (!stored) {
        failFile(file, ActionException::unknow(kUploadFailed));
        return false;
    }
    if (sentBytes && target_->storesBytesUnchanged() && stored->size != *sentBytes) {
        failFile(file, ActionException::unknow(
                           QStringLiteral("The stored copy has %1 bytes instead of %2")
                               .arg(stored->size)
                               .arg(*sentBytes)));
        return false;
    }
    return true;
}

QCoro::Task<bool> PasteRun::deleteSource(QString id, QString name) {
    try {
        co_await source_->deleteItem(id, false);
        co_return true;
    } catch (...) {
        fail(id, name, false, actionErrorOf(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<bool> PasteRun::deleteEmptiedSource(FileManagerDirectory folder) {
    try {
        co_await source_->deleteEmptiedFolder(folder);
        co_return true;
    } catch (...) {
        failFolder(folder, actionErrorOf(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<FileManagerDirectory> PasteRun::mergeInto(
    QString name, FileManagerDirectory targetParent, std::optional<FileManagerDirectory> existing) {
    if (existing) co_return *existing;
    FileManagerDirectory made = co_await target_->createDirectory(name, targetParent);
    if (auto tab = tabShowing(targetParent.id)) tab->addDirectory(made);
    co_return made;
}

// ---- within one connection ----

QCoro::Task<void> PasteRun::within() {
    const FileManagerDirectory destination = entry_.destination;
    const auto files = entry_.sourceObject->files2Copy;
    const auto folders = entry_.sourceObject->directories2Copy;
    co_await copyFilesOnTenant(files, destination, target_->info().lib.id);
    for (const auto& folder : folders) {
        co_await copyDirectoryOnTenant(folder, destination);
        reloadTabSoon();
    }
}

void PasteRun::reloadTabSoon() {
    const QString folderId = entry_.destination.id;
    if (!tabShowing(folderId)) return;
    // Not awaited, and not owned by the run: the paste goes on meanwhile, and a reload due after
    // its end still comes. The timer goes on the turn after it fired, not inside its own call.
    auto slot = std::make_shared<std::unique_ptr<Timer>>(services_.clock.createTimer());
    std::weak_ptr<FileManagerCubit> tab = targetTab_;
    (*slot)->start(kTabReloadDelay, false, [slot, tab, folderId]() mutable {
        auto shown = tab.lock();
        if (shown && !shown->isClosed() && shown->state().dir() &&
            shown->state().dir()->id == folderId)
            shown->reload(false);
        QTimer::singleShot(0, [gone = std::move(slot)] {});
    });
}

QCoro::Task<void> PasteRun::breathe() {
    if (!sinceBreath_.isValid()) {
        sinceBreath_.start();
        co_return;
    }
    if (sinceBreath_.elapsed() < kBreathIntervalMs) co_return;
    // A real zero timer, not the injected clock's: this only lets painting and input through.
    QTimer turn;
    turn.setSingleShot(true);
    turn.start(0);
    co_await qCoro(&turn, &QTimer::timeout);
    sinceBreath_.start();
}

QCoro::Task<bool> PasteRun::copyFilesOnTenant(std::vector<FileManagerFile> files,
                                              FileManagerDirectory targetFolder,
                                              QString targetLibraryId) {
    // The folders of these files stay open on both sides while they go, instead of being
    // found again per file.
    const std::shared_ptr<void> sourceFolders = source_->holdFolders();
    const std::shared_ptr<void> targetFolders = target_->holdFolders();
    bool confirmed = true;
    for (auto& file : files) {
        co_await breathe();
        confirmed =
            co_await copyFileOnTenant(std::move(file), targetFolder, targetLibraryId) && confirmed;
    }
    co_return confirmed;
}

QCoro::Task<bool> PasteRun::copyFileOnTenant(FileManagerFile file,
                                             FileManagerDirectory targetFolder,
                                             QString targetLibraryId) {
    startFile(file, 1);
    bool conflict = false;
    try {
        const auto existing =
            co_await target_->checkIfFileWithNameExists(targetFolder.id, file.name);
        conflict = existing.has_value();
        if (!conflict) {
            const std::optional<Metadata> metadata = co_await readMetadata(file);
            const bool move = isCut() && targetLibraryId == source_->info().lib.id;
            std::optional<FileManagerFile> stored;
            if (move)
                stored = co_await source_->moveFile(file.id, targetFolder.id);
            else
                stored = co_await source_->copyFile(target_.get(), file, targetFolder.id,
                                                    targetLibraryId);
            // A copy by the service holds the source's bytes; a move places the item itself.
            std::optional<qint64> expected;
            if (!move) expected = file.size;
            if (expected && stored && stored->size != *expected &&
                target_->storesBytesUnchanged()) {
                // The listing may be out of date: the source as it is now decides.
                if (const auto now = co_await source_->getFileById(file.id)) expected = now->size;
            }
            if (!confirmStored(file, stored, expected)) co_return false;
            progress(0, 100);
            show(*stored, true);
            // Before the source goes: a copy whose metadata failed keeps its source's.
            if (metadata && stored->id != file.id) co_await writeMetadata(*metadata, *stored);
            if (isCut() && !move) co_return co_await deleteSource(file.id, file.name);
            co_return true;
        }
    } catch (...) {
        failFile(file, actionErrorOf(std::current_exception()));
        co_return false;
    }
    // The name is taken: through the program, where the conflict question is asked.
    co_return co_await transferFile(std::move(file), std::move(targetFolder));
}

QCoro::Task<PasteRun::FolderOutcome> PasteRun::copyDirectoryOnTenant(
    FileManagerDirectory folder, FileManagerDirectory targetParent) {
    startFolder(folder);
    try {
        const FileManagerDirectory listed = co_await source_->getDirectoryCompletely(folder);
        const auto existing =
            co_await target_->checkIfFolderWithNameExists(targetParent.id, folder.name);
        if (!existing && isCut() &&
            connectionKind(target_->info().tenantIdText()) ==
                QLatin1String(ConnectionKey::dorvik)) {
            co_await target_->moveDirectory(folder.id, folder.name, targetParent.id);
            entry_.doNotDeleteSource = true;
            write();
            co_return FolderOutcome{true, true};
        }
        const FileManagerDirectory into = co_await mergeInto(folder.name, targetParent, existing);
        std::vector<FileManagerFile> files(listed.files.begin(), listed.files.end());
        bool confirmed = co_await copyFilesOnTenant(std::move(files), into, target_->driveId());
        for (const auto& sub : listed.directories) {
            const FolderOutcome outcome = co_await copyDirectoryOnTenant(sub, into);
            confirmed = confirmed && outcome.confirmed;
        }
        // Merged into itself (a cut pasted into its own parent): the source is the target.
        const bool itself = existing && existing->id == folder.id && source_ == target_;
        if (itself) co_return FolderOutcome{false, false};
        // Each sub-folder went once it was emptied; this one goes the same way.
        if (isCut() && confirmed) confirmed = co_await deleteEmptiedSource(folder);
        co_return FolderOutcome{false, confirmed};
    } catch (...) {
        failFolder(folder, actionErrorOf(std::current_exception()));
    }
    co_return FolderOutcome{false, false};
}

// ---- metadata ----

bool PasteRun::keepsMetadata(const IFileManagerRepository& repository) const {
    const QString kind = connectionKind(repository.info().tenantIdText());
    return services_.backend && kind != QLatin1String(ConnectionKey::local) &&
           kind != QLatin1String(ConnectionKey::iCloud);
}

QCoro::Task<std::optional<PasteRun::Metadata>> PasteRun::readMetadata(FileManagerFile file) {
    if (!keepsMetadata(*source_) || !keepsMetadata(*target_)) co_return std::nullopt;
    const QString tenant = source_->info().tenantIdText();
    const QString library = source_->info().lib.id;
    QStringList ids;
    ids.append(file.id);
    // Unreadable metadata is not carried; the file is copied all the same.
    try {
        std::optional<BackEndDocumentTypeResult> type =
            co_await services_.backend->getDocumentTypeByDocId(file.id, tenant);
        if (!type) co_return std::nullopt;
        std::vector<BackEndExternalDocumentResult> records =
            co_await services_.backend->getExternalDocumentsByIds(library, ids, tenant);
        if (records.empty()) co_return std::nullopt;
        std::optional<Metadata> found;
        found.emplace();
        found->type = std::move(*type);
        found->record = std::move(records.front());
        co_return found;
    } catch (const std::exception& e) {
        logger().w(QStringLiteral("Paste: the metadata of %1 cannot be read: %2")
                       .arg(file.name, QString::fromUtf8(e.what())));
    }
    co_return std::nullopt;
}

QCoro::Task<void> PasteRun::writeMetadata(Metadata metadata, FileManagerFile stored) {
    DocumentTypeAssignment assignment;
    assignment.documentType = std::move(metadata.type);
    for (const auto& value : metadata.record.customFieldValues)
        if (value.field.customFieldId) assignment.values[*value.field.customFieldId] = value.value;
    assignment.documentId = stored.id;
    assignment.tenantId = target_->info().tenantIdText();
    assignment.fileName = stored.name;
    assignment.libraryId = target_->info().lib.id;
    assignment.originalFilename = metadata.record.originalFilename;
    // A connection's whole-storage library: the stored file's own library heads its path.
    if (assignment.libraryId.contains(QLatin1String("_ALL_"))) {
        const QStringList parts =
            stored.path.value_or(QString()).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
        if (parts.isEmpty()) co_return;
        assignment.libraryId = parts.front();
    }
    co_await services_.backend->setDocumentTypByDocId(std::move(assignment));
}

// ---- across connections ----

QCoro::Task<void> PasteRun::across() {
    const FileManagerDirectory destination = entry_.destination;
    const auto files = entry_.sourceObject->files2Copy;
    const auto folders = entry_.sourceObject->directories2Copy;
    co_await transferFiles(files, destination);
    for (const auto& folder : folders) co_await transferDirectory(folder, destination);
}

QCoro::Task<bool> PasteRun::transferFiles(std::vector<FileManagerFile> files,
                                          FileManagerDirectory targetFolder) {
    // The folders of these files stay open on both sides while they go, instead of being
    // found again per file.
    const std::shared_ptr<void> sourceFolders = source_->holdFolders();
    const std::shared_ptr<void> targetFolders = target_->holdFolders();
    bool confirmed = true;
    for (auto& file : files) {
        co_await breathe();
        confirmed = co_await transferFile(std::move(file), targetFolder) && confirmed;
    }
    co_return confirmed;
}

QCoro::Task<bool> PasteRun::transferFile(FileManagerFile file, FileManagerDirectory targetFolder) {
    startFile(file, 2);
    // What the callbacks report; shared, as a repository may hold on to its callback.
    struct Reports {
        std::optional<ActionException> downloadError;
        std::optional<ActionException> uploadError;
    };
    auto reports = std::make_shared<Reports>();
    // Callbacks are named, not temporaries of the co_await: GCC destroys a lambda temporary
    // with captures there twice.
    const DownloadProgress onDownload = [this, reports](double p, bool,
                                                        const std::optional<ActionException>& e,
                                                        const std::optional<QString>&) {
        if (e) {
            if (!reports->downloadError) reports->downloadError = e;
        } else {
            progress(0, p);
        }
    };
    CorvantaLocalFile local;
    try {
        local = co_await source_->downloadFileTemp(file, onDownload, nullptr, true);
    } catch (...) {
        reports->downloadError = actionErrorOf(std::current_exception());
    }
    if (reports->downloadError) {
        removeDownload(local, file);
        failFile(file, *reports->downloadError);
        co_return false;
    }
    // The rate counts from here; the entry showed the file when its download began.
    startFile(file, 2, false);
    progress(0, 100);

    std::optional<FileManagerFile> stored;
    std::optional<ActionException> raised;
    try {
        AutoUploadRequest request;
        request.cancelToken = std::make_shared<CorvantaCancelToken>();
        request.directory = targetFolder;
        // The stored name is the source's own; the target reduces it as its service needs.
        request.filename = file.name;
        request.localPath = local.path;
        request.uploadBatchId = batchId_;
        request.onProgress = [this, reports](double p, bool done,
                                             const std::optional<ActionException>& e) {
            if (e) {
                if (!reports->uploadError) reports->uploadError = e;
            } else {
                progress(1, done ? 100 : p);
            }
        };
        stored = co_await target_->autoUploadLocalFile(std::move(request));
    } catch (...) {
        raised = actionErrorOf(std::current_exception());
    }
    // What was sent, as the disk holds it: the listing's figure may be 0 or out of date.
    const std::optional<qint64> sent =
        local.path.isEmpty() ? std::nullopt : std::optional(QFileInfo(local.path).size());
    removeDownload(local, file);
    if (reports->uploadError) {
        failFile(file, *reports->uploadError);
        co_return false;
    }
    if (raised) {
        failFile(file,
                 ActionException::unknow(kUploadFailed + QLatin1Char(' ') + raised->message()));
        co_return false;
    }
    if (!confirmStored(file, stored, sent)) co_return false;
    show(*stored, false);
    if (!isCut()) co_return true;
    // Wrote over its own source (a cut pasted into its folder, answered with overwrite).
    if (source_ == target_ && stored->id == file.id) co_return true;
    // The source goes only once the service shows the stored copy.
    try {
        const auto again = co_await target_->getFileById(stored->id);
        if (!confirmStored(file, again, sent)) co_return false;
    } catch (...) {
        failFile(file, actionErrorOf(std::current_exception()));
        co_return false;
    }
    co_return co_await deleteSource(file.id, file.name);
}

QCoro::Task<bool> PasteRun::transferDirectory(FileManagerDirectory folder,
                                              FileManagerDirectory targetParent) {
    startFolder(folder);
    try {
        const FileManagerDirectory listed = co_await source_->getDirectoryCompletely(folder);
        const auto existing =
            co_await target_->checkIfFolderWithNameExists(targetParent.id, folder.name);
        const FileManagerDirectory into = co_await mergeInto(folder.name, targetParent, existing);
        std::vector<FileManagerFile> files(listed.files.begin(), listed.files.end());
        bool confirmed = co_await transferFiles(std::move(files), into);
        for (const auto& sub : listed.directories)
            confirmed = co_await transferDirectory(sub, into) && confirmed;
        const bool itself = existing && existing->id == folder.id && source_ == target_;
        if (itself) co_return false;
        if (isCut() && confirmed) co_return co_await deleteEmptiedSource(folder);
        co_return confirmed;
    } catch (...) {
        failFolder(folder, actionErrorOf(std::current_exception()));
    }
    co_return false;
}

}  // namespace corvanta
