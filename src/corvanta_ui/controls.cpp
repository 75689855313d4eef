/*
 * Implements composite and self-painted Qt widgets: paging and navigation rows, a drop-down, text
 * fields with chips or a date mask, an avatar and list tiles. They keep a small state, rebuild or
 * repaint from it, and report presses through signals, so that the owner decides what follows; a
 * page press, for instance, emits an index and leaves the row as it is. The token field takes its
 * text from an external controller, and moves its child buttons from the event queue, not from
 * inside a paint. The date field brings typing, the end of editing and the calendar together in
 * one optional value, and emits when that value changes. Child widgets belong to their Qt parents;
 * those replaced at run time go through deleteLater, because the replacing call may come from
 * their own signal.
 */
#include "corvanta_ui/controls.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/controlled_edit.h"
#include "corvanta_ui/decisions.h"
#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "corvanta_ui/paint_utils.h"
#include "layout_utils/layout_utils.h"
#include "utils/clock.h"
#include "utils/localization.h"
#include "utils/user_photos.h"

namespace corvanta {

// Pagination

Pagination::Pagination(int currentPage, int pageCount, QWidget* parent)
    : QWidget(parent), current_(currentPage), count_(pageCount) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // rebuild() works on layout(), so the row has to be installed before this call.
    rebuild();
}

// Replaces the whole row even when both numbers are unchanged, so button pointers taken before
// this call must not be kept.
void Pagination::setPages(int currentPage, int pageCount) {
    current_ = currentPage;
    count_ = pageCount;
    rebuild();
}

QList<CVButton*> Pagination::pageButtons() const {
    return findChildren<CVButton*>();
}

// Empties the row and fills it again from paginationRow(), one widget for each entry. A slot of
// pageChanged may call setPages() while the pressed button is still emitting clicked, which is why
// the old widgets are not deleted on the spot.
void Pagination::rebuild() {
    QLayout* row = layout();
    // takeAt() hands over the layout item but not its widget, so the two are freed apart: the item
    // at once, the widget when control is back in the event loop.
    while (QLayoutItem* item = row->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    const CVThemeData& theme = cvThemeOf(this);
    CVButtonStyle style;
    style.padding = QMarginsF(12, 0, 12, 0);
    style.maxZoomEffect = 1.2;
    for (const PageRowEntry& e : paginationRow(current_, count_)) {
        // A gap is a plain label, so it takes no press and pageButtons() does not list it.
        if (e.kind == PageRowEntry::Kind::ellipsis) {
            auto* gap = new QLabel(QStringLiteral("..."), this);
            gap->setContentsMargins(8, 0, 8, 0);
            row->addWidget(gap);
            continue;
        }
        auto* button = new CVButton(e.marked ? CVButtonVariant::soft : CVButtonVariant::text, this);
        button->setButtonStyle(style);
        // The marked page keeps the colour of the soft variant; the other entries are set to the
        // plain text colour.
        if (!e.marked) button->setColor(theme.onSurface());
        if (e.kind == PageRowEntry::Kind::previous) {
            button->setChildGlyph(icons::arrowBackIos);
            button->setGlyphSize(16);
            button->setAccessibleName(corvanta::tr("common.previous_page"));
        } else if (e.kind == PageRowEntry::Kind::next) {
            button->setChildGlyph(icons::arrowForwardIos);
            button->setGlyphSize(16);
            button->setAccessibleName(corvanta::tr("common.next_page"));
        } else {
            // Page indices count from zero while labels count from one: page 0 is shown as "1",
            // and a press on it reports 0.
            button->setText(QString::number(e.page + 1));
        }
        // An entry with a negative page has no target: its button is shown disabled, so a press
        // cannot report it.
        button->setEnabled(e.page >= 0);
        // The lambda outlives the loop, so it holds the index by value and not the reference e.
        const int page = e.page;
        connect(button, &CVButton::clicked, this, [this, page] { Q_EMIT pageChanged(page); });
        row->addWidget(button);
    }
}

// CVDropdownButton

CVDropdownButton::CVDropdownButton(std::vector<Entry> entries, QVariant value,
                                   CVButtonVariant variant, QWidget* parent)
    : CVButton(variant, parent), entries_(std::move(entries)), value_(std::move(value)) {
    setTrailingGlyph(icons::arrowDropDown);
    showLabel();
    // A press builds a new menu from the entries. A choice is only reported through valueChosen:
    // value_ and the label stay as they are until the owner calls setValue().
    connect(this, &CVButton::clicked, this, [this] {
        menu_ = new QMenu(this);
        // The menu deletes itself once closed; without this, one menu for every press would pile
        // up as children of the button.
        menu_->setAttribute(Qt::WA_DeleteOnClose);
        // One entry with an icon is enough to switch the whole menu to the icon style.
        const bool icons = std::any_of(entries_.begin(), entries_.end(),
                                       [](const Entry& e) { return e.icon.has_value(); });
        menu_->setStyleSheet(
            icons ? QString::fromLatin1(cv::kIconMenuStyle)
                  : QStringLiteral("QMenu::item { min-height: 48px; padding: 0 16px; }"));
        for (const Entry& e : entries_) {
            QAction* a = menu_->addAction(e.label);
            if (e.icon) a->setIcon(cv::materialQIcon(*e.icon, 20, cvThemeOf(this).onSurface()));
            const QVariant v = e.value;
            connect(a, &QAction::triggered, this, [this, v] { Q_EMIT valueChosen(v); });
        }
        // aboutToHide comes before the menu is deleted, so openMenu() gives null afterwards and
        // not a dangling pointer.
        connect(menu_, &QMenu::aboutToHide, this, [this] { menu_ = nullptr; });
        // popup() returns at once, unlike exec(), so the choice arrives later through the action's
        // triggered signal. The point (0, 0) asks for the menu's corner on the button's own top
        // left corner, over the button.
        menu_->popup(mapToGlobal(QPoint(0, 0)));
    });
}

void CVDropdownButton::setValue(const QVariant& value) {
    value_ = value;
    showLabel();
}

// Looks the current value up among the entries; with duplicate values the first match wins. A
// value that matches no entry is shown in its own string form.
void CVDropdownButton::showLabel() {
    for (const Entry& e : entries_) {
        if (e.value == value_) {
            setText(e.label);
            setLeadingGlyph(e.icon);
            return;
        }
    }
    setText(value_.toString());
}

// CVBottomNavigationBar

namespace {

constexpr int kBarLabelMinPixelSize = 12;

// A bottom-bar label on one line: its font shrinks as far as 12 pixels to fit; when it still
// does not fit, its end fades out and its button shows the whole label as tooltip.
class BarLabel : public QWidget {
public:
    BarLabel(QString text, CVButton* button)
        : QWidget(button), text_(std::move(text)), button_(button) {
        setAccessibleName(text_);
    }
    // Measured with the button's font and not with the shrunken font_, so a label that had to
    // shrink still asks for its full width and can grow back.
    QSize sizeHint() const override {
        const QFontMetrics m(button_->font());
        return {m.horizontalAdvance(text_) + 1, m.height()};
    }
    // A minimum width of zero lets the layout squeeze the label, which resizeEvent() then answers
    // by shrinking or fading; the height is not given up.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    // Starts again from the button's font at every resize, so a wider label gets its size back. A
    // 14-pixel font is tried at 14, 13 and 12; at 12 the loop ends whether the text fits or not,
    // and faded_ records the outcome for paintEvent().
    void resizeEvent(QResizeEvent*) override {
        font_ = button_->font();
        // pixelSize() is -1 for a font set in points; QFontInfo then gives the pixel size really
        // used.
        int size = font_.pixelSize() > 0 ? font_.pixelSize() : QFontInfo(font_).pixelSize();
        while (QFontMetrics(font_).horizontalAdvance(text_) > width() &&
               size > kBarLabelMinPixelSize)
            font_.setPixelSize(--size);
        faded_ = QFontMetrics(font_).horizontalAdvance(text_) > width();
        // The tooltip is cleared again when the whole text fits, so it appears only where the
        // label is cut.
        button_->setToolTip(faded_ ? text_ : QString());
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font_);
        // The colour is read from the button at each paint and not stored, since setCurrentIndex()
        // changes it.
        const QColor color = button_->look().foreground;
        p.setPen(faded_ ? cv::fadingPen(rect(), color) : QPen(color));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
    }

private:
    QString text_;
    CVButton* button_;
    QFont font_;
    bool faded_ = false;
};

}  // namespace

CVBottomNavigationBar::CVBottomNavigationBar(std::vector<Item> items, int currentIndex,
                                             QWidget* parent)
    : QWidget(parent), items_(std::move(items)), current_(currentIndex) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(5, 5, 5, 5);
    row->setSpacing(0);
    // This stretch and the one after the loop share the spare width, which keeps the buttons
    // centred.
    row->addStretch(1);
    CVButtonStyle style;
    style.padding = QMarginsF(5, 0, 5, 0);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        auto* b = new CVButton(CVButtonVariant::text, this);
        b->setButtonStyle(style);
        b->setTrailingGlyph(item.trailingIcon);
        if (item.label.isEmpty()) {
            b->setChildGlyph(item.icon);
        } else {
            // A labelled item may shrink, sharing the free width; the others keep theirs.
            b->setLeadingGlyph(item.icon);
            b->setChildWidget(new BarLabel(item.label, b));
            // Maximum makes the size hint an upper limit: the button may become narrower than it
            // but does not grow past it.
            b->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
            // The least width is the button without its label. With a hint of 100 pixels, 60 of
            // them for the label, the button may shrink to 40, and the icon and padding stay
            // whole. The child widget must be set before this is computed.
            b->setMinimumWidth(b->sizeHint().width() - b->childWidget()->sizeHint().width());
        }
        b->setAccessibleName(item.label.isEmpty() ? item.accessibleName : item.label);
        if (i > 0) row->addSpacing(5);
        row->addWidget(b);
        buttons_.push_back(b);
        // The item's action runs before the comparison. If the action itself calls
        // setCurrentIndex() with this index, tapped is not emitted any more.
        connect(b, &CVButton::clicked, this, [this, i] {
            if (items_[i].onPressed) items_[i].onPressed();
            if (int(i) != current_) Q_EMIT tapped(int(i));
        });
    }
    row->addStretch(1);
    // Colours the buttons, so it has to come after the loop has filled buttons_.
    setCurrentIndex(currentIndex);
}

// Restyles every button and emits nothing, so the owner can call it from a slot of tapped without
// a loop. An index that matches no button, such as -1, leaves none selected.
void CVBottomNavigationBar::setCurrentIndex(int index) {
    current_ = index;
    const CVThemeData& theme = cvThemeOf(this);
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const bool selected = int(i) == index;
        buttons_[i]->setVariant(selected ? CVButtonVariant::soft : CVButtonVariant::text);
        buttons_[i]->setColor(selected ? theme.primaryColor() : theme.onSurface());
    }
}

// The index must be one of the items': at() throws std::out_of_range otherwise, also for a
// negative index, which turns into a very large unsigned number.
CVButton* CVBottomNavigationBar::button(int index) const {
    return buttons_.at(std::size_t(index));
}

// CVStepper

CVStepper::CVStepper(std::vector<Item> items, int currentIndex, QWidget* parent)
    : QWidget(parent), items_(std::move(items)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 32, 0, 0);
    column->setSpacing(0);
    // Adds to the column through layout(), so the column must be in place first.
    setCurrentIndex(currentIndex);
}

// Drops the widgets of the old step and builds the new one from its item; steps are not kept, so
// what a step's widgets hold is lost unless its builder stores it elsewhere. deleteLater lets a
// button inside the old step make this call.
void CVStepper::setCurrentIndex(int index) {
    if (title_) title_->deleteLater();
    if (content_) content_->deleteLater();
    // Cleared at once, since the early return below would otherwise leave both pointing at widgets
    // about to be deleted.
    title_ = content_ = nullptr;
    // An index outside the list, such as -1 or the number of items, leaves the stepper empty and
    // currentContent() null.
    if (index < 0 || index >= int(items_.size())) return;
    auto* column = static_cast<QVBoxLayout*>(layout());
    const Item& item = items_[std::size_t(index)];
    if (!item.title.isEmpty()) {
        auto* title = new QLabel(item.title, this);
        title->setTextFormat(Qt::PlainText);
        title->setAlignment(Qt::AlignCenter);
        title->setFont(cvFont(CVTextStyle::mediumTitle));
        title->setContentsMargins(16, 0, 16, 16);
        column->addWidget(title);
        title_ = title;
    }
    // The builder gets the stepper as parent for its widget. An item without a builder gets an
    // empty widget, so currentContent() is not null for it.
    content_ = item.builder ? item.builder(this) : new QWidget(this);
    // The stretch of 1 gives the content the height that the title leaves over.
    column->addWidget(content_, 1);
}

// TokenTextField

TokenTextField::TokenTextField(TokenController& controller, Chips chips, QWidget* parent)
    : QLineEdit(parent), controller_(controller), chips_(chips) {
    hideOwnText(*this);
    // The first fill comes before the connections below, so it does not return to the controller
    // as a caret move.
    refresh();
    // textEdited reports the user's edits but not setText(), so text that the program puts into
    // the field does not come back here as an edit.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) { edited(t); });
    connect(this, &QLineEdit::cursorPositionChanged, this,
            [this](int o, int n) { caretMoved(o, n); });
    // Paints move the remove buttons with the scrolled text; a new text also gets its buttons
    // before the next paint.
    connect(this, &QLineEdit::textChanged, this, [this] { schedulePlacement(); });
}

// Merges requests: placing_ stays set until the queued call runs, so several text changes and
// paints in a row lead to one placement. The call is queued because one caller is paintEvent(),
// where child widgets must not be moved.
void TokenTextField::schedulePlacement() {
    if (!removable_ || placing_) return;
    placing_ = true;
    QMetaObject::invokeMethod(this, &TokenTextField::placeRemoveButtons, Qt::QueuedConnection);
}

// Brings the controller's value into the field; edited() and caretMoved() go the other way. All
// three hand the same applying_ flag to their helper.
void TokenTextField::refresh() {
    showControllerValue(*this, controller_, applying_);
}

void TokenTextField::edited(const QString& text) {
    passEdit(*this, controller_, applying_, text);
}

void TokenTextField::caretMoved(int, int pos) {
    passCaretMove(*this, controller_, applying_, pos);
}

void TokenTextField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    update();
    // A popup such as the context menu takes the focus only for a while, so opening one does not
    // count as leaving the field.
    if (event->reason() != Qt::PopupFocusReason) Q_EMIT left();
}

namespace {

constexpr int kRemoveButtonSize = 14;

}  // namespace

// Returns one place for each span of the text, plain runs included, in span order; paintEvent()
// pairs the two lists by index.
std::vector<TokenTextField::ChipPlace> TokenTextField::chipPlaces() const {
    const QFontMetricsF metrics(font());
    // Text x positions follow the line edit's own scrolling: anchor on the caret's rectangle.
    const double caretX = cursorRect().center().x();
    // The x position where the text would begin, negative once it has scrolled far enough. With
    // the caret centred at x 60 and 50 pixels of text before it, the origin is 10, and a character
    // with 30 pixels before it starts at 40.
    const double origin = caretX - metrics.horizontalAdvance(text().left(cursorPosition()));
    auto xAt = [&](int i) { return origin + metrics.horizontalAdvance(text().left(i)); };
    const QRect box = cursorRect();
    std::vector<ChipPlace> out;
    for (const TokenSpan& s : tokenSpans(text())) {
        const double x0 = xAt(s.start);
        const double x1 = xAt(s.end);
        if (!s.token) {
            out.push_back({QRectF(x0, box.top(), x1 - x0 + 1, box.height()), false, s.content});
            continue;
        }
        // A chip is drawn one pixel inside its span on either side, so neighbouring chips do not
        // touch, and one pixel beyond the caret's box above and below. A span from 10 to 50 gives
        // a chip from 11 to 49. The lower limit of 2 keeps the width positive for very narrow
        // spans.
        out.push_back({QRectF(x0 + 1, box.top() - 1, std::max(2.0, x1 - x0 - 2), box.height() + 2),
                       true, s.content});
    }
    return out;
}

// Lets the line edit paint itself, then draws plain runs and chips over it at the places from
// chipPlaces(). The chips drawn are collected and compared with those the remove buttons were last
// placed for.
void TokenTextField::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    const CVThemeData& theme = cvThemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(font());
    std::vector<ChipPlace> chips;
    const std::vector<TokenSpan> spans = tokenSpans(text());
    const std::vector<ChipPlace> places = chipPlaces();
    for (std::size_t i = 0; i < spans.size(); ++i) {
        // Both lists come from tokenSpans() on the same text, so index i means the same span in
        // each.
        const QRectF& area = places[i].rect;
        if (!spans[i].token) {
            p.setPen(theme.text);
            p.drawText(area, Qt::AlignVCenter, spans[i].content);
            continue;
        }
        QPainterPath path;
        path.addRoundedRect(area, 6, 6);
        if (chips_ == Chips::filled) {
            p.fillPath(path, theme.primaryColor());
            p.setPen(theme.colorScheme.onPrimary);
        } else {
            p.setPen(theme.primaryColor());
            p.drawPath(path);
            p.setPen(theme.text);
        }
        // A removable chip keeps its right end for the remove button.
        QRectF label = area;
        if (removable_) label.setRight(label.right() - kRemoveButtonSize);
        p.drawText(label, Qt::AlignCenter,
                   metrics.elidedText(spans[i].content, Qt::ElideRight, label.width() - 2));
        chips.push_back(places[i]);
    }
    // The buttons follow the chips once this paint is done: no widget changes while painting.
    if (chips != placed_) schedulePlacement();
}

// Switching off takes the buttons away here; switching on leaves their creation to the queued
// placement. The repaint is needed either way, because the label's width inside a chip depends on
// the flag.
void TokenTextField::setChipsRemovable(bool removable) {
    removable_ = removable;
    if (!removable) {
        for (CVButton* b : removeButtons_) {
            // Deletion waits for the event loop, so the button is hidden now to vanish at once.
            b->hide();
            b->deleteLater();
        }
        removeButtons_.clear();
        placed_.clear();
    }
    schedulePlacement();
    update();
}

QList<CVButton*> TokenTextField::removeButtons() const {
    return QList<CVButton*>(removeButtons_.begin(), removeButtons_.end());
}

// Matches the buttons to the chips now shown: drops surplus ones, creates those lacking, then
// gives button i the position, name and action of chip i.
void TokenTextField::placeRemoveButtons() {
    // Reset before the work, so that a change arriving from here on can queue another pass.
    placing_ = false;
    // The chips may have stopped being removable between the queueing and this call.
    if (!removable_) return;
    std::vector<ChipPlace> chips;
    for (ChipPlace& place : chipPlaces())
        if (place.token) chips.push_back(std::move(place));
    // A button that asked for the removal may be among the surplus ones: they go later.
    while (removeButtons_.size() > chips.size()) {
        removeButtons_.back()->hide();
        removeButtons_.back()->deleteLater();
        removeButtons_.pop_back();
    }
    while (removeButtons_.size() < chips.size()) {
        auto* button = new CVButton(CVButtonVariant::text, this);
        button->setObjectName(QStringLiteral("chipRemove"));
        button->setChildGlyph(icons::close);
        button->setGlyphSize(12);
        // The press leaves the focus in the text field; taking it would make focusOutEvent() emit
        // left().
        button->setFocusPolicy(Qt::NoFocus);
        // Without its own cursor the button would show the text cursor inherited from the line
        // edit.
        button->setCursor(Qt::ArrowCursor);
        CVButtonStyle style;
        style.padding = QMarginsF(0, 0, 0, 0);
        style.margin = QMarginsF(0, 0, 0, 0);
        button->setButtonStyle(style);
        removeButtons_.push_back(button);
    }
    const QRect inside = contentsRect();
    for (std::size_t i = 0; i < chips.size(); ++i) {
        CVButton* button = removeButtons_[i];
        const QString content = chips[i].content;
        const QRectF& chip = chips[i].rect;
        // A square at the chip's right end, one pixel in from the edge and centred in height. For
        // a chip with its right edge at 100 and its centre at y 15, the square starts at x 85 and
        // y 8 and is 14 pixels wide and high.
        const QRect at(int(chip.right()) - kRemoveButtonSize - 1,
                       int(chip.center().y()) - kRemoveButtonSize / 2, kRemoveButtonSize,
                       kRemoveButtonSize);
        button->setGeometry(at);
        // A chip can be scrolled partly out of view; its button shows only while the whole square
        // lies inside the field.
        button->setVisible(inside.contains(at));
        button->setAccessibleName(corvanta::tr("pickers.remove_item", {content}));
        button->setToolTip(button->accessibleName());
        // Buttons are reused from pass to pass. Without this, a press would also ask for the
        // removal of every content the button stood for before.
        button->disconnect(this);
        connect(button, &CVButton::clicked, this,
                [this, content] { Q_EMIT removeRequested(content); });
    }
    // Kept so that paintEvent() can tell whether the chips have moved or changed since.
    placed_ = std::move(chips);
}

bool TokenTextField::event(QEvent* event) {
    // The whole content of the chip under the pointer, which the chip may show shortened.
    if (event->type() == QEvent::ToolTip) {
        const QPoint at = static_cast<QHelpEvent*>(event)->pos();
        for (const ChipPlace& place : chipPlaces()) {
            if (place.token && place.rect.contains(at)) {
                QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), place.content,
                                   this);
                return true;
            }
        }
        // Away from the chips a tip still showing is taken down, so that one chip's content does
        // not linger over plain text.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QLineEdit::event(event);
}

// DateTextField

DateTextField::DateTextField(QString pattern, std::optional<QDateTime> initial, QWidget* parent)
    : QWidget(parent),
      pattern_(std::move(pattern)),
      mask_(dateMask(pattern_)),
      value_(initial),
      edit_(new QLineEdit(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The edit and its button sit in a row of their own, so checkText() can add the error label
    // below both.
    auto* row = new QHBoxLayout;
    edit_->setPlaceholderText(pattern_);
    edit_->setAccessibleName(pattern_);
    if (initial) edit_->setText(formatDateTime(pattern_, *initial, uiDateLocale()));
    row->addWidget(edit_, 1);
    calendar_ = new CVButton(CVButtonVariant::text, this);
    calendar_->setObjectName(QStringLiteral("dateCalendarButton"));
    calendar_->setChildGlyph(icons::calendarToday);
    calendar_->setAccessibleName(corvanta::tr("common.date_today"));
    row->addWidget(calendar_);
    connect(calendar_, &CVButton::clicked, this, [this] { pick(); });
    column->addLayout(row);
    // textEdited does not fire for setText(), so the texts set by typed(), pick() and setValue()
    // do not run typed() again.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& t) { typed(t); });
    // editingFinished comes with Return or the loss of focus, so no error is raised while the user
    // is still typing.
    connect(edit_, &QLineEdit::editingFinished, this, [this] { checkText(); });
}

// Fits the text to the mask and takes over the value once the text is complete. With a mask of 10
// characters, 7 typed ones return early and raise no error; 10 readable ones set the value.
void DateTextField::typed(const QString& text) {
    const QString masked = applyDateMask(mask_, text);
    if (masked != text) edit_->setText(masked);
    // The value stays as it was while the text is incomplete or unreadable.
    if (!masked.isEmpty() && masked.size() < mask_.size()) return;
    const auto parsed = parseDateTime(pattern_, masked, uiDateLocale());
    // Full but unreadable text changes nothing yet; checkText() judges it when editing ends. Empty
    // text passes both returns, so clearing the field also removes an error on show.
    if (!parsed && !masked.isEmpty()) return;
    // The error goes before changed is emitted, so a slot that asks isValid() gets the new state.
    error_.clear();
    if (errorLabel_) errorLabel_->hide();
    if (parsed != value_) {
        value_ = parsed;
        Q_EMIT changed(value_);
    }
}

// Decides between valid and invalid at the end of editing. It sets no value for readable text,
// since typed() or pick() has done so by then; empty text counts as valid.
void DateTextField::checkText() {
    const QString text = edit_->text();
    if (text.isEmpty() || parseDateTime(pattern_, text, uiDateLocale())) {
        error_.clear();
        if (errorLabel_) errorLabel_->hide();
        return;
    }
    // Unreadable text stays for the user to mend; the value is none and the field is invalid.
    error_ = corvanta::tr("common.date_unreadable", {pattern_});
    // Built when the first error shows: most fields never have one.
    if (!errorLabel_) {
        errorLabel_ = new QLabel(this);
        errorLabel_->setTextFormat(Qt::PlainText);
        // The cast relies on the constructor having installed a QVBoxLayout; the label lands below
        // the row with the edit.
        static_cast<QVBoxLayout*>(layout())->addWidget(errorLabel_);
    }
    errorLabel_->setText(error_);
    errorLabel_->show();
    // The loss of the value is reported once: ending the edit again with the same unreadable text
    // finds value_ empty and emits nothing.
    if (value_) {
        value_.reset();
        Q_EMIT changed(value_);
    }
}

// Runs as a coroutine: it suspends while the picker is open and goes on with the result. Its
// changes to the text do not pass through typed(), so it clears the error and sets the value
// itself.
QCoro::Task<void> DateTextField::pick() {
    // picking_ keeps a second press from opening another picker while one is waiting.
    if (!isEnabled() || picking_) co_return;
    QPointer<DateTextField> self(this);
    picking_ = true;
    const QDate today = clock_ ? clock_->now().toLocalTime().date() : QDate::currentDate();
    const std::optional<QDateTime> picked = co_await pickDateTime(this, inputType_, today);
    // The field may be destroyed while the coroutine waits. The guard is a local of the coroutine,
    // so it can be tested before any member is touched.
    if (!self) co_return;
    picking_ = false;
    // Without a choice the text, the value and the error stay as they were.
    if (!picked) co_return;
    error_.clear();
    if (errorLabel_) errorLabel_->hide();
    edit_->setText(formatDateTime(pattern_, *picked, uiDateLocale()));
    // Picking the date already held still rewrites the text, which may have been left half typed,
    // but reports no change.
    if (picked == value_) co_return;
    value_ = picked;
    Q_EMIT changed(value_);
}

// Sets the value from outside without emitting changed. While the edit has the focus its text is
// left alone, so an update does not overwrite what the user is typing.
void DateTextField::setValue(std::optional<QDateTime> value) {
    value_ = value;
    if (!edit_->hasFocus())
        edit_->setText(value ? formatDateTime(pattern_, *value, uiDateLocale()) : QString());
}

// SharePointAvatar

SharePointAvatar::SharePointAvatar(const QString& displayName, const QString& email, double radius,
                                   QWidget* parent)
    : QWidget(parent), radius_(radius) {
    // A display name of nothing but spaces counts as missing, and the email takes its place for
    // the initials and the tooltip.
    const QString name = displayName.trimmed().isEmpty() ? email : displayName;
    initials_ = initialsOf(name);
    if (name.isEmpty() || initials_.isEmpty()) {
        initials_ = QStringLiteral("NA");
        setToolTip(QStringLiteral("Deleted user"));
    } else {
        setToolTip(displayName.trimmed().isEmpty() ? email : displayName);
    }
    // Reads the tooltip back, so it must follow the branches above that set it.
    setAccessibleName(toolTip());
    setFixedSize(sizeHint());
}

// A null pixmap brings the initials back, since paintEvent() chooses by photo_.isNull().
void SharePointAvatar::setPhoto(const QPixmap& photo) {
    photo_ = photo;
    update();
}

// Photos delivered by the helper replace the one on show through setPhoto(); a null image becomes
// a null pixmap and so brings back the initials.
void SharePointAvatar::followPhoto(UserPhotos* photos, const QString& key, const QString& libraryId,
                                   const std::optional<QString>& tenantId) {
    followUserPhoto(photos, this, key, libraryId, tenantId,
                    [this](const QImage& photo) { setPhoto(QPixmap::fromImage(photo)); });
}

// The diameter is rounded up to whole pixels: a radius of 16.2 gives 32.4 and so a side of 33.
QSize SharePointAvatar::sizeHint() const {
    const int side = int(std::ceil(radius_ * 2));
    return {side, side};
}

void SharePointAvatar::paintEvent(QPaintEvent*) {
    const CVThemeData& theme = cvThemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    // Filled before the photo too, so the theme colour shows through where a photo is transparent.
    p.fillPath(circle, theme.primaryColor());
    if (!photo_.isNull()) {
        p.setClipPath(circle);
        p.drawPixmap(rect(), photo_);
        return;
    }
    QFont f = cvFont(CVTextStyle::mediumBody);
    // The initials scale with the circle: a radius of 20 gives 15 pixels. The lower limit of 1 is
    // there because QFont does not accept a pixel size of zero.
    f.setPixelSize(std::max(1, int(radius_ / 1.3)));
    p.setFont(f);
    p.setPen(theme.colorScheme.onPrimary);
    p.drawText(rect(), Qt::AlignCenter, initials_);
}

// ListTileDriveIcon

ListTileDriveIcon::ListTileDriveIcon(bool isTenantItem, const QString& iconPath, int size,
                                     int padding, QWidget* parent)
    : QWidget(parent), tenant_(isTenantItem), iconPath_(iconPath), size_(size), padding_(padding) {
    setFixedSize(size, size);
}

// Makes a hidden message and button in a layout that has no parent yet: the caller must add the
// layout to its own. The two widgets belong to the given parent, and the caller shows them and
// connects the button.
RetryRow makeRetryRow(QWidget* parent) {
    RetryRow row{new QHBoxLayout, new QLabel(parent), nullptr};
    row.message->setTextFormat(Qt::PlainText);
    row.message->setWordWrap(true);
    row.message->hide();
    row.layout->addWidget(row.message, 1);
    row.retry = new CVButton(CVButtonVariant::outlined, corvanta::tr("common.retry"), parent);
    row.retry->setAccessibleName(row.retry->text());
    row.retry->hide();
    row.layout->addWidget(row.retry);
    return row;
}

// The path "assets/images/a.png" is looked up as ":/assets/images/a.png". Another prefix, a path
// containing ".." or an image that does not load leads to the SharePoint icon instead.
QPixmap ListTileDriveIcon::bundledIcon(const QString& iconPath) {
    // Only bundled images: a path is looked up among the program's resources, never on disk.
    QString name = iconPath;
    if (!name.startsWith(QStringLiteral("assets/images/"))) name.clear();
    QPixmap image(QStringLiteral(":/") + name);
    if (name.isEmpty() || name.contains(QStringLiteral("..")) || image.isNull())
        image = QPixmap(QStringLiteral(":/assets/images/provider_icons/share_point.png"));
    return image;
}

void ListTileDriveIcon::showBefore(CVButton& button, const QString& iconPath) {
    const QPixmap icon = bundledIcon(iconPath);
    // The pixmap is looked up once and copied into the painter function, so repaints of the button
    // need no new lookup. The colour passed in goes unused, because the image has its own.
    button.setLeadingPainter(
        [icon](QPainter& p, const QRectF& box, const QColor&) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawPixmap(box, icon, QRectF(icon.rect()));
        },
        QSize(20, 20));
}

void ListTileDriveIcon::paintEvent(QPaintEvent*) {
    const CVThemeData& theme = cvThemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath square;
    square.addRoundedRect(QRectF(rect()), 10, 10);
    p.fillPath(square, theme.primaryColor());
    if (tenant_) {
        // The globe covers the square less a margin: a size of 50 gives a side of 41 and, with
        // whole-number division, an offset of 4.
        const int side = int(size_ / 1.2);
        p.drawPixmap((width() - side) / 2, (height() - side) / 2,
                     cv::materialIcon(icons::publicGlobe, side, theme.colorScheme.onPrimary,
                                      devicePixelRatioF()));
        return;
    }
    // The padding comes off all four sides: a size of 42 with a padding of 8 leaves 26 by 26
    // pixels, and the image is scaled to fill them.
    p.drawPixmap(rect().adjusted(padding_, padding_, -padding_, -padding_), bundledIcon(iconPath_));
}

// DocLibListTile

// Search fields

namespace {
constexpr int kSearchFieldRadius = 10;
}  // namespace

// Sets the texts, icon, font and colours of a search field. The theme's colours are written into
// the icon, style sheet and palette as fixed values, so they do not follow a later change of
// theme. A second call on the same field would add a second icon.
void applySearchFieldLook(QLineEdit* field) {
    field->setPlaceholderText(corvanta::tr("common.search"));
    field->setAccessibleName(corvanta::tr("common.search"));
    // Qt shows a field's icon as a button, which must bear a name.
    field
        ->addAction(
            QIcon(cv::materialIcon(icons::search, 20, cvThemeOf(field).colorScheme.onSurface)),
            QLineEdit::LeadingPosition)
        ->setText(corvanta::tr("common.search"));
    field->setClearButtonEnabled(false);
    QFont f = field->font();
    f.setPixelSize(16);
    field->setFont(f);
    field->setTextMargins(0, 0, 8, 0);
    const CVThemeData& theme = cvThemeOf(field);
    // The same faint tint of the text colour as the dropdown fields, over whatever lies below:
    // a lighter shade of the text colour is black itself on a light theme.
    const QColor text = theme.colorScheme.onSurface;
    // The alpha of 15 out of 255 is about 6 percent: black text gives a background of rgba(0, 0,
    // 0, 15), so what lies below still shows through.
    field->setStyleSheet(QStringLiteral("QLineEdit { background: rgba(%1, %2, %3, 15); border: "
                                        "none; border-radius: %4px; padding: 6px; color: %5; }")
                             .arg(text.red())
                             .arg(text.green())
                             .arg(text.blue())
                             .arg(kSearchFieldRadius)
                             .arg(text.name()));
    // The placeholder has its own palette role, so the hint colour is set here and the style
    // sheet's colour serves the typed text.
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, theme.hint);
    field->setPalette(palette);
}

DocLibListTile::DocLibListTile(Options o, QWidget* parent)
    : QWidget(parent), rounded_(o.rounded), color_(o.color) {
    // The row's content; under a shimmer while it stands for a row still loading.
    auto* content = new QWidget(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (o.loading) {
        shimmer_ = new ShimmerCardWrapper(content, true, this);
        outer->addWidget(shimmer_);
    } else {
        outer->addWidget(content);
    }
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(8, 8, 8, 8);
    row->addWidget(
        new ListTileDriveIcon(o.isTenantItem, o.iconPath, o.iconSize, o.iconPadding, this), 0,
        Qt::AlignTop);
    row->addSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    // Adds one line of text, or nothing when the text is empty, so a missing subtitle or info
    // leaves no blank row. Plain text format shows markup in a title as it is written.
    auto line = [&](const QString& text, CVTextStyle style, bool bold, bool hint) {
        if (text.isEmpty()) return;
        auto* label = new QLabel(text, this);
        label->setTextFormat(Qt::PlainText);
        QFont f = cvFont(style);
        f.setBold(bold);
        label->setFont(f);
        if (hint) {
            QPalette p = label->palette();
            p.setColor(QPalette::WindowText, cvThemeOf(this).hint);
            label->setPalette(p);
        }
        texts->addWidget(label);
    };
    line(o.title, CVTextStyle::mediumTitle, true, false);
    line(o.subtitle, CVTextStyle::smallTitle, false, false);
    line(o.info, CVTextStyle::smallBody, false, true);
    if (!o.hideDescription) {
        texts->addSpacing(4);
        // The description comes first, then the library line, then the word "Global", so this line
        // is not empty whenever descriptions are shown.
        line(o.description.isEmpty()
                 ? (o.libraryLine.isEmpty() ? QStringLiteral("Global") : o.libraryLine)
                 : o.description,
             CVTextStyle::smallBody, false, false);
    }
    row->addLayout(texts, 1);
    if (o.selected) {
        auto* check = new QLabel(this);
        check->setPixmap(cv::materialIcon(icons::checkCircle, 24, cvThemeOf(this).primaryColor()));
        row->addWidget(check, 0, Qt::AlignVCenter);
    }
    if (o.trailing) row->addWidget(o.trailing, 0, Qt::AlignVCenter);
    if (o.removable) {
        auto* remove = new CVButton(CVButtonVariant::text, this);
        remove->setChildGlyph(icons::close);
        remove->setGlyphSize(28);
        remove->setAccessibleName(corvanta::tr("common.delete"));
        connect(remove, &CVButton::clicked, this, &DocLibListTile::removeRequested);
        row->addWidget(remove);
    }
    setAccessibleName(o.title);
    tappable_ = o.tappable;
    // A tile that is not tappable takes no focus, so the Tab key passes over it.
    if (tappable_) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }
}

// A default QColor is invalid, which stands for no colour of its own: the tile then takes the
// theme's surface colour at each paint.
QColor DocLibListTile::background() const {
    return color_.isValid() ? color_ : cvThemeOf(this).colorScheme.surface;
}

void DocLibListTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    const double radius = rounded_ ? 10 : 0;
    card.addRoundedRect(QRectF(rect()), radius, radius);
    p.fillPath(card, background());
}

// The tap counts on release and only inside the tile, so a press can be called off by dragging
// away. A handled release returns without the base class, which would pass it on to the parent
// widget.
void DocLibListTile::mouseReleaseEvent(QMouseEvent* event) {
    if (tappable_ && event->button() == Qt::LeftButton && rect().contains(event->pos())) {
        Q_EMIT tapped();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// The keyboard's counterpart of a click. Return and the keypad's Enter are separate keys in Qt, so
// both are named; other keys go on to the base class, and so does every key on a tile that is not
// tappable.
void DocLibListTile::keyPressEvent(QKeyEvent* event) {
    if (tappable_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                      event->key() == Qt::Key_Space)) {
        Q_EMIT tapped();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace corvanta
