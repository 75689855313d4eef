#pragma once

#include <QString>
#include <optional>

#include "features/file_manager/cubit/tabs_manager_state.h"
#include "utils/hydrated_cubit.h"

namespace corvanta {

class FileManagerSingleton;
class IFileManagerRepository;

// The tabs and panes of one connection, stored under "TabsManagerCubit" plus the connection
// id. Tabs are found by value: pass the record from the current state. A closed tab's listing
// is deleted from the store and its holder in `listings` (when given) is stopped.
class TabsManagerCubit : public HydratedCubit<TabsManagerState> {
public:
    static constexpr const char* kStoragePrefix = "TabsManagerCubit";

    TabsManagerCubit(CorvantaHydratedStorage& store, FileManagerSingleton* listings,
                     QString connectionId, QObject* parent = nullptr);

    const QString& id() const { return id_; }

    // Appends a new tab to the pane (the last pane without an index) and opens it there.
    FileManagerTab openNewTab(std::optional<int> paneIndex = std::nullopt);
    // A new pane with a new tab.
    FileManagerTab openNewTabView();
    void closeTab(const FileManagerTab& tab);
    void closeLibTabs(const DocumentLibraryInfo& library);
    std::optional<FileManagerTab> setTabConfig(const FileManagerTab& tab,
                                               const DocumentLibraryInfo& library);
    void setTabName(const FileManagerTab& tab, std::optional<QString> name);
    void focusTab(const FileManagerTab& tab);
    // Reorderable-list convention: `newIndex` counts positions before the removal.
    void moveTab(int newIndex, int oldIndex, int paneIndex);
    std::optional<FileManagerTab> getFirstTabWithNoConfig() const;
    std::optional<FileManagerTab> getFirstTabByRepository(
        const IFileManagerRepository& repository) const;
    // Empties the tabs; their stored listings stay.
    void deleteTabs();
    // Deletes the stored listing of every tab, then this holder's own entry.
    void clearAll();
    // Stores nothing more: the holder is being forgotten (sign-out).
    void close() { closed_ = true; }
    bool isClosed() const { return closed_; }

protected:
    std::optional<TabsManagerState> fromJson(const json& value) const override;
    std::optional<json> toJson(const TabsManagerState& state) const override;

private:
    // Index of the first pane holding a tab equal to `tab`, or -1.
    int findTabViewIndex(const FileManagerTab& tab) const;
    // Deletes the stored listing state of a tab and stops its registered holder from writing
    // it again.
    void clearStoredListing(const QString& tabId);
    FileManagerSingleton* listings_;
    QString id_;
    bool closed_ = false;
};

}  // namespace corvanta
