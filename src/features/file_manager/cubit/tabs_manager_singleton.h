#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>
#include <vector>

#include "features/document_library/interfaces/document_library_services.h"
#include "features/file_manager/cubit/ordered_registry.h"

namespace corvanta {

class CorvantaHydratedStorage;
class FileManagerSingleton;
class TabsManagerCubit;

// The tabs holder of every connection, made and restored on first request.
class TabsManagerSingleton : public ITabsManagerRegistry {
public:
    // `listings`: the registry of the tabs' listing holders (null: none are registered).
    TabsManagerSingleton(CorvantaHydratedStorage& store, FileManagerSingleton* listings);
    ~TabsManagerSingleton() override;

    TabsManagerCubit& getTabsManagerCubit(const QString& connectionId);
    // Sign-out: closes every tabs holder and every registered listing holder first, so that
    // neither a pending write nor a late answer stores anything again, then clears every
    // holder's stored tabs and listings and forgets the holders.
    QCoro::Task<void> clearTabs() override;
    // A workspace load replaced the store's content: closes every tabs and listing holder
    // without writing and forgets them, so that the next request makes them from the store.
    void reload();

    // The connection registry's side.
    QCoro::Task<void> deleteTabs(const QString& tenantId) override;
    void closeLibTabs(const QString& tenantId, const DocumentLibraryInfo& library) override;

private:
    CorvantaHydratedStorage& store_;
    FileManagerSingleton* listings_;
    OrderedRegistry<TabsManagerCubit> holders_;
    // Forgotten holders stay alive: screens may still hold them until they close.
    std::vector<std::shared_ptr<TabsManagerCubit>> retired_;
};

}  // namespace corvanta
