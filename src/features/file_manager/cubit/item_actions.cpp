/*
 * Carries out the actions on listed items, from renaming, deleting and restoring to opening,
 * downloading and converting. Rename and deletion are objects with steps: needsLoading tells
 * whether load has to fetch the items first, and submit then does the work. Where a tab's listing
 * holder is available, it takes part so that the shown listing follows the change; otherwise the
 * repository is used directly. Backend notices go out only after the storage has accepted the
 * change. A refused rename or direct deletion becomes a message in the outcome, whereas load
 * throws.
 */
#include "features/file_manager/cubit/item_actions.h"

#include <QSet>
#include <algorithm>

#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/cubit/listing_error.h"
#include "features/file_manager/utils/file_manager_extensions.h"
#include "features/file_manager/utils/item_names.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/transfers/cubit/copy_action/conversion_services.h"
#include "features/transfers/cubit/copy_action/copy_action_cubit.h"
#include "features/transfers/cubit/download/download_file_cubit.h"
#include "models/document_library_info.h"
#include "utils/in_app_notification_utils.h"
#include "utils/localization.h"
#include "utils/logger.h"

namespace corvanta {
namespace {

// The registered repository of the scope's library, else the scope's own one.
std::shared_ptr<IFileManagerRepository> registeredRepository(const ItemActionServices& services,
                                                             const ItemActionScope& scope) {
    // The scope's own repository is needed even when a registered one is returned, because its
    // library id is the look-up key. An explicit scope.repo comes before the holder's.
    const std::shared_ptr<IFileManagerRepository> own =
        scope.repo ? scope.repo : (scope.holder ? scope.holder->repositoryPtr() : nullptr);
    if (!own) return nullptr;
    if (services.registry)
        if (auto registered = services.registry->getRepository(own->info().lib.id))
            return registered;
    return own;
}

// The listed item with `id`, or null.
template <class Item>
const Item* listed(const ItemList<Item>& items, const QString& id) {
    // The pointer refers into the list itself, so it is good only as long as that list lives and
    // is not changed.
    auto it = std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.id == id; });
    return it == items.end() ? nullptr : &*it;
}

// The listed items whose id is among `ids`, in listing order.
template <class Item>
std::vector<Item> listedAmong(const ItemList<Item>& items, const IdList& ids) {
    // The set makes each look-up cheap and folds duplicate ids, so no item is returned twice on
    // their account. Ids that are not listed are dropped silently: c, zzz, a over a, b, c gives a,
    // c.
    const QSet<QString> wanted(ids.begin(), ids.end());
    std::vector<Item> out;
    for (const Item& item : items)
        if (wanted.contains(item.id)) out.push_back(item);
    return out;
}

// The repository's connection id for a backend notice; a failed look-up only costs the notice.
std::optional<QString> tenantOf(const IFileManagerRepository& repository) {
    try {
        return repository.tenantId();
    } catch (const std::exception& e) {
        logger().w(QStringLiteral("No connection for a backend notice"),
                   QString::fromUtf8(e.what()));
    }
    return std::nullopt;
}

// Deletes one item and records how it went; false when it failed.
QCoro::Task<bool> deleteOne(IFileManagerRepository& repository, QString id, bool isFolder,
                            ItemDeletion::Outcome& outcome) {
    try {
        // The id is recorded as deleted only after the request has returned; a throw skips that
        // line and puts it among the failed ones.
        co_await repository.deleteItem(id, isFolder);
        (isFolder ? outcome.deletedDirectories : outcome.deletedFiles) << id;
        co_return true;
    } catch (...) {
        (isFolder ? outcome.failedDirectories : outcome.failedFiles) << id;
        // The exception has to be picked up inside the handler, since current_exception() gives
        // nothing once it has been left.
        outcome.message = describeListingError(std::current_exception()).message;
    }
    co_return false;
}

}  // namespace

ItemRename::ItemRename(ItemActionServices services, ItemActionScope scope, bool isDirectory,
                       QString id)
    : services_(services),
      scope_(std::move(scope)),
      isDirectory_(isDirectory),
      id_(std::move(id)) {}

QString ItemRename::currentName() const {
    // A fetched file takes precedence over the listing. An empty result means the name is not
    // known, and needsLoading relies on that.
    if (loaded_) return loaded_->name;
    if (!scope_.holder) return {};
    const FileManagerDirectory* shown = scope_.holder->state().dir();
    if (!shown) return {};
    if (isDirectory_) {
        const auto* folder = listed(shown->directories, id_);
        return folder ? folder->name : QString();
    }
    const auto* file = listed(shown->files, id_);
    return file ? file->name : QString();
}

bool ItemRename::needsLoading() const {
    // Folders never ask for loading, because load does nothing for them. A file needs it when
    // there is no holder, or when the holder's listing does not contain it.
    return !isDirectory_ && !loaded_ && (!scope_.holder || currentName().isEmpty());
}

std::shared_ptr<IFileManagerRepository> ItemRename::readingRepository() const {
    return registeredRepository(services_, scope_);
}

QCoro::Task<void> ItemRename::load() {
    if (isDirectory_) co_return;
    const auto repository = readingRepository();
    // load throws where submit would return a message, so its caller has to handle the exception.
    // loaded_ is set only once a file was found.
    if (!repository) throw std::runtime_error("No repository for this library");
    std::optional<FileManagerFile> file = co_await repository->getFile(id_);
    if (!file) throw std::runtime_error("The file was not found");
    loaded_ = std::move(file);
}

QString ItemRename::extension() const {
    // A folder has no extension, so a name such as "v1.2" is edited as a whole. For a file the
    // field shows only the stem, and newName puts the extension back.
    return isDirectory_ ? QString() : nameExtension(currentName());
}

QString ItemRename::fieldText() const {
    const QString name = currentName();
    return isDirectory_ ? name : nameStem(name);
}

QString ItemRename::newName(const QString& typed) const {
    // Trimming happens after the extension is attached. For a file this removes spaces before the
    // typed text but keeps those between it and the extension; for a folder both ends are trimmed.
    return (typed + extension()).trimmed();
}

std::optional<QString> ItemRename::check(const QString& typed) const {
    // Both the typed text and the complete name are passed on, so a problem can concern either.
    // The result is a translation key, and no value means the name can be used.
    if (auto key = itemNameProblem(typed, newName(typed), kMaxLength))
        return corvanta::tr(*key, {QString::number(kMaxLength)});
    return std::nullopt;
}

QCoro::Task<ItemRename::Outcome> ItemRename::submit(QString typed) {
    // Checked again here, so submit does not depend on the dialog having called check.
    if (auto problem = check(typed)) co_return Outcome{std::nullopt, *problem, {}};
    const QString name = newName(typed);
    // An unchanged name counts as success without any request, notice or refresh.
    if (name == currentName()) co_return Outcome{name, {}, id_};
    // The holder's repository comes first here and the registry is not asked, unlike the read in
    // load.
    const std::shared_ptr<IFileManagerRepository> repository =
        scope_.holder ? scope_.holder->repositoryPtr() : scope_.repo;
    if (!repository) co_return Outcome{std::nullopt, corvanta::tr("common.unknow_error"), {}};
    // Starts as the old id and is replaced only if the repository answers with an item that has a
    // non-empty id. Storage that keeps ids across a rename thus needs no special case.
    QString newId = id_;
    try {
        const std::optional<AnyItem> renamed =
            co_await repository->renameItem(isDirectory_, id_, name);
        if (renamed) {
            const QString answered = std::visit([](const auto& item) { return item.id; }, *renamed);
            if (!answered.isEmpty()) newId = answered;
        }
    } catch (...) {
        // Leaving here skips the notice, the clipboard and the refresh, which must only follow a
        // rename that took place.
        co_return Outcome{std::nullopt, describeListingError(std::current_exception()).message, {}};
    }
    // The notice carries the old id with the new name. If the tenant look-up fails, only the
    // notice is skipped and the rename still counts as done.
    if (services_.notices)
        if (const auto tenant = tenantOf(*repository))
            services_.notices->documentRenamed(id_, name, *tenant);
    // What holds the item by its old id and name reads it anew: a copy made from the listing
    // afterwards, or one made before, must not ask for a path that is gone.
    if (services_.clipboard)
        services_.clipboard->itemRenamed(*repository, isDirectory_, id_, newId, name);
    // The tab may have been closed while the rename request was running, so this is asked after
    // the wait and not before it.
    if (scope_.holder && !scope_.holder->isClosed())
        co_await scope_.holder->refreshItem(isDirectory_, id_, name, newId);
    co_return Outcome{name, {}, newId};
}

ItemDeletion::ItemDeletion(ItemActionServices services, ItemActionScope scope, IdList directoryIds,
                           IdList fileIds)
    : services_(services),
      scope_(std::move(scope)),
      directoryIds_(std::move(directoryIds)),
      fileIds_(std::move(fileIds)) {}

bool ItemDeletion::throughHolder() const {
    // A closed holder can no longer run the deletion, although load still reads its listing.
    // submit then falls back to scope_.repo, if there is one.
    return scope_.holder && !scope_.holder->isClosed();
}

bool ItemDeletion::needsLoading() const {
    return !scope_.holder;
}

QCoro::Task<void> ItemDeletion::load() {
    // Clearing first lets load run again without listing items twice.
    directories_.clear();
    files_.clear();
    if (scope_.holder) {
        // If the holder shows no folder, both lists stay empty and there is nothing to delete.
        if (const FileManagerDirectory* shown = scope_.holder->state().dir()) {
            directories_ = listedAmong(shown->directories, directoryIds_);
            files_ = listedAmong(shown->files, fileIds_);
        }
        co_return;
    }
    const auto repository = registeredRepository(services_, scope_);
    if (!repository) throw std::runtime_error("No repository for this library");
    // The items are fetched one after another, and one that no longer exists is left out. submit
    // works from these lists, so it does not ask to delete missing items.
    for (const QString& id : directoryIds_)
        if (auto folder = co_await repository->getEmptyDirectory(id))
            directories_.push_back(std::move(*folder));
    for (const QString& id : fileIds_)
        if (auto file = co_await repository->getFile(id)) files_.push_back(std::move(*file));
}

// Works on what load collected, not on the ids given to the constructor, so without load nothing
// is deleted. Deleted files are reported to the backend one by one; folders are not.
QCoro::Task<ItemDeletion::Outcome> ItemDeletion::submit() {
    Outcome outcome;
    std::shared_ptr<IFileManagerRepository> repository;
    if (throughHolder()) {
        // Only what the dialog listed: the user confirmed these rows and nothing else.
        IdList folderIds, fileIds;
        for (const auto& d : directories_) folderIds.push_back(d.id);
        for (const auto& f : files_) fileIds.push_back(f.id);
        // Kept before the wait, so the notices below name the connection of the repository the
        // deletion started with.
        repository = scope_.holder->repositoryPtr();
        const DeletionReport report =
            co_await scope_.holder->deleteItemsReported(std::move(folderIds), std::move(fileIds));
        outcome.deletedDirectories = report.deletedDirectories;
        outcome.deletedFiles = report.deletedFiles;
        outcome.failedDirectories = report.failedDirectories;
        outcome.failedFiles = report.failedFiles;
        outcome.message = report.message;
    } else if (scope_.repo) {
        repository = scope_.repo;
        // Folders first, as listed; the first failure stops the rest.
        for (const auto& d : directories_)
            if (!co_await deleteOne(*repository, d.id, true, outcome)) break;
        // Files are touched only if the folders went through. With folders A and B and file f, a
        // failure at B leaves A deleted, B failed and f in neither list.
        if (!outcome.failed())
            for (const auto& f : files_)
                if (!co_await deleteOne(*repository, f.id, false, outcome)) break;
    } else {
        // With neither an open holder nor a repository, each item is reported as failed, so the
        // caller does not take an empty outcome for success.
        outcome.message = corvanta::tr("common.unknow_error");
        for (const auto& f : files_) outcome.failedFiles << f.id;
        for (const auto& d : directories_) outcome.failedDirectories << d.id;
        // Returning here also keeps the code below from using the repository pointer, which is
        // still null on this path.
        co_return outcome;
    }
    // Only deletions that happened reach the backend.
    if (services_.notices && !outcome.deletedFiles.isEmpty())
        if (const auto tenant = tenantOf(*repository))
            for (const QString& id : outcome.deletedFiles)
                services_.notices->documentDeleted(id, *tenant);
    co_return outcome;
}

FileManagerDirectory filterRecycleBin(const FileManagerDirectory& bin, const QString& text) {
    if (text.isEmpty()) return bin;
    // Works on a copy, so the full bin stays available when the text is changed or cleared. The
    // match ignores case and may be anywhere in the name: "rep" keeps "Report.txt". The contents
    // of the folders are not searched.
    FileManagerDirectory out = bin;
    out.directories.eraseIf(
        [&](const FileManagerDirectory& d) { return !d.name.contains(text, Qt::CaseInsensitive); });
    out.files.eraseIf(
        [&](const FileManagerFile& f) { return !f.name.contains(text, Qt::CaseInsensitive); });
    return out;
}

RestoreResult restoreResultOf(int statusCode) {
    // Only 200 counts as restored; another success code such as 204 ends up as failed. 409 is kept
    // apart so that a name conflict can be told from other failures.
    if (statusCode == 200) return RestoreResult::restored;
    if (statusCode == 409) return RestoreResult::conflict;
    return RestoreResult::failed;
}

namespace {

// Coroutines that report what failed: the toolbar does not wait for them.
QCoro::Task<void> openItemInBrowser(std::shared_ptr<IFileManagerRepository> repository,
                                    AnyItem item, InAppNotificationUtils* notifications) {
    // The repository and the item are held by value in the coroutine, because openInBrowser
    // returns while the request is still running. Errors have to be caught here, since no caller
    // awaits the task to receive them. The notifications pointer is not owned and must outlive the
    // request.
    try {
        co_await repository->openFileInBrowser(std::move(item));
    } catch (const std::exception& error) {
        const QString text = QString::fromUtf8(error.what());
        logger().w(QStringLiteral("The item could not be opened in the browser: %1").arg(text));
        // The user pressed for a page that never came: said where they look, until read.
        if (notifications) notifications->showErrorToRead(text);
    }
}

QCoro::Task<void> convertFileToPdf(CopyActionCubit& transfers, FileManagerFile file,
                                   std::shared_ptr<FileManagerCubit> tab) {
    try {
        // The shared pointer keeps the tab's holder alive until the conversion ends, even if the
        // tab is closed meanwhile. transfers is only a reference and has to outlive the task. A
        // failure is logged here and not shown.
        co_await transfers.runPDFConvertionUpload(file.id, tab->repositoryPtr(), tab);
    } catch (const std::exception& error) {
        logger().w(QStringLiteral("The file could not be converted to PDF: %1")
                       .arg(QString::fromUtf8(error.what())));
    }
}

}  // namespace

std::shared_ptr<FileManagerCubit> ItemActions::holderOf(const QString& tabId) const {
    return services_.listings.getCubit(tabId);
}

void ItemActions::open(const FileManagerFile& file,
                       const std::shared_ptr<FileManagerCubit>& tab) const {
    // The download is not waited for, so the notification appears while the file is still on its
    // way. The tab must not be null here.
    services_.downloads.downloadFile(DownloadFileAction::open, file, std::nullopt,
                                     tab->repositoryPtr());
    // The file opens once it is fetched: the user hears that it is on its way.
    if (services_.notifications) services_.notifications->showOpenInfo();
}

void ItemActions::openInBrowser(const std::shared_ptr<IFileManagerRepository>& repository,
                                const std::vector<FileManagerFile>& files,
                                const std::vector<FileManagerDirectory>& folders) const {
    // Only one item is opened: the first file, or the first folder if there are no files. With
    // both lists empty nothing happens. The returned task is dropped, and a QCoro task runs on
    // without it.
    if (!files.empty())
        openItemInBrowser(repository, AnyItem(files.front()), services_.notifications);
    else if (!folders.empty())
        openItemInBrowser(repository, AnyItem(folders.front()), services_.notifications);
}

QCoro::Task<void> ItemActions::download(FilePicker& picker, std::vector<FileManagerFile> files,
                                        std::shared_ptr<IFileManagerRepository> repository) const {
    // The files and the repository move into the task, but picker comes by reference and has to
    // stay alive until the download is done.
    co_await downloadFiles(DownloadCommands{services_.downloads, picker, services_.notifications},
                           std::move(files), std::move(repository));
}

void ItemActions::convertToPdf(FileManagerFile file, std::shared_ptr<FileManagerCubit> tab) const {
    convertFileToPdf(services_.transfers, std::move(file), std::move(tab));
}

bool ItemActions::offersSmartUpload() const {
    // Both conditions are needed: the conversion services may be absent, or present without a
    // dialog to show.
    return services_.conversion && bool(services_.conversion->showSmartUploadDialog);
}

void ItemActions::smartUpload(const FileManagerFile& file,
                              const std::shared_ptr<FileManagerCubit>& tab,
                              QPointer<QObject> screen) const {
    // A QPointer becomes null when the screen is destroyed, so the upload can outlast the screen
    // without holding a dangling pointer to it.
    services_.transfers.runSmartUpload(file.id, tab->repositoryPtr(), std::move(screen));
}

}  // namespace corvanta
