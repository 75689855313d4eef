#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <functional>
#include <map>

namespace corvanta {

class AppRouter;
class CVScaffold;
class WindowEffectSink;

// The home page's view of the router: which of its tab routes is active, and switching tabs.
class TabsRouter {
public:
    TabsRouter(AppRouter& router, QStringList routes, int homeIndex);
    // The tab of the router's current location; the home tab (or the first) when none matches.
    int activeIndex() const;
    void setActiveIndex(int index);
    const QStringList& routes() const { return routes_; }

private:
    AppRouter& router_;
    QStringList routes_;
    int homeIndex_;
};

// A scaffold whose body is the page of the active home tab. Every opened tab's page stays
// alive; with `lazyLoad` a page is built when its tab is first shown.
class CVAutoTabsScaffold : public QWidget {
public:
    struct Options {
        QStringList routes;  // child route names of the home route, in tab order
        std::function<QWidget*(const QString& routeName)> pageBuilder;
        std::chrono::milliseconds animationDuration{300};
        bool lazyLoad = true;
        int homeIndex = -1;  // −1: no home tab to fall back to
        // Each gives its part of the page; the body builder gets the active tab's page.
        std::function<QWidget*(QWidget* activePage)> transitionBuilder;
        std::function<QWidget*(QWidget* activePage)> drawerBuilder;
        std::function<QWidget*(int activeIndex)> endDrawerBuilder;
        std::function<QWidget*(TabsRouter& tabs)> appBarBuilder;
        std::function<QWidget*(TabsRouter& tabs)> bottomNavigationBuilder;  // optional
        bool permanentDrawer = false;
    };
    CVAutoTabsScaffold(AppRouter& router, Options options, WindowEffectSink* effects,
                       QWidget* parent = nullptr);

    TabsRouter& tabsRouter() { return tabs_; }
    // Whether the drawer lies beside the body; takes effect at the next rebuild.
    void setPermanentDrawer(bool permanent) { options_.permanentDrawer = permanent; }
    CVScaffold* scaffold() const { return scaffold_; }
    // The page of a tab when it was built.
    QWidget* page(int index) const;
    // Rebuilds the scaffold around the active tab (after a change of layout).
    void rebuild();

private:
    QWidget* pageOf(int index);
    Options options_;
    WindowEffectSink* effects_;
    TabsRouter tabs_;
    QWidget* keeper_;  // holds the pages of tabs not shown
    std::map<int, QPointer<QWidget>> pages_;
    CVScaffold* scaffold_ = nullptr;
    int shownIndex_ = -1;
};

}  // namespace corvanta
