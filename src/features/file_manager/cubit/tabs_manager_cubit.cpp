/*
 * The state is a list of panes, each a list of tabs, plus a map from pane index to the id of the
 * tab open there. Changes are made on a copy of the state, which is then emitted, so panes and map
 * have to be brought in step before the emit. Methods that take a tab first find its pane by value
 * and do nothing when no equal record is there. Closing tabs also removes their stored listings.
 */
#include "features/file_manager/cubit/tabs_manager_cubit.h"

#include <QUuid>

#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/storage/repositories/i_file_manager_repository.h"

namespace corvanta {
namespace {

// The id is part of the listing's storage key, which has no connection id in it, so it must be
// unique across connections too.
QString newTabId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

}  // namespace

void TabsManagerCubit::clearStoredListing(const QString& tabId) {
    if (listings_) {
        if (auto holder = listings_->getCubit(tabId)) {
            // Its tab is gone: a later change must not write the entry back.
            holder->clear();
            holder->close();
        }
    }
    // Runs with or without a registered holder: the entry may come from an earlier run.
    storage().remove(FileManagerCubit::kStoragePrefix + tabId.toStdString());
}

TabsManagerCubit::TabsManagerCubit(CorvantaHydratedStorage& store, FileManagerSingleton* listings,
                                   QString connectionId, QObject* parent)
    : HydratedCubit<TabsManagerState>(store, {}, kStoragePrefix, connectionId, parent),
      listings_(listings),
      id_(std::move(connectionId)) {
    // Called from here because, while the base is being constructed, a virtual call would not
    // reach the fromJson below.
    hydrate();
}

std::optional<TabsManagerState> TabsManagerCubit::fromJson(const json& value) const {
    return TabsManagerState::fromJson(value);
}

std::optional<json> TabsManagerCubit::toJson(const TabsManagerState& state) const {
    // A closed holder writes nothing more.
    if (closed_) return std::nullopt;
    return state.toJson();
}

int TabsManagerCubit::findTabViewIndex(const FileManagerTab& tab) const {
    const auto& panes = state().tabViews;
    for (std::size_t p = 0; p < panes.size(); ++p)
        if (std::find(panes[p].begin(), panes[p].end(), tab) != panes[p].end()) return int(p);
    return -1;
}

FileManagerTab TabsManagerCubit::openNewTab(std::optional<int> paneIndex) {
    TabsManagerState next = state();
    // The map has one entry per pane, so two panes give 1, the last one. An empty state gives -1,
    // which is replaced below.
    int pane = paneIndex.value_or(int(next.openTabs.size()) - 1);
    FileManagerTab tab{newTabId(), std::nullopt, std::nullopt};
    if (next.tabViews.empty()) {
        next.tabViews.push_back({tab});
        pane = 0;
    } else {
        // An index outside the panes means the last pane.
        if (pane < 0 || pane >= int(next.tabViews.size())) pane = int(next.tabViews.size()) - 1;
        next.tabViews[std::size_t(pane)].push_back(tab);
    }
    next.openTabs[pane] = tab.id;
    emit(std::move(next));
    return tab;
}

FileManagerTab TabsManagerCubit::openNewTabView() {
    TabsManagerState next = state();
    next.tabViews.emplace_back();
    const int pane = int(next.tabViews.size()) - 1;
    // Listeners see two states: one with an empty pane, then one with its tab.
    emit(std::move(next));
    // The index must be passed: the new pane has no entry in openTabs yet, so the default would
    // pick the pane before it.
    return openNewTab(pane);
}

void TabsManagerCubit::closeTab(const FileManagerTab& tab) {
    const int p = findTabViewIndex(tab);
    if (p < 0) return;
    TabsManagerState next = state();
    TabPane& pane = next.tabViews[std::size_t(p)];
    const auto position = std::find(pane.begin(), pane.end(), tab) - pane.begin();
    pane.erase(pane.begin() + position);
    // `tab` may refer into the current state, so it is not read after the emit below.
    clearStoredListing(tab.id);
    if (!pane.empty()) {
        // The left neighbour opens, or the new first tab if the first was closed: in [A,B,C],
        // closing B opens A and closing A opens B, whichever tab was open before.
        next.openTabs[p] = pane[std::size_t(std::max<qsizetype>(position - 1, 0))].id;
    } else {
        next.tabViews.erase(next.tabViews.begin() + p);
        // Has to go before the renumbering, or this entry and the next pane's would both claim key
        // p. Closing pane 1 of three leaves keys 0 and 2, which become 0 and 1.
        next.openTabs.erase(p);
        // The panes right of the removed one move left by one; so do their keys, for any
        // number of panes.
        std::map<int, QString> renumbered;
        for (auto& [index, id] : next.openTabs) renumbered[index > p ? index - 1 : index] = id;
        next.openTabs = std::move(renumbered);
    }
    const bool noPaneLeft = next.tabViews.empty();
    emit(std::move(next));
    if (noPaneLeft) openNewTabView();
}

void TabsManagerCubit::closeLibTabs(const DocumentLibraryInfo& library) {
    // A copy, since closeTab replaces the state during the loops. Its records still match, as
    // closing one tab alters no other.
    const auto snapshot = state().tabViews;
    for (const auto& pane : snapshot)
        for (const auto& tab : pane)
            if (tab.config && tab.config->lib.id == library.lib.id) closeTab(tab);
}

std::optional<FileManagerTab> TabsManagerCubit::setTabConfig(const FileManagerTab& tab,
                                                             const DocumentLibraryInfo& library) {
    const int p = findTabViewIndex(tab);
    if (p < 0) return std::nullopt;
    TabsManagerState next = state();
    auto& pane = next.tabViews[std::size_t(p)];
    auto it = std::find(pane.begin(), pane.end(), tab);
    it->config = library;
    // Callers need this record for later calls: the one they passed in no longer equals the stored
    // one.
    FileManagerTab updated = *it;
    emit(std::move(next));
    return updated;
}

void TabsManagerCubit::setTabName(const FileManagerTab& tab, std::optional<QString> name) {
    const int p = findTabViewIndex(tab);
    if (p < 0) return;
    TabsManagerState next = state();
    auto& pane = next.tabViews[std::size_t(p)];
    std::find(pane.begin(), pane.end(), tab)->name = std::move(name);
    emit(std::move(next));
}

void TabsManagerCubit::focusTab(const FileManagerTab& tab) {
    const int p = findTabViewIndex(tab);
    if (p < 0) return;
    TabsManagerState next = state();
    next.openTabs[p] = tab.id;
    emit(std::move(next));
}

void TabsManagerCubit::moveTab(int newIndex, int oldIndex, int paneIndex) {
    if (paneIndex < 0 || paneIndex >= int(state().tabViews.size())) return;
    TabsManagerState next = state();
    auto& pane = next.tabViews[std::size_t(paneIndex)];
    if (oldIndex < 0 || oldIndex >= int(pane.size())) return;
    FileManagerTab moved = pane[std::size_t(oldIndex)];
    pane.erase(pane.begin() + oldIndex);
    // Taking the tab out shifts later positions left by one. Moving B in [A,B,C,D] from 1 to 3
    // leaves [A,C,D] and inserts at 2, giving [A,C,B,D].
    int at = oldIndex < newIndex ? newIndex - 1 : newIndex;
    at = std::clamp(at, 0, int(pane.size()));
    pane.insert(pane.begin() + at, std::move(moved));
    emit(std::move(next));
}

std::optional<FileManagerTab> TabsManagerCubit::getFirstTabWithNoConfig() const {
    for (const auto& pane : state().tabViews)
        for (const auto& tab : pane)
            if (!tab.config) return tab;
    return std::nullopt;
}

std::optional<FileManagerTab> TabsManagerCubit::getFirstTabByRepository(
    const IFileManagerRepository& repository) const {
    const QString libraryId = repository.info().lib.id;
    for (const auto& pane : state().tabViews)
        for (const auto& tab : pane)
            if (tab.config && tab.config->lib.id == libraryId) return tab;
    return std::nullopt;
}

void TabsManagerCubit::deleteTabs() {
    emit(TabsManagerState{});
}

void TabsManagerCubit::clearAll() {
    // Needs no copy of the panes, unlike closeLibTabs: clearStoredListing leaves this holder's
    // state alone.
    for (const auto& pane : state().tabViews)
        for (const auto& tab : pane) clearStoredListing(tab.id);
    clear();
}

}  // namespace corvanta
