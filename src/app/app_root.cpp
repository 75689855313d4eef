#include "app/app_root.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTabBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>

#include "app/app_router.h"
#include "app/router_view.h"
#include "corvanta_branding/app_theme.h"
#include "features/splash_screen/pages/splash_screen_page.h"
#include "features/splash_screen/splash_controller.h"
#include "features/theme/theme_cubit.h"
#include "utils/clock.h"
#include "utils/corvanta_hydrated_storage.h"
#include "utils/localization.h"
#include "utils/preferences_store.h"
#include "utils/service_registry.h"

namespace corvanta {

namespace {
constexpr int kDragAreaHeight = 45;
const QColor kBorderColor(0xFF101A26);
}  // namespace

bool isWindowDragPoint(QWidget* target, const QPoint& windowPos) {
    if (windowPos.y() < 0 || windowPos.y() >= kDragAreaHeight) return false;
    for (QWidget* w = target; w; w = w->parentWidget()) {
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
            qobject_cast<QComboBox*>(w) || qobject_cast<QTabBar*>(w) ||
            qobject_cast<QAbstractSlider*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
            qobject_cast<QTextEdit*>(w))
            return false;
    }
    return true;
}

namespace {
const PreferencesStore* preferencesOf(ServiceRegistry& registry) {
    return registry.find<PreferencesStore>();
}
}  // namespace

App::App(ServiceRegistry& registry, QWidget* parent)
    : QWidget(parent),
      registry_(registry),
      theme_(std::make_unique<ThemeCubit>(registry.get<CorvantaHydratedStorage>(),
                                          preferencesOf(registry))),
      router_(&registry.get<AppRouter>()) {
    setObjectName(QStringLiteral("appRoot"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);  // the window border
    column->setSpacing(0);
    registerPages();
    routerView_ = new RouterView(*router_, this);
    column->addWidget(routerView_);
    applyTheme();
    connect(theme_.get(), &CubitBase::changed, this, [this] { applyTheme(); });
    // A new locale rebuilds the pages; the router stays where it is.
    connect(&Localization::instance(), &Localization::localeChanged, this,
            [this] { routerView_->rebuild(); });
    qApp->installEventFilter(this);
    router_->replaceAll(QStringLiteral("/"));
}

App::~App() = default;

ThemeCubit* App::themeOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* app = dynamic_cast<const App*>(w)) return app->theme_.get();
    }
    return nullptr;
}

void App::registerPages() {
    if (!registry_.isRegistered<SplashServices>())
        signedOut_ = std::make_unique<SignedOutSplashServices>(registry_.get<Clock>());
    SplashServices& splash = signedOut_ ? *signedOut_ : registry_.get<SplashServices>();
    router_->setPageBuilder(
        QStringLiteral("SplashScreenRoute"),
        [this, &splash](const RouteMatch&, const StackEntry&, QWidget*) -> QWidget* {
            return new SplashScreenPage(splash, *router_, registry_.get<Clock>());
        });
}

void App::applyTheme() {
    const AppTheme& theme = themeFor(theme_->state().currentMode);
    setPalette(theme.palette(opaqueBackground_));
    setStyleSheet(theme.styleSheet(opaqueBackground_));
    update();
}

void App::handleWindowEvent(WindowEvent event) {
    QWidget* top = window();
    if (event == WindowEvent::close) {
        if (auto* preferences = registry_.find<PreferencesStore>())
            storeWindowSize(*preferences, top->size());
        return;
    }
    const bool next = opaqueBackgroundAfter(event, opaqueBackground_, top->isMaximized());
    if (next == opaqueBackground_) return;
    opaqueBackground_ = next;
    applyTheme();
}

void App::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QWidget* top = window();
    if (top == watchedWindow_ || top == this) return;
    watchedWindow_ = top;
    auto* source = new WindowEventSource(top, this);
    connect(source, &WindowEventSource::windowEvent, this,
            [this](WindowEvent e) { handleWindowEvent(e); });
}

void App::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(kBorderColor);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool App::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick) return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || !isAncestorOf(target)) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    QWidget* top = window();
    const QPoint at = top->mapFromGlobal(mouse->globalPosition().toPoint());
    if (!isWindowDragPoint(target, at)) return false;
    if (type == QEvent::MouseButtonDblClick) {
        if (top->isMaximized())
            top->showNormal();
        else
            top->showMaximized();
        return true;
    }
    if (QWindow* handle = top->windowHandle()) handle->startSystemMove();
    return false;  // the press still reaches what lies below
}

AppRestart::AppRestart(ServiceRegistry& registry, QWidget* parent)
    : QWidget(parent), registry_(registry) {
    setObjectName(QStringLiteral("appRestart"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    restartApp();
}

AppRestart* AppRestart::of(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* restart = dynamic_cast<AppRestart*>(w)) return restart;
    }
    return nullptr;
}

void AppRestart::restartApp() {
    ++key_;
    if (app_) {
        layout()->removeWidget(app_);
        app_->hide();
        app_->deleteLater();
    }
    app_ = new App(registry_, this);
    layout()->addWidget(app_);
}

}  // namespace corvanta
