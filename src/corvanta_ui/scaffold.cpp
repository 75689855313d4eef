/*
 * Lays out a page from the widgets it is given and manages the drawers, the shade behind them and
 * the tint of the window's backdrop. Bars, body and a permanent drawer sit in layouts; sliding
 * drawers and the shade lie outside them and get their geometry from `placeDrawers` on opening and
 * on resize. Opening one drawer hides the other, and a click on the shade closes both. Tints go
 * through `askAcrylic`, first when the page is first shown and later when the palette or style
 * changes.
 */
#include "corvanta_ui/scaffold.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "platform_implementation/window_effects.h"

namespace corvanta {

namespace {

// Width of a sliding drawer: its own preferred width, at most the page less a strip to close it.
int slidingDrawerWidth(const QWidget* drawer, int pageWidth) {
    // On a 280 pixel page a drawer that prefers 200 is raised to 240, then cut to 280 - 56 = 224;
    // on a page of 56 or less the width is 0.
    const int preferred = std::max(drawer->sizeHint().width(), 240);
    return std::max(0, std::min(preferred, pageWidth - 56));
}

}  // namespace

QColor defaultAcrylicTint() {
    return QColor(0xCC, 0x22, 0x22, 0x22);
}

CVScaffold::CVScaffold(Parts parts, WindowEffectSink* effects, QWidget* parent)
    : QWidget(parent), parts_(parts), effects_(effects) {
    setAccessibleName(QStringLiteral("Page"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (parts.appBar) column->addWidget(parts.appBar);
    auto* bodyRow = new QHBoxLayout();
    bodyRow->setContentsMargins(0, 0, 0, 0);
    bodyRow->setSpacing(0);
    if (parts.permanentDrawer && parts.drawer) bodyRow->addWidget(parts.drawer);
    // A blank widget stands in for a missing body, so `body()` gives a widget in that case too.
    body_ = parts.body ? parts.body : new QWidget(this);
    body_->setParent(this);
    bodyRow->addWidget(body_, 1);
    column->addLayout(bodyRow, 1);
    if (parts.bottomNavigationBar) column->addWidget(parts.bottomNavigationBar);

    scrim_ = new QWidget(this);
    scrim_->setAccessibleName(QStringLiteral("Close drawer"));
    // The shade as the scrim's own background colour: a style sheet of its own would make
    // every page pay for a style-sheet style and its parsing when it is built.
    QPalette shade = scrim_->palette();
    shade.setColor(QPalette::Window, QColor(0, 0, 0, 138));
    scrim_->setPalette(shade);
    scrim_->setAutoFillBackground(true);
    scrim_->installEventFilter(this);
    scrim_->hide();
    // A sliding drawer is a child outside the layout, so it covers the body instead of pushing it
    // aside.
    if (!parts.permanentDrawer && parts.drawer) {
        sliding_ = parts.drawer;
        sliding_->setParent(this);
        sliding_->hide();
    }
    if (parts.endDrawer) {
        endDrawer_ = parts.endDrawer;
        endDrawer_->setParent(this);
        endDrawer_->hide();
    }
    setAutoFillBackground(false);
}

CVScaffold* CVScaffold::fill(QWidget* page, Parts parts, WindowEffectSink* effects) {
    auto* scaffold = new CVScaffold(parts, effects, page);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);
    return scaffold;
}

QWidget* CVScaffold::permanentDrawerWidget() const {
    return parts_.permanentDrawer ? parts_.drawer : nullptr;
}

void CVScaffold::openDrawer() {
    showDrawer(sliding_, endDrawer_);
}

void CVScaffold::openEndDrawer() {
    showDrawer(endDrawer_, sliding_);
}

// Raising the shade first and the drawer second puts the drawer on top, with the page and its bars
// dimmed below.
void CVScaffold::showDrawer(QWidget* drawer, QWidget* other) {
    if (!drawer) return;
    if (other) other->hide();
    scrim_->show();
    scrim_->raise();
    drawer->show();
    drawer->raise();
    placeDrawers();
}

void CVScaffold::closeDrawers() {
    if (sliding_) sliding_->hide();
    if (endDrawer_) endDrawer_->hide();
    scrim_->hide();
}

bool CVScaffold::isDrawerOpen() const {
    return sliding_ && sliding_->isVisible();
}
bool CVScaffold::isEndDrawerOpen() const {
    return endDrawer_ && endDrawer_->isVisible();
}

bool CVScaffold::darkSystemBarIcons() const {
    return !cvThemeOf(this).isDark();
}

QColor CVScaffold::backgroundColor() const {
    return parts_.backgroundColor.value_or(cvThemeOf(this).scaffoldBackground);
}

void CVScaffold::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor());
}

void CVScaffold::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Later showings skip this, so hiding and showing the page does not bring the default tint
    // back.
    if (!shownOnce_) {
        shownOnce_ = true;
        askAcrylic(defaultAcrylicTint());
        tintBackdrop();
    }
}

void CVScaffold::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        tintBackdrop();
        update();
    }
}

void CVScaffold::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeDrawers();
}

bool CVScaffold::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scrim_ && event->type() == QEvent::MouseButtonRelease) {
        closeDrawers();
        // The click is used up here and does not reach the shade itself.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

WindowEffectSink* CVScaffold::effects() const {
    if (effects_) return effects_;
    // The nearest holder above ends the search, even when it gives null.
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* holder = dynamic_cast<const WindowEffectsHolder*>(w))
            return holder->windowEffects();
    return nullptr;
}

void CVScaffold::tintBackdrop() {
    // Not before the page shows: it then asks for the default tint first.
    if (shownOnce_) askAcrylic(cvThemeOf(this).scaffoldBackground);
}

void CVScaffold::askAcrylic(const QColor& tint) {
    WindowEffectSink* sink = effects();
    // Without a sink the tint is not recorded, so the same colour can still be asked for once a
    // sink is found.
    if (!sink || asked_ == tint.rgba()) return;
    asked_ = tint.rgba();
    sink->setAcrylic(tint);
}

void CVScaffold::placeDrawers() {
    scrim_->setGeometry(rect());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (sliding_) {
        // The drawer sits at the start edge: left, or right in a right-to-left layout. With width
        // 800 and a 240 pixel drawer that is x = 0 or 560.
        const int w = slidingDrawerWidth(sliding_, width());
        sliding_->setGeometry(rtl ? width() - w : 0, 0, w, height());
    }
    if (endDrawer_) {
        const int w = slidingDrawerWidth(endDrawer_, width());
        endDrawer_->setGeometry(rtl ? 0 : width() - w, 0, w, height());
    }
}

}  // namespace corvanta
