#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "features/file_manager/cubit/selected_ids.h"
#include "features/storage/models/file_manager_directory.h"
#include "features/storage/models/file_manager_file.h"

namespace corvanta {

class Clock;
class CopyActionCubit;
class DownloadFileCubit;
class FileExistsCubit;
class FileManagerCubit;
class FileManagerSingleton;
class FilePicker;
class IFileManagerRepository;
class InAppNotificationUtils;
class UploadFileCubit;
struct ConversionServices;

// Tells the product's backend that a document of a storage service was renamed or deleted. The
// calls return at once and report their own failures to the log.
class ExternalDocumentNotices {
public:
    virtual ~ExternalDocumentNotices() = default;
    virtual void documentRenamed(const QString& id, const QString& name,
                                 const QString& tenantId) = 0;
    virtual void documentDeleted(const QString& id, const QString& tenantId) = 0;
};

// What the item dialogs work with; the screen that opens them hands it over.
struct ItemActionServices {
    const FileManagerSingleton* registry = nullptr;
    ExternalDocumentNotices* notices = nullptr;
    // The clipboard, which a rename keeps up to date; none: not told.
    CopyActionCubit* clipboard = nullptr;
};

// An item after its rename: its id (a new one where ids are paths, as on the local disk) and its
// new name.
struct RenamedItem {
    QString id;
    QString name;
    bool operator==(const RenamedItem&) const = default;
};

// Where an item action starts: the open tab's holder, else a repository (the properties
// dialog).
struct ItemActionScope {
    std::shared_ptr<FileManagerCubit> holder;
    std::shared_ptr<IFileManagerRepository> repo;
};

// Renaming one file or folder: its current name, the checks of the typed name and the rename.
class ItemRename {
public:
    static constexpr int kMaxLength = 255;

    ItemRename(ItemActionServices services, ItemActionScope scope, bool isDirectory, QString id);

    bool isDirectory() const { return isDirectory_; }
    // The name before the rename: the loaded file's, else the tab's listed item's, else empty.
    QString currentName() const;
    // Whether the name must be read from the repository first.
    bool needsLoading() const;
    // Reads the file (folders are not read). Throws what the repository throws.
    QCoro::Task<void> load();
    // The field shows the stem of a file's name and the whole name of a folder; the extension
    // stays outside the field.
    QString fieldText() const;
    QString extension() const;
    // The name the item would get for the field's text.
    QString newName(const QString& typed) const;
    // The field's message (a translated text) for the typed text; none when it may be used.
    std::optional<QString> check(const QString& typed) const;

    struct Outcome {
        std::optional<QString> newName;  // set on success
        QString error;                   // the service's text otherwise
        QString newId;                   // on success: the item's id from now on
    };
    // Renames through the tab's repository (else `repo`), tells the backend and shows the new
    // name (and id) in the tab and the clipboard. A name equal to the current one changes
    // nothing.
    QCoro::Task<Outcome> submit(QString typed);

private:
    std::shared_ptr<IFileManagerRepository> readingRepository() const;

    ItemActionServices services_;
    ItemActionScope scope_;
    bool isDirectory_;
    QString id_;
    std::optional<FileManagerFile> loaded_;
};

// The items a delete dialog lists and deletes: exactly those it found, folders first.
class ItemDeletion {
public:
    ItemDeletion(ItemActionServices services, ItemActionScope scope, IdList directoryIds,
                 IdList fileIds);

    // The repository path reads the items before it can list them.
    bool needsLoading() const;
    // Finds the items: in the tab's listing, else through the repository (files and folders).
    // Ids that are found nowhere get no row and are never deleted.
    QCoro::Task<void> load();
    const std::vector<FileManagerDirectory>& directories() const { return directories_; }
    const std::vector<FileManagerFile>& files() const { return files_; }
    bool empty() const { return directories_.empty() && files_.empty(); }

    struct Outcome {
        QStringList deletedDirectories, deletedFiles;
        QStringList failedDirectories, failedFiles;
        QString message;  // the last failure's text
        bool failed() const { return !failedDirectories.isEmpty() || !failedFiles.isEmpty(); }
    };
    // Deletes the listed items and tells the backend of the deleted files. Through the tab's
    // holder the items leave the listing at once (before the first suspension) and failed ones
    // come back; through the repository the first failure stops the rest.
    QCoro::Task<Outcome> submit();

private:
    bool throughHolder() const;

    ItemActionServices services_;
    ItemActionScope scope_;
    IdList directoryIds_, fileIds_;
    std::vector<FileManagerDirectory> directories_;
    std::vector<FileManagerFile> files_;
};

// The bin's entries whose name contains `text` in any letter case; all of them for an empty
// text.
FileManagerDirectory filterRecycleBin(const FileManagerDirectory& bin, const QString& text);

// What the item actions run with: the listings, the transfers and the notices, built once at
// start.
struct ItemActionsServices {
    FileManagerSingleton& listings;
    Clock& clock;
    CopyActionCubit& transfers;
    UploadFileCubit& uploads;
    FileExistsCubit& fileExists;
    DownloadFileCubit& downloads;
    // None: no toasts of downloads.
    InAppNotificationUtils* notifications = nullptr;
    // None: the backend is not told of renamed and deleted documents.
    ExternalDocumentNotices* notices = nullptr;
    // None, or without a smart-upload dialog: smart upload is not offered.
    const ConversionServices* conversion = nullptr;
    // The open, choose-folder and save dialogs of uploads and downloads; none: the platform's.
    FilePicker* picker = nullptr;
};

// The file manager's item actions that the toolbar, the context menus and the keys run: the
// services of the item dialogs (rename, new folder, delete, recycle bin), uploads, opening,
// opening in the browser, downloads, PDF conversion and smart upload. What is offered is known
// from start on; the screens add only the dialogs and pickers.
class ItemActions {
public:
    explicit ItemActions(ItemActionsServices services) : services_(std::move(services)) {}

    const ItemActionsServices& services() const { return services_; }
    ItemActionServices dialogServices() const {
        return {&services_.listings, services_.notices, &services_.transfers};
    }
    // The shared holder of the tab with this id; none when it is closed.
    std::shared_ptr<FileManagerCubit> holderOf(const QString& tabId) const;

    // Opens the file with the in-app download.
    void open(const FileManagerFile& file, const std::shared_ptr<FileManagerCubit>& tab) const;
    // Opens the file (else the folder) in the service's web page; failures go to the log.
    void openInBrowser(const std::shared_ptr<IFileManagerRepository>& repository,
                       const std::vector<FileManagerFile>& files,
                       const std::vector<FileManagerDirectory>& folders) const;
    // Downloads the files to where `picker` answers (see `downloadFiles`).
    QCoro::Task<void> download(FilePicker& picker, std::vector<FileManagerFile> files,
                               std::shared_ptr<IFileManagerRepository> repository) const;
    // Converts the file to PDF and uploads the result beside it; failures go to the log.
    void convertToPdf(FileManagerFile file, std::shared_ptr<FileManagerCubit> tab) const;
    bool offersSmartUpload() const;
    // Downloads the file and opens smart upload with it while `screen` is still shown.
    void smartUpload(const FileManagerFile& file, const std::shared_ptr<FileManagerCubit>& tab,
                     QPointer<QObject> screen) const;

private:
    ItemActionsServices services_;
};

// How a restore from the recycle bin ended.
enum class RestoreResult { restored, conflict, failed };
RestoreResult restoreResultOf(int statusCode);

}  // namespace corvanta
