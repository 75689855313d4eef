/*
 * Hands out one tabs holder per connection id, building it on the first request and returning the
 * same object afterwards. Sign-out and reload both move the holders from the registry to a retired
 * list, so references given out earlier stay valid while the next request builds a new holder.
 */
#include "features/file_manager/cubit/tabs_manager_singleton.h"

#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/cubit/tabs_manager_cubit.h"

namespace corvanta {

TabsManagerSingleton::TabsManagerSingleton(CorvantaHydratedStorage& store,
                                           FileManagerSingleton* listings)
    : store_(store), listings_(listings) {}
TabsManagerSingleton::~TabsManagerSingleton() = default;

TabsManagerCubit& TabsManagerSingleton::getTabsManagerCubit(const QString& connectionId) {
    if (auto holder = holders_.get(connectionId)) return *holder;
    auto holder = std::make_shared<TabsManagerCubit>(store_, listings_, connectionId);
    holders_.set(connectionId, holder);
    return *holder;
}

QCoro::Task<void> TabsManagerSingleton::clearTabs() {
    for (const auto& holder : holders_.values()) holder->close();
    if (listings_) listings_->closeCubits();
    for (const auto& holder : holders_.values()) {
        holder->clearAll();
        // The list shares ownership, so the object outlives the clearing of the registry below.
        retired_.push_back(holder);
    }
    holders_.clear();
    co_return;
}

void TabsManagerSingleton::reload() {
    for (const auto& holder : holders_.values()) {
        holder->close();
        retired_.push_back(holder);
    }
    holders_.clear();
    if (listings_) listings_->abandonCubits();
}

QCoro::Task<void> TabsManagerSingleton::deleteTabs(const QString& tenantId) {
    // A connection whose holder was not requested before gets one made here, just to have its tabs
    // deleted.
    getTabsManagerCubit(tenantId).deleteTabs();
    co_return;
}

void TabsManagerSingleton::closeLibTabs(const QString& tenantId,
                                        const DocumentLibraryInfo& library) {
    getTabsManagerCubit(tenantId).closeLibTabs(library);
}

}  // namespace corvanta
