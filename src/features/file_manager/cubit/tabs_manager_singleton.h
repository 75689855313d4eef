#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>
#include <vector>

#include "features/file_manager/cubit/ordered_registry.h"

namespace corvanta {

class TabsManagerCubit;

// The tabs holder of every connection, made and restored on first request.
class TabsManagerSingleton {
public:
    TabsManagerSingleton();
    ~TabsManagerSingleton();

    TabsManagerCubit& getTabsManagerCubit(const QString& connectionId);
    // Sign-out: clears every holder's stored tabs and listings, then forgets the holders.
    QCoro::Task<void> clearTabs();

private:
    OrderedRegistry<TabsManagerCubit> holders_;
    // Forgotten holders stay alive: screens may still hold them until they close.
    std::vector<std::shared_ptr<TabsManagerCubit>> retired_;
};

}  // namespace corvanta
