#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QElapsedTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "features/transfers/cubit/copy_action/copy_action_services.h"
#include "features/transfers/cubit/copy_action/copy_action_state.h"
#include "utils/backend/models/back_end_document_type.h"
#include "utils/backend/models/back_end_external_document.h"

namespace corvanta {

class FileManagerCubit;
class IFileManagerRepository;

// One running paste: its queue entry, which it keeps and writes whole at every change, and the
// transfers of its items. Every item's outcome is tracked; a cut deletes a source only after
// its copy is confirmed, and a folder's source only when everything under it is.
class PasteRun {
public:
    PasteRun(CopyActionServices services, PasteAction entry,
             std::shared_ptr<IFileManagerRepository> source,
             std::shared_ptr<IFileManagerRepository> target,
             std::weak_ptr<FileManagerCubit> targetTab, QString batchId);

    // Within one connection: the service's own copy and move.
    QCoro::Task<void> within();
    // Across connections: download, upload again.
    QCoro::Task<void> across();
    // Puts the entry into the queue.
    void begin() { write(); }
    // Fails the whole paste at once with `error` and transfers nothing.
    void refuse(const ActionException& error);
    // Marks the entry finished and drops its handles.
    void finish();
    const PasteAction& entry() const { return entry_; }

private:
    // What a copy within a connection carries over to the stored file.
    struct Metadata {
        BackEndDocumentTypeResult type;
        BackEndExternalDocumentResult record;
    };
    struct FolderOutcome {
        bool moved = false;
        bool confirmed = false;
    };

    CopyActionType kind() const { return entry_.sourceObject->kind(); }
    bool isCut() const { return kind() == CopyActionType::cut; }
    QString connectionKind(const QString& tenantId) const;

    // Within.
    QCoro::Task<bool> copyFilesOnTenant(std::vector<FileManagerFile> files,
                                        FileManagerDirectory targetFolder, QString targetLibraryId);
    QCoro::Task<bool> copyFileOnTenant(FileManagerFile file, FileManagerDirectory targetFolder,
                                       QString targetLibraryId);
    QCoro::Task<FolderOutcome> copyDirectoryOnTenant(FileManagerDirectory folder,
                                                     FileManagerDirectory targetParent);
    // A repository whose connection keeps document metadata in the backend.
    bool keepsMetadata(const IFileManagerRepository& repository) const;
    // The source file's type and record, when both sides keep metadata and both are known.
    QCoro::Task<std::optional<Metadata>> readMetadata(FileManagerFile file);
    // Raises the backend's error.
    QCoro::Task<void> writeMetadata(Metadata metadata, FileManagerFile stored);
    // Across, and the conflict route of within.
    QCoro::Task<bool> transferFiles(std::vector<FileManagerFile> files,
                                    FileManagerDirectory targetFolder);
    QCoro::Task<bool> transferFile(FileManagerFile file, FileManagerDirectory targetFolder);
    QCoro::Task<bool> transferDirectory(FileManagerDirectory folder,
                                        FileManagerDirectory targetParent);
    // The folder a source folder goes into: `existing`, else a new one shown in the tab.
    QCoro::Task<FileManagerDirectory> mergeInto(QString name, FileManagerDirectory targetParent,
                                                std::optional<FileManagerDirectory> existing);
    // Deletes a source file of a cut, awaited; a refused delete is a failure of the file.
    QCoro::Task<bool> deleteSource(QString id, QString name);
    // Deletes a source folder of a cut once everything in it has gone; a folder that still
    // holds anything is kept and fails with what is left.
    QCoro::Task<bool> deleteEmptiedSource(FileManagerDirectory folder);

    // A second after a folder of a paste within a connection, the target tab lists again when
    // it still shows the paste's destination, so the folder shows while the paste goes on.
    void reloadTabSoon();
    static constexpr std::chrono::milliseconds kTabReloadDelay{1000};

    // Hands the event loop a turn when the run has held it for kBreathInterval: a paste whose
    // repositories never wait (the local disk) would otherwise freeze the window until it ends.
    QCoro::Task<void> breathe();
    static constexpr qint64 kBreathIntervalMs = 50;

    void startFolder(const FileManagerDirectory& folder);
    // `phases`: how often the file's bytes pass (twice when downloaded and uploaded again);
    // `publish`: the queue is handed the entry at once.
    void startFile(const FileManagerFile& file, int phases, bool publish = true);
    // `percentage` of the file's bytes done in pass `phase`, counting from 0.
    void progress(int phase, double percentage);
    void publishProgress();
    static constexpr qint64 kProgressSnapshotIntervalMs = 20;
    // The copy that came back is there and, where the target keeps the bytes as sent
    // (`storesBytesUnchanged`), holds `sentBytes` of them; otherwise the file fails. None: the
    // service placed the item itself (a move), and its presence confirms it.
    bool confirmStored(const FileManagerFile& file, const std::optional<FileManagerFile>& stored,
                       std::optional<qint64> sentBytes);
    void fail(const QString& key, const QString& name, bool isFolder, ActionException error);
    void failFile(const FileManagerFile& file, ActionException error) {
        fail(file.id, file.name, false, std::move(error));
    }
    void failFolder(const FileManagerDirectory& folder, ActionException error) {
        fail(folder.id, folder.name, true, std::move(error));
    }
    void write();
    // Lists a stored file in the target tab when it shows its folder; additions are handed
    // over together, at most every kShowInterval, so that many small files do not copy the
    // tab's listing once each.
    void show(const FileManagerFile& stored, bool reloadTags);
    void showPending(bool now);
    static constexpr std::chrono::milliseconds kShowInterval{250};
    // The target tab, when it is open and shows the folder.
    std::shared_ptr<FileManagerCubit> tabShowing(const QString& folderId) const;

    CopyActionServices services_;
    PasteAction entry_;
    std::shared_ptr<IFileManagerRepository> source_;
    std::shared_ptr<IFileManagerRepository> target_;
    std::weak_ptr<FileManagerCubit> targetTab_;
    QString batchId_;
    qint64 fileBytes_ = 0;
    std::vector<FileManagerFile> unshown_;
    bool unshownTags_ = false;
    QDateTime lastShown_;
    QElapsedTimer sinceBreath_;
    QElapsedTimer sinceProgress_;
};

// The error of a raised exception, as the entry shows it: an ActionException as it is (it
// carries the service's message), anything else wrapped.
ActionException actionErrorOf(std::exception_ptr error);

}  // namespace corvanta
