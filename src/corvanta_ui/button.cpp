/*
 * Computes a button's look from its state and the theme, then lays out and paints its content with
 * that look. Setters and input events write the shared `input_` and call `refresh`, which updates
 * the cursor, starts the zoom animation and schedules a repaint. Press changes go through a timed
 * queue first, so that a quick click stays visible. `contentSize`, `resizeEvent` and `paintEvent`
 * each walk the leading part, the child and the trailing part in that order, so a change to the
 * gaps or parts in one has to be made in the others.
 */
#include "corvanta_ui/button.h"

#include <QEnterEvent>
#include <QPainter>
#include <QVariantAnimation>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/paint_utils.h"
#include "utils/clock.h"

namespace corvanta {

namespace {
constexpr int kGap = 8;
constexpr std::chrono::milliseconds kPressHold{300};
constexpr int kAnimationMs = 100;
}  // namespace

// The names are indexed by the enum's value, so they must keep the order of `CVButtonVariant`; a
// new variant without a name here would read past the end of the array.
QString cvButtonVariantText(CVButtonVariant variant) {
    static const char* names[] = {"solid", "soft", "outlined", "text"};
    return QStringLiteral("CVButtonVariant.") + QLatin1String(names[int(variant)]);
}

CVButtonVariant variantFor(ButtonType type) {
    switch (type) {
        case ButtonType::elevated:
            return CVButtonVariant::solid;
        case ButtonType::outlined:
            return CVButtonVariant::outlined;
        case ButtonType::text:
            break;
    }
    return CVButtonVariant::text;
}

CVButtonLook cvButtonLook(const CVButtonLookInput& in, const CVThemeData& theme,
                          const ResolvedButtonStyle& style) {
    // The foreground is settled first because the border and the tint are derived from it. Being
    // disabled beats the button's own colour, and a solid button uses that colour as its
    // background instead.
    CVButtonLook look;
    const QColor base = in.color.value_or(theme.primaryColor());
    if (in.disabled) {
        look.foreground = theme.disabled;
    } else if (in.variant == CVButtonVariant::solid) {
        look.foreground = theme.isDark() ? QColor(Qt::black) : QColor(Qt::white);
    } else {
        look.foreground = base;
    }
    switch (in.variant) {
        case CVButtonVariant::outlined:
            // Only this variant sets a border. The others leave the colour invalid, which
            // `paintEvent` takes as no border.
            look.border = look.foreground;
            [[fallthrough]];
        case CVButtonVariant::text:
            look.background = Qt::transparent;
            break;
        case CVButtonVariant::soft:
            look.background =
                in.disabled ? withOpacity(theme.disabled, 0.10) : withOpacity(base, 0.12);
            break;
        case CVButtonVariant::solid:
            look.background = in.disabled ? withOpacity(theme.disabled, 0.10) : base;
            break;
    }
    // Pressed is tested before hovered, since a pressed button is usually hovered too. The tint is
    // a translucent foreground laid over the background, so it suits every variant without colours
    // of its own.
    if (in.pressed && !(in.disabled && in.inactive))
        look.tint = withOpacity(look.foreground, 0.15);
    else if (in.hovered && !in.disabled)
        look.tint = withOpacity(look.foreground, 0.10);
    else
        look.tint = Qt::transparent;
    // Without a style of its own, a button zooms to 0.97 while pressed and to 1.04 while hovered;
    // an inactive or disabled one stays at 1.0.
    if (in.inactive || in.disabled)
        look.scale = 1.0;
    else if (in.pressed)
        look.scale = style.minZoomEffect;
    else if (in.hovered)
        look.scale = style.maxZoomEffect;
    look.cursor = (in.disabled || in.inactive) ? Qt::ArrowCursor : Qt::PointingHandCursor;
    return look;
}

CVButton::CVButton(CVButtonVariant variant, QWidget* parent, Clock* clock)
    : QAbstractButton(parent),
      pressTimer_(clock ? clock->createTimer() : SystemClock().createTimer()) {
    // Written directly rather than through `setVariant`, because that calls `refresh`, which needs
    // `scaleAnimation_` to exist. For the same reason `refresh` comes last in this constructor.
    input_.variant = variant;
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setFont(cvFont(CVTextStyle::largeLabel));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    scaleAnimation_ = new QVariantAnimation(this);
    scaleAnimation_->setDuration(kAnimationMs);
    // Each animation step stores the scale that `paintEvent` uses, so the zoom moves only through
    // repaints and never changes the layout.
    connect(scaleAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        shownScale_ = v.toDouble();
        update();
    });
    refresh();
}

CVButton::CVButton(CVButtonVariant variant, const QString& text, QWidget* parent, Clock* clock)
    : CVButton(variant, parent, clock) {
    setText(text);
}

// Defined here because destroying the `unique_ptr` needs the complete `Timer` type, which the
// header only declares.
CVButton::~CVButton() = default;

void CVButton::setVariant(CVButtonVariant variant) {
    input_.variant = variant;
    refresh();
}

void CVButton::setColor(std::optional<QColor> color) {
    input_.color = std::move(color);
    refresh();
}

void CVButton::setNoFeedback(bool on) {
    input_.noFeedback = on;
    refresh();
}

void CVButton::setInactive(bool on) {
    input_.inactive = on;
    refresh();
}

// Margin, padding and minimum height change the size hint, while the zoom limits change the look,
// so both the layout and the look are brought up to date.
void CVButton::setButtonStyle(std::optional<CVButtonStyle> style) {
    style_ = std::move(style);
    updateGeometry();
    refresh();
}

void CVButton::setLeadingGlyph(std::optional<char16_t> glyph) {
    leadingGlyph_ = glyph;
    updateGeometry();
    update();
}

void CVButton::setLeadingPainter(CVContentPainter paint, QSize size) {
    leadingPainter_ = std::move(paint);
    leadingPainterSize_ = size;
    updateGeometry();
    update();
}

void CVButton::setTrailingGlyph(std::optional<char16_t> glyph) {
    trailingGlyph_ = glyph;
    updateGeometry();
    update();
}

void CVButton::setChildGlyph(std::optional<char16_t> glyph) {
    childGlyph_ = glyph;
    updateGeometry();
    update();
}

void CVButton::setChildPainter(CVContentPainter paint, QSize size) {
    childPainter_ = std::move(paint);
    childPainterSize_ = size;
    updateGeometry();
    update();
}

void CVButton::setChildWidget(QWidget* widget) {
    if (childWidget_) childWidget_->deleteLater();
    childWidget_ = widget;
    if (widget) {
        // Reparenting hands ownership to the button and also hides the widget, hence the `show`
        // below. Mouse events pass through the child, so a click on it reaches the button.
        widget->setParent(this);
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        widget->show();
    }
    updateGeometry();
    // `resizeEvent` ignores its argument, so it doubles as the layout step here: a new child is
    // placed even if the button's own size does not change.
    resizeEvent(nullptr);
}

void CVButton::setChildFillsWidth(bool fills) {
    childFillsWidth_ = fills;
    resizeEvent(nullptr);
}

void CVButton::setGlyphSize(int size) {
    glyphSize_ = size;
    updateGeometry();
}

CVButtonLookInput CVButton::lookInput() const {
    CVButtonLookInput in = input_;
    // The disabled flag is read from the widget each time, so `setEnabled` is its one source and
    // the copy in `input_` is not kept up to date.
    in.disabled = !isEnabled();
    return in;
}

ResolvedButtonStyle CVButton::resolvedStyle() const {
    return resolveButtonStyle(style_, cvThemeOf(this).buttonStyle);
}

CVButtonLook CVButton::look() const {
    return cvButtonLook(lookInput(), cvThemeOf(this), resolvedStyle());
}

void CVButton::refresh() {
    const CVButtonLook l = look();
    setCursor(l.cursor);
    // Adding 1 to both sides keeps `qFuzzyCompare` meaningful near zero. The validity test covers
    // the first call, when no end value has been set. An unchanged target leaves a running
    // animation alone.
    if (!qFuzzyCompare(scaleAnimation_->endValue().toDouble() + 1, l.scale + 1) ||
        !scaleAnimation_->endValue().isValid()) {
        scaleAnimation_->stop();
        // Starts from the scale on screen, not the old target: a press that comes while the hover
        // zoom has reached 1.02 runs from 1.02 to 0.97 without a jump. A hidden button takes the
        // new scale at once.
        scaleAnimation_->setStartValue(shownScale_);
        scaleAnimation_->setEndValue(l.scale);
        if (isVisible())
            scaleAnimation_->start();
        else
            shownScale_ = l.scale;
    }
    update();
}

void CVButton::setHovered(bool hovered) {
    if (input_.noFeedback) return;
    input_.hovered = hovered;
    refresh();
    // Emitted after `refresh`, so a listener that asks for `look` already gets the new one.
    Q_EMIT hoverChanged(hovered);
}

void CVButton::requestPressed(bool pressed) {
    if (input_.noFeedback) return;
    if (pending_ == 2) return;
    ++pending_;
    pressQueue_.push_back(pressed);
    // If a change is already being shown, the timer's callback takes this one from the queue when
    // its hold ends.
    if (!pressChangeRunning_) runNextPressChange();
}

// Shows one queued state, holds it for 300 ms, then calls itself for the next. For a press at 0 ms
// and a release at 50 ms, the pressed look lasts until 300 ms, the released one is held until 600
// ms, and the empty queue then ends the run. `pending_` counts the state on show as well as those
// waiting.
void CVButton::runNextPressChange() {
    if (pressQueue_.empty()) {
        pressChangeRunning_ = false;
        return;
    }
    pressChangeRunning_ = true;
    input_.pressed = pressQueue_.front();
    pressQueue_.pop_front();
    refresh();
    pressTimer_->start(kPressHold, false, [this] {
        --pending_;
        runNextPressChange();
    });
}

void CVButton::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void CVButton::leaveEvent(QEvent* event) {
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void CVButton::mousePressEvent(QMouseEvent* event) {
    if (isEnabled()) requestPressed(true);
    QAbstractButton::mousePressEvent(event);
}

void CVButton::mouseReleaseEvent(QMouseEvent* event) {
    if (isEnabled()) requestPressed(false);
    QAbstractButton::mouseReleaseEvent(event);
}

void CVButton::changeEvent(QEvent* event) {
    // The enabled state and the palette change outside this class's setters, so the cursor, zoom
    // target and colours have to be worked out again here.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange) refresh();
    QAbstractButton::changeEvent(event);
}

// The margin and the rounded corners take clicks too, although nothing is painted there.
bool CVButton::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

QSizeF CVButton::contentSize() const {
    double width = 0;
    double height = 0;
    int parts = 0;
    // The gap goes before each part but the first: a 20 wide glyph, a 60 wide text and a trailing
    // glyph make 20 + 8 + 60 + 8 + 20 = 116.
    auto add = [&](QSizeF s) {
        if (parts++ > 0) width += kGap;
        width += s.width();
        height = std::max(height, s.height());
    };
    if (leadingGlyph_)
        add(QSizeF(glyphSize_, glyphSize_));
    else if (leadingPainter_)
        add(leadingPainterSize_);
    // The child is chosen in the same order as in `paintEvent`: widget, painter, glyph, text. If
    // the two differed, centring would use the width of something that is not drawn.
    if (childWidget_)
        add(childWidget_->sizeHint());
    else if (childPainter_)
        add(childPainterSize_);
    else if (childGlyph_)
        add(QSizeF(glyphSize_, glyphSize_));
    else if (!text().isEmpty()) {
        const QFontMetricsF metrics(font());
        add(QSizeF(metrics.horizontalAdvance(text()), metrics.height()));
    }
    if (trailingGlyph_) add(QSizeF(glyphSize_, glyphSize_));
    return {width, height};
}

QSize CVButton::sizeHint() const {
    const ResolvedButtonStyle s = resolvedStyle();
    const QSizeF content = contentSize();
    const double innerHeight =
        std::max(s.minHeight, content.height() + s.padding.top() + s.padding.bottom());
    const double width =
        content.width() + s.padding.left() + s.padding.right() + s.margin.left() + s.margin.right();
    // `toSize` rounds to the nearest pixel and can lose a fraction; the extra pixel makes up for
    // it, so 84.4 becomes 85 rather than 84.
    return QSizeF(width, innerHeight + s.margin.top() + s.margin.bottom()).toSize() + QSize(1, 0);
}

QRectF CVButton::contentRect() const {
    const ResolvedButtonStyle s = resolvedStyle();
    return QRectF(rect()).marginsRemoved(s.margin).marginsRemoved(s.padding);
}

void CVButton::resizeEvent(QResizeEvent*) {
    if (!childWidget_) return;
    const QRectF box = contentRect();
    const QSize hint = childWidget_->sizeHint();
    const QSizeF content = contentSize();
    double x =
        box.left() + (childFillsWidth_ ? 0.0 : std::max(0.0, (box.width() - content.width()) / 2));
    if (leadingGlyph_) x += glyphSize_ + kGap;
    if (leadingPainter_) x += leadingPainterSize_.width() + kGap;
    // A button narrower than its content narrows the child, keeping room for the trailing part.
    const double trailing = trailingGlyph_ ? glyphSize_ + kGap : 0;
    // With a box from 12 to 112 and a trailing glyph of 20, the glyph and its gap take 28. A child
    // starting at 12 then has 72 left, and a hint of 120 is cut to 72. The clamp keeps the width
    // from going negative.
    const double room = std::max(0.0, box.right() - trailing - x);
    const double width = childFillsWidth_ ? room : std::min<double>(hint.width(), room);
    childWidget_->setGeometry(
        QRectF(x, box.center().y() - hint.height() / 2.0, width, hint.height()).toRect());
}

void CVButton::paintEvent(QPaintEvent*) {
    const ResolvedButtonStyle s = resolvedStyle();
    const CVButtonLook l = look();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect()).marginsRemoved(s.margin);
    const QPainterPath shape = cv::roundedPath(outer, s.borderRadius);
    p.fillPath(shape, l.background);
    if (l.tint.alpha() > 0) p.fillPath(shape, l.tint);
    if (l.border.isValid()) {
        p.setPen(QPen(l.border, 1));
        // A one pixel pen is centred on its path, so the half pixel inset keeps the whole line
        // inside the shape. The focus line sits one pixel further in, beside the border.
        p.drawPath(cv::roundedPath(outer.adjusted(0.5, 0.5, -0.5, -0.5), s.borderRadius));
    }
    if (hasFocus()) {
        p.setPen(QPen(withOpacity(l.foreground, 0.5), 1, Qt::DotLine));
        p.drawPath(cv::roundedPath(outer.adjusted(1.5, 1.5, -1.5, -1.5), s.borderRadius));
    }
    // Set before the scaling below, so the clip keeps the button's real outline and zoomed content
    // cannot spill over it.
    p.setClipPath(shape);

    const QRectF box = contentRect();
    const QSizeF content = contentSize();
    double x = box.left();
    switch (s.mainAxisAlignment) {
        case MainAxisAlignment::start:
        case MainAxisAlignment::spaceBetween:
            break;
        case MainAxisAlignment::center:
            // A button narrower than its content starts it at the left and cuts its end.
            x += std::max(0.0, (box.width() - content.width()) / 2);
            break;
        case MainAxisAlignment::end:
            // Not clamped, unlike the centred case: content of 120 in a box of 100 begins 20 to
            // the left, so its start is cut and its end stays.
            x += box.width() - content.width();
            break;
    }
    // Moves the origin to the centre of the box so that scaling keeps that point fixed. The
    // background and borders are already drawn and do not zoom.
    p.translate(box.center());
    p.scale(shownScale_, shownScale_);
    p.translate(-box.center());
    const qreal ratio = devicePixelRatioF();
    // Returns the box for the next part and moves `x` past it and the gap, so the parts must be
    // placed in their order from left to right.
    auto place = [&](QSizeF size) {
        double y = box.center().y() - size.height() / 2;
        if (s.crossAxisAlignment == CrossAxisAlignment::start) y = box.top();
        if (s.crossAxisAlignment == CrossAxisAlignment::end) y = box.bottom() - size.height();
        QRectF r(QPointF(x, y), size);
        x += size.width() + kGap;
        return r;
    };
    auto glyph = [&](char16_t cp) {
        const QRectF r = place(QSizeF(glyphSize_, glyphSize_));
        p.drawPixmap(r.topLeft(), cv::materialIcon(cp, glyphSize_, l.foreground, ratio));
    };
    if (leadingGlyph_)
        glyph(*leadingGlyph_);
    else if (leadingPainter_)
        leadingPainter_(p, place(leadingPainterSize_), l.foreground);
    if (childWidget_) {
        // The widget paints itself; this call only moves `x` on, so that a trailing glyph lands
        // after it.
        place(QSizeF(childWidget_->width(), childWidget_->height()));
    } else if (childPainter_) {
        childPainter_(p, place(childPainterSize_), l.foreground);
    } else if (childGlyph_) {
        glyph(*childGlyph_);
    } else if (!text().isEmpty()) {
        const QFontMetricsF metrics(font());
        const QRectF r = place(QSizeF(metrics.horizontalAdvance(text()), metrics.height()));
        p.setPen(l.foreground);
        p.setFont(font());
        p.drawText(
            r, Qt::AlignCenter | Qt::TextSingleLine,
            metrics.elidedText(text(), Qt::ElideRight, std::max(0.0, box.right() - r.left())));
    }
    // Spread: the trailing part stands at the end of the box, the rest at its start.
    if (trailingGlyph_ && s.mainAxisAlignment == MainAxisAlignment::spaceBetween)
        x = std::max(x, box.right() - glyphSize_);
    // When spread in a box ending at 200, a 20 wide glyph moves to 180 if the rest ends before
    // that; if `x` is already 190 it stays there, so it does not cover the rest.
    if (trailingGlyph_) glyph(*trailingGlyph_);
}

}  // namespace corvanta
