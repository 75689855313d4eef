#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/home/utils/home_start.h"
#include "features/home/widget/bottom_bar.h"
#include "features/home/widget/home_context.h"

namespace corvanta {

class AppRouter;
class CVAutoTabsScaffold;
class CubitBase;
class HomeStart;
class WindowEffectSink;

// What the home page is given; hooks of features that have not landed stay empty and their
// controls dimmed or absent.
struct HomePageServices {
    HomePageServices(AppRouter& router, DocumentLibrariesCubit& libraries,
                     DrawerResizeCubit& drawerResize, const HomeLaunchers& launchers, Clock& clock)
        : router(router),
          libraries(libraries),
          drawerResize(drawerResize),
          launchers(launchers),
          clock(clock) {}
    AppRouter& router;
    DocumentLibrariesCubit& libraries;
    DrawerResizeCubit& drawerResize;
    const HomeLaunchers& launchers;
    Clock& clock;
    WindowEffectSink* effects = nullptr;
    // The page of a tab route; null when the route has none.
    std::function<QWidget*(const QString& routeName)> tabPage;
    std::function<bool(const QString& routeName)> hasTabPage;
    // Navigation hooks shared with the drawer and the bottom bar.
    std::function<void()> addConnection;
    std::function<QWidget*(const TenantInfo&, QWidget*)> workspaceMenu;
    std::function<QWidget*(QWidget*)> favoritesSection;
    std::function<bool()> hasFavorites;
    std::function<void()> openFavoritesSheet;
    BottomBarActions bottomBar;
    UplaodBottomSheet::Actions upload;
    std::function<bool()> hasSelectedFileManager;
    // The end drawers: the transfers drawer and, on the chat tab, the chat panel.
    std::function<QWidget*(QWidget* parent)> transfersDrawer;
    std::function<QWidget*(QWidget* parent)> chatPanel;
    // The uploads: their change signal and their number.
    CubitBase* uploads = nullptr;
    std::function<int()> uploadCount;
    // The narrow app bar.
    std::function<void()> refreshSelected;
    std::function<void()> showNotifications;
    std::function<void()> toggleTransfersView;
    std::function<QWidget*(QWidget* parent)> userMenu;
    std::function<QWidget*(QWidget* parent)> searchInput;
    std::function<void()> refreshSearch;
    // Toasts show over this page from its start on; null is handed when it goes.
    std::function<void(QWidget* context)> setToastContext;
    HomeStartHooks start;
};

// The title-bar strip: a drag area and the window buttons.
class DesktopWindowAppBar : public QWidget {
public:
    static constexpr int kHeight = 31;
    explicit DesktopWindowAppBar(std::optional<QColor> background, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> background_;
};

// The page frame that follows the window's width: a permanent drawer on wide windows, an app
// bar and a bottom bar below 768 px. Crossing the breakpoint lays the frame out anew and keeps
// the tab pages.
class ResponsiveScaffold : public QWidget {
public:
    ResponsiveScaffold(const HomePageServices& services, const HomeContext& context,
                       QWidget* parent = nullptr);
    ~ResponsiveScaffold() override;
    bool isMobile() const { return isMobile_; }
    void setMobile(bool mobile);
    CVAutoTabsScaffold* tabs() const { return tabs_; }
    DesktopWindowAppBar* titleBar() const { return titleBar_; }
    // How many times the frame was laid out anew.
    int relayouts() const { return relayouts_; }
    void openSheet(QWidget* content);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildBody(QWidget* active);
    QWidget* buildDrawer();
    QWidget* buildEndDrawer(int index);
    QWidget* buildAppBar(TabsRouter& tabs);
    QWidget* buildBottomBar(TabsRouter& tabs);
    void place();
    void onUploadsChanged();
    const HomePageServices& services_;
    const HomeContext& context_;
    // The tabs as the navigation sees them; usable while the tabs scaffold is being built.
    std::unique_ptr<TabsRouter> router_;
    CVAutoTabsScaffold* tabs_ = nullptr;
    DesktopWindowAppBar* titleBar_ = nullptr;
    bool isMobile_ = false;
    int relayouts_ = 0;
    int lastUploads_ = 0;
};

// The page of the home route: the frame, the start steps and the listeners.
class HomePage : public QWidget {
public:
    explicit HomePage(HomePageServices services, QWidget* parent = nullptr);
    ~HomePage() override;
    ResponsiveScaffold* scaffold() const { return scaffold_; }
    HomeStart& start() const { return *start_; }
    const HomeContext& context() const { return context_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    HomePageServices services_;
    HomeContext context_;
    ResponsiveScaffold* scaffold_ = nullptr;
    std::unique_ptr<HomeStart> start_;
    bool shownOnce_ = false;
};

}  // namespace corvanta
