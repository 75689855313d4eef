/*
 * Shows the page of the active home tab inside a scaffold and swaps it when the router moves to
 * another tab. TabsRouter turns the router's location into a tab index and tab changes into
 * navigation, so a switch comes back through stackChanged and ends in rebuild(). Pages are cached
 * by index and parked in a hidden keeper widget while the scaffold around them is replaced.
 */
#include "corvanta_ui_auto_tabs_scaffold/auto_tabs_scaffold.h"

#include <QVBoxLayout>

#include "app/app_router.h"
#include "corvanta_ui/scaffold.h"

namespace corvanta {

TabsRouter::TabsRouter(AppRouter& router, QStringList routes, int homeIndex)
    : router_(router), routes_(std::move(routes)), homeIndex_(homeIndex) {}

// The first match whose route name is a tab wins. Without one, a home index of 1 among three tabs
// gives 1, a home index of -1 gives 0, and an empty tab list gives -1.
int TabsRouter::activeIndex() const {
    if (const StackEntry* entry = router_.current()) {
        for (const RouteMatch& match : entry->matches) {
            const int index = routes_.indexOf(match.route->name);
            if (index >= 0) return index;
        }
    }
    if (homeIndex_ >= 0 && homeIndex_ < routes_.size()) return homeIndex_;
    return routes_.isEmpty() ? -1 : 0;
}

void TabsRouter::setActiveIndex(int index) {
    if (index < 0 || index >= routes_.size() || index == activeIndex()) return;
    router_.navigateToHomeChild(routes_.at(index));
}

CVAutoTabsScaffold::CVAutoTabsScaffold(AppRouter& router, Options options,
                                       WindowEffectSink* effects, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      effects_(effects),
      tabs_(router, options_.routes, options_.homeIndex),
      keeper_(new QWidget(this)) {
    setAccessibleName(QStringLiteral("Home"));
    keeper_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!options_.lazyLoad)
        for (int i = 0; i < options_.routes.size(); ++i) pageOf(i);
    // Navigation within the same tab also changes the stack; comparing indexes keeps the current
    // scaffold then.
    connect(&router, &AppRouter::stackChanged, this, [this] {
        if (tabs_.activeIndex() != shownIndex_) rebuild();
    });
    rebuild();
}

QWidget* CVAutoTabsScaffold::page(int index) const {
    const auto it = pages_.find(index);
    return it == pages_.end() ? nullptr : it->second.data();
}

QWidget* CVAutoTabsScaffold::pageOf(int index) {
    // The cache holds QPointers, so a page destroyed elsewhere reads as null and is built again.
    if (QWidget* existing = page(index)) return existing;
    QWidget* built =
        options_.pageBuilder ? options_.pageBuilder(options_.routes.at(index)) : new QWidget();
    built->setParent(keeper_);
    pages_[index] = built;
    return built;
}

void CVAutoTabsScaffold::rebuild() {
    const int index = tabs_.activeIndex();
    // Pages live on in the keeper while the old frame goes away.
    for (auto& [i, p] : pages_)
        if (p) p->setParent(keeper_);
    if (scaffold_) {
        scaffold_->hide();
        // Deferred because the rebuild may have been started by a control inside this very
        // scaffold.
        scaffold_->deleteLater();
        scaffold_ = nullptr;
    }
    shownIndex_ = index;
    QWidget* active = index >= 0 ? pageOf(index) : nullptr;
    // Changing a widget's parent hides it, so the page has to be shown again.
    if (active) active->show();
    CVScaffold::Parts parts;
    parts.appBar = options_.appBarBuilder ? options_.appBarBuilder(tabs_) : nullptr;
    parts.body = options_.transitionBuilder ? options_.transitionBuilder(active) : active;
    parts.drawer = options_.drawerBuilder ? options_.drawerBuilder(active) : nullptr;
    parts.endDrawer = options_.endDrawerBuilder ? options_.endDrawerBuilder(index) : nullptr;
    parts.bottomNavigationBar =
        options_.bottomNavigationBuilder ? options_.bottomNavigationBuilder(tabs_) : nullptr;
    parts.permanentDrawer = options_.permanentDrawer;
    scaffold_ = new CVScaffold(parts, effects_, this);
    layout()->addWidget(scaffold_);
}

}  // namespace corvanta
