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
class InAppDownloadCubit;
class InAppFileDownloadingOverlay;
class ItemActionRunner;
class NewsCounterSource;
class NotificationsCubit;
class SmartChatCubit;
namespace file_manager {
class ToolbarCubit;
}

// The holders a home page owns: made with the page, closed when it goes.
struct HomePageHolders {
    HomePageHolders(NewsCounterSource* news, Clock& clock);
    ~HomePageHolders();
    // Which tab's listing the page works in; the file manager tab and the app bar share it.
    std::unique_ptr<file_manager::ToolbarCubit> toolbar;
    // The news counter; null without a source of news.
    std::unique_ptr<NotificationsCubit> notifications;
    // The AI chat of this page; null without a chat client.
    std::unique_ptr<SmartChatCubit> smartChat;
};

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
    // The page of a tab route, given the page's own holders; null when the route has none.
    std::function<QWidget*(const QString& routeName, HomePageHolders& holders)> tabPage;
    std::function<bool(const QString& routeName)> hasTabPage;
    // Navigation hooks shared with the drawer and the bottom bar.
    std::function<void()> addConnection;
    std::function<QWidget*(const TenantInfo&, QWidget*)> workspaceMenu;
    std::function<QWidget*(QWidget*)> favoritesSection;
    std::function<bool()> hasFavorites;
    std::function<void()> openFavoritesSheet;
    // Whose changes `hasFavorites` follows; null: none.
    CubitBase* favorites = nullptr;
    BottomBarActions bottomBar;
    // Empty `newFolder` and `uploadDocument`: run through `itemActions` on the listing selected
    // in the page's toolbar holder.
    UplaodBottomSheet::Actions upload;
    ItemActionRunner* itemActions = nullptr;
    // Empty: whether the page's toolbar holder has a selected listing.
    std::function<bool()> hasSelectedFileManager;
    // The end drawers: the transfers drawer and, on the chat tab, the chat panel.
    std::function<QWidget*(QWidget* parent)> transfersDrawer;
    std::function<QWidget*(QWidget* parent)> chatPanel;
    // The page's AI chat holder (mobile: the panel starts closed), and its threads drawer.
    std::function<std::unique_ptr<SmartChatCubit>(bool mobile)> makeSmartChat;
    std::function<QWidget*(SmartChatCubit& chat)> smartChatDrawer;
    // The uploads: their change signal, their number and whether one runs.
    CubitBase* uploads = nullptr;
    std::function<int()> uploadCount;
    std::function<bool()> uploading;
    // The narrow app bar. Empty `refreshSelected`: reloads the listing selected in the page's
    // toolbar holder, nothing while none is.
    std::function<void()> refreshSelected;
    // Opens the notifications over the page; the page's news counter when it has one.
    std::function<void(QWidget* context, NotificationsCubit* news)> showNotifications;
    std::function<void()> toggleTransfersView;
    std::function<QWidget*(QWidget* parent)> userMenu;
    std::function<QWidget*(QWidget* parent)> searchInput;
    // The drawer's "Global search" entry.
    std::function<void(QWidget* context)> enterSmartSearch;
    std::function<void()> refreshSearch;
    // The source of the page's news counter; null: no counter.
    NewsCounterSource* news = nullptr;
    // Covers the page while an in-app download runs; null: no cover.
    InAppDownloadCubit* inAppDownloads = nullptr;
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
                       HomePageHolders& holders, QWidget* parent = nullptr);
    ~ResponsiveScaffold() override;
    bool isMobile() const { return isMobile_; }
    void setMobile(bool mobile);
    CVAutoTabsScaffold* tabs() const { return tabs_; }
    DesktopWindowAppBar* titleBar() const { return titleBar_; }
    // How many times the frame was laid out anew.
    int relayouts() const { return relayouts_; }
    void openSheet(QWidget* content);
    // Takes the new locale: the frame is laid out anew, the tab pages are kept and told.
    void retranslate();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void replaceTitleBar();
    QWidget* buildBody(QWidget* active);
    QWidget* buildDrawer();
    QWidget* buildEndDrawer(int index);
    QWidget* buildAppBar(TabsRouter& tabs);
    QWidget* buildBottomBar(TabsRouter& tabs);
    void place();
    void onUploadsChanged();
    const HomePageServices& services_;
    const HomeContext& context_;
    HomePageHolders& holders_;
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
    HomePageHolders& holders() { return holders_; }
    // The download cover over the page; null without in-app downloads.
    InAppFileDownloadingOverlay* downloadOverlay() const { return overlay_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fillDefaults();
    HomePageServices services_;
    HomePageHolders holders_;
    HomeContext context_;
    InAppFileDownloadingOverlay* overlay_ = nullptr;
    ResponsiveScaffold* scaffold_ = nullptr;
    std::unique_ptr<HomeStart> start_;
    bool shownOnce_ = false;
};

}  // namespace corvanta
