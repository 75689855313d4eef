/*
 * Reads a folder on this machine as an iCloud library whose item ids are full paths. Both listing
 * methods go through fillFolder, which loads the bookmark, asks for access and only then reads the
 * entries; the filter is applied to the filled result. Looking a folder up by path checks only its
 * status, without an access request and without filling in its entries.
 */
#include "features/storage/repositories/icloud_repository.h"

#include <QUrl>

#include "features/storage/repositories/local_entries.h"
#include "features/storage/repositories/repository_errors.h"

namespace corvanta {
ICloudRepository::ICloudRepository(DocumentLibraryInfo info, TenantInfo connection,
                                   RepositoryServices services,
                                   std::shared_ptr<IICloudFolderAccess> access)
    : LocalRepository(std::move(info), std::move(connection), std::move(services)),
      access_(std::move(access)) {}

// Without access_ the folder is read directly. An exception from either access call ends the
// listing before fillDirectory runs.
QCoro::Task<FileManagerDirectory> ICloudRepository::fillFolder(FileManagerDirectory folder) {
    if (access_) {
        co_await access_->loadBookmark();
        co_await access_->startAccess(folder.path.value_or(folder.id));
    }
    co_return co_await fillDirectory(std::move(folder), false);
}

QCoro::Task<FileManagerDirectory> ICloudRepository::getRoot(std::optional<QString> filter) {
    const QString path = info().lib.id;
    // Asked before the status check, which already touches the folder; fillFolder asks again for
    // the listing itself.
    if (access_) co_await access_->startAccess(path);
    const auto s = local::status(path);
    if (!s || !s->isDirectory)
        throw FileSystemError(QStringLiteral("The iCloud folder %1 is missing").arg(path));
    FileManagerDirectory root = local::folderRecord(path, *s);
    root.name = QStringLiteral("My Drive");
    root.isRoot = true;
    root.canWrite = true;
    root.hidden = false;
    // folderRecord has set the folder above the library as parent; the root must not lead out
    // there.
    root.parentId.reset();
    root = co_await fillFolder(std::move(root));
    keepMatching(root, filter);
    co_return std::move(root);
}

QCoro::Task<FileManagerDirectory> ICloudRepository::getDirectory(FileManagerDirectory folder,
                                                                 std::optional<int>,
                                                                 std::optional<QString> filter,
                                                                 std::optional<SortDescription>) {
    FileManagerDirectory filled = co_await fillFolder(std::move(folder));
    keepMatching(filled, filter);
    co_return std::move(filled);
}

QCoro::Task<std::optional<FileManagerDirectory>> ICloudRepository::getDirectoryByPath(
    QStringList names) {
    const QString path = info().lib.id + u'/' + names.join(u'/');
    const auto s = local::status(path);
    if (!s || !s->isDirectory) co_return std::nullopt;
    FileManagerDirectory folder = local::folderRecord(path, *s);
    folder.isRoot = false;
    co_return folder;
}

QStringList ICloudRepository::pathComponents(const QString& path, bool) const {
    const QString& library = info().lib.id;
    // With the library /u/Drive, /u/Drive/A/B leaves /A/B and so A and B, while /u/Drive2/A keeps
    // all its parts.
    QString rest = path;
    // Only a leading library path is removed: the same text deeper down is a folder's name.
    if (!library.isEmpty() && rest.startsWith(library) &&
        (rest.size() == library.size() || rest[library.size()] == u'/'))
        rest.remove(0, library.size());
    return rest.split(u'/', Qt::SkipEmptyParts);
}

// Not a coroutine, so it throws at the call itself and not when a task is awaited.
QCoro::Task<std::optional<FileManagerFile>> ICloudRepository::moveFile(QString, QString) {
    throw UnsupportedOperationError("moveFile");
}

QCoro::Task<std::optional<QString>> ICloudRepository::loadPreviewUri(QString fileId) {
    co_return QUrl::fromLocalFile(fileId).toString();
}

// Completes without doing anything, so a caller sees no error.
QCoro::Task<void> ICloudRepository::deleteSharingLink(QString, QString) {
    co_return;
}

}  // namespace corvanta
