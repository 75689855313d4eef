/*
 * Builds a row of checkable buttons, one per item, and paints the tint, outline and dividers
 * around them itself. The item index is also the button's id in the group, which is how the other
 * methods find a segment. A click is only reported; the look is then written back from selected_,
 * which setSelected alone replaces after construction. Sizes are derived from the style and one
 * scale factor, so a change of scale goes through applyScale.
 */
#include "corvanta_ui/toggle_buttons.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/paint_utils.h"

namespace corvanta {

CornerRadii toggleSegmentCorners(int count, int index, bool rightToLeft,
                                 const CornerRadii& radius) {
    if (count <= 1) return radius;
    const bool first = index == 0;
    const bool last = index == count - 1;
    // Left and right on screen.
    const bool left = rightToLeft ? last : first;
    // Reading order is mapped to the screen here: index 0 of 3 in right-to-left text has right
    // true and left false, so it takes the two right-hand corners.
    const bool right = rightToLeft ? first : last;
    CornerRadii c;
    if (left) {
        c.topLeft = radius.topLeft;
        c.bottomLeft = radius.bottomLeft;
    }
    if (right) {
        c.topRight = radius.topRight;
        c.bottomRight = radius.bottomRight;
    }
    return c;
}

CVToggleButtons::CVToggleButtons(std::vector<CVToggleButtonItem> items,
                                 std::vector<bool> isSelected, QWidget* parent,
                                 CVToggleButtonsVariant)
    : QWidget(parent),
      items_(std::move(items)),
      selected_(std::move(isSelected)),
      group_(new QButtonGroup(this)) {
    // Several segments may be selected at once, which an exclusive group would prevent.
    group_->setExclusive(false);
    // Gives one flag per item, since the loops index selected_ by item: a short list is filled
    // with false, a longer one is cut.
    selected_.resize(items_.size(), false);
    const CVToggleButtonsStyle s = style();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(s.padding.toMargins());
    row->setSpacing(1);  // the line between two segments
    for (std::size_t i = 0; i < items_.size(); ++i) {
        auto* button = new CVButton(CVButtonVariant::text, items_[i].text, this);
        button->setCheckable(true);
        button->setLeadingGlyph(items_[i].icon);
        group_->addButton(button, int(i));
        row->addWidget(button);
        connect(button, &CVButton::clicked, this, [this, i] {
            // Qt has already toggled the button when clicked arrives. Restoring the look after the
            // signal undoes that toggle, yet keeps a selection that a directly connected slot has
            // just set.
            Q_EMIT pressed(int(i));
            applySelection();
        });
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyScale();
    applySelection();
}

void CVToggleButtons::scaleToWidth(int maxWidth) {
    // Measured at full size first, so that an earlier, smaller scale does not count as the natural
    // width. A natural width of 400 with a limit of 300 then gives 0.75.
    scale_ = 1.0;
    applyScale();
    const int natural = sizeHint().width();
    if (natural <= maxWidth || natural <= 0) return;
    scale_ = double(maxWidth) / natural;
    applyScale();
    // Whole pixels of text and icons round up: shrink on until the row fits.
    while (sizeHint().width() > maxWidth && scale_ > 0.3) {
        // The lower bound of 0.3 ends the loop even when the row cannot get narrow enough.
        scale_ -= 0.02;
        applyScale();
    }
}

// Starts from the unscaled style and font each time, so repeated calls do not add up.
void CVToggleButtons::applyScale() {
    const CVToggleButtonsStyle s = style();
    const auto scaled = [this](const QMarginsF& m) { return m * scale_; };
    layout()->setContentsMargins(scaled(s.padding).toMargins());
    QFont font = cvFont(CVTextStyle::mediumBody);
    // QFont accepts only pixel sizes above zero, hence the minimum of 1.
    font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * scale_))));
    for (std::size_t i = 0; i < items_.size(); ++i) {
        CVButton* button = segment(int(i));
        CVButtonStyle bs;
        bs.padding = scaled(s.itemPadding);
        // The segments themselves stay square; paintEvent rounds the ends of the row.
        bs.borderRadius = CornerRadii{};
        bs.minHeight = 0;
        button->setButtonStyle(bs);
        button->setFont(font);
        button->setGlyphSize(std::max(1, int(std::lround(20 * scale_))));
    }
    updateGeometry();
}

CVToggleButtonsStyle CVToggleButtons::style() const {
    const auto& fromTheme = cvThemeOf(this).toggleButtonsStyle;
    return fromTheme ? *fromTheme : defaultToogleButtonsStylesThemeExtension();
}

// The cast holds because the constructor puts only CVButton objects into the group. An index
// without a segment gives null.
CVButton* CVToggleButtons::segment(int index) const {
    return static_cast<CVButton*>(group_->button(index));
}

void CVToggleButtons::setSelected(std::vector<bool> isSelected) {
    selected_ = std::move(isSelected);
    selected_.resize(items_.size(), false);
    applySelection();
}

void CVToggleButtons::applySelection() {
    const CVThemeData& theme = cvThemeOf(this);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        CVButton* b = segment(int(i));
        // Keeps the button's own toggled signal quiet, as this only mirrors selected_ and is no
        // user action.
        const QSignalBlocker blocker(b);
        b->setChecked(false);
        b->setColor(selected_[i] ? theme.primaryColor() : withOpacity(theme.onSurface(), 0.87));
    }
    // The checked button of the group is the last selected one.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (!selected_[i]) continue;
        const QSignalBlocker blocker(segment(int(i)));
        segment(int(i))->setChecked(true);
    }
    // The tint is painted by the row, not by the buttons, so the row needs a repaint too.
    update();
}

void CVToggleButtons::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LayoutDirectionChange)
        applySelection();
    QWidget::changeEvent(event);
}

void CVToggleButtons::paintEvent(QPaintEvent*) {
    if (items_.empty()) return;
    const CVThemeData& theme = cvThemeOf(this);
    const CVToggleButtonsStyle s = style();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QColor line = withOpacity(theme.onSurface(), 0.12);
    QRectF whole;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // Neighbours are 1 pixel apart, so half a pixel on each side makes them meet: with one
        // ending at 100 and the next starting at 101, both edges fall on 100.5.
        const QRectF r = QRectF(segment(int(i))->geometry()).adjusted(-0.5, -0.5, 0.5, 0.5);
        whole = whole.isNull() ? r : whole.united(r);
        if (selected_[i])
            p.fillPath(cv::roundedPath(r, toggleSegmentCorners(int(items_.size()), int(i), rtl,
                                                               s.borderRadius)),
                       withOpacity(theme.primaryColor(), 0.12));
    }
    // The outline comes after the tints so that they do not cover it.
    p.setPen(QPen(line, 1));
    p.drawPath(cv::roundedPath(whole, s.borderRadius));
    for (std::size_t i = 1; i < items_.size(); ++i) {
        const double x = segment(int(i))->geometry().left() - 0.5;
        p.drawLine(QPointF(x, whole.top()), QPointF(x, whole.bottom()));
    }
}

}  // namespace corvanta
