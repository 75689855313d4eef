/*
 * Lays out a row of entry buttons and moves those that do not fit into the menu of a More button.
 * A change of entries, style or dividers rebuilds the buttons, then calculate measures them,
 * toolbarFit decides how many fit, and layoutRow places them from the stored fit. Resizes and size
 * changes of single buttons lead back to calculate through zero timers, so the fit is not
 * recomputed inside a layout pass. Presses look their entry up by index, and a menu choice runs
 * after the menu has closed.
 */
#include "corvanta_ui/toolbar.h"

#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <cmath>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/child_size_listener.h"
#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "utils/localization.h"

namespace corvanta {

ToolbarFit toolbarFit(const std::vector<double>& widths, double moreWidth, double maxWidth,
                      bool showDividers, int previousHidden) {
    double available = maxWidth;
    // The previous result feeds into this one. With widths 50, 50, 50, a More width of 40 and 130
    // to fill, two entries are visible after a calculation that hid none, but one after a
    // calculation that hid some.
    if (previousHidden != 0) available -= moreWidth;
    // One pixel for each gap between entries, so one fewer than there are entries.
    if (showDividers) available -= double(widths.size()) - 1;
    double total = 0;
    ToolbarFit fit;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        // If the last entry fits as well, no More button is needed, so its room is given back.
        // With widths 50, 50, 50 and 150 to fill, 110 is available for the first two and 150 for
        // the third, and the three fit.
        if (i + 1 == widths.size() && previousHidden != 0) available += moreWidth;
        total += widths[i];
        // A comparison with NaN is false, so it needs its own test. Setting the total back to the
        // available width clears the NaN and leaves no room, so a following entry with a positive
        // width is hidden too while the available width stays the same. An exact fit counts as
        // visible.
        if (std::isnan(total) || total > available) {
            ++fit.hidden;
            total = available;
        } else {
            ++fit.visible;
        }
    }
    return fit;
}

// The rows point into the entry's sub-entries and are valid just as long as that list is left
// unchanged.
std::vector<ToolbarMenuRow> subMenuRows(const CVToolbarItem& item) {
    std::vector<ToolbarMenuRow> rows;
    for (const CVToolbarItem& sub : item.subItems) {
        // The divider goes in front of each row but the first, so the menu neither starts nor ends
        // with one.
        if (!rows.empty()) rows.push_back({});
        rows.push_back({&sub});
    }
    return rows;
}

std::vector<ToolbarMenuRow> moreMenuRows(const std::vector<CVToolbarItem>& items, int firstHidden) {
    std::vector<ToolbarMenuRow> rows;
    // A negative index starts at the first entry, and one past the end gives no rows. A plain
    // entry followed by one with two sub-entries gives five rows: three entries and two dividers.
    for (std::size_t i = std::max(0, firstHidden); i < items.size(); ++i) {
        if (!rows.empty()) rows.push_back({});
        if (items[i].subItems.empty()) {
            rows.push_back({&items[i]});
        } else {
            for (const ToolbarMenuRow& row : subMenuRows(items[i])) rows.push_back(row);
        }
    }
    return rows;
}

namespace {

QWidget* divider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedWidth(1);
    // A plain child widget does not paint its palette's window colour unless asked to.
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, withOpacity(cvThemeOf(parent).onSurface(), 0.12));
    line->setPalette(p);
    return line;
}

}  // namespace

CVToolbar::CVToolbar(QWidget* parent) : QWidget(parent) {
    // The row takes the width it is offered and keeps the height of its size hint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CVToolbar::setItems(std::vector<CVToolbarItem> items) {
    items_ = std::move(items);
    rebuild();
    // Forced, because the width is usually the same as before and calculate would otherwise return
    // early with a fit that belongs to the old entries.
    calculate(lastMaxWidth_.value_or(width()), true);
}

void CVToolbar::setButtonStyle(std::optional<CVButtonStyle> style) {
    style_ = std::move(style);
    rebuild();
    calculate(width(), true);
}

void CVToolbar::setShowDividers(bool on) {
    showDividers_ = on;
    rebuild();
    calculate(width(), true);
}

void CVToolbar::rebuild() {
    // Deleted later, as a press may have led here, but not drawn again meanwhile. A retired
    // button no longer reaches the entries: its index may name another entry now (a screen
    // reader can still press it until it is gone).
    const auto retire = [this](QWidget* w) {
        // The More button and its divider are still null at the first build.
        if (!w) return;
        w->disconnect(this);
        w->hide();
        w->deleteLater();
    };
    // Connections made below remember this number, so a press that is being handled during a
    // rebuild can tell that its button is outdated.
    ++builds_;
    for (CVButton* b : buttons_) retire(b);
    for (QWidget* d : dividers_) retire(d);
    retire(more_);
    retire(moreDivider_);
    buttons_.clear();
    sizeListeners_.clear();
    dividers_.clear();
    const QColor onSurface = cvThemeOf(this).onSurface();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const CVToolbarItem& item = items_[i];
        auto* button = new CVButton(CVButtonVariant::text, item.label, this);
        button->setColor(item.color.value_or(onSurface));
        button->setLeadingGlyph(item.icon);
        if (!item.subItems.empty()) button->setTrailingGlyph(icons::arrowDropDown);
        button->setToolTip(item.tooltip);
        button->setButtonStyle(style_);
        // Holds the index and the build number rather than a reference to the entry, as the list
        // can be replaced while the button still exists.
        connect(button, &CVButton::clicked, this, [this, i, button, built = builds_] {
            if (built != builds_ || i >= items_.size()) return;
            if (items_[i].onPressed) items_[i].onPressed();
            // The press may have replaced the entries (a paste changes the selection): the
            // index then names another entry, or none.
            if (built != builds_ || i >= items_.size()) return;
            if (!items_[i].subItems.empty()) openMenuFor(button, subMenuRows(items_[i]));
        });
        buttons_.push_back(button);
        sizeListeners_.push_back(
            new ChildSizeChangedListener(button, [this](QSize) { scheduleRecalculation(); }));
        dividers_.push_back(divider(this));
    }
    more_ = new CVButton(CVButtonVariant::text, this);
    more_->setObjectName(QStringLiteral("toolbarMore"));
    more_->setAccessibleName(corvanta::tr("common.more_items"));
    more_->setChildGlyph(icons::moreHoriz);
    more_->setColor(onSurface);
    CVButtonStyle moreStyle = style_.value_or(CVButtonStyle{});
    // A given style gets its own zoom limit for the More button alone; without a style none is
    // passed on.
    if (style_) moreStyle.maxZoomEffect = 1.15;
    more_->setButtonStyle(style_ ? std::optional(moreStyle) : std::nullopt);
    // The rows are worked out at the press, from the fit of that moment, not from the one at build
    // time.
    connect(more_, &CVButton::clicked, this,
            [this] { openMenuFor(more_, moreMenuRows(items_, fit_.visible)); });
    moreDivider_ = divider(this);
    // The size hint is computed from the buttons, so the parent layout has to ask for it again.
    updateGeometry();
}

void CVToolbar::calculate(double maxWidth, bool force) {
    if (lastMaxWidth_ && *lastMaxWidth_ == maxWidth && !force) return;
    lastMaxWidth_ = maxWidth;
    std::vector<double> widths;
    for (CVButton* b : buttons_) widths.push_back(b->sizeHint().width());
    // Passes the last hidden count back in, which decides whether room is kept for the More
    // button.
    fit_ = toolbarFit(widths, more_ ? more_->sizeHint().width() : 0, maxWidth, showDividers_,
                      fit_.hidden);
    layoutRow();
}

void CVToolbar::layoutRow() {
    // Before the first layout the height may be zero; the hint then keeps the vertical centring
    // sensible.
    const int h = height() > 0 ? height() : sizeHint().height();
    int x = 0;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const bool shown = int(i) < fit_.visible;
        buttons_[i]->setVisible(shown);
        // A divider belongs to the gap behind its entry and shows if the next entry is visible
        // too. Entries 40 and 60 wide start at 0 and 41 with the line at 40, and the More button's
        // own line follows at 101.
        const bool dividerShown = shown && showDividers_ && int(i) + 1 < fit_.visible;
        dividers_[i]->setVisible(dividerShown);
        // Every entry is laid out at its own size, the hidden ones too, so that a change of
        // it is seen.
        const QSize size = buttons_[i]->sizeHint();
        if (shown)
            buttons_[i]->setGeometry(x, (h - size.height()) / 2, size.width(), size.height());
        else
            buttons_[i]->resize(size);
        sizeListeners_[i]->childLaidOut(size);
        if (!shown) continue;
        const int w = size.width();
        x += w;
        if (dividerShown) {
            dividers_[i]->setGeometry(x, 4, 1, h - 8);
            x += 1;
        }
    }
    const bool moreShown = fit_.hidden != 0 && fit_.hidden <= int(items_.size());
    more_->setVisible(moreShown);
    moreDivider_->setVisible(moreShown);
    if (moreShown) {
        // This line is drawn whether or not dividers between entries are on.
        moreDivider_->setGeometry(x, 4, 1, h - 8);
        x += 1;
        const QSize m = more_->sizeHint();
        more_->setGeometry(x, (h - m.height()) / 2, m.width(), m.height());
    }
}

QSize CVToolbar::sizeHint() const {
    int width = 0;
    int height = 32;
    // Hidden entries count as well, so the hint does not change with what currently fits.
    for (CVButton* b : buttons_) {
        width += b->sizeHint().width() + (showDividers_ ? 1 : 0);
        height = std::max(height, b->sizeHint().height());
    }
    return {width, height};
}

bool CVToolbar::event(QEvent* event) {
    // No QLayout is installed here, so a child's request for a new layout is answered by hand.
    // This places the buttons by the present fit; a changed size reported to a listener then
    // schedules the new fit.
    if (event->type() == QEvent::LayoutRequest) layoutRow();
    return QWidget::event(event);
}

void CVToolbar::scheduleRecalculation() {
    // Several buttons may report a new size in one pass, and one recalculation serves them
    // together.
    if (recalculationScheduled_) return;
    recalculationScheduled_ = true;
    QPointer<CVToolbar> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        // Cleared before calculating, so that a size change reported by that layout can schedule
        // another round.
        self->recalculationScheduled_ = false;
        // Nothing while no width is known yet.
        if (self->lastMaxWidth_) self->calculate(*self->lastMaxWidth_, true);
    });
}

void CVToolbar::resizeEvent(QResizeEvent*) {
    // After the current layout pass, never inside it.
    QPointer<CVToolbar> self(this);
    QTimer::singleShot(0, this, [self] {
        // The width is read when the timer fires. After a quick series of resizes the first timer
        // does the work and the others find the width unchanged, as does a change of height alone.
        if (self) self->calculate(self->width(), false);
    });
    // Places the buttons at the new height at once, still with the old fit.
    layoutRow();
}

void CVToolbar::openMenuFor(CVButton* button, const std::vector<ToolbarMenuRow>& rows) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QString::fromLatin1(cv::kIconMenuStyle));
    const QColor onSurface = cvThemeOf(this).onSurface();
    // Shared by the actions, which fill it, and the closing handler, which runs it; it stays empty
    // when the menu is dismissed without a choice.
    auto chosen = std::make_shared<std::function<void()>>();
    for (const ToolbarMenuRow& row : rows) {
        if (!row.item) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(row.item->label);
        if (row.item->icon) action->setIcon(cv::materialQIcon(*row.item->icon, 20, onSurface));
        // Copied, so the action does not depend on the entries still being there when it is
        // chosen.
        std::function<void()> run = row.item->onPressed;
        connect(action, &QAction::triggered, menu, [chosen, run] { *chosen = run; });
    }
    button->setVariant(CVButtonVariant::soft);
    openMenu_ = menu;
    // A rebuild while the menu is open may delete the button.
    QPointer<CVButton> target(button);
    connect(menu, &QMenu::aboutToHide, this, [this, target, chosen] {
        if (target) target->setVariant(CVButtonVariant::text);
        openMenu_ = nullptr;
        // Waits until the menu has finished its own event handling, so a triggered signal that
        // comes after aboutToHide still counts and the action does not run inside the closing
        // menu.
        QTimer::singleShot(0, this, [chosen] {
            if (*chosen) (*chosen)();
        });
    });
    // popup returns at once, so closing is handled in the connections above.
    menu->popup(button->mapToGlobal(QPoint(0, 44)));
}

}  // namespace corvanta
