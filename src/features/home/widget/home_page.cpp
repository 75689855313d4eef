/*
 * Builds the home page as a frame around tab pages that come from the hooks in HomePageServices.
 * HomePage fills empty hooks, makes its holders, then a ResponsiveScaffold, and on its first show
 * runs the start steps. The scaffold hands builder callbacks to CVAutoTabsScaffold, and these read
 * isMobile_ to return the drawer, app bar and bottom bar for the current width. A width change or
 * a new locale therefore sets the state first and then rebuilds the frame, while tab pages already
 * built are kept. Both destructors delete child widgets by hand, because those widgets read
 * members that would otherwise go first.
 */
#include "features/home/widget/home_page.h"

#include <QAbstractItemView>
#include <QCoreApplication>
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
#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/toolbar_state.h"
#include "features/file_manager/widget/toolbar/item_action_runner.h"
#include "features/file_manager/widget/toolbar/toolbar.h"
#include "features/home/cubit/drawer_resize_cubit.h"
#include "features/home/utils/home_launchers.h"
#include "features/home/widget/navigation_drawer.h"
#include "features/notifications/cubit/notifications_cubit.h"
#include "features/notifications/widget/notifications_dialog.h"
#include "features/smart_chat/cubit/smart_chat_cubit.h"
#include "features/transfers/widget/overlay/in_app_file_downloading_overlay.h"
#include "layout_utils/layout_utils.h"
#include "utils/in_place_retranslation.h"
#include "utils/localization.h"
#include "widgets/window_buttons.h"

namespace corvanta {

namespace {
// On wide windows the frame starts at y 0 beneath the 31 px title strip, so with this margin the
// strip overlaps only the top 6 px of the page.
constexpr int kWideBodyTop = 25;

// The active tab's page with the left drawer's resize handle over its left edge.
class HomeBody : public QWidget {
public:
    // The handle is a plain child outside the layout, so it takes no room from the page. Without a
    // handle the pointer stays null, and resizeEvent checks for that.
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
        // Integer division centres the handle near x = 3: a handle 8 px wide gets x = 2 - 4 + 1 =
        // -1, and one 100 px high in a 700 px body gets y = 300.
        handle_->move(2 - handle_->width() / 2 + 1, (height() - handle_->height()) / 2);
        handle_->raise();
    }

private:
    DrawerResizeHandle* handle_;
};

// An empty action gives a visible but disabled button. The connection uses the parent as context,
// so the action can't run once the parent is gone.
CVButton* appBarButton(const QString& label, char16_t glyph, std::function<void()> action,
                       int padding, QWidget* parent) {
    auto* button = new CVButton(CVButtonVariant::text, parent);
    button->setChildGlyph(glyph);
    button->setToolTip(label);
    button->setAccessibleName(label);
    button->setContentsMargins(padding, 0, padding, 0);
    // This has to be asked before the next line, which moves the action away.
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

// Without a background nothing is painted, and what lies under the strip shows through.
void DesktopWindowAppBar::paintEvent(QPaintEvent*) {
    if (!background_) return;
    QPainter painter(this);
    painter.fillRect(rect(), *background_);
}

// ---- HomePageHolders

namespace {

// Both arguments are taken by value, so the coroutine keeps its own copies while it is suspended,
// even if the hook that started it has been destroyed.
QCoro::Task<void> loadThenChat(std::function<QCoro::Task<void>()> load,
                               QPointer<SmartChatCubit> chat) {
    co_await load();
    // The page may have closed during the load and taken the chat with it, so the pointer is
    // tested after the wait and not before.
    if (chat) co_await chat->init();
}

}  // namespace

// The chat starts out null here; HomePage sets it later, when a factory was given.
HomePageHolders::HomePageHolders(NewsCounterSource* news, Clock& clock)
    : toolbar(std::make_unique<file_manager::ToolbarCubit>()),
      notifications(news ? std::make_unique<NotificationsCubit>(*news, clock) : nullptr) {}

// The cubits are closed while the members still exist; the unique pointers free them after this
// body.
HomePageHolders::~HomePageHolders() {
    if (notifications) notifications->close();
    if (smartChat) smartChat->close();
}

// ---- ResponsiveScaffold

ResponsiveScaffold::ResponsiveScaffold(const HomePageServices& services, const HomeContext& context,
                                       HomePageHolders& holders, QWidget* parent)
    : QWidget(parent), services_(services), context_(context), holders_(holders) {
    setObjectName(QStringLiteral("responsiveScaffold"));
    // The page is built before it is put into the window: the layout it starts with is the one
    // of the window it goes into, so it is not built a second time once it is there.
    isMobile_ = checkIsMobile(parent);
    CVAutoTabsScaffold::Options options;
    for (const char* route : kHomeTabRoutes) options.routes << QString::fromLatin1(route);
    options.homeIndex = 0;
    // The router comes before the tabs scaffold, because buildDrawer and buildBottomBar
    // dereference it and may run while that scaffold is built. It also has to read the options
    // before they are moved.
    router_ = std::make_unique<TabsRouter>(services_.router, options.routes, options.homeIndex);
    options.lazyLoad = true;
    options.pageBuilder = [this](const QString& route) -> QWidget* {
        // A missing hook and a hook that returns null end the same way, in an empty page named
        // after its route.
        QWidget* page = services_.tabPage ? services_.tabPage(route, holders_) : nullptr;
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
    // This has to agree with buildDrawer, which returns no drawer while isMobile_ is set.
    options.permanentDrawer = !isMobile_;
    // The page frame finds the window's effect sink above it, as every page frame does.
    tabs_ = new CVAutoTabsScaffold(services_.router, std::move(options), nullptr, this);
    titleBar_ = new DesktopWindowAppBar(std::nullopt, this);
    if (services_.uploads && services_.uploadCount) {
        // Uploads that exist before the page are the baseline, so they don't open the drawer as if
        // they were new.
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

// The new mode is stored before the rebuild, since the builders called by it read isMobile_.
// Repeating the current mode returns early and costs no relayout.
void ResponsiveScaffold::setMobile(bool mobile) {
    if (mobile == isMobile_) return;
    isMobile_ = mobile;
    tabs_->setPermanentDrawer(!mobile);
    tabs_->rebuild();
    // Only a change of mode counts here; retranslate rebuilds the frame without raising the
    // number.
    ++relayouts_;
    replaceTitleBar();
}

void ResponsiveScaffold::replaceTitleBar() {
    // The strip takes the card colour over narrow windows. The old one goes after the event
    // being handled: a press of its own window buttons resizes the window.
    titleBar_->hide();
    titleBar_->deleteLater();
    titleBar_ = new DesktopWindowAppBar(
        isMobile_ ? std::optional<QColor>(palette().color(QPalette::Base)) : std::nullopt, this);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    titleBar_->show();
    place();
}

// The rebuild renews the frame's own texts. Kept tab pages don't pass through the builders again,
// so each gets a LanguageChange event of its own.
void ResponsiveScaffold::retranslate() {
    tabs_->rebuild();
    replaceTitleBar();
    // A tab that was not opened yet has no page because of lazy loading, and is skipped.
    for (int index = 0; index < int(std::size(kHomeTabRoutes)); ++index)
        if (QWidget* page = tabs_->page(index)) {
            QEvent change(QEvent::LanguageChange);
            // sendEvent delivers before it returns, which is what allows the event to live on the
            // stack.
            QCoreApplication::sendEvent(page, &change);
        }
}

void ResponsiveScaffold::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

// On narrow windows the strip has its own 31 px: a height of 700 leaves 669 for the tabs. On wide
// ones the frame takes the full height beneath it. The lower bound of 0 covers windows lower than
// the strip, such as 20 - 31 = -11.
void ResponsiveScaffold::place() {
    const int top = isMobile_ ? DesktopWindowAppBar::kHeight : 0;
    tabs_->setGeometry(0, top, width(), std::max(0, height() - top));
    titleBar_->setGeometry(0, 0, width(), DesktopWindowAppBar::kHeight);
    // The wide frame overlaps the strip, so the strip must be on top for its window buttons to get
    // the clicks.
    titleBar_->raise();
}

// The resize handle appears under the same conditions as a real drawer: a wide window outside
// sharing mode.
QWidget* ResponsiveScaffold::buildBody(QWidget* active) {
    const bool drawerShown = !isMobile_ && context_.libraries.appMode() != AppMode::sharing;
    return new HomeBody(active, isMobile_, context_.drawerResize, drawerShown);
}

// Narrow windows get no drawer at all, while sharing mode on a wide window gets a placeholder of
// width 0 in the permanent drawer's place.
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

// Index 3 is the chat tab. Its threads drawer needs both the chat holder and the hook; if either
// is missing, the plain chat panel is tried. Other tabs get the transfers drawer, and a missing
// hook gives null.
QWidget* ResponsiveScaffold::buildEndDrawer(int index) {
    if (index == 3 && holders_.smartChat && services_.smartChatDrawer)
        return services_.smartChatDrawer(*holders_.smartChat);
    if (index == 3) return services_.chatPanel ? services_.chatPanel(nullptr) : nullptr;
    return services_.transfersDrawer ? services_.transfersDrawer(nullptr) : nullptr;
}

QWidget* ResponsiveScaffold::buildAppBar(TabsRouter& tabs) {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("homeAppBar"));
    if (!isMobile_) {
        // The wide layout still returns a bar, but one of height 0, so it takes no room.
        bar->setFixedHeight(0);
        return bar;
    }
    bar->setAccessibleName(corvanta::tr("home.app_bar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 0, 4);
    row->setSpacing(0);
    // On the search tab the input and its refresh button replace the logo and the other actions.
    if (tabs.activeIndex() == 1) {
        if (services_.searchInput)
            if (QWidget* input = services_.searchInput(bar)) {
                input->setFixedHeight(34);
                row->addWidget(input, 1);
                row->addSpacing(8);
            }
        // A missing search input leaves the row empty, and the stretch then keeps the refresh
        // button at the right end.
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
    auto* refresh = appBarButton(corvanta::tr("common.refresh"), icons::refresh,
                                 services_.refreshSelected, 14, bar);
    refresh->setObjectName(QStringLiteral("appBarRefresh"));
    // The icon turns while the listing selected in the page's toolbar holder loads.
    file_manager::ToolbarCubit* toolbar = holders_.toolbar.get();
    // The lambda is both called here and copied into the connection below. The shared pointer
    // makes the two copies remember the same listing, and the QPointer inside reads as null once
    // that listing is deleted.
    const auto follow = [refresh, toolbar, shown = std::make_shared<QPointer<FileManagerCubit>>()] {
        FileManagerCubit* selected = toolbar->state().selectedFileManager;
        // The test for a child widget lets the first call through when nothing is selected, where
        // null would otherwise equal null and no icon would be made.
        if (refresh->childWidget() && shown->data() == selected) return;
        *shown = selected;
        refresh->setChildGlyph(std::nullopt);
        refresh->setChildWidget(
            new AdaptivRefreshIcon(file_manager::ToolbarMode::fileManager, selected));
    };
    follow();
    // With the button as context, a rebuilt app bar drops the old connection together with the old
    // button.
    connect(toolbar, &CubitBase::changed, refresh, follow);
    row->addWidget(refresh);
    std::function<void()> showNotifications;
    // Wrapping an empty hook would give a non-empty action, so it is tested first and the bell
    // stays disabled without one.
    if (services_.showNotifications)
        showNotifications = [this] {
            services_.showNotifications(this, holders_.notifications.get());
        };
    auto* notifications =
        appBarButton(corvanta::tr("common.notifications"), home_glyphs::notifications,
                     std::move(showNotifications), 14, bar);
    notifications->setObjectName(QStringLiteral("appBarNotifications"));
    // The bell carries the page's news count when there is one.
    if (holders_.notifications) {
        auto* bell = new NotificationsIcon(*holders_.notifications, notifications);
        // Clicks have to pass through the icon to the button beneath it.
        bell->setAttribute(Qt::WA_TransparentForMouseEvents);
        notifications->setChildGlyph(std::nullopt);
        notifications->setChildWidget(bell);
    }
    row->addWidget(notifications);
    auto* transfers = appBarButton(
        corvanta::tr("file_manager.toolbar.upload_desc"), home_glyphs::swapVert,
        [this] {
            if (isMobile_) {
                // The tabs scaffold is looked up on the click and not captured when the bar is
                // built, because tabs_ is still null until its constructor has returned.
                if (tabs_->scaffold()) tabs_->scaffold()->openEndDrawer();
            } else if (services_.toggleTransfersView) {
                services_.toggleTransfersView();
            }
        },
        14, bar);
    transfers->setObjectName(QStringLiteral("appBarTransfers"));
    // The icon turns while an upload runs.
    if (services_.uploads && services_.uploading) {
        // The icon starts from the current state, so a bar rebuilt in the middle of an upload
        // turns at once.
        auto* icon = new ActionIcon(services_.uploading(), home_glyphs::swapVert, transfers);
        icon->setObjectName(QStringLiteral("appBarTransfersIcon"));
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(services_.uploads, &CubitBase::changed, icon,
                [this, icon] { icon->setLoading(services_.uploading()); });
        transfers->setChildGlyph(std::nullopt);
        transfers->setChildWidget(icon);
    }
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
    // The shared actions are copied, and only the copy gets the two sheet openers, which need this
    // frame.
    BottomBarActions actions = services_.bottomBar;
    actions.openConnectionsSheet = [this] {
        openSheet(new ConnectionsBottomSheet(context_, *router_, nullptr));
    };
    actions.openUploadSheet = [this] {
        UplaodBottomSheet::Actions upload = services_.upload;
        // Asked on each tap, so the sheet follows the listing selected at that moment.
        upload.hasSelectedFileManager =
            services_.hasSelectedFileManager && services_.hasSelectedFileManager();
        const QString smartUpload = QString::fromLatin1(HomeLaunchers::smartUpload);
        // A given hook wins; otherwise the launcher is used if it is registered by now.
        if (!upload.smartUpload && context_.launchers.has(smartUpload))
            upload.smartUpload = [this, smartUpload] { context_.launchers.launch(smartUpload); };
        openSheet(new UplaodBottomSheet(router_->activeIndex() == 1, upload, nullptr));
    };
    return new BottomBar(context_, tabs, std::move(actions));
}

// The sheet is wired to the buttons and lists found in the content now; ones the content adds
// later would not close it. The queued connections let the click's other handlers finish before
// the sheet closes.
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
    // The count is stored before the early return, so uploads added while the window is wide don't
    // count as new later. Going from 2 to 3 counts as growth, from 3 to 1 does not.
    lastUploads_ = now;
    // A new upload shows the transfers drawer; the chat tab's end drawer is the chat panel.
    if (!grew || !isMobile_ || router_->activeIndex() == 3) return;
    if (tabs_->scaffold() && tabs_->scaffold()->endDrawer()) tabs_->scaffold()->openEndDrawer();
}

// ---- HomePage

HomePage::HomePage(HomePageServices services, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      holders_(services_.news, services_.clock),
      context_{services_.libraries,          services_.drawerResize,     services_.clock,
               services_.launchers,          services_.hasTabPage,       services_.addConnection,
               services_.workspaceMenu,      services_.favoritesSection, services_.hasFavorites,
               services_.openFavoritesSheet, services_.enterSmartSearch, services_.favorites} {
    setObjectName(QStringLiteral("homePage"));
    setAccessibleName(corvanta::tr("home.title"));
    // A new locale keeps the page, its tabs and its start steps.
    setProperty(kRetranslatesInPlace, true);
    // The defaults come before the frame, because the app bar disables the refresh button when
    // refreshSelected is empty.
    fillDefaults();
    // The chat has to exist before the frame asks for its end drawer and before the start hooks
    // are wrapped below.
    if (services_.makeSmartChat) holders_.smartChat = services_.makeSmartChat(checkIsMobile());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new ResponsiveScaffold(services_, context_, holders_, this);
    column->addWidget(scaffold_);
    if (services_.inAppDownloads)
        overlay_ =
            new InAppFileDownloadingOverlay(*services_.inAppDownloads, services_.clock, this);
    // The wrapping below changes this copy, and services_ keeps the hooks as they were given.
    HomeStartHooks hooks = services_.start;
    if (SmartChatCubit* chat = holders_.smartChat.get()) {
        // The chat's drives and threads follow the libraries, and a removed connection.
        QPointer<SmartChatCubit> chatRef(chat);
        auto load = std::move(hooks.loadWorkspaces);
        if (load) hooks.loadWorkspaces = [load, chatRef] { return loadThenChat(load, chatRef); };
        auto removed = std::move(hooks.onConnectionRemoved);
        // This hook is set even when none was given, since the chat has to follow a removed
        // connection either way.
        hooks.onConnectionRemoved = [removed, chatRef] {
            if (removed) removed();
            if (chatRef) chatRef->init();
        };
    }
    QPointer<HomePage> self(this);
    // This replaces a pageShown hook from the caller. The guarded pointer makes it answer false
    // after the page is gone.
    hooks.pageShown = [self] { return self && self->isVisible(); };
    start_ = std::make_unique<HomeStart>(std::move(hooks));
}

// As children they would otherwise be deleted by the base class, after holders_ and services_.
HomePage::~HomePage() {
    // The frame and the tab pages read the page's holders: they go first.
    delete overlay_;
    delete scaffold_;
}

void HomePage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange) return;
    setAccessibleName(corvanta::tr("home.title"));
    scaffold_->retranslate();
    // The cover has texts of its own; a shown one stays until its download ends.
    if (overlay_ && !overlay_->shown()) {
        delete overlay_;
        overlay_ =
            new InAppFileDownloadingOverlay(*services_.inAppDownloads, services_.clock, this);
    }
}

// Only empty hooks are filled, so a caller's own ones win. The lambdas refer to the page's toolbar
// holder and look up the selected listing when they run, not now; with none selected, the refresh
// and folder actions do nothing.
void HomePage::fillDefaults() {
    file_manager::ToolbarCubit& toolbar = *holders_.toolbar;
    if (!services_.hasSelectedFileManager)
        services_.hasSelectedFileManager = [&toolbar] {
            return !toolbar.state().selectedFileManager.isNull();
        };
    if (!services_.refreshSelected)
        services_.refreshSelected = [&toolbar] {
            if (FileManagerCubit* selected = toolbar.state().selectedFileManager)
                selected->reload();
        };
    // Without a runner the two folder actions stay as the caller left them.
    if (ItemActionRunner* actions = services_.itemActions) {
        const auto onSelected = [this, actions, &toolbar](file_manager::ItemAction action) {
            return [this, actions, &toolbar, action] {
                if (FileManagerCubit* selected = toolbar.state().selectedFileManager)
                    actions->run(action, this, *selected, {});
            };
        };
        if (!services_.upload.newFolder)
            services_.upload.newFolder = onSelected(file_manager::ItemAction::newFolder);
        if (!services_.upload.uploadDocument)
            services_.upload.uploadDocument = onSelected(file_manager::ItemAction::upload);
    }
    if (!services_.bottomBar.clearSelectedFileManager)
        services_.bottomBar.clearSelectedFileManager = [&toolbar] {
            toolbar.clearSelectedFileManager();
        };
}

void HomePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A page that is hidden and shown again gets here once more, but its start steps run a single
    // time.
    if (shownOnce_) return;
    shownOnce_ = true;
    if (services_.setToastContext) services_.setToastContext(this);
    start_->start();
}

}  // namespace corvanta
