#pragma once

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "features/file_manager/cubit/file_manager_services.h"
#include "features/file_manager/cubit/file_manager_state.h"
#include "utils/async_lock.h"
#include "utils/cubit.h"
#include "utils/request_slot.h"

namespace corvanta {

class IFileManagerRepository;
class Timer;

// How a deletion through the holder ended: the ids deleted, those that failed and the last
// failure's text.
struct DeletionReport {
    QStringList deletedDirectories, deletedFiles;
    QStringList failedDirectories, failedFiles;
    QString message;
};

// A remembered scroll position of one folder in one view mode.
struct PosInfo {
    int itemCount = 0;
    double offset = 0;
    bool operator==(const PosInfo&) const = default;
};

// Made within awaiting statements (braced or as a default argument), where GCC 12 destroys an
// aggregate twice: harmless only while nothing of it needs destroying.
struct NavigateOptions {
    bool clearFilter = true;
    bool loading = true;
    bool updateNavigationHistory = true;
};
static_assert(std::is_trivially_destructible_v<NavigateOptions>, "see the note above");

// Made within awaiting statements (braced or as a default argument), where GCC 12 destroys an
// aggregate twice: harmless only while nothing of it needs destroying.
struct NavigateToRootOptions {
    bool clearFilter = true;
    bool clearHistory = false;
    bool loading = true;
    bool updateNavigationHistory = true;
};
static_assert(std::is_trivially_destructible_v<NavigateToRootOptions>, "see the note above");

// The listing holder of one tab. Its state is stored under "FileManagerCubit"
// plus the tab id; a holder without a tab id is not stored at all, so holders
// of different libraries never share an entry. Only the newest listing request
// changes the state: an answer that arrives after a later navigation has
// started is dropped.
class FileManagerCubit : public Cubit<FileManagerState> {
    Q_OBJECT
public:
    static constexpr const char* kStoragePrefix = "FileManagerCubit";
    static constexpr int kHistoryLimit = 20;
    // Changes within this time after the first unwritten one are stored together.
    static constexpr std::chrono::milliseconds kPersistDelay{300};
    // The longest wait: the stored listing is a cache that the next listing replaces.
    static constexpr std::chrono::milliseconds kMaxPersistDelay{5000};

    FileManagerCubit(std::shared_ptr<IFileManagerRepository> repository, QString id,
                     ListingEnvironment environment, bool loadOnInit = true,
                     QObject* parent = nullptr);
    ~FileManagerCubit() override;

    IFileManagerRepository& repository() const { return *repository_; }
    const std::shared_ptr<IFileManagerRepository>& repositoryPtr() const { return repository_; }
    // The library id of the repository.
    QString libraryId() const;
    const QString& id() const { return id_; }
    bool loadOnInit() const { return loadOnInit_; }

    // Navigation, history and paging.
    QCoro::Task<void> navigateTo(FileManagerDirectory folder, NavigateOptions options = {});
    QCoro::Task<void> navigateToRoot(NavigateToRootOptions options = {});
    QCoro::Task<void> navigateToByPath(QStringList components);
    void navigateInHistory(bool forward);
    QCoro::Task<void> reload(bool loading = true);
    QCoro::Task<void> handleLoadMoreRows();

    // Scroll positions, per folder and view mode, in memory only.
    void setPosition(double offset, int itemCount);
    std::optional<PosInfo> getPositionObj() const;
    void setJumpToOffset(std::function<void(double)> jump) { jumpToOffset_ = std::move(jump); }

    // Selection, sorting, filter and view mode.
    void setSelected(IdList directoryIds, IdList fileIds);
    void toogleSelectItem(bool isFolder, const QString& id);
    void setSelectMode(bool value);
    void setSorting(std::optional<SortColumnDetails> column);
    QCoro::Task<void> filter(std::optional<QString> text);
    void setViewMode(DirectoryViewMode mode);

    // Item operations.
    QCoro::Task<void> createDirectory(QString name);
    // Removes the items at once and deletes them in the background; items whose
    // deletion fails come back into the listing and are reported through
    // `deleteFailed`.
    QCoro::Task<void> deleteItems(IdList directoryIds, IdList fileIds);
    // The same, completing when every deletion has ended, with what was deleted.
    QCoro::Task<DeletionReport> deleteItemsReported(IdList directoryIds, IdList fileIds);
    // Runs later, under the holder's lock, in call order.
    void addFile(FileManagerFile file, bool reloadTags);
    // Several files at once: one listing change and one tag reload for all of them.
    void addFiles(std::vector<FileManagerFile> files, bool reloadTags);
    void addDirectory(FileManagerDirectory folder);
    // A rename carried out: the listed item keeps its place and fields but takes the new name
    // and, where the service gave it a new id (a local path), that id, in the selection too.
    QCoro::Task<void> refreshItem(bool isFolder, QString id, QString name, QString newId = {});
    // Reads one shown file's tags again (its values were saved elsewhere); the other files keep
    // theirs.
    QCoro::Task<void> reloadTagsOf(QString fileId);

    // A closed holder emits nothing more; answers that arrive later are dropped.
    void close();
    // Closes without writing a pending change (the store's content was replaced).
    void abandon();
    bool isClosed() const { return closed_; }
    // Deletes the stored state.
    void clear();
    // Writes a pending state change now.
    void flush();
    const std::string& storageToken() const { return token_; }
    // How long after the first unwritten change the state is written.
    std::chrono::milliseconds persistDelay() const { return persistDelay_; }

    // The stored form; nullopt for a value that cannot be read.
    static std::optional<FileManagerState> fromStoreText(std::string_view text);

Q_SIGNALS:
    // Deletions that failed; the items are listed again when their folder is
    // still shown.
    void deleteFailed(QStringList directoryIds, QStringList fileIds, QString message);

protected:
    void onChange(const FileManagerState& state) override;

private:
    // Copies the state, lets `change` edit it and emits it, unless the holder is
    // closed.
    template <class Change>
    void update(Change&& change) {
        if (closed_) return;
        FileManagerState next = state();
        change(next);
        emit(std::move(next));
    }
    void setError(std::exception_ptr error);
    // The holder's request guard: awaits `task` for `request`, keeping the repository alive for
    // its answer. Answers nothing when the request is no longer current (a newer listing
    // started, the holder was closed or is gone); the failure of a current request becomes the
    // state's error.
    template <class T>
    QCoro::Task<std::optional<T>> whileCurrent(RequestSlot::Request request, QCoro::Task<T> task) {
        try {
            co_return co_await request.guard(std::move(task), repository_);
        } catch (...) {
            setError(std::current_exception());
        }
        co_return std::nullopt;
    }
    void updateNavigation(const FileManagerDirectory& folder);
    void addToNavigationHistory(const FileManagerDirectory& folder);
    std::optional<QString> sendFilter() const;
    QCoro::Task<void> loadTags(RequestSlot::Request listing);
    QCoro::Task<void> loadTagsLoadMore(RequestSlot::Request listing,
                                       std::vector<QString> pageFileIds);
    // Asks the backend for the tags of `keys` and gives them to the shown files: to all of
    // them (by revision id, else id) or, after a page, to the last `pageSize` (by id).
    QCoro::Task<void> mergeTags(RequestSlot::Request listing, QStringList keys,
                                std::optional<std::size_t> pageSize);
    // Takes the listed items out of the shown folder and starts their deletion.
    QCoro::Task<DeletionReport> startDeletions(IdList directoryIds, IdList fileIds);
    QCoro::Task<void> addFilesLocked(std::vector<FileManagerFile> files, bool reloadTags);
    QCoro::Task<DeletionReport> runDeletions(QString folderId, IdList directoryIds, IdList fileIds,
                                             std::vector<FileManagerDirectory> folders,
                                             std::vector<FileManagerFile> files,
                                             std::vector<qsizetype> folderPositions,
                                             std::vector<qsizetype> filePositions);
    void persist();

    std::shared_ptr<IFileManagerRepository> repository_;
    FileManagerServices& services_;
    Clock& clock_;
    CorvantaHydratedStorage* store_;
    QString id_;
    bool loadOnInit_;
    std::string token_;
    QHash<QPair<QString, int>, PosInfo> positions_;
    std::function<void(double)> jumpToOffset_;
    AsyncLock lock_;
    // The listing requests: a navigation replaces the one before; item operations run
    // alongside. Closing the holder cancels them all.
    RequestSlot listing_{this};
    bool closed_ = false;
    std::unique_ptr<Timer> persistTimer_;
    // Ten times the last write, so that writing a large listing takes a small share of the
    // time however often it changes.
    std::chrono::milliseconds persistDelay_ = kPersistDelay;
    std::optional<FileManagerState> persisted_;
};

}  // namespace corvanta
