#include "features/file_manager/cubit/file_manager_cubit.h"

#include <QElapsedTimer>
#include <algorithm>

#include "features/file_manager/cubit/listing_error.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "utils/clock.h"
#include "utils/corvanta_hydrated_storage.h"
#include "utils/json_text_writer.h"
#include "utils/logger.h"

namespace corvanta {

FileManagerCubit::FileManagerCubit(std::shared_ptr<IFileManagerRepository> repository, QString id,
                                   ListingEnvironment environment, bool loadOnInit, QObject* parent)
    : Cubit<FileManagerState>(FileManagerState::initial(environment.services.defaults()), parent),
      repository_(std::move(repository)),
      services_(environment.services),
      clock_(environment.clock),
      store_(environment.store),
      id_(std::move(id)),
      loadOnInit_(loadOnInit),
      token_(kStoragePrefix + id_.toStdString()) {
    // A holder without a tab id has no entry of its own: restoring or writing the
    // bare "FileManagerCubit" key would mix the folders of different libraries.
    if (id_.isEmpty() || !store_) return;
    if (auto stored = store_->readText(token_)) {
        if (auto restored = fromStoreText(*stored)) replaceState(std::move(*restored));
    }
    persisted_ = state();
}

FileManagerCubit::~FileManagerCubit() {
    flush();
}

QString FileManagerCubit::libraryId() const {
    return repository_->info().lib.id;
}

std::optional<FileManagerState> FileManagerCubit::fromStoreText(std::string_view text) {
    try {
        return FileManagerState::fromStoreText(text);
    } catch (const std::exception& e) {
        logger().w(QStringLiteral("Stored listing state not readable"),
                   QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

void FileManagerCubit::onChange(const FileManagerState& state) {
    if (id_.isEmpty() || !store_) return;
    // Selection and select mode are not stored: a change of only those writes
    // nothing.
    if (persisted_ && persisted_->samePersistedFields(state)) return;
    // The stored form of a large listing is a large value: the changes of one
    // short period (a burst of pages, tag merges and additions) are written once.
    if (!persistTimer_) persistTimer_ = clock_.createTimer();
    if (!persistTimer_->isActive())
        persistTimer_->start(persistDelay_, false, [this] { persist(); });
}

void FileManagerCubit::persist() {
    if (persistTimer_) persistTimer_->stop();
    if (id_.isEmpty() || !store_) return;
    if (persisted_ && persisted_->samePersistedFields(state())) return;
    QElapsedTimer took;
    took.start();
    // Streamed to the store: a large listing's text is never built whole.
    store_->writeWith(token_, [this](JsonTextWriter& w) { state().writeStoreText(w); });
    persisted_ = state();
    persistDelay_ =
        std::clamp(std::chrono::milliseconds(took.elapsed() * 10), kPersistDelay, kMaxPersistDelay);
}

void FileManagerCubit::flush() {
    if (persistTimer_ && persistTimer_->isActive()) persist();
}

void FileManagerCubit::clear() {
    if (persistTimer_) persistTimer_->stop();
    persisted_.reset();
    if (!id_.isEmpty() && store_) store_->remove(token_);
}

void FileManagerCubit::close() {
    flush();
    closed_ = true;
    listing_.cancel();
}

void FileManagerCubit::abandon() {
    if (persistTimer_) persistTimer_->stop();
    closed_ = true;
}

void FileManagerCubit::setError(std::exception_ptr error) {
    const ListingError info = describeListingError(error);
    update([&](FileManagerState& s) {
        s.hasError = true;
        s.errorMessage = info.message;
        s.exceptionCode = info.code;
    });
}

// Selection, sorting, filter and view mode.

void FileManagerCubit::setSelected(IdList directoryIds, IdList fileIds) {
    update([&](FileManagerState& s) {
        s.selectedDirectories = std::move(directoryIds);
        s.selectedFiles = std::move(fileIds);
    });
}

void FileManagerCubit::toogleSelectItem(bool isFolder, const QString& id) {
    update([&](FileManagerState& s) {
        auto& list = isFolder ? s.selectedDirectories : s.selectedFiles;
        list = list.value_or(SelectedIds{}).toggled(id);
        // Both lists exist after a toggle, as after any selection.
        if (!s.selectedDirectories) s.selectedDirectories = SelectedIds{};
        if (!s.selectedFiles) s.selectedFiles = SelectedIds{};
    });
}

void FileManagerCubit::setSelectMode(bool value) {
    update([&](FileManagerState& s) { s.selectMode = value; });
}

void FileManagerCubit::setSorting(std::optional<SortColumnDetails> column) {
    const auto& current = state().sortColumnDetails;
    const bool needsListing = current.has_value() && current != column;
    update([&](FileManagerState& s) { s.sortColumnDetails = std::move(column); });
    if (needsListing) reload();
}

QCoro::Task<void> FileManagerCubit::filter(std::optional<QString> text) {
    update([&](FileManagerState& s) { s.directoryFilter = std::move(text); });
    co_await reload();
}

void FileManagerCubit::setViewMode(DirectoryViewMode mode) {
    update([&](FileManagerState& s) {
        if (isTileLayout(s.viewMode) != isTileLayout(mode)) {
            s.selectMode = false;
            s.selectedDirectories = SelectedIds{};
            s.selectedFiles = SelectedIds{};
        }
        s.viewMode = mode;
    });
}

}  // namespace corvanta
