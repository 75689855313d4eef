#include "app/router_view.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "corvanta_ui/motion.h"
#include "corvanta_ui/paint_utils.h"
#include "utils/in_place_retranslation.h"
#include "utils/localization.h"
#include "widgets/window_buttons.h"

namespace corvanta {

namespace {

// A cover in the window's colour over a page that clears as the page fades in. The page paints
// straight into the window beneath it, as it does at rest, instead of being rendered offscreen
// and blended whole on every frame; rows that arrive meanwhile repaint only where they are.
class PageFadeCover : public QWidget {
public:
    explicit PageFadeCover(QWidget* page) : QWidget(page) {
        setObjectName(QStringLiteral("pageFade"));
        setAccessibleName(corvanta::tr("common.transition"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(page->rect());
        page->installEventFilter(this);
        show();
        raise();
    }
    void setCover(double cover) {
        cover_ = cover;
        // Fully covering in an opaque colour, nothing of the page needs painting beneath.
        setAttribute(Qt::WA_OpaquePaintEvent,
                     cover_ >= 1.0 && palette().color(QPalette::Window).alpha() == 255);
        // Each step repaints the whole page beneath the cover: steps that come sooner than
        // 30 frames a second after the last painted one wait for the next step, so the page's
        // answers and input are not kept waiting behind repaints. The last step always paints.
        if (cover_ > 0.0 && lastPaint_.isValid() && lastPaint_.elapsed() < kFrameMs) return;
        lastPaint_.start();
        update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent()) {
            if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
            if (event->type() == QEvent::ChildAdded) raise();
        }
        return false;
    }
    void paintEvent(QPaintEvent* event) override {
        const QColor window = palette().color(QPalette::Window);
        QPainter painter(this);
        QColor colour = window;
        if (window.alpha() == 255) {
            colour.setAlphaF(float(cover_));
            painter.fillRect(event->rect(), colour);
            return;
        }
        // A see-through window: what is painted here becomes the page at (1 - cover) plus the
        // window's colour at cover, as the page itself faded over the window would look.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.fillRect(event->rect(), QColor(0, 0, 0, qRound(255 * (1.0 - cover_))));
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
        colour.setAlphaF(float(window.alphaF() * cover_));
        painter.fillRect(event->rect(), colour);
    }

private:
    static constexpr qint64 kFrameMs = 33;
    double cover_ = 1.0;
    QElapsedTimer lastPaint_;
};

// Pages fade in when they come, and again when going back shows them.
void fadeIn(QWidget* page) {
    if (motion::duration(motion::kPageFade).count() <= 0) return;
    // A fade still running gives way to the new one (by name: the cover has no meta-object of
    // its own, so a cast would match any child widget).
    delete page->findChild<QWidget*>(QStringLiteral("pageFade"), Qt::FindDirectChildrenOnly);
    auto* cover = new PageFadeCover(page);
    auto* fade =
        motion::animateValue(cover, 1.0, 0.0, motion::kPageFade, QEasingCurve::Linear,
                             [cover](const QVariant& v) { cover->setCover(v.toDouble()); });
    // The cover goes at the end so the page paints alone again.
    QObject::connect(fade, &QAbstractAnimation::finished, cover, &QObject::deleteLater);
}
}  // namespace

RouterView::RouterView(AppRouter& router, QWidget* parent)
    : QWidget(parent), router_(router), layout_(new QStackedLayout(this)) {
    setObjectName(QStringLiteral("routerView"));
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&router_, &AppRouter::stackChanged, this, [this] { sync(); });
    sync();
}

void RouterView::setPageWrapper(std::function<QWidget*(QWidget*)> wrapper) {
    wrapper_ = std::move(wrapper);
}

namespace {
// The part of a page that takes a new locale in place, or null.
QWidget* retranslatingPart(QWidget* page) {
    if (page->property(kRetranslatesInPlace).toBool()) return page;
    for (QWidget* part : page->findChildren<QWidget*>())
        if (part->property(kRetranslatesInPlace).toBool()) return part;
    return nullptr;
}
}  // namespace

void RouterView::rebuild() {
    for (auto it = pages_.begin(); it != pages_.end();) {
        if (QWidget* part = it.value() ? retranslatingPart(it.value()) : nullptr) {
            QEvent change(QEvent::LanguageChange);
            QCoreApplication::sendEvent(part, &change);
            ++it;
            continue;
        }
        if (it.value()) it.value()->deleteLater();
        it = pages_.erase(it);
    }
    sync();
}

QWidget* RouterView::currentPage() const {
    return layout_->currentWidget();
}

void RouterView::sync() {
    // Drop the pages of entries that left the stack.
    for (auto it = pages_.begin(); it != pages_.end();) {
        const bool onStack =
            std::any_of(router_.stack().begin(), router_.stack().end(),
                        [&](const StackEntry& entry) { return entry.id == it.key(); });
        if (!onStack) {
            if (it.value()) it.value()->deleteLater();
            it = pages_.erase(it);
        } else {
            ++it;
        }
    }
    const StackEntry* top = router_.current();
    if (!top) return;
    QPointer<QWidget>& page = pages_[top->id];
    if (!page) {
        QWidget* built = buildPage(*top);
        page = wrapper_ ? wrapper_(built) : built;
        layout_->addWidget(page);
        fadeIn(page);
    } else if (layout_->currentWidget() != page) {
        fadeIn(page);
    }
    layout_->setCurrentWidget(page);
}

QWidget* RouterView::buildPage(const StackEntry& entry) {
    QWidget* child = nullptr;
    auto from = entry.matches.rbegin();
    for (auto it = entry.matches.begin(); it != entry.matches.end(); ++it) {
        if (router_.pageBuilder(it->route->name) && router_.buildsChildren(it->route->name)) {
            from = std::make_reverse_iterator(it + 1);
            break;
        }
    }
    for (auto it = from; it != entry.matches.rend(); ++it) {
        const PageBuilder* builder = router_.pageBuilder(it->route->name);
        child = builder ? (*builder)(*it, entry, child) : new PlaceholderPage(*it->route, child);
    }
    return child;
}

PlaceholderPage::PlaceholderPage(const RouteDefinition& route, QWidget* child, QWidget* parent)
    : QWidget(parent), routeName_(route.name) {
    setObjectName(route.name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        layout->addWidget(child);
        return;
    }
    // The window has no frame: until the page's own title bar exists, keep its buttons reachable.
    auto* titleBar = new QHBoxLayout;
    titleBar->addStretch(1);
    titleBar->addWidget(new WindowButtons(this));
    layout->addLayout(titleBar);
    // The welcome page greets in the chosen language until its own page exists.
    const QString text =
        route.name == QLatin1String("WelcomeRoute") ? corvanta::tr("welcome.title") : route.name;
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("placeholderTitle"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font = cv::scaledFont(font, 2);
    label->setFont(font);
    layout->addWidget(label, 1);
}

}  // namespace corvanta
