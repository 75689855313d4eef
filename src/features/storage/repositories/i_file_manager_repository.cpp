/*
 * Provides what file repositories share: operations that fail as unsupported until a subclass
 * supplies them, and workflows built on top of those operations. Opening a file goes through a
 * temporary download, the system opener and then the file watch. Uploads are kept apart by a
 * process-wide table of name locks: handleFileExists takes the target name, looks for a file
 * there, asks what to do and hands the hold to the caller, who keeps it until the upload ends.
 * Nested folder creation is serialised by a lock of the repository object instead.
 */
#include "features/storage/repositories/i_file_manager_repository.h"

#include <QHash>
#include <QSet>

#include "features/storage/repositories/repository_errors.h"
#include "features/storage/utils/open_local_file.h"
#include "utils/clock.h"
#include "utils/localization.h"
#include "utils/logger.h"
#include "utils/name_cleaners.h"
#include "utils/temporary_downloads.h"

namespace corvanta {

// The text is translated when the error is constructed and stored as UTF-8, so what() keeps the
// language of that moment.
PeopleSearchNeedsDocumentError::PeopleSearchNeedsDocumentError()
    : std::runtime_error(corvanta::tr("share.people_search_needs_document").toStdString()) {}

namespace {

// Makes a task that fails with the operation's name. The throw sits inside a coroutine body, so
// the error arrives where the task is awaited, not at the call. The co_return behind it is not
// reached, but without it this would be an ordinary function that throws straight away. It also
// requires T to be default constructible.
template <class T>
QCoro::Task<T> unsupported(const char* operation) {
    throw UnsupportedOperationError(operation);
    co_return T();
}

QCoro::Task<void> unsupportedVoid(const char* operation) {
    throw UnsupportedOperationError(operation);
    co_return;
}

// Sends a closing report: 0 percent, done, with the error. An empty callback is allowed and
// skipped.
void report(const UploadProgress& onProgress, const ActionException& error) {
    if (onProgress) onProgress(0, true, error);
}

// The names held by running uploads, by library, folder and name (case folded), for the whole
// process: repositories of one library may be several objects (a chosen library's repository
// is made per upload).
struct HeldName {
    AsyncLock lock;
    // Holds and waiters; the entry goes with the last.
    int users = 0;
};

// The table has no lock of its own. NameHold reads and changes it without suspending, which keeps
// it consistent as long as the holds are made and destroyed on one thread.
QHash<QString, std::shared_ptr<HeldName>>& heldNames() {
    static QHash<QString, std::shared_ptr<HeldName>> held;
    return held;
}

// One upload's claim on a name: construction finds or creates the shared entry, take() waits for
// its lock, destruction gives both back. A claim is counted before it waits, so a newcomer finds
// the same lock. Example: A holds and B waits, users is 2; A goes, users is 1 and the entry stays;
// B goes, users is 0 and the entry is removed.
class NameHold {
public:
    explicit NameHold(QString key) : key_(std::move(key)) {
        entry_ = heldNames().value(key_);
        if (!entry_) {
            entry_ = std::make_shared<HeldName>();
            heldNames().insert(key_, entry_);
        }
        ++entry_->users;
    }
    ~NameHold() {
        // Replacing the guard with an empty one releases the lock while entry_ still keeps that
        // lock alive. It comes before the count goes down, so the entry is dropped from the table
        // after its lock was given back.
        guard_ = AsyncLock::Guard();
        // The comparison leaves the table alone if the key leads to a different entry than the one
        // counted here.
        if (--entry_->users == 0 && heldNames().value(key_) == entry_) heldNames().remove(key_);
    }
    // A copy would lower users at its end without ever having raised it.
    NameHold(const NameHold&) = delete;
    NameHold& operator=(const NameHold&) = delete;
    // True when anyone has the lock, this object included, so the question makes sense before
    // take().
    bool held() const { return entry_->lock.isLocked(); }
    // The coroutine writes guard_ through this object, which therefore has to outlive the wait;
    // holdUploadName keeps it alive in its own frame.
    QCoro::Task<void> take() { guard_ = co_await entry_->lock.lock(); }

private:
    QString key_;
    std::shared_ptr<HeldName> entry_;
    AsyncLock::Guard guard_;
};

QString heldNameKey(const IFileManagerRepository& repository, const QString& folderId,
                    const QString& name) {
    // One allocation of the final size: every upload builds its key.
    const QString tenant = repository.tenantId();
    const QString drive = repository.driveId();
    const QString folded = name.toCaseFolded();
    QString key;
    // The 3 is for the newline separators, which stop neighbouring parts from running together:
    // "ab" and "c" differ from "a" and "bc". With tenant "t", drive "d", folder "f" and name
    // "A.TXT" the key has 1 + 1 + 1 + 5 + 3 = 11 characters and ends in "a.txt".
    key.reserve(tenant.size() + drive.size() + folderId.size() + folded.size() + 3);
    key.append(tenant).append(u'\n').append(drive).append(u'\n').append(folderId);
    key.append(u'\n').append(folded);
    return key;
}

// The folder part of a held name's key: the top folder is one folder whichever id names it (an
// alias such as "root" or its item's id).
QString heldFolderKey(const FileManagerDirectory& folder) {
    return folder.isRoot ? QString() : folder.id;
}

// Attempts to find a free name for a copy while other uploads hold the names offered.
constexpr int kCopyNameAttempts = 20;

}  // namespace

// Builds the error for a folder that still has entries, naming five at the most: with 7 left, the
// text lists 5 names and "and 2 more"; with exactly 5 it lists them without the addition. Both
// texts go into a single arg() call, so a "%2" inside a folder name is not taken for a
// placeholder.
ActionException folderNotEmptied(const QString& folderName, const QStringList& left) {
    constexpr qsizetype kNamed = 5;
    QString names = QStringList(left.mid(0, kNamed)).join(QStringLiteral(", "));
    if (left.size() > kNamed) names += QStringLiteral(" and %1 more").arg(left.size() - kNamed);
    return ActionException::unknow(
        QStringLiteral("The folder \"%1\" was kept: it still holds %2").arg(folderName, names));
}

// The later initialisers read the member services_, since the parameter has been moved from by
// then. Members are initialised in the order the class declares them, so services_ must be
// declared before ownClock_ and watch_. A SystemClock is created when the services bring no clock.
IFileManagerRepository::IFileManagerRepository(DocumentLibraryInfo info,
                                               RepositoryServices services)
    : info_(std::move(info)),
      services_(std::move(services)),
      ownClock_(services_.clock ? nullptr : std::make_unique<SystemClock>()),
      watch_(std::make_unique<RepositoryFileWatch>(this, clock(), services_.onWatchFailure)) {}

IFileManagerRepository::~IFileManagerRepository() = default;

LocalFileOpener IFileManagerRepository::opener() const {
    return LocalFileOpener(services_.asker, services_.openUrl);
}

// Ends in two different ways on trouble: a refused address is logged and the call returns
// normally, while a valid address that no browser took raises an ActionException with a translated
// text.
void IFileManagerRepository::showInBrowser(const QUrl& address) const {
    // An address from a server that is no web address is refused, as the opener does.
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        logger().w(QStringLiteral("Not opened, not a web address"));
        return;
    }
    if (opener().openWebAddress(address)) return;
    // The query and user info are cut from the logged address, as they can carry tokens or
    // passwords.
    logger().w(QStringLiteral("No browser showed %1")
                   .arg(address.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)));
    const QString text = tr("file_manager.open_browser_failed");
    throw ActionException(text, text);
}

// Returns true for opened and throws for failed; another outcome gives false without an error, so
// the caller can tell a file that was not opened from a failure.
QCoro::Task<bool> IFileManagerRepository::openWithSystem(QString path) const {
    // A named local lives in the coroutine frame, so the opener stays valid while openTelling is
    // suspended.
    const LocalFileOpener systemOpener = opener();
    const LocalFileOpener::Outcome outcome = co_await systemOpener.openTelling(path);
    if (outcome != LocalFileOpener::Outcome::failed)
        co_return outcome == LocalFileOpener::Outcome::opened;
    // The user waits for a program to show the file: the run fails and says so.
    logger().w(QStringLiteral("The file was not opened: %1").arg(path));
    const QString text = tr("notifications.open_failed");
    throw ActionException(text, text);
}

// Downloads the file, opens it and starts watching the local copy, each step depending on the one
// before. A download that returns without having reported done and free of error is not opened, so
// an implementation of downloadFile must send that final report.
QCoro::Task<void> IFileManagerRepository::openDownloadedCopy(
    FileManagerFile file, DownloadProgress onProgress,
    std::shared_ptr<CorvantaCancelToken> cancelToken) {
    bool completed = false;
    // The relay refers to a local of this coroutine, which is valid because the frame waits for
    // the download to finish. The caller's callback may be empty; completion is recorded either
    // way.
    const DownloadProgress relay = [onProgress, &completed](
                                       double percentage, bool done,
                                       const std::optional<ActionException>& error,
                                       const std::optional<QString>& path) {
        if (done && !error) completed = true;
        if (onProgress) onProgress(percentage, done, error, path);
    };
    const CorvantaLocalFile local = co_await downloadFileTemp(file, relay, std::move(cancelToken));
    if (!completed) co_return;
    const bool opened = co_await openWithSystem(local.path);
    // Watching starts once the system has opened the file; without that there is no program here
    // that could edit the copy.
    if (opened) addFileToWatch(local, file);
}

QString IFileManagerRepository::storedFileName(const QString& name) const {
    return removeInvisibleCharsExceptSpace(name);
}

// The folder walk for uploads cleans names with this before both lookup and creation, so the two
// steps agree on the name.
QString IFileManagerRepository::storedFolderName(const QString& name) const {
    return removeInvisibleCharsExceptSpace(name);
}

// Waits until the name is free and returns the claim as an opaque pointer. The name is released
// when the last copy of that pointer goes, so dropping the result early ends the protection early.
QCoro::Task<std::shared_ptr<void>> IFileManagerRepository::holdUploadName(QString folderId,
                                                                          QString name) {
    auto hold = std::make_shared<NameHold>(heldNameKey(*this, folderId, name));
    co_await hold->take();
    co_return hold;
}

// Returns null when the name is in use instead of waiting. The claim made for the question is then
// destroyed on return, which takes its count back out of the table.
std::shared_ptr<void> IFileManagerRepository::tryHoldUploadName(const QString& folderId,
                                                                const QString& name) {
    auto hold = std::make_shared<NameHold>(heldNameKey(*this, folderId, name));
    if (hold->held()) return nullptr;
    // Not held: taken at once, without waiting.
    hold->take();
    return hold;
}

std::shared_ptr<void> IFileManagerRepository::tryHoldUploadName(const FileManagerDirectory& folder,
                                                                const QString& name) {
    return tryHoldUploadName(heldFolderKey(folder), name);
}

// Together with driveId() this forms the start of the upload name key, so repository objects for
// the same library must give equal values or their uploads will not exclude each other.
QString IFileManagerRepository::tenantId() const {
    return info_.tenantIdText();
}

QString IFileManagerRepository::driveId() const {
    return info_.lib.id;
}

QCoro::Task<FileManagerDirectory> IFileManagerRepository::getRoot(std::optional<QString>) {
    return unsupported<FileManagerDirectory>("getRoot");
}

QCoro::Task<FileManagerDirectory> IFileManagerRepository::getDirectory(
    FileManagerDirectory, std::optional<int>, std::optional<QString>,
    std::optional<SortDescription>) {
    return unsupported<FileManagerDirectory>("getDirectory");
}

QCoro::Task<FileManagerDirectory> IFileManagerRepository::loadMore(FileManagerDirectory,
                                                                   std::optional<SortDescription>) {
    return unsupported<FileManagerDirectory>("loadMore");
}

QCoro::Task<std::optional<FileManagerDirectory>> IFileManagerRepository::getDirectoryByPath(
    QStringList) {
    return unsupported<std::optional<FileManagerDirectory>>("getDirectoryByPath");
}

QCoro::Task<std::vector<FileManagerDirectory>> IFileManagerRepository::listFolderByPath(
    QString, std::optional<QString>) {
    return unsupported<std::vector<FileManagerDirectory>>("listFolderByPath");
}

QCoro::Task<std::optional<FileManagerDirectory>> IFileManagerRepository::getEmptyDirectory(
    QString) {
    return unsupported<std::optional<FileManagerDirectory>>("getEmptyDirectory");
}

QCoro::Task<std::optional<FileManagerFile>> IFileManagerRepository::getFile(QString) {
    return unsupported<std::optional<FileManagerFile>>("getFile");
}

QCoro::Task<std::optional<FileManagerFile>> IFileManagerRepository::getFileById(QString) {
    return unsupported<std::optional<FileManagerFile>>("getFileById");
}

// Not a coroutine, so unlike the task-returning operations it throws directly at the call.
QStringList IFileManagerRepository::pathComponents(const QString&, bool) const {
    throw UnsupportedOperationError("pathComponents");
}

QCoro::Task<FileManagerDirectory> IFileManagerRepository::createDirectory(
    QString, std::optional<FileManagerDirectory>) {
    return unsupported<FileManagerDirectory>("createDirectory");
}

QCoro::Task<std::optional<AnyItem>> IFileManagerRepository::renameItem(bool, QString, QString) {
    return unsupported<std::optional<AnyItem>>("renameItem");
}

QCoro::Task<std::optional<FileManagerFile>> IFileManagerRepository::moveFile(QString, QString) {
    return unsupported<std::optional<FileManagerFile>>("moveFile");
}

QCoro::Task<std::optional<FileManagerDirectory>> IFileManagerRepository::moveDirectory(QString,
                                                                                       QString,
                                                                                       QString) {
    return unsupported<std::optional<FileManagerDirectory>>("moveDirectory");
}

QCoro::Task<std::optional<FileManagerFile>> IFileManagerRepository::copyFile(
    IFileManagerRepository*, FileManagerFile, QString, QString) {
    return unsupported<std::optional<FileManagerFile>>("copyFile");
}

QCoro::Task<void> IFileManagerRepository::deleteItem(QString, bool) {
    return unsupportedVoid("deleteItem");
}

// Deletes a folder after a complete listing has shown it to be empty. Reading the first page alone
// could miss entries on later pages. If subfolders or files remain, an error naming them is thrown
// and deleteItem is not called.
QCoro::Task<void> IFileManagerRepository::deleteEmptiedFolder(FileManagerDirectory folder) {
    const FileManagerDirectory listed = co_await getDirectoryCompletely(folder);
    QStringList left;
    for (const auto& d : listed.directories) left << d.name;
    for (const auto& f : listed.files) left << f.name;
    if (!left.isEmpty()) throw folderNotEmptied(folder.name, left);
    co_await deleteItem(folder.id, true);
}

QCoro::Task<std::optional<FileManagerDirectory>>
IFileManagerRepository::checkIfFolderWithNameExists(std::optional<QString>, QString) {
    return unsupported<std::optional<FileManagerDirectory>>("checkIfFolderWithNameExists");
}

QCoro::Task<std::optional<FileManagerFile>> IFileManagerRepository::checkIfFileWithNameExists(
    std::optional<QString>, QString) {
    return unsupported<std::optional<FileManagerFile>>("checkIfFileWithNameExists");
}

QCoro::Task<std::optional<QString>> IFileManagerRepository::getNewFilenameForExistingFile(QString,
                                                                                          QString) {
    return unsupported<std::optional<QString>>("getNewFilenameForExistingFile");
}

QCoro::Task<std::optional<FileManagerFile>> IFileManagerRepository::uploadLocalFile(
    QString, QString, std::optional<FileManagerDirectory>, QStringList, UploadProgress,
    std::shared_ptr<CorvantaCancelToken>, QMap<int, QString>,
    std::shared_ptr<const BackEndDocumentTypeResult>, std::optional<QString>, bool) {
    return unsupported<std::optional<FileManagerFile>>("uploadLocalFile");
}

QCoro::Task<std::optional<FileManagerFile>> IFileManagerRepository::autoUploadLocalFile(
    AutoUploadRequest) {
    return unsupported<std::optional<FileManagerFile>>("autoUploadLocalFile");
}

QCoro::Task<QString> IFileManagerRepository::downloadFile(FileManagerFile, QString,
                                                          DownloadProgress,
                                                          std::shared_ptr<CorvantaCancelToken>) {
    return unsupported<QString>("downloadFile");
}

QCoro::Task<std::optional<QByteArray>> IFileManagerRepository::downloadFileBytes(
    FileManagerFile, DownloadProgress, std::shared_ptr<CorvantaCancelToken>) {
    return unsupported<std::optional<QByteArray>>("downloadFileBytes");
}

QCoro::Task<void> IFileManagerRepository::downloadFileStream(FileManagerFile, StreamReceiver) {
    return unsupportedVoid("downloadFileStream");
}

QCoro::Task<void> IFileManagerRepository::downloadRevision(FileHistory, QString, DownloadProgress,
                                                           std::shared_ptr<CorvantaCancelToken>) {
    return unsupportedVoid("downloadRevision");
}

QCoro::Task<std::vector<FileHistory>> IFileManagerRepository::loadHistory(QString) {
    return unsupported<std::vector<FileHistory>>("loadHistory");
}

QCoro::Task<std::optional<PreviewImage>> IFileManagerRepository::loadPreviewImage(QString) {
    return unsupported<std::optional<PreviewImage>>("loadPreviewImage");
}

QCoro::Task<std::optional<QString>> IFileManagerRepository::loadPreviewUri(QString) {
    return unsupported<std::optional<QString>>("loadPreviewUri");
}

// The defaults for both preview questions match loadPreviewUri and loadPreviewImage, which are
// unsupported here. A subclass that supplies a loader should change the matching answer as well.
bool IFileManagerRepository::previewUriSupported(const FileManagerFile&) const {
    return false;
}

bool IFileManagerRepository::previewPngSupported(const FileManagerFile&) const {
    return false;
}

QCoro::Task<void> IFileManagerRepository::openFile(FileManagerFile, DownloadProgress,
                                                   std::shared_ptr<CorvantaCancelToken>) {
    return unsupportedVoid("openFile");
}

QCoro::Task<void> IFileManagerRepository::openFileInBrowser(AnyItem) {
    return unsupportedVoid("openFileInBrowser");
}

QCoro::Task<QString> IFileManagerRepository::createShareableLink(QString) {
    return unsupported<QString>("createShareableLink");
}

QCoro::Task<QString> IFileManagerRepository::createCustomSharableLink(
    QString, std::optional<QString>, std::optional<QString>, AccessibilityOption, RoleOption,
    QStringList, bool) {
    return unsupported<QString>("createCustomSharableLink");
}

QCoro::Task<void> IFileManagerRepository::deleteSharingLink(QString, QString) {
    return unsupportedVoid("deleteSharingLink");
}

QCoro::Task<std::vector<ShareableLink>> IFileManagerRepository::getAllShareableLinks(QString,
                                                                                     bool) {
    return unsupported<std::vector<ShareableLink>>("getAllShareableLinks");
}

QCoro::Task<std::optional<std::vector<Permission>>> IFileManagerRepository::listPermissions(
    QString) {
    return unsupported<std::optional<std::vector<Permission>>>("listPermissions");
}

QCoro::Task<std::vector<FileUser>> IFileManagerRepository::searchUsers(
    QString, std::optional<FileManagerFile>) {
    return unsupported<std::vector<FileUser>>("searchUsers");
}

QCoro::Task<FileManagerDirectory> IFileManagerRepository::getRecycleBin(QString) {
    return unsupported<FileManagerDirectory>("getRecycleBin");
}

QCoro::Task<int> IFileManagerRepository::restoreObject(QString) {
    return unsupported<int>("restoreObject");
}

// No value means the file has no path on this computer, which sends downloadFileTemp to a real
// download.
std::optional<QString> IFileManagerRepository::localPathOf(const FileManagerFile&) const {
    return std::nullopt;
}

// Shared operations.

QCoro::Task<FileManagerDirectory> IFileManagerRepository::getDirectoryCompletely(
    FileManagerDirectory folder) {
    // Follows next links until a page comes without one. loadMore has to return the listing so far
    // plus the new entries, as its result replaces the old listing and its total is compared with
    // the previous one.
    FileManagerDirectory listed = co_await getDirectory(std::move(folder));
    QSet<QString> seen;
    while (listed.repositoryNextLink) {
        // Copied, because the listing that owns the link is moved into loadMore below.
        const QString link = *listed.repositoryNextLink;
        // A link seen earlier would send the loop round in circles without end.
        if (seen.contains(link))
            throw ActionException::unknow(
                QStringLiteral("The listing of \"%1\" repeats itself").arg(listed.name));
        seen.insert(link);
        const qint64 before = listed.totalElemts();
        listed = co_await loadMore(std::move(listed));
        // A page that adds nothing is accepted as the last one, but not when it promises more.
        // Going from 200 to 200 entries with a link throws; from 200 to 200 without a link ends
        // normally.
        if (listed.totalElemts() == before && listed.repositoryNextLink)
            throw ActionException::unknow(
                QStringLiteral("The listing of \"%1\" stopped before its end").arg(listed.name));
    }
    co_return listed;
}

QCoro::Task<CorvantaLocalFile> IFileManagerRepository::downloadFileTemp(
    FileManagerFile file, DownloadProgress onProgress,
    std::shared_ptr<CorvantaCancelToken> cancelToken, bool transferWork) {
    // A file of this computer is its own download.
    if (auto own = localPathOf(file)) {
        // Reports completion just as a transfer would, since openDownloadedCopy goes on only after
        // such a report. No temporary file is made in this case.
        if (onProgress) onProgress(100, true, std::nullopt, *own);
        co_return CorvantaLocalFile::io(*own);
    }
    // A fresh private path per download: never another file's, never another open's.
    const QString target =
        createTemporaryDownloadFile(file.name, transferWork ? transferWorkFolder() : QString());
    QString written;
    try {
        written = co_await downloadFile(std::move(file), target, std::move(onProgress),
                                        std::move(cancelToken));
    } catch (...) {
        // A failed or cancelled download that throws leaves no temporary file behind, and the
        // original error travels on unchanged.
        discardTemporaryDownloadFile(target);
        throw;
    }
    // downloadFile may answer with another path than the one it was given. The prepared file is
    // then unused and discarded, and the returned path counts.
    if (written != target) discardTemporaryDownloadFile(target);
    co_return CorvantaLocalFile::io(written);
}

// Decides how an upload goes on when its name may be taken. The first value true means stop; false
// means go on, under the second value if there is one and otherwise under the given name. Without
// a folder there is no check. With a non-null hold pointer, going on past the check also hands the
// caller the claim on the chosen name; on a stop, the claim ends with this coroutine.
QCoro::Task<std::pair<bool, std::optional<QString>>> IFileManagerRepository::handleFileExists(
    std::optional<FileManagerDirectory> folder, QString name, std::optional<QString> uploadBatchId,
    UploadProgress onProgress, std::shared_ptr<void>* hold) {
    using Result = std::pair<bool, std::optional<QString>>;
    if (!folder) co_return Result{false, std::nullopt};
    // From the check to the end of the upload no other upload writes this name here.
    const QString heldIn = heldFolderKey(*folder);
    std::shared_ptr<void> held;
    if (hold) held = co_await holdUploadName(heldIn, name);
    try {
        // Runs after the claim was obtained, so a second upload of the same name looks once the
        // first has released it and finds the file that one stored.
        const auto existing = co_await checkIfFileWithNameExists(folder->id, name);
        if (!existing) {
            if (hold) *hold = std::move(held);
            co_return Result{false, std::nullopt};
        }
        // Without somebody to ask, an existing file leads to cancel and is not overwritten.
        FileExistsOption option = FileExistsOption::cancel;
        if (const FileExistsAsker ask = services_.askFileExists)
            option = co_await ask(uploadBatchId, name, folder->name);
        switch (option) {
            case FileExistsOption::cancel:
                report(onProgress, ActionException::canceled());
                co_return Result{true, std::nullopt};
            case FileExistsOption::keepAsCopy: {
                for (int attempt = 0; attempt < kCopyNameAttempts; ++attempt) {
                    // Asked afresh in each round, because a name that was free may have been
                    // stored meanwhile. Example: "a (1).txt" is offered but held by another
                    // upload; this one waits for it, asks again and may get "a (2).txt".
                    auto free = co_await getNewFilenameForExistingFile(folder->id, name);
                    if (!free) break;
                    // A caller that passed no hold pointer gets the first free name without a
                    // claim on it.
                    if (!hold) co_return Result{false, std::move(free)};
                    if (auto freeHold = tryHoldUploadName(heldIn, *free)) {
                        *hold = std::move(freeHold);
                        co_return Result{false, std::move(free)};
                    }
                    // Another upload stores that name now: once it has, the next free name
                    // is asked for.
                    const auto waited = co_await holdUploadName(heldIn, *free);
                }
                // Reached when no free name was offered or when the attempts are used up.
                report(onProgress, ActionException::createCopyError(name));
                co_return Result{true, std::nullopt};
            }
            case FileExistsOption::overwrite:
                // The claim on the original name moves to the caller, so it still covers the time
                // in which the file is replaced.
                if (hold) *hold = std::move(held);
                co_return Result{false, std::nullopt};
        }
    } catch (const std::exception& e) {
        // Not knowing whether the name is taken must not replace someone's file unasked.
        report(onProgress, ActionException::unknow(QString::fromUtf8(e.what())));
    }
    // The path after a caught exception: the error has been reported, and the upload stops.
    co_return Result{true, std::nullopt};
}

QCoro::Task<std::optional<FileManagerDirectory>>
IFileManagerRepository::getParentDirectoryForSmartUploadByPathComponents(
    std::optional<QStringList> names, DirectoryCreatedNotice onDirectoryCreated,
    std::optional<FileManagerDirectory> top) {
    // Kept for the whole walk. Otherwise two uploads through this object could both find a folder
    // missing and both create it.
    AsyncLock::Guard guard = co_await lock_.lock();
    // The walk starts at the given top folder. If there are no names, that folder is returned as
    // it came, even when it is empty.
    std::optional<FileManagerDirectory> current = std::move(top);
    bool created = false;
    for (const QString& raw : names.value_or(QStringList())) {
        const QString name = storedFolderName(raw);
        // "a//b" names the folder b inside a.
        if (name.isEmpty()) continue;
        std::optional<QString> parentId;
        // Without a current folder the parent id stays unset, and the lookup gets no parent.
        if (current) parentId = current->id;
        auto existing = co_await checkIfFolderWithNameExists(parentId, name);
        if (existing) {
            current = std::move(existing);
        } else {
            // From here on the new folder is the parent of the next name. For {"a", "", "b"} with
            // "a" present, "a" is found, the blank is skipped and "b" is created inside "a".
            current = co_await createDirectory(name, current);
            created = true;
        }
    }
    // Sent once after the walk, however many folders were created, and not at all when they all
    // existed.
    if (created && onDirectoryCreated) onDirectoryCreated();
    co_return current;
}

void IFileManagerRepository::addFileToWatch(const CorvantaLocalFile& localFile,
                                            const FileManagerFile& item) {
    watch_->add(localFile, item);
}

}  // namespace corvanta
