/*
 * Keeps the clipboard as one emitted state and hands the transfers themselves to PasteRun and
 * LocalFolderUpload. A copy or cut from a tab replaces the whole state, while a search hit, a
 * clear or a rename edits a copy of the current one and emits that. A paste works on a snapshot
 * taken at its start, refuses a folder that would go into itself, empties a cut, runs within or
 * across connections, ends its entry and then reloads the source and target tabs still open. A
 * local folder upload gets a similar nesting check before it starts.
 */
#include "features/transfers/cubit/copy_action/copy_action_cubit.h"

#include <QFileInfo>
#include <QPointer>

#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "features/transfers/cubit/copy_action/local_folder_upload.h"
#include "features/transfers/cubit/copy_action/paste_run.h"
#include "features/transfers/cubit/file_exists/file_exists_cubit.h"
#include "models/tenant_info.h"
#include "utils/backend/models/back_end_external_document.h"
#include "utils/clock.h"
#include "utils/generate_guid.h"
#include "utils/in_app_notification_utils.h"
#include "utils/localization.h"
#include "utils/logger.h"

namespace corvanta {
namespace {

using file_manager::DisplayMode;

bool isLocalKind(const QString& kind) {
    return kind == QLatin1String(ConnectionKey::local) ||
           kind == QLatin1String(ConnectionKey::iCloud);
}

// The slash is added before the prefix test so that a sibling does not match: "/a/b/c" is inside
// "/a/b", "/a/bc" is not.
bool isInside(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// The folder with id `folderId` of a library on this computer is the local folder at `path` or
// lies inside it (links followed): uploading `path` there would list what it creates, without
// end.
bool nestsInto(const QString& path, const QString& folderId) {
    // canonicalFilePath gives an empty string for a path that does not exist. Such a pair counts
    // as not nested, since an empty prefix would otherwise match absolute paths.
    const QString from = QFileInfo(path).canonicalFilePath();
    const QString into = QFileInfo(folderId).canonicalFilePath();
    return !from.isEmpty() && !into.isEmpty() && isInside(into, from);
}

ActionException intoItself(const QString& name) {
    return ActionException(
        corvanta::tr("file_manager.paste_into_itself"),
        corvanta::tr("file_manager.paste_into_itself_description", QStringList{name}));
}

// The first clipboard folder that is the target folder or holds it: pasting it would create
// inside itself what it then lists, level after level.
const FileManagerDirectory* folderHoldingTarget(const CopyActionState& clip,
                                                const FileManagerDirectory& destination,
                                                const std::vector<FileManagerDirectory>& chain,
                                                bool sameConnection, bool bothLocal) {
    for (const auto& folder : clip.directories2Copy) {
        // Ids are compared only when both sides are the same connection, because equal ids
        // elsewhere may name different folders. The chain holds the tab's navigation, so a copied
        // folder further up is found as well as the target itself.
        if (sameConnection) {
            if (destination.id == folder.id) return &folder;
            for (const auto& above : chain)
                if (above.id == folder.id) return &folder;
        }
        // On local disks the paths show the nesting even between two different connections. A
        // folder without a path is compared by its id, which is a path there: copying "/a" into
        // "/a/b" returns "/a".
        if (bothLocal &&
            isInside(destination.path.value_or(destination.id), folder.path.value_or(folder.id)))
            return &folder;
    }
    return nullptr;
}

}  // namespace

CopyActionCubit::CopyActionCubit(CopyActionServices services, QObject* parent)
    : Cubit<CopyActionState>(CopyActionState{}, parent), services_(std::move(services)) {}

// Replaces the whole clipboard, so folders from an earlier copy are dropped. A null source leaves
// the clipboard without a repository, and runPasteAction then returns without pasting.
void CopyActionCubit::copyToClipboard(CopyActionType kind, std::vector<FileManagerFile> files,
                                      const std::shared_ptr<FileManagerCubit>& source) {
    CopyActionState next;
    next.files2Copy = std::move(files);
    next.sourceCubit = source;
    if (source) next.sourceRepository = source->repositoryPtr();
    next.copyActionType = kind;
    emit(std::move(next));
}

void CopyActionCubit::copyToClipboardFromFileManager(
    CopyActionType kind, DisplayMode mode, std::optional<QString> itemId,
    const std::shared_ptr<FileManagerCubit>& source) {
    if (!source) return;
    const FileManagerState& tab = source->state();
    std::vector<FileManagerDirectory> folders;
    std::vector<FileManagerFile> files;
    // A tab with no listing leaves both lists empty. The clipboard is still replaced below, but no
    // toast is shown.
    if (const FileManagerDirectory* shown = tab.dir()) {
        if (tab.selectedDirectories)
            for (auto at : tab.selectedDirectories->positionsIn(shown->directories))
                folders.push_back(shown->directories[at]);
        if (tab.selectedFiles)
            for (auto at : tab.selectedFiles->positionsIn(shown->files))
                files.push_back(shown->files[at]);
        const auto missing = [&] {
            return ActionException::unknow(
                QStringLiteral("The item %1 is not listed").arg(itemId.value_or(QString())));
        };
        // The item a menu was opened on outside the selection goes alone, as rename and delete
        // act on it alone: a cut must not move items the user did not point at.
        if ((mode == DisplayMode::singleDirectory || mode == DisplayMode::singleFile) && itemId) {
            folders.clear();
            files.clear();
        }
        if (mode == DisplayMode::singleDirectory && itemId) {
            auto it = std::find_if(shown->directories.begin(), shown->directories.end(),
                                   [&](const FileManagerDirectory& d) { return d.id == *itemId; });
            // Throwing here, ahead of the emit, is what keeps the earlier clipboard intact.
            if (it == shown->directories.end()) throw missing();
            folders.push_back(*it);
        } else if (mode == DisplayMode::singleFile && itemId) {
            auto it = std::find_if(shown->files.begin(), shown->files.end(),
                                   [&](const FileManagerFile& f) { return f.id == *itemId; });
            if (it == shown->files.end()) throw missing();
            files.push_back(*it);
        }
    }
    const bool any = !folders.empty() || !files.empty();
    logger().d(QStringLiteral("Copy - dirs: %1, files: %2").arg(folders.size()).arg(files.size()));
    CopyActionState next;
    next.directories2Copy = std::move(folders);
    next.files2Copy = std::move(files);
    next.sourceCubit = source;
    next.sourceRepository = source->repositoryPtr();
    next.copyActionType = kind;
    emit(std::move(next));
    if (any && services_.notifications) services_.notifications->showCopyInfo();
}

QCoro::Task<void> CopyActionCubit::copyToClipboardFromSearch(BackEndExternalDocumentResult hit) {
    // This object may be destroyed while the lookup is suspended. Only the local pointer and the
    // coroutine's own values may be used after the await until self has been checked.
    QPointer<CopyActionCubit> self(this);
    std::shared_ptr<IFileManagerRepository> repository;
    std::optional<FileManagerFile> file;
    try {
        if (services_.repositoryForExternalFile)
            repository = services_.repositoryForExternalFile(
                hit.documentLibraryGuid,
                hit.library ? std::optional<QString>(hit.library->tenantId) : std::nullopt);
        if (repository) file = co_await repository->getFileById(hit.documentGuid);
    } catch (const std::exception& e) {
        // A failed lookup is only logged. The file then stays empty and the check below ends the
        // call like a hit that was not found.
        logger().w(QStringLiteral("Copy of a search hit: %1").arg(QString::fromUtf8(e.what())));
    }
    if (!self || !repository || !file) co_return;
    // The state is read after the await, so the source tab kept is the one of the clipboard as it
    // is now, not as it was when the lookup began.
    CopyActionState next = state();
    next.files2Copy = {std::move(*file)};
    next.directories2Copy.clear();
    next.sourceRepository = std::move(repository);
    next.copyActionType = CopyActionType::copy;
    emit(std::move(next));
    if (services_.notifications) services_.notifications->showCopyInfo();
    logger().d(QStringLiteral("Copy files: %1").arg(hit.documentName.value_or(QString())));
}

void CopyActionCubit::clearClipboard() {
    // An unset kind differs from cut too, so it is left alone like a copy.
    if (state().copyActionType != CopyActionType::cut) return;
    CopyActionState next = state();
    next.files2Copy.clear();
    next.directories2Copy.clear();
    emit(std::move(next));
}

void CopyActionCubit::itemRenamed(const IFileManagerRepository& repository, bool isFolder,
                                  const QString& id, const QString& newId, const QString& name) {
    // Ids are unique within one library only.
    const auto& source = state().sourceRepository;
    // The same library can be served by two repository objects, so differing pointers still match
    // when tenant and drive are both equal.
    if (!source || (source.get() != &repository && (source->tenantId() != repository.tenantId() ||
                                                    source->driveId() != repository.driveId())))
        return;
    CopyActionState next = state();
    const auto rename = [&](auto& items) {
        bool found = false;
        for (auto& item : items) {
            if (item.id != id) continue;
            item.name = name;
            // The path follows only where it equals the old id. With id and path "/d/a.txt" and
            // newId "/d/b.txt" both become "/d/b.txt"; a path that differs from the id is kept.
            if (item.path == id) item.path = newId;
            item.id = newId;
            found = true;
        }
        return found;
    };
    // Without a match nothing is emitted, so listeners are not woken by renames of items that are
    // not on the clipboard.
    if (isFolder ? rename(next.directories2Copy) : rename(next.files2Copy)) emit(std::move(next));
}

QCoro::Task<void> CopyActionCubit::runPasteAction(std::shared_ptr<FileManagerCubit> target) {
    // The clipboard and the services are copied into the coroutine. A new copy made during the
    // paste does not change what is pasted, and nothing after the first await reads a member of
    // this object.
    const CopyActionState clip = state();
    const CopyActionServices services = services_;
    // The argument is true when more than one item may be transferred: one file gives false, two
    // files or a single folder give true.
    const QString batchId = services.fileExists.registerNewBatch(clip.files2Copy.size() > 1 ||
                                                                 !clip.directories2Copy.empty());
    if (!clip.sourceRepository || !target || target->isClosed() || !target->state().dir())
        co_return;
    if (!clip.isClear() && services.notifications)
        services.notifications->showPasteInfo(clip.kind() == CopyActionType::copy);

    // Folder and navigation are taken before the first await, so the user can browse elsewhere in
    // the tab while the paste keeps its target.
    const FileManagerDirectory destination = target->state().dir()->withoutChildren();
    const std::vector<FileManagerDirectory> chain = target->state().navigation.get();
    const std::shared_ptr<IFileManagerRepository> targetRepository = target->repositoryPtr();
    // The paste does not keep the tab open; it reloads it at the end if it still is.
    const std::weak_ptr<FileManagerCubit> targetTab = target;
    // The parameter lives as long as the coroutine, so it has to be released by hand. The
    // repository is held separately and stays usable after the tab is gone.
    target.reset();

    const QString sourceTenant = clip.sourceRepository->info().tenantIdText();
    const QString targetTenant = targetRepository->info().tenantIdText();
    const auto kindOf = [&](const QString& tenant) {
        return services.connectionKind ? services.connectionKind(tenant) : QString();
    };
    // A DRACOON target takes the across route even when source and target are the same connection.
    const bool across = sourceTenant != targetTenant ||
                        kindOf(targetTenant) == QLatin1String(ConnectionKey::dracoon);

    PasteRun run(services,
                 PasteAction::initial(generateGuid(), destination, clip, services.clock.now()),
                 clip.sourceRepository, targetRepository, targetTab, batchId);
    // The entry begins before the nesting check so that a refusal also has an entry to appear on.
    run.begin();
    if (const FileManagerDirectory* into = folderHoldingTarget(
            clip, destination, chain, sourceTenant == targetTenant,
            isLocalKind(kindOf(sourceTenant)) && isLocalKind(kindOf(targetTenant)))) {
        run.refuse(intoItself(into->name));
    } else {
        // Emptied before the transfer is awaited, so a second paste cannot take the same cut items
        // while this one runs. The snapshot still holds them. A refused cut never gets here and
        // stays on the clipboard for another folder.
        clearClipboard();
        if (across) {
            co_await run.across();
            // Only the across route shows a report, built from the failures gathered on the entry.
            if (services.notifications)
                services.notifications->showPasteFinishedMessage(run.entry().failureReport());
        } else {
            co_await run.within();
        }
    }
    // Both routes and the refusal end the entry here, ahead of the reloads, so the entry does not
    // wait for the listings.
    run.finish();
    // Weak pointers are locked again after the transfer because either tab may have been closed
    // meanwhile. A closed tab is skipped even if something still holds it.
    if (auto source = clip.sourceCubit.lock(); source && !source->isClosed())
        co_await source->reload(false);
    if (auto tab = targetTab.lock(); tab && !tab->isClosed()) co_await tab->reload(false);
}

QCoro::Task<void> CopyActionCubit::copyLocalDirectory(std::shared_ptr<FileManagerCubit> target,
                                                      QString localPath, QString parentId,
                                                      std::optional<QString> actionId) {
    if (!target || !target->state().dir()) co_return;
    // The constructor reads the tab's folder, so the check above must come first. A given action
    // id lets the upload continue an entry already in the queue; otherwise a new id is made.
    LocalFolderUpload upload(services_, target, state(), actionId.value_or(generateGuid()));
    const QString tenant = target->repositoryPtr()->info().tenantIdText();
    // Only a call that starts its own entry is checked, and only for a library on this computer,
    // where parentId is a path. Uploading "/a" into "/a/b" is refused; into "/c" it runs.
    if (!actionId && services_.connectionKind && isLocalKind(services_.connectionKind(tenant)) &&
        nestsInto(localPath, parentId)) {
        upload.refuse(localPath, intoItself(QFileInfo(localPath).fileName()));
        co_return;
    }
    co_await upload.run(std::move(localPath), std::move(parentId), !actionId.has_value());
}

}  // namespace corvanta
