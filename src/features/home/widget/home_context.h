#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace corvanta {

class CubitBase;

class Clock;
class DocumentLibrariesCubit;
class DrawerResizeCubit;
class HomeLaunchers;
class TabsRouter;
struct TenantInfo;

// What the home page's navigation surfaces share. The hooks belong to features that plug into
// the page; an empty hook leaves its control dimmed or absent.
struct HomeContext {
    DocumentLibrariesCubit& libraries;
    DrawerResizeCubit& drawerResize;
    Clock& clock;
    const HomeLaunchers& launchers;
    // Whether a tab route has a page of its own; entries of tabs without one are dimmed.
    std::function<bool(const QString& routeName)> hasTabPage;
    // Opens the add-connection dialog.
    std::function<void()> addConnection;
    // The settings menu of the selected connection's entry.
    std::function<QWidget*(const TenantInfo& connection, QWidget* parent)> workspaceMenu;
    // The favourites section of the drawer; null when there are no favourites.
    std::function<QWidget*(QWidget* parent)> favoritesSection;
    // The favourites star of the bottom bar: shown while `hasFavorites` answers true.
    std::function<bool()> hasFavorites;
    std::function<void()> openFavoritesSheet;
    // Enters the global search (its checks, first search and focus); empty: the drawer's entry
    // only switches to the search tab.
    std::function<void(QWidget* context)> enterSmartSearch = {};
    // The favourites' holder: `hasFavorites` is asked again at each of its changes; null: only
    // when the connections change.
    CubitBase* favorites = nullptr;
};

// The tab routes of the home page, in tab order.
inline const char* const kHomeTabRoutes[] = {"FileManagerRouter", "SmartSearchTabRoute",
                                             "TaskBoardRoute", "SmartChatRoute"};

}  // namespace corvanta
