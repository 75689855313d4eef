#include "features/file_manager/cubit/tabs_manager_singleton.h"

#include "features/file_manager/cubit/tabs_manager_cubit.h"

namespace corvanta {

TabsManagerSingleton::TabsManagerSingleton() = default;
TabsManagerSingleton::~TabsManagerSingleton() = default;

TabsManagerCubit& TabsManagerSingleton::getTabsManagerCubit(const QString& connectionId) {
    if (auto holder = holders_.get(connectionId)) return *holder;
    auto holder = std::make_shared<TabsManagerCubit>(connectionId);
    holders_.set(connectionId, holder);
    return *holder;
}

QCoro::Task<void> TabsManagerSingleton::clearTabs() {
    for (const auto& holder : holders_.values()) {
        holder->clearAll();
        retired_.push_back(holder);
    }
    holders_.clear();
    co_return;
}

}  // namespace corvanta
