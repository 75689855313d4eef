/*
 * Paints a closed field by hand and opens a popup list over it on a click or an activation key.
 * openMenu fills the list from the items, has menuLimits place it, and leaves the widgets of
 * custom rows to viewRowsInSight. A choice runs through picked, which closes the popup, stores the
 * value and then reports it, while setValue stores without a report. The popup deletes itself on
 * closing, so menu_ is the one record of an open menu: openMenu sets it and the popup's
 * destruction clears it.
 */
#include "corvanta_ui/dropdown_form_field.h"

#include <QFrame>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/accessible_press.h"
#include "corvanta_ui/decisions.h"
#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"

namespace corvanta {

namespace {
constexpr double kMenuRadius = 10;
// Height of the outlined box alone; the error line is painted below it and adds to sizeHint.
constexpr int kFieldHeight = 56;
constexpr int kErrorHeight = 18;
}  // namespace

// The open menu: a popup with rounded corners holding one row per item.
class DropdownMenu : public QFrame {
public:
    DropdownMenu(QWidget* owner, QColor background)
        : QFrame(owner, Qt::Popup | Qt::FramelessWindowHint), background_(background) {
        // The corners outside the rounded panel must stay see-through; an opaque window would show
        // them as a square.
        setAttribute(Qt::WA_TranslucentBackground);
        // The deletion is deferred, so the field's menu_ stays set for a moment after close, and
        // openMenu does nothing until it is cleared.
        setAttribute(Qt::WA_DeleteOnClose);
        setAccessibleName(QStringLiteral("Popup menu"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 8, 0, 8);
        list = new QListWidget(this);
        list->setAccessibleName(QStringLiteral("Choices"));
        announceEntryOnFocus(list);
        list->setFrameShape(QFrame::NoFrame);
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The list paints no ground of its own, so the rounded panel painted by the frame shows
        // behind the rows.
        list->viewport()->setAutoFillBackground(false);
        list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
        layout->addWidget(list);
    }
    QListWidget* list;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(background_);
        p.drawRoundedRect(QRectF(rect()), kMenuRadius, kMenuRadius);
    }

private:
    QColor background_;
};

CVDropdownButtonFormField::CVDropdownButtonFormField(std::vector<Item> items,
                                                     std::optional<QVariant> value, Options options,
                                                     QWidget* parent)
    : QWidget(parent), items_(std::move(items)), value_(std::move(value)), options_(options) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    makePopupOwner(this, QAccessible::ComboBox);
    setAccessibleName(options_.label.isEmpty() ? QStringLiteral("Choice") : options_.label);
    // Sets focus policy and cursor again with the items known: an empty list turns the field into
    // one that takes no focus and shows the plain arrow.
    setInteractive(true);
}

// An open menu is left alone: it keeps the current row it was opened with.
void CVDropdownButtonFormField::setValue(std::optional<QVariant> value) {
    value_ = std::move(value);
    update();
}

void CVDropdownButtonFormField::setInteractive(bool interactive) {
    interactive_ = interactive;
    // Asked only after interactive_ is stored, since isInteractive reads it; the answer is still
    // false for an empty item list.
    const bool enabled = isInteractive();
    setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A menu left open would let the user pick from a disabled field.
    if (!enabled) closeMenu();
    update();
}

bool CVDropdownButtonFormField::isInteractive() const {
    return interactive_ && !items_.empty();
}

void CVDropdownButtonFormField::setErrorText(const QString& error) {
    if (error == error_) return;
    error_ = error;
    // The error line changes the size hint, from 56 to 74 when it appears, so the layout has to
    // ask again.
    updateGeometry();
    update();
}

// No value and a value that no item holds both give none; with duplicates the earliest item wins.
std::optional<int> CVDropdownButtonFormField::selectedIndex() const {
    if (!value_) return std::nullopt;
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].value == *value_) return int(i);
    return std::nullopt;
}

double CVDropdownButtonFormField::rowHeight() const {
    return options_.itemHeight.value_or(48);
}

QListWidget* CVDropdownButtonFormField::menu() const {
    return menu_ ? menu_->list : nullptr;
}

void CVDropdownButtonFormField::openMenu() {
    // Also ignores a second call while a menu is open, which would otherwise overwrite the pointer
    // to it.
    if (!isInteractive() || menu_) return;
    const CVThemeData& theme = cvThemeOf(this);
    menu_ = new DropdownMenu(this, options_.dropdownColor.value_or(theme.popupMenu));
    menu_->setPalette(palette());
    QListWidget* list = menu_->list;
    // Without a matching value the first row stands in, both for the placement and as the current
    // row.
    const int selected = selectedIndex().value_or(0);
    std::vector<double> heights;
    for (const Item& item : items_) {
        // Passing the list as parent appends the row. A row with a view gets no text, which would
        // show behind its widget; its label still reaches screen readers through the accessible
        // role below.
        auto* row = new QListWidgetItem(item.view ? QString() : item.label, list);
        row->setSizeHint(QSize(0, int(rowHeight())));
        row->setData(Qt::AccessibleTextRole, item.label);
        heights.push_back(rowHeight());
    }
    // A new style sheet replaces the one set in the menu's constructor, so the transparent
    // background has to be repeated here.
    list->setStyleSheet(
        QStringLiteral("QListWidget { background: transparent; }"
                       "QListWidget::item { padding: 0 16px; }"));
    list->setCurrentRow(selected);
    connect(list, &QListWidget::itemClicked, this,
            [this, list](QListWidgetItem* item) { picked(list->row(item)); });
    connect(list, &QListWidget::itemActivated, this,
            [this, list](QListWidgetItem* item) { picked(list->row(item)); });
    connect(menu_, &QObject::destroyed, this, [this] { menu_ = nullptr; });

    // Placement in the window: the field widened by 16 at its start and 24 at its end.
    QWidget* window = this->window();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QPoint origin = mapTo(window, QPoint(0, 0));
    QRectF button(origin, QSizeF(size()));
    // For a field at x 100, 200 wide, this gives 84 to 324 left to right and 76 to 316 right to
    // left.
    button.adjust(rtl ? -24 : -16, 0, rtl ? 16 : 24, 0);
    const double windowHeight = window->height();
    const double windowWidth = window->width();
    // Takes and returns window coordinates; top, height and scroll offset are applied below.
    const MenuLimits limits = menuLimits(button, windowHeight, heights, selected);
    const double width = std::min(windowWidth, button.width());
    // Keeps the menu inside the window. In a window 300 wide, a button from 84 to 324 gives width
    // 240 and a left edge held at 60; right to left, the right edge 316 is held at 300, which
    // again gives 60.
    const double left = rtl ? std::clamp(button.right(), 0.0, windowWidth) - width
                            : std::clamp(button.left(), 0.0, std::max(0.0, windowWidth - width));
    const QPoint topLeft = window->mapToGlobal(QPoint(int(left), int(limits.top)));
    menu_->setGeometry(QRect(topLeft, QSize(int(width), int(limits.height))));
    menu_->show();
    // Comes after show, because the scroll bar cuts the value to its range, and that range is
    // known only once the list is laid out.
    list->verticalScrollBar()->setValue(int(limits.scrollOffset));
    // Rows drawn by their item's view get it once they come into sight: a menu of a thousand
    // choices opens as fast as one of ten.
    connect(list->verticalScrollBar(), &QScrollBar::valueChanged, list,
            [this, list] { viewRowsInSight(list); });
    // The first fill is made by hand: the scroll above came before the connection, and an offset
    // of 0 would send no signal anyway.
    viewRowsInSight(list);
    list->setFocus();
}

// Runs on each scroll and builds only what is still lacking. With a viewport of 480 and rows of
// 48, a top row at 0 leads to rows 0 to 20; row 21 starts at 1008, past the limit of 960, and ends
// the walk.
void CVDropdownButtonFormField::viewRowsInSight(QListWidget* list) {
    const int below = list->viewport()->height();
    // A screen beyond what shows, so that scrolling never reveals an empty row.
    const QModelIndex top = list->indexAt(QPoint(1, 1));
    // Starts eight rows early for scrolling back up, and at row 0 when no row lies under the
    // point.
    const int first = std::max(0, (top.isValid() ? top.row() : 0) - 8);
    for (int r = first; r < list->count() && r < int(items_.size()); ++r) {
        QListWidgetItem* row = list->item(r);
        // The rectangle is relative to the viewport, so the scroll position is already counted in.
        if (list->visualItemRect(row).top() > 2 * below) break;
        const Item& item = items_[std::size_t(r)];
        // Rows without a view keep their text, and rows already filled are not built twice.
        if (!item.view || list->itemWidget(row)) continue;
        auto* holder = new QWidget();
        auto* layout = new QHBoxLayout(holder);
        layout->setContentsMargins(16, 0, 16, 0);
        layout->addWidget(item.view(holder, false), 1);
        // The list owns the holder from here and deletes it with the row.
        list->setItemWidget(row, holder);
    }
}

void CVDropdownButtonFormField::closeMenu() {
    if (menu_) menu_->close();
}

void CVDropdownButtonFormField::picked(int row) {
    if (row < 0 || row >= int(items_.size())) return;
    // Copied first and reported last: the menu is on its way out and value() already gives the new
    // value when a receiver of changed runs.
    const QVariant chosen = items_[std::size_t(row)].value;
    closeMenu();
    value_ = chosen;
    update();
    Q_EMIT changed(chosen);
}

QSize CVDropdownButtonFormField::sizeHint() const {
    return QSize(220, kFieldHeight + (error_.isEmpty() ? 0 : kErrorHeight));
}

void CVDropdownButtonFormField::paintEvent(QPaintEvent*) {
    const CVThemeData& theme = cvThemeOf(this);
    const bool enabled = isInteractive();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset puts a one pixel pen on whole pixels. The box keeps its height of 56
    // even if the widget is taller.
    const QRectF box(0.5, 0.5, width() - 1, kFieldHeight - 1);
    QColor border = withOpacity(theme.onSurface(), 0.38);
    // An error outranks focus, and focus or an open menu outranks the faint resting border.
    if (!error_.isEmpty())
        border = theme.colorScheme.error;
    else if (hasFocus() || menu_)
        border = theme.primaryColor();
    p.setPen(QPen(border, hasFocus() ? 2 : 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 4, 4);

    QFont labelFont = cvFont(CVTextStyle::smallBody);
    QFont textFont = cvFont(CVTextStyle::mediumTitle);
    const std::optional<int> index = selectedIndex();
    QString shown;
    QColor color = enabled ? theme.text : theme.disabled;
    if (index)
        shown = items_[std::size_t(*index)].label;
    else if (!enabled && !options_.disabledHint.isEmpty()) {
        // Only a disabled field falls back to the hint; an enabled one whose value matches no item
        // stays blank.
        shown = options_.disabledHint;
        color = theme.hint;
    }
    const int arrow = options_.showArrow ? 24 : 0;
    // Leaves 12 at each side and 24 for the arrow: a width of 220 gives 172 for text.
    const QRect textRect(12, 0, width() - 24 - arrow, kFieldHeight);
    if (!options_.label.isEmpty()) {
        p.setFont(labelFont);
        p.setPen(error_.isEmpty() ? withOpacity(theme.onSurface(), 0.7) : theme.colorScheme.error);
        const QRect labelRect(12, 4, textRect.width(), 16);
        p.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(options_.label, Qt::ElideRight, labelRect.width()));
    }
    p.setFont(textFont);
    p.setPen(color);
    // With a label on top, the value is centred in 14 to 56 instead of 0 to 56, so its middle
    // moves from 28 to 35.
    const QRect valueRect = options_.label.isEmpty() ? textRect : textRect.adjusted(0, 14, 0, 0);
    p.drawText(valueRect, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(shown, Qt::ElideRight, valueRect.width()));
    if (options_.showArrow) {
        QColor arrowColor;
        if (theme.isDark())
            arrowColor = enabled ? withOpacity(Qt::white, 0.7) : withOpacity(Qt::white, 0.1);
        else
            arrowColor = enabled ? QColor(0x61, 0x61, 0x61) : QColor(0xBD, 0xBD, 0xBD);
        p.drawPixmap(width() - 12 - arrow, (kFieldHeight - 24) / 2,
                     cv::materialIcon(icons::arrowDropDown, 24, arrowColor, devicePixelRatioF()));
    }
    if (!error_.isEmpty()) {
        p.setFont(labelFont);
        p.setPen(theme.colorScheme.error);
        p.drawText(QRect(12, kFieldHeight, width() - 24, kErrorHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, error_);
    }
}

void CVDropdownButtonFormField::mousePressEvent(QMouseEvent* event) {
    if (isInteractive()) {
        setFocus(Qt::MouseFocusReason);
        openMenu();
    }
    // The base class ignores the press, so it travels on to the parent widget as well.
    QWidget::mousePressEvent(event);
}

void CVDropdownButtonFormField::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Select:
            openMenu();
            // The key counts as used even if no menu opened, so Enter does not go on to a dialog's
            // default button.
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void CVDropdownButtonFormField::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The border's colour and thickness depend on the focus, so both focus events repaint.
    update();
}

void CVDropdownButtonFormField::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

}  // namespace corvanta
