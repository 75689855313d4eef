#include "features/storage/repositories/local_repository.h"

#include <QFile>
#include <QUrl>
#include <algorithm>
#include <utility>
#include <vector>

#include "features/file_manager/utils/item_names.h"
#include "features/storage/repositories/hidden_file_check.h"
#include "features/storage/repositories/local_entries.h"
#include "features/storage/repositories/repository_errors.h"
#include "features/storage/repositories/upload_steps.h"
#include "features/storage/utils/open_local_file.h"
#include "utils/logger.h"
#include "utils/name_cleaners.h"

namespace corvanta {
namespace {

// `services` are the repository's own, which outlive the question.
QCoro::Task<bool> isHidden(const RepositoryServices& services, QString path) {
    if (services.hiddenTest) co_return co_await services.hiddenTest(std::move(path));
    co_return co_await defaultHiddenTest(services.messenger, std::move(path));
}

// A name from outside reduced to one entry directly inside the target folder.
QString safeName(const QString& name) {
    const auto safe = safeBaseName(name);
    if (!safe) throw FileSystemError(QStringLiteral("Not a usable name: \"%1\"").arg(name));
    return *safe;
}

// Ids are checked against the library's folder before anything is changed.
local::LibraryFolder libraryFolder(const IFileManagerRepository& repository) {
    return local::LibraryFolder(repository.info().lib.id);
}

// The entry's path with every link followed when it lies in the library; none for an id from
// outside it (a deep link, a stored tab, another connection) or one that names nothing.
std::optional<QString> insideLibrary(const IFileManagerRepository& repository, const QString& id) {
    try {
        return libraryFolder(repository).resolved(id);
    } catch (const ActionException&) {
        return std::nullopt;
    }
}

// The same for an operation that hands out the file's content: an id from outside is refused.
QString readableInLibrary(const IFileManagerRepository& repository, const QString& id) {
    return libraryFolder(repository).resolved(id);
}

// The record of a file just written at `path`, a resolved path inside the library, under the
// id `id` the caller spells it by; none when it is no file (anymore).
std::optional<FileManagerFile> writtenFile(const QString& id, const QString& path) {
    const auto s = local::status(path);
    if (!s || s->isDirectory) return std::nullopt;
    return local::fileRecord(id, *s);
}

FileManagerFile requireFile(const QString& path) {
    const auto s = local::status(path);
    if (!s || s->isDirectory) throw FileSystemError(QStringLiteral("No file at %1").arg(path));
    return local::fileRecord(path, *s);
}

}  // namespace

void LocalRepository::keepMatching(FileManagerDirectory& folder,
                                   const std::optional<QString>& filter) {
    if (!filter) return;
    const QString needle = filter->toLower();
    folder.directories.eraseIf(
        [&](const FileManagerDirectory& d) { return !d.name.toLower().contains(needle); });
    folder.files.eraseIf(
        [&](const FileManagerFile& f) { return !f.name.toLower().contains(needle); });
}

const QStringList LocalRepository::previewableExtensions = {
    ".DOCX", ".XLSX", ".PPTX", ".DJVU", ".TXT", ".CSV",  ".ODT", ".ODS", ".ODP", ".DOC",
    ".XLS",  ".PPT",  ".PPS",  ".EPUB", ".RTF", ".HTML", ".HTM", ".MHT", ".XPS"};

LocalRepository::LocalRepository(DocumentLibraryInfo info, TenantInfo connection,
                                 RepositoryServices services)
    : IFileManagerRepository(std::move(info), std::move(services)),
      connection_(std::move(connection)) {}

std::shared_ptr<void> LocalRepository::holdFolders() {
    std::shared_ptr<local::OpenFolders> held = held_.lock();
    if (!held) {
        held = std::make_shared<local::OpenFolders>();
        held_ = held;
    }
    return held;
}

QString LocalRepository::tenantId() const {
    return connection_.tenantId;
}

QString LocalRepository::driveId() const {
    return info().lib.id;
}

QCoro::Task<FileManagerDirectory> LocalRepository::fillDirectory(FileManagerDirectory folder,
                                                                 bool localRules) {
    const QString path = folder.path.value_or(folder.id);
    const local::FolderEntries entries(path);
    const QStringList& names = entries.names();
    const auto& source = services().showHiddenElements;
    const bool showHidden = source ? source() : false;
    const bool askHidden =
        localRules && !showHidden && (services().hiddenTest || kHiddenByAttribute);
    folder.directories.clear();
    folder.files.clear();
    // File records are built in place, a chunk of the item list at a time: a record is large,
    // and a vector that grows while it fills would move every one of them again and again.
    std::vector<FileManagerFile> files;
    // The folder's size is that of the files it holds itself, as file managers show it: its
    // sub-folders' content would need a walk of the whole tree.
    qint64 size = 0;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        // The name rules are checked first: they skip without asking the plug-in.
        if (name.startsWith(u'.') || (localRules && name.startsWith(QStringLiteral("~$"))))
            continue;
        const QString entry = local::join(path, name);
        if (askHidden && co_await isHidden(services(), entry)) continue;
        const auto s = entries.status(i);
        if (!s) continue;
        if (s->isDirectory) {
            folder.directories.push_back(local::folderRecord(path, name, entry, *s));
        } else if (s->isFile) {
            if (files.size() == files.capacity()) {
                if (!files.empty()) folder.files.append(std::exchange(files, {}));
                files.reserve(
                    std::min(ItemList<FileManagerFile>::kChunkSize, std::size_t(names.size() - i)));
                local::prefault(files.data(), files.capacity() * sizeof(FileManagerFile));
            }
            local::fillFileRecord(files.emplace_back(), path, name, entry, *s);
            size += s->size;
        }
    }
    if (!files.empty()) folder.files.append(std::move(files));
    folder.path = path;
    folder.size = size;
    co_return std::move(folder);
}

QCoro::Task<FileManagerDirectory> LocalRepository::getRoot(std::optional<QString> filter) {
    const QString path = info().lib.id;
    const auto s = local::status(path);
    if (!s || !s->isDirectory)
        throw FileSystemError(QStringLiteral("The library folder %1 is missing").arg(path));
    FileManagerDirectory root = local::folderRecord(path, *s);
    root.isRoot = true;
    root.parentId.reset();
    root = co_await fillDirectory(std::move(root));
    keepMatching(root, filter);
    co_return std::move(root);
}

QCoro::Task<FileManagerDirectory> LocalRepository::getDirectory(FileManagerDirectory folder,
                                                                std::optional<int>,
                                                                std::optional<QString> filter,
                                                                std::optional<SortDescription>) {
    FileManagerDirectory filled = co_await fillDirectory(std::move(folder));
    keepMatching(filled, filter);
    co_return std::move(filled);
}

QCoro::Task<FileManagerDirectory> LocalRepository::loadMore(FileManagerDirectory folder,
                                                            std::optional<SortDescription>) {
    co_return std::move(folder);
}

QCoro::Task<std::optional<FileManagerDirectory>> LocalRepository::getDirectoryByPath(
    QStringList names) {
    QString path = names.join(u'/');
    // A Windows path keeps its drive letter first.
    if (!(path.size() >= 2 && path[1] == u':')) path.prepend(u'/');
    const auto s = local::status(path);
    if (!s || !s->isDirectory) co_return std::nullopt;
    co_return local::folderRecord(path, *s);
}

QCoro::Task<std::optional<FileManagerDirectory>> LocalRepository::getEmptyDirectory(
    QString folderId) {
    const auto s = local::status(folderId);
    if (!s || !s->isDirectory) co_return std::nullopt;
    FileManagerDirectory folder = local::folderRecord(folderId, *s);
    folder.webUrl = QString();
    co_return std::move(folder);
}

QCoro::Task<std::optional<FileManagerFile>> LocalRepository::getFile(QString fileId) {
    // The status first: a name that is free (the common answer of a check before a copy) needs
    // no resolving; in a folder held open, not even a walk of its path.
    if (local::OpenFolders* open = openFolders();
        open && open->namesNothing(fileId, libraryFolder(*this)))
        co_return std::nullopt;
    const auto s = local::status(fileId);
    if (!s || s->isDirectory || !insideLibrary(*this, fileId)) co_return std::nullopt;
    co_return local::fileRecord(fileId, *s);
}

QCoro::Task<std::optional<FileManagerFile>> LocalRepository::getFileById(QString fileId) {
    return getFile(std::move(fileId));
}

namespace {

QStringList localComponents(const QString& path) {
#ifdef Q_OS_WIN
    return QString(path).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
#else
    return path.split(u'/', Qt::SkipEmptyParts);
#endif
}

}  // namespace

// Ids are whole paths, so the addressing form is the whole path. The shown form leaves out the
// library's own folder, which the library's name already stands for.
QStringList LocalRepository::pathComponents(const QString& path, bool keepFirst) const {
    QStringList all = localComponents(path);
    if (keepFirst) return all;
    const QStringList root = localComponents(info().lib.id);
    if (root.size() <= all.size() && std::equal(root.begin(), root.end(), all.begin()))
        all.erase(all.begin(), all.begin() + root.size());
    return all;
}

QCoro::Task<FileManagerDirectory> LocalRepository::createDirectory(
    QString name, std::optional<FileManagerDirectory> parent) {
    if (!parent || !parent->path)
        throw FileSystemError(QStringLiteral("A new folder needs a parent folder with a path"));
    const QString plain = safeName(name);
    const QString made = local::join(libraryFolder(*this).resolved(*parent->path), plain);
    local::makeFolder(made);
    const auto s = local::status(made);
    if (!s) throw FileSystemError(QStringLiteral("The new folder %1 is gone").arg(made));
    // The record keeps the parent's spelling of the path, as a listing of the parent would.
    FileManagerDirectory folder = local::folderRecord(local::join(*parent->path, plain), *s);
    folder.parentId = parent->id;
    co_return std::move(folder);
}

QCoro::Task<std::optional<AnyItem>> LocalRepository::renameItem(bool, QString itemId,
                                                                QString newName) {
    const QString entry = libraryFolder(*this).entry(itemId);
    const QString plain = safeName(newName);
    const QString target = local::join(local::parentPath(entry), plain);
    local::renameNoReplace(entry, target);
    // An id is the item's path: under its new name the item has a new one, spelt as the old.
    const QString id = local::join(local::parentPath(itemId), plain);
    const auto s = local::status(target);
    if (!s) co_return std::nullopt;
    if (s->isDirectory) co_return AnyItem(local::folderRecord(id, *s));
    co_return AnyItem(local::fileRecord(id, *s));
}

QCoro::Task<std::optional<FileManagerFile>> LocalRepository::moveFile(QString fileId,
                                                                      QString targetFolderId) {
    const local::LibraryFolder library = libraryFolder(*this);
    const QString source = library.entry(fileId);
    const QString folder = library.resolved(targetFolderId);
    requireFile(source);
    const QString target = local::join(folder, local::baseName(source));
    // Moving a file onto itself would copy it over itself and then delete it.
    if (!local::sameEntry(source, target)) local::moveReplacing(source, target);
    co_return co_await getFile(local::join(targetFolderId, local::baseName(source)));
}

QCoro::Task<std::optional<FileManagerFile>> LocalRepository::copyFile(
    IFileManagerRepository* target, FileManagerFile file, QString targetFolderId, QString) {
    const local::LibraryFolder from = libraryFolder(*this);
    // A paste within the local connection may copy into another library's folder.
    auto* into = dynamic_cast<LocalRepository*>(target);
    const local::LibraryFolder library = libraryFolder(into ? *into : *this);
    const QString name = local::baseName(file.id);
    const QString id = local::join(targetFolderId, name);
    // A new name, the common case of a paste: one pass over open descriptors, the folders'
    // own taken from those held open for the paste.
    local::OpenFolders* open = openFolders();
    if (!open && into) open = into->openFolders();
    if (const auto stored =
            local::copyAsNewEntry(file.id, &from, targetFolderId, library, name, open))
        co_return local::fileRecord(id, *stored);
    const QString source = from.resolved(file.id);
    const QString folder = library.resolved(targetFolderId);
    requireFile(source);
    const QString path = local::join(folder, name);
    local::copyReplacing(source, path);
    co_return writtenFile(id, path);
}

QCoro::Task<void> LocalRepository::deleteItem(QString itemId, bool) {
    local::removeAll(libraryFolder(*this).entry(itemId));
    co_return;
}

QCoro::Task<void> LocalRepository::deleteEmptiedFolder(FileManagerDirectory folder) {
    const QString entry = libraryFolder(*this).entry(folder.id);
    // The system removes only an empty folder: nothing can slip in between a look and the delete.
    if (local::removeEmptyFolder(entry)) co_return;
    const local::FolderEntries left(entry);
    throw folderNotEmptied(folder.name, left.names());
}

QCoro::Task<std::optional<FileManagerDirectory>> LocalRepository::checkIfFolderWithNameExists(
    std::optional<QString> parentId, QString name) {
    if (!local::isPlainName(name)) co_return std::nullopt;
    const QString path = local::join(parentId.value_or(info().lib.id), name);
    const auto s = local::status(path);
    if (!s || !s->isDirectory) co_return std::nullopt;
    co_return local::folderRecord(path, *s);
}

QCoro::Task<std::optional<FileManagerFile>> LocalRepository::checkIfFileWithNameExists(
    std::optional<QString> parentId, QString name) {
    if (!local::isPlainName(name)) co_return std::nullopt;
    co_return co_await getFile(local::join(parentId.value_or(info().lib.id), name));
}

QCoro::Task<std::optional<QString>> LocalRepository::getNewFilenameForExistingFile(QString parentId,
                                                                                   QString name) {
    for (int i = 1; i <= 99; ++i) {
        const QString candidate = numberedName(name, i);
        if (!co_await checkIfFileWithNameExists(parentId, candidate)) co_return candidate;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<FileManagerFile>> LocalRepository::uploadLocalFile(
    QString name, QString localPath, std::optional<FileManagerDirectory> directory, QStringList,
    UploadProgress onProgress, std::shared_ptr<CorvantaCancelToken>, QMap<int, QString>,
    std::shared_ptr<const BackEndDocumentTypeResult>, std::optional<QString> uploadBatchId,
    bool skipExists) {
    const auto progress = [&onProgress](double p, const std::optional<ActionException>& e) {
        if (onProgress) onProgress(p, true, e);
    };
    try {
        if (!directory) throw FileSystemError(QStringLiteral("An upload needs a target folder"));
        QString target = safeName(name);
        const local::LibraryFolder library = libraryFolder(*this);
        if (!skipExists) {
            // A free name, the common case, needs no look of its own: the system links the copy
            // in only under a name not taken, and only a taken one goes the way that asks.
            if (const auto held = tryHoldUploadName(*directory, target))
                if (const auto stored = local::copyAsNewEntry(
                        localPath, nullptr, directory->id, library, target, openFolders(), true)) {
                    progress(100, std::nullopt);
                    co_return local::fileRecord(local::join(directory->id, target), *stored);
                }
        }
        // Held from the check until the copy is written.
        std::shared_ptr<void> hold;
        if (!skipExists) {
            const auto [skip, newName] =
                co_await handleFileExists(directory, target, uploadBatchId, onProgress, &hold);
            if (skip) co_return std::nullopt;
            if (newName) target = safeName(*newName);
        }
        const QString id = local::join(directory->id, target);
        // A new name, the common case: one pass over open descriptors.
        if (const auto stored = local::copyAsNewEntry(localPath, nullptr, directory->id, library,
                                                      target, openFolders())) {
            progress(100, std::nullopt);
            co_return local::fileRecord(id, *stored);
        }
        const QString folder = library.resolved(directory->id);
        requireFile(localPath);
        const QString path = local::join(folder, target);
        // The copy is already in place when it is the target itself.
        local::copyUnlessSame(localPath, path);
        progress(100, std::nullopt);
        co_return writtenFile(id, path);
    } catch (const ActionException& e) {
        progress(100, e);
    } catch (const std::exception& e) {
        progress(100, ActionException::unknow(QString::fromUtf8(e.what())));
    }
    co_return std::nullopt;
}

QString LocalRepository::storedFileName(const QString& name) const {
    // Refused characters go first, so that the blanks around them fold into one.
    const auto safe = safeBaseName(name);
    return safe ? removeInvisibleCharsExceptSpace(*safe) : QString();
}

QString LocalRepository::storedFolderName(const QString& name) const {
    return storedFileName(name);
}

QCoro::Task<std::optional<FileManagerFile>> LocalRepository::autoUploadLocalFile(
    AutoUploadRequest request) {
    if (request.documentType) {
        // A smart upload: under the name it was planned with, into the folders of its smart
        // path (the library's top folder for none).
        request.filename = storedFileName(request.filename);
        if (!request.directory) {
            try {
                // New folders of the path are made from the library's top folder down.
                const FileManagerDirectory top = co_await getRoot();
                const auto folder = co_await getParentDirectoryForSmartUploadByPathComponents(
                    request.smartPathComponents, request.onDirectoryCreated, top);
                request.directory = folder.value_or(top);
            } catch (const std::exception& e) {
                if (request.onProgress)
                    request.onProgress(0, true,
                                       ActionException::unknow(QString::fromUtf8(e.what())));
                co_return std::nullopt;
            }
        }
    }
    co_return co_await uploadIntoRequestedFolder(*this, std::move(request));
}

std::optional<QString> LocalRepository::localPathOf(const FileManagerFile& file) const {
    // A plain file of a library folder held open is the library's without resolving its path.
    if (local::OpenFolders* open = openFolders();
        open && open->holdsFile(file.id, libraryFolder(*this)))
        return file.id;
    if (!insideLibrary(*this, file.id)) return std::nullopt;
    return file.id;
}

QCoro::Task<QString> LocalRepository::downloadFile(FileManagerFile file, QString,
                                                   DownloadProgress onProgress,
                                                   std::shared_ptr<CorvantaCancelToken>) {
    readableInLibrary(*this, file.id);
    // A local file is its own download.
    if (onProgress) onProgress(100, true, std::nullopt, file.id);
    co_return file.id;
}

QCoro::Task<void> LocalRepository::downloadFileStream(FileManagerFile file,
                                                      StreamReceiver receiver) {
    QFile source(readableInLibrary(*this, file.id));
    if (!source.open(QIODevice::ReadOnly))
        throw FileSystemError(
            QStringLiteral("Cannot read %1: %2").arg(file.id, source.errorString()));
    const QByteArray bytes = source.readAll();
    if (receiver) receiver(100, true, bytes.size(), bytes.size(), bytes);
    co_return;
}

QCoro::Task<std::optional<PreviewImage>> LocalRepository::loadPreviewImage(QString fileId) {
    readableInLibrary(*this, fileId);
    co_return PreviewImage{std::nullopt, fileId, std::nullopt};
}

QCoro::Task<std::optional<QString>> LocalRepository::loadPreviewUri(QString fileId) {
    const PreviewAddress source = services().previewAddress;
    if (!source) co_return std::nullopt;
    // The file goes to the preview service: only one of the library.
    const QString path = readableInLibrary(*this, fileId);
    co_return co_await source(path, local::baseName(fileId));
}

bool copiesUploadsAtOnce(const IFileManagerRepository& repository) {
    return dynamic_cast<const LocalRepository*>(&repository) != nullptr;
}

bool LocalRepository::previewUriSupported(const FileManagerFile& file) const {
    return previewableExtensions.contains(file.ext().toUpper());
}

bool LocalRepository::previewPngSupported(const FileManagerFile& file) const {
    static const QStringList images = {".png", ".jpg", ".jpeg", ".heic"};
    return images.contains(file.ext());
}

QCoro::Task<void> LocalRepository::openFile(FileManagerFile file, DownloadProgress onProgress,
                                            std::shared_ptr<CorvantaCancelToken>) {
    // Opening starts the file's program: only a file of the library.
    readableInLibrary(*this, file.id);
    if (onProgress) onProgress(100, true, std::nullopt, file.id);
    // Opened in place; local files are not watched.
    co_await openWithSystem(file.id);
}

QCoro::Task<void> LocalRepository::openFileInBrowser(AnyItem item) {
    const QString id = std::visit([](const auto& i) { return i.id; }, item);
    const auto address = co_await loadPreviewUri(id);
    if (address) showInBrowser(QUrl(*address));
}

QCoro::Task<void> LocalRepository::deleteSharingLink(QString, QString) {
    co_return;
}

}  // namespace corvanta
