/*
 * Gives the properties dialog one interface for stepping through a folder listing or the hits of a
 * smart search. Both adapters keep no list of their own: lookups read the cubit's current state,
 * and the cubit's change signal is passed on as changed(). The folder adapter shares ownership of
 * its listing, while the search adapter only watches its cubit and reports an empty, busy list
 * once that is gone.
 */
#include "features/properties/cubit/properties_view/properties_navigation.h"

#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/smart_search/cubit/smart_search/smart_search_cubit.h"

#include <QPointer>

namespace corvanta {
namespace {

class FolderNavigation : public PropertiesNavigation {
public:
    // The listing must not be null, because it is used for the connection at once;
    // folderNavigation() checks this before it builds the object.
    explicit FolderNavigation(std::shared_ptr<FileManagerCubit> listing)
        : listing_(std::move(listing)) {
        connect(listing_.get(), &CubitBase::changed, this, &PropertiesNavigation::changed);
    }
    bool isSearch() const override { return false; }
    int count() const override { return int(listing_->state().sortedFiles().size()); }
    std::optional<PropertiesNavigationEntry> at(int position) const override {
        const auto& files = listing_->state().sortedFiles();
        if (position < 0 || position >= int(files.size())) return std::nullopt;
        return PropertiesNavigationEntry{files[std::size_t(position)], std::nullopt, false};
    }
    std::optional<int> indexOf(const QString& id) const override {
        const auto& files = listing_->state().sortedFiles();
        for (std::size_t i = 0; i < files.size(); ++i)
            if (files[i].id == id) return int(i);
        return std::nullopt;
    }
    QCoro::Task<void> reloadItem(QString id) override {
        // The local copy keeps the listing alive through the wait, even when this object is
        // destroyed before the tags have arrived.
        std::shared_ptr<FileManagerCubit> listing = listing_;
        co_await listing->reloadTagsOf(std::move(id));
    }
    void itemRenamed(const QString& id, const RenamedItem& renamed) override {
        // Shared ownership keeps the cubit's memory but not its activity: it may already be closed
        // while the dialog is still open, and is then left alone.
        if (!listing_->isClosed()) listing_->refreshItem(false, id, renamed.name, renamed.id);
    }
    void itemDeleted(const QString&) override {
        if (!listing_->isClosed()) listing_->reload(false);
    }

private:
    std::shared_ptr<FileManagerCubit> listing_;
};

class SearchNavigation : public PropertiesNavigation {
public:
    explicit SearchNavigation(SmartSearchCubit& search) : search_(&search) {
        connect(search_, &CubitBase::changed, this, &PropertiesNavigation::changed);
    }
    bool isSearch() const override { return true; }
    int count() const override { return search_ ? search_->state().searchResult.slotCount : 0; }
    int total() const override { return search_ ? search_->state().searchResult.totalItems : 0; }
    bool busy() const override {
        // A vanished search counts as busy, so canNavigate() refuses moves in both directions.
        if (!search_) return true;
        const auto& s = search_->state();
        return s.userIsTyping || s.searchResult.curPageLoading() || s.isSilentLoading;
    }
    std::optional<PropertiesNavigationEntry> at(int position) const override {
        if (!search_ || position < 0 || position >= count()) return std::nullopt;
        // The hit is copied into the entry, so the entry stays valid when the results are loaded
        // again.
        const BackEndExternalDocumentResult* hit = search_->state().searchResult.at(position);
        if (!hit) return std::nullopt;
        return PropertiesNavigationEntry{std::nullopt, *hit, hit->isFolder};
    }
    std::optional<int> indexOf(const QString& id) const override {
        if (!search_) return std::nullopt;
        return search_->state().searchResult.positionOf(id);
    }
    QCoro::Task<void> loadPage(int page) override {
        QPointer<SmartSearchCubit> search = search_;
        if (search) co_await search->loadPage(page, true);
    }
    QCoro::Task<void> reloadItem(QString id) override {
        QPointer<SmartSearchCubit> search = search_;
        if (search) co_await search->reloadItem(id);
    }
    void itemRenamed(const QString& id, const RenamedItem& renamed) override {
        // Only the new name is passed on, looked up by the id; the folder listing is also given
        // renamed.id.
        if (search_) search_->setResultAsRenamed(id, renamed.name);
    }
    void itemDeleted(const QString& id) override {
        if (search_) search_->setResultAsDeleted(id);
    }

private:
    QPointer<SmartSearchCubit> search_;
};

}  // namespace

std::unique_ptr<PropertiesNavigation> folderNavigation(std::shared_ptr<FileManagerCubit> listing) {
    if (!listing) return nullptr;
    return std::make_unique<FolderNavigation>(std::move(listing));
}

std::unique_ptr<PropertiesNavigation> searchNavigation(SmartSearchCubit& search) {
    return std::make_unique<SearchNavigation>(search);
}

}  // namespace corvanta
