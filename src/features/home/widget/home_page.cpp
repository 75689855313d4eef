#include "features/home/widget/home_page.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "corvanta_branding/logos.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/material_icons.h"
#include "corvanta_ui/scaffold.h"
#include "corvanta_ui_auto_tabs_scaffold/auto_tabs_scaffold.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/home/cubit/drawer_resize_cubit.h"
#include "features/home/utils/home_launchers.h"
#include "features/home/widget/navigation_drawer.h"
#include "layout_utils/layout_utils.h"
#include "utils/localization.h"
#include "widgets/window_buttons.h"

namespace corvanta {

namespace {
constexpr int kWideBodyTop = 25;

// The active tab's page with the left drawer's resize handle over its left edge.
class HomeBody : public QWidget {
public:
    HomeBody(QWidget* page, bool mobile, DrawerResizeCubit& resize, bool withHandle)
        : handle_(withHandle ? new DrawerResizeHandle(resize, true, this) : nullptr) {
        setObjectName(QStringLiteral("homeBody"));
        setAutoFillBackground(true);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, mobile ? 0 : kWideBodyTop, 0, 0);
        if (page) column->addWidget(page);
        if (handle_) handle_->raise();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (!handle_) return;
        handle_->move(2 - handle_->width() / 2 + 1, (height() - handle_->height()) / 2);
        handle_->raise();
    }

private:
    DrawerResizeHandle* handle_;
};

CVButton* appBarButton(const QString& label, char16_t glyph, std::function<void()> action,
                       int padding, QWidget* parent) {
    auto* button = new CVButton(CVButtonVariant::text, parent);
    button->setChildGlyph(glyph);
    button->setToolTip(label);
    button->setAccessibleName(label);
    button->setContentsMargins(padding, 0, padding, 0);
    button->setEnabled(static_cast<bool>(action));
    if (action) QObject::connect(button, &QAbstractButton::clicked, parent, std::move(action));
    return button;
}
}  // namespace

// ---- DesktopWindowAppBar

DesktopWindowAppBar::DesktopWindowAppBar(std::optional<QColor> background, QWidget* parent)
    : QWidget(parent), background_(background) {
    setObjectName(QStringLiteral("desktopWindowAppBar"));
    setAccessibleName(corvanta::tr("home.title_bar"));
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 6, 0);
    row->setSpacing(0);
    // The free width is the window's drag area (the application root moves the window).
    row->addStretch(1);
    row->addWidget(new WindowButtons(this), 0, Qt::AlignTop);
}

void DesktopWindowAppBar::paintEvent(QPaintEvent*) {
    if (!background_) return;
    QPainter painter(this);
    painter.fillRect(rect(), *background_);
}

// ---- ResponsiveScaffold

ResponsiveScaffold::ResponsiveScaffold(const HomePageServices& services, const HomeContext& context,
                                       QWidget* parent)
    : QWidget(parent), services_(services), context_(context) {
    setObjectName(QStringLiteral("responsiveScaffold"));
    const QWidget* top = parent ? parent->window() : nullptr;
    isMobile_ = top && top->width() > 0 ? checkIsMobileWidth(top->width()) : checkIsMobile();
    CVAutoTabsScaffold::Options options;
    for (const char* route : kHomeTabRoutes) options.routes << QString::fromLatin1(route);
    options.homeIndex = 0;
    router_ = std::make_unique<TabsRouter>(services_.router, options.routes, options.homeIndex);
    options.lazyLoad = true;
    options.pageBuilder = [this](const QString& route) -> QWidget* {
        QWidget* page = services_.tabPage ? services_.tabPage(route) : nullptr;
        if (page) return page;
        // A section not available yet: the frame with an empty body.
        auto* empty = new QWidget;
        empty->setObjectName(route);
        empty->setAccessibleName(route);
        return empty;
    };
    options.transitionBuilder = [this](QWidget* active) { return buildBody(active); };
    options.drawerBuilder = [this](QWidget*) { return buildDrawer(); };
    options.endDrawerBuilder = [this](int index) { return buildEndDrawer(index); };
    options.appBarBuilder = [this](TabsRouter& tabs) { return buildAppBar(tabs); };
    options.bottomNavigationBuilder = [this](TabsRouter& tabs) { return buildBottomBar(tabs); };
    options.permanentDrawer = !isMobile_;
    tabs_ = new CVAutoTabsScaffold(services_.router, std::move(options), services_.effects, this);
    titleBar_ = new DesktopWindowAppBar(std::nullopt, this);
    if (services_.uploads && services_.uploadCount) {
        lastUploads_ = services_.uploadCount();
        connect(services_.uploads, &CubitBase::changed, this, [this] { onUploadsChanged(); });
    }
    // The listener counts 768 itself as wide, the first layout as narrow: at exactly 768 the
    // frame keeps the layout it has.
    new BreakpointListener(this, [this](bool mobile) {
        if (window()->width() != 768) setMobile(mobile);
    });
    place();
}

ResponsiveScaffold::~ResponsiveScaffold() {
    // The navigation below holds the tabs router: it goes first.
    delete tabs_;
}

void ResponsiveScaffold::setMobile(bool mobile) {
    if (mobile == isMobile_) return;
    isMobile_ = mobile;
    tabs_->setPermanentDrawer(!mobile);
    tabs_->rebuild();
    ++relayouts_;
    // The strip takes the card colour over narrow windows.
    delete titleBar_;
    titleBar_ = new DesktopWindowAppBar(
        mobile ? std::optional<QColor>(palette().color(QPalette::Base)) : std::nullopt, this);
    titleBar_->show();
    place();
}

void ResponsiveScaffold::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void ResponsiveScaffold::place() {
    const int top = isMobile_ ? DesktopWindowAppBar::kHeight : 0;
    tabs_->setGeometry(0, top, width(), std::max(0, height() - top));
    titleBar_->setGeometry(0, 0, width(), DesktopWindowAppBar::kHeight);
    titleBar_->raise();
}

QWidget* ResponsiveScaffold::buildBody(QWidget* active) {
    const bool drawerShown = !isMobile_ && context_.libraries.appMode() != AppMode::sharing;
    return new HomeBody(active, isMobile_, context_.drawerResize, drawerShown);
}

QWidget* ResponsiveScaffold::buildDrawer() {
    if (isMobile_) return nullptr;
    if (context_.libraries.appMode() == AppMode::sharing) {
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("emptyDrawer"));
        empty->setFixedWidth(0);
        return empty;
    }
    return new ConnectionsNavigationDrawer(context_, *router_);
}

QWidget* ResponsiveScaffold::buildEndDrawer(int index) {
    if (index == 3) return services_.chatPanel ? services_.chatPanel(nullptr) : nullptr;
    return services_.transfersDrawer ? services_.transfersDrawer(nullptr) : nullptr;
}

QWidget* ResponsiveScaffold::buildAppBar(TabsRouter& tabs) {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("homeAppBar"));
    if (!isMobile_) {
        bar->setFixedHeight(0);
        return bar;
    }
    bar->setAccessibleName(corvanta::tr("home.app_bar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 0, 4);
    row->setSpacing(0);
    if (tabs.activeIndex() == 1) {
        if (services_.searchInput)
            if (QWidget* input = services_.searchInput(bar)) {
                input->setFixedHeight(34);
                row->addWidget(input, 1);
                row->addSpacing(8);
            }
        if (row->count() == 0) row->addStretch(1);
        row->addWidget(appBarButton(corvanta::tr("common.refresh"), icons::refresh,
                                    services_.refreshSearch, 8, bar));
        return bar;
    }
    auto* logo = new CorvantaLogo(bar);
    logo->setObjectName(QStringLiteral("appBarLogo"));
    logo->setAccessibleName(QStringLiteral("Corvanta"));
    logo->setFixedSize(120, 40);
    row->addWidget(logo);
    row->addStretch(1);
    auto* refresh = appBarButton(
        corvanta::tr("common.refresh"), icons::refresh,
        [this] {
            if (services_.refreshSelected) services_.refreshSelected();
        },
        14, bar);
    refresh->setObjectName(QStringLiteral("appBarRefresh"));
    row->addWidget(refresh);
    auto* notifications =
        appBarButton(corvanta::tr("common.notifications"), home_glyphs::notifications,
                     services_.showNotifications, 14, bar);
    notifications->setObjectName(QStringLiteral("appBarNotifications"));
    row->addWidget(notifications);
    auto* transfers = appBarButton(
        corvanta::tr("file_manager.toolbar.upload_desc"), home_glyphs::swapVert,
        [this] {
            if (isMobile_) {
                if (tabs_->scaffold()) tabs_->scaffold()->openEndDrawer();
            } else if (services_.toggleTransfersView) {
                services_.toggleTransfersView();
            }
        },
        14, bar);
    transfers->setObjectName(QStringLiteral("appBarTransfers"));
    row->addWidget(transfers);
    if (services_.userMenu)
        if (QWidget* menu = services_.userMenu(bar)) {
            row->addSpacing(10);
            row->addWidget(menu);
            row->addSpacing(10);
        }
    return bar;
}

QWidget* ResponsiveScaffold::buildBottomBar(TabsRouter& tabs) {
    if (!isMobile_) return nullptr;
    BottomBarActions actions = services_.bottomBar;
    actions.openConnectionsSheet = [this] {
        openSheet(new ConnectionsBottomSheet(context_, *router_, nullptr));
    };
    actions.openUploadSheet = [this] {
        UplaodBottomSheet::Actions upload = services_.upload;
        upload.hasSelectedFileManager =
            services_.hasSelectedFileManager && services_.hasSelectedFileManager();
        const QString smartUpload = QString::fromLatin1(HomeLaunchers::smartUpload);
        if (!upload.smartUpload && context_.launchers.has(smartUpload))
            upload.smartUpload = [this, smartUpload] { context_.launchers.launch(smartUpload); };
        openSheet(new UplaodBottomSheet(router_->activeIndex() == 1, upload, nullptr));
    };
    return new BottomBar(context_, tabs, std::move(actions));
}

void ResponsiveScaffold::openSheet(QWidget* content) {
    auto* sheet = new HomeBottomSheet(this, content);
    // Sheets close after their action: every button of the content ends the sheet.
    for (QAbstractButton* button : content->findChildren<QAbstractButton*>())
        connect(
            button, &QAbstractButton::clicked, sheet, [sheet] { sheet->close(); },
            Qt::QueuedConnection);
    // The parts have no meta-object of their own: the list is told apart by its type.
    for (QAbstractItemView* view : content->findChildren<QAbstractItemView*>())
        if (dynamic_cast<ConnectionsList*>(view))
            connect(
                view, &QAbstractItemView::clicked, sheet, [sheet] { sheet->close(); },
                Qt::QueuedConnection);
}

void ResponsiveScaffold::onUploadsChanged() {
    const int now = services_.uploadCount();
    const bool grew = now > lastUploads_;
    lastUploads_ = now;
    // A new upload shows the transfers drawer; the chat tab's end drawer is the chat panel.
    if (!grew || !isMobile_ || router_->activeIndex() == 3) return;
    if (tabs_->scaffold() && tabs_->scaffold()->endDrawer()) tabs_->scaffold()->openEndDrawer();
}

// ---- HomePage

HomePage::HomePage(HomePageServices services, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      context_{services_.libraries,         services_.drawerResize,     services_.clock,
               services_.launchers,         services_.hasTabPage,       services_.addConnection,
               services_.workspaceMenu,     services_.favoritesSection, services_.hasFavorites,
               services_.openFavoritesSheet} {
    setObjectName(QStringLiteral("homePage"));
    setAccessibleName(corvanta::tr("home.title"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new ResponsiveScaffold(services_, context_, this);
    column->addWidget(scaffold_);
    HomeStartHooks hooks = services_.start;
    QPointer<HomePage> self(this);
    hooks.pageShown = [self] { return self && self->isVisible(); };
    start_ = std::make_unique<HomeStart>(std::move(hooks));
}

HomePage::~HomePage() = default;

void HomePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    if (services_.setToastContext) services_.setToastContext(this);
    start_->start();
}

}  // namespace corvanta
