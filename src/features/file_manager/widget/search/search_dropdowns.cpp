/*
 * Draws and runs searchable pickers: a list that stays open, and two dropdown fields that open a
 * popup menu for one choice or for several. Everything passes item indexes, not texts, and the
 * list model translates between the visible rows of a filtered list and the positions in the full
 * item list. A press on a field builds a fresh menu from copies of the items and the selection,
 * sizes and places it, then shows it. The menu reports its result by signal, and the dropdown
 * stores that result before it emits its own change signal. A closed menu deletes itself, and its
 * owner then forgets the pointer.
 */
#include "features/file_manager/widget/search/search_dropdowns.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/accessible_press.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "utils/clock.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

constexpr int kFieldRadius = 10;
// Used both as the fixed height of the empty label and in heightForEntries(), so the menu fits the
// label exactly when no entry matches.
constexpr int kEmptyBandHeight = 70;
constexpr int kEntryHeight = 40;

// An entry of a picker list: the text in the body size on a row a finger or a pointer meets
// easily, inset from the edge.
class PickerEntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QSize hint = QStyledItemDelegate::sizeHint(option, index);
        // A hint 20 high gives max(32, 40) = 40, while a taller one of 34 gives 46, so larger
        // fonts still get their padding.
        return {hint.width() + 24, std::max(hint.height() + 12, kEntryHeight)};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem inset = option;
        initStyleOption(&inset, index);
        // The row's highlight spans the row; its text starts a little in.
        const QRect row = inset.rect;
        // With the text cleared, the style draws only the background, highlight and other
        // decoration. The text is drawn by hand below, otherwise it would appear twice.
        inset.text.clear();
        const QStyle* style = inset.widget ? inset.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &inset, painter, inset.widget);
        painter->save();
        painter->setFont(inset.font);
        const bool selected = option.state & QStyle::State_Selected;
        painter->setPen(
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        // A row 200 wide leaves 180 for the text, from 12 to 192. The same width decides where a
        // long text is elided.
        const QRect text = row.adjusted(12, 0, -8, 0);
        painter->drawText(
            text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
            option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, text.width()));
        painter->restore();
    }
};

// Both pickers build their list here, so they share font, row height and keyboard behaviour. The
// view doesn't own the model, which must outlive it or be replaced; the callers make it a child of
// the same widget.
QListView* makePickerList(QWidget* parent, SearchListModel* model) {
    auto* list = new QListView(parent);
    list->setModel(model);
    list->setFont(cvFont(CVTextStyle::mediumBody));
    list->setItemDelegate(new PickerEntryDelegate(list));
    // The view may measure one row and reuse the result, so a delegate set later must also give
    // every row the same height. heightForEntries() counts on that too.
    list->setUniformItemSizes(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setAccessibleName(corvanta::tr("pickers.results"));
    announceEntryOnFocus(list);
    list->setFrameShape(QFrame::NoFrame);
    return list;
}

}  // namespace

// SearchCorvantaList

SearchCorvantaList::SearchCorvantaList(QStringList items, QWidget* parent)
    : QWidget(parent), model_(new SearchListModel(this)) {
    model_->setItems(std::move(items));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    field_ = new QLineEdit(this);
    applySearchFieldLook(field_);
    auto* inset = new QVBoxLayout;
    inset->setContentsMargins(8, 8, 8, 8);
    inset->addWidget(field_);
    column->addLayout(inset);
    list_ = makePickerList(this, model_);
    column->addWidget(list_, 1);
    connect(field_, &QLineEdit::textChanged, this,
            [this](const QString& t) { model_->setQuery(t); });
    // Rows shift as the filter hides entries, so the row is translated to its position in the full
    // item list before it is reported.
    const auto activate = [this](const QModelIndex& i) {
        Q_EMIT itemActivated(model_->itemIndex(i.row()));
    };
    connect(list_, &QListView::activated, this, activate);
    connect(list_, &QListView::clicked, this, activate);
    makeRowsPressable(list_, activate);
    setAccessibleName(corvanta::tr("common.search"));
}

void SearchCorvantaList::setItems(QStringList items) {
    model_->setItems(std::move(items));
}

// The view doesn't take ownership of a delegate, so the caller must keep it alive as long as the
// list uses it.
void SearchCorvantaList::setItemDelegate(QAbstractItemDelegate* delegate) {
    list_->setItemDelegate(delegate);
}

// SearchDropdownMenu

SearchDropdownMenu::SearchDropdownMenu(QStringList items, std::vector<int> checked, bool multi,
                                       QString emptyText, Clock* clock, QWidget* parent)
    : QFrame(parent, Qt::Popup),
      model_(new SearchListModel(this)),
      multi_(multi),
      pending_(std::move(checked)),
      debounce_(clock ? clock->createTimer() : SystemClock().createTimer()) {
    // Closing, whether by a choice, Escape or a press outside, schedules the deletion of the menu.
    // The object lives until control returns to the event loop, which is why the handlers below
    // may still emit after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setAccessibleName(corvanta::tr("pickers.menu"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, cvThemeOf(this).colorScheme.surface);
    setPalette(pal);
    setAutoFillBackground(true);
    model_->setItems(std::move(items));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    // Five items give no field and six do. Without it field_ stays null, so users of searchField()
    // have to check.
    if (model_->items().size() >= kSearchFieldFromItems) {
        field_ = new QLineEdit(this);
        applySearchFieldLook(field_);
        column->addWidget(field_);
        // The timer's callback carries no text; applyQuery() reads the field when it runs, so it
        // filters by what stands there at that moment.
        connect(field_, &QLineEdit::textChanged, this, [this] {
            debounce_->start(std::chrono::milliseconds(kSearchDelayMs), false,
                             [this] { applyQuery(); });
        });
    }
    list_ = makePickerList(this, model_);
    if (multi_) {
        list_->setSelectionMode(QAbstractItemView::MultiSelection);
        // Entries show their check state from the pending choice, also after filtering.
        connect(model_, &QAbstractItemModel::modelReset, this, [this] { showPending(); });
        // The items were set before the connection above existed, so the first marks need a call
        // of their own.
        showPending();
    }
    column->addWidget(list_, 1);
    empty_ = new QLabel(emptyText.isEmpty() ? QStringLiteral("No data found") : emptyText, this);
    // Plain text keeps a caller's text with angle brackets from being read as markup.
    empty_->setTextFormat(Qt::PlainText);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setFixedHeight(kEmptyBandHeight);
    column->addWidget(empty_);
    if (multi_) {
        ok_ = new CVButton(CVButtonVariant::solid, QStringLiteral("OK"), this);
        ok_->setAccessibleName(QStringLiteral("OK"));
        column->addWidget(ok_, 0, Qt::AlignRight);
        // Only this button reports the pending choice; closing the menu in another way discards
        // it. The popup closes first, so receivers of the signal run without it in front.
        connect(ok_, &CVButton::clicked, this, [this] {
            std::vector<int> chosen = pending_;
            close();
            Q_EMIT confirmed(std::move(chosen));
        });
    }
    const auto pickRow = [this](const QModelIndex& i) { pick(model_->itemIndex(i.row())); };
    connect(list_, &QListView::clicked, this, pickRow);
    makeRowsPressable(list_, pickRow);
    showEmpty();
}

// Defined here because the header only forward-declares Timer, and the unique_ptr needs the
// complete type to delete it.
SearchDropdownMenu::~SearchDropdownMenu() = default;

void SearchDropdownMenu::setItemDelegate(QAbstractItemDelegate* delegate) {
    // The dropdowns pass their delegate even when none was set; null keeps the default entry
    // delegate.
    if (delegate) list_->setItemDelegate(delegate);
}

// Adds up the margins, the optional field and button with their spacing, and either the rows or
// the empty band. Three rows of 40 without a field or button give 4 + 4 + 120 = 128. The row
// height comes from the delegate, so a custom one must be set before this is called.
int SearchDropdownMenu::heightForEntries() const {
    const QMargins margins = layout()->contentsMargins();
    const int spacing = layout()->spacing();
    int height = margins.top() + margins.bottom();
    if (field_) height += field_->sizeHint().height() + spacing;
    if (model_->rowCount() == 0) {
        height += kEmptyBandHeight;
    } else {
        const int row = list_->sizeHintForRow(0);
        height += row * model_->rowCount() + 2 * list_->frameWidth();
    }
    if (ok_) height += ok_->sizeHint().height() + spacing;
    return height;
}

// Rebuilds the view's selection from pending_, which is the real state. With items 1 and 4 pending
// and a filter that shows only 4, one row is marked, yet both stay pending and OK reports both.
void SearchDropdownMenu::showPending() {
    list_->selectionModel()->clearSelection();
    for (int item : pending_)
        if (int row = model_->rowOf(item); row >= 0)
            list_->selectionModel()->select(model_->index(row), QItemSelectionModel::Select);
}

// Filtering changes which rows exist, so the switch between list and empty label must follow the
// query.
void SearchDropdownMenu::applyQuery() {
    model_->setQuery(field_ ? field_->text() : QString());
    showEmpty();
}

void SearchDropdownMenu::showEmpty() {
    const bool none = model_->rowCount() == 0;
    empty_->setVisible(none);
    list_->setVisible(!none);
}

// Indexes here refer to the full item list, not to visible rows. One outside the list is ignored.
void SearchDropdownMenu::pick(int itemIndex) {
    if (itemIndex < 0 || itemIndex >= model_->items().size()) return;
    if (!multi_) {
        // Closing only schedules the deletion, so the signal can still be emitted from this object
        // afterwards.
        close();
        Q_EMIT picked(itemIndex);
        return;
    }
    // The binary search needs pending_ in ascending order without duplicates, which the
    // constructor's caller must supply and the insertion keeps. From {1, 4}, picking 3 gives {1,
    // 3, 4}, and picking 4 then gives {1, 3}.
    const auto it = std::lower_bound(pending_.begin(), pending_.end(), itemIndex);
    if (it != pending_.end() && *it == itemIndex)
        pending_.erase(it);
    else
        pending_.insert(it, itemIndex);
    // The view has already changed its own selection on the press; writing it again from pending_
    // keeps the two in step.
    showPending();
}

// SearchDropdownField

SearchDropdownField::SearchDropdownField(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void SearchDropdownField::setLabel(const QString& label) {
    label_ = label;
    setAccessibleName(label_);
    update();
}

// The label is the accessible name and the value the description, so a screen reader can tell the
// two apart.
void SearchDropdownField::setValueText(const QString& text) {
    value_ = text;
    setAccessibleDescription(text);
    update();
}

void SearchDropdownField::setHint(const QString& hint) {
    hint_ = hint;
    update();
}

// Changes only what is drawn at the right edge; the button stays enabled.
void SearchDropdownField::setLoading(bool loading) {
    loading_ = loading;
    update();
}

// At height 52 the label gets the band from 4 to 26 and the value the band from 26 to 48.
QSize SearchDropdownField::sizeHint() const {
    return {220, 52};
}

void SearchDropdownField::paintEvent(QPaintEvent*) {
    const CVThemeData& theme = cvThemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), kFieldRadius, kFieldRadius);
    QColor fill = theme.colorScheme.onSurface;
    fill.setAlphaF(isEnabled() ? 0.06 : 0.03);
    p.fillPath(box, fill);
    // The text ends here and the last 40 pixels belong to the arrow. At width 220 the text runs
    // from 12 to 180 and the 24 pixel arrow from 188 to 212.
    const int right = width() - 40;
    QFont small = cvFont(CVTextStyle::smallBody);
    QFont body = cvFont(CVTextStyle::mediumBody);
    p.setPen(theme.hint);
    // With no value, the label fills the whole height in the body size and acts as a placeholder.
    // The hint takes its place only when there is no label either.
    if (value_.isEmpty()) {
        p.setFont(body);
        QString shown = label_;
        if (shown.isEmpty() && !hint_.isEmpty()) {
            QFont italic = body;
            italic.setItalic(true);
            p.setFont(italic);
            shown = QFontMetrics(italic).elidedText(hint_, Qt::ElideRight, right - 12);
        }
        p.drawText(QRect(12, 0, right - 12, height()), Qt::AlignVCenter | Qt::TextSingleLine,
                   shown);
    } else {
        p.setFont(small);
        p.drawText(QRect(12, 4, right - 12, height() / 2 - 4), Qt::AlignBottom, label_);
        p.setFont(body);
        p.setPen(theme.colorScheme.onSurface);
        const QString shown = QFontMetrics(body).elidedText(value_, Qt::ElideRight, right - 12);
        // Without a label the value stands in the middle, where the hint stood.
        if (label_.isEmpty())
            p.drawText(QRect(12, 0, right - 12, height()), Qt::AlignVCenter | Qt::TextSingleLine,
                       shown);
        else
            p.drawText(QRect(12, height() / 2, right - 12, height() / 2 - 4), Qt::AlignTop, shown);
    }
    const QRectF button(right + 8, (height() - 24) / 2.0, 24, 24);
    if (loading_) {
        QPen pen(theme.primaryColor(), 2.5);
        p.setPen(pen);
        // Angles count in sixteenths of a degree, anticlockwise from three o'clock. The arc starts
        // at the top and covers 270 degrees, leaving the upper right quarter open. The inset of 3
        // keeps the 2.5 wide stroke inside the square.
        p.drawArc(button.adjusted(3, 3, -3, -3), 90 * 16, 270 * 16);
    } else {
        p.drawPixmap(button.topLeft(),
                     cv::materialIcon(icons::arrowDropDown, 24, theme.colorScheme.onSurface,
                                      devicePixelRatioF()));
    }
}

namespace {

// Places an opened menu below its field, as tall as its entries need and at most 37.5 % of the
// program window's height (a field in a small dialog measures by the window behind it, not by
// the dialog).
void placeMenu(QWidget* field, SearchDropdownMenu* menu, double windowShare = 0.375) {
    const QScreen* screen = field->screen();
    const QWidget* window = dialogHost(field);
    const int windowHeight = window ? window->height() : 600;
    // In a window 800 high the default share allows 300: ten rows of 40 are cut to that and
    // scroll, while three rows keep their 128. In a window 200 high the share would be 75, so the
    // limit becomes 120. At a share of 0.8 the first window allows 640.
    const int maxHeight =
        std::min(menu->heightForEntries(), std::max(120, int(windowHeight * windowShare)));
    menu->setMinimumWidth(field->width());
    menu->resize(field->width(), maxHeight);
    QPoint at = field->mapToGlobal(QPoint(0, field->height()));
    // If the menu would run past the bottom of the screen, it opens above the field instead. With
    // the field's top at 900, its height 52, a menu of 300 and a screen ending near 1040, 952 +
    // 300 doesn't fit, so the menu starts at 600.
    if (screen && at.y() + maxHeight > screen->availableGeometry().bottom())
        at.setY(std::max(0, field->mapToGlobal(QPoint(0, 0)).y() - maxHeight));
    menu->move(at);
}

}  // namespace

// CorvantaSearchDropdown

CorvantaSearchDropdown::CorvantaSearchDropdown(QStringList items, std::optional<int> selected,
                                               SearchDropdownOptions options, QWidget* parent)
    : QWidget(parent),
      items_(std::move(items)),
      selected_(selected),
      options_(std::move(options)),
      field_(new SearchDropdownField(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(field_);
    field_->setLabel(options_.decorationLabel
                         ? *options_.decorationLabel
                         : options_.label + (options_.isRequired ? QStringLiteral(" *") : ""));
    field_->setLoading(options_.isLoading);
    setEnabled(options_.enabled);
    // Called for its effect on the field, which shows no value until the index has been turned
    // into a text.
    setSelected(selected_);
    connect(field_, &QAbstractButton::clicked, this, [this] { openMenu(); });
    setFocusProxy(field_);
    makePopupOwner(this, QAccessible::Grouping);
}

void CorvantaSearchDropdown::setItems(QStringList items) {
    // An equal list leaves the field alone. Otherwise the index is kept and its text looked up
    // again, so the selection follows the position, not the text. An open menu keeps the items it
    // was built with.
    if (items == items_) return;
    items_ = std::move(items);
    setSelected(selected_);
}

// An index outside the items shows an empty value but is still returned by selected(). No change
// signal is sent, so callers can set the state without hearing it back.
void CorvantaSearchDropdown::setSelected(std::optional<int> itemIndex) {
    selected_ = itemIndex;
    field_->setValueText(selected_ && *selected_ >= 0 && *selected_ < items_.size()
                             ? items_[*selected_]
                             : QString());
}

void CorvantaSearchDropdown::setLoading(bool loading) {
    field_->setLoading(loading);
}

SearchDropdownMenu* CorvantaSearchDropdown::openMenu() {
    if (!isEnabled()) return nullptr;
    if (menu_) return menu_;
    std::vector<int> chosen;
    if (selected_) chosen.push_back(*selected_);
    menu_ = new SearchDropdownMenu(items_, chosen, false, options_.emptyText, options_.clock, this);
    // Must come before placeMenu(), which measures the rows through the delegate.
    menu_->setItemDelegate(delegate_);
    // A single-choice menu doesn't mark its pending item, so the current index shows the present
    // choice and gives the arrow keys their starting point.
    if (selected_)
        if (int row = menu_->model().rowOf(*selected_); row >= 0)
            menu_->list()->setCurrentIndex(menu_->model().index(row));
    connect(menu_, &SearchDropdownMenu::picked, this, [this](int item) {
        // Stored before the signal, so a receiver that asks selected() gets the new choice.
        setSelected(item);
        Q_EMIT changed(item);
    });
    // The menu deletes itself after closing. Without this reset, menu_ would dangle and the next
    // press would return a dead pointer instead of building a new menu.
    connect(menu_, &QObject::destroyed, this, [this] { menu_ = nullptr; });
    placeMenu(field_, menu_);
    menu_->show();
    // The list holds the focus otherwise, so that the keys walk it and a screen reader hears
    // its current entry.
    if (options_.focusSearchField && menu_->searchField())
        menu_->searchField()->setFocus();
    else
        menu_->list()->setFocus();
    return menu_;
}

// CorvantaSearchMultiDropdown

CorvantaSearchMultiDropdown::CorvantaSearchMultiDropdown(QStringList items,
                                                         std::vector<int> selected,
                                                         SearchMultiDropdownOptions options,
                                                         QWidget* parent)
    : QWidget(parent),
      items_(std::move(items)),
      options_(std::move(options)),
      field_(new SearchDropdownField(this)),
      chips_(new QWidget(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->addWidget(field_, 1);
    if (options_.showClearButton) {
        clear_ = new CVButton(CVButtonVariant::text, this);
        clear_->setChildGlyph(icons::close);
        clear_->setAccessibleName(corvanta::tr("pickers.clear"));
        row->addWidget(clear_);
        connect(clear_, &CVButton::clicked, this, [this] {
            setSelected({});
            Q_EMIT changed({});
        });
    }
    column->addLayout(row);
    // The layout installs itself on chips_, which then owns it. It must exist before setSelected()
    // below, because rebuildChips() uses it unchecked.
    new QHBoxLayout(chips_);
    chips_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(chips_);
    if (!options_.caption.isEmpty()) {
        auto* caption = new QLabel(options_.caption, this);
        caption->setTextFormat(Qt::PlainText);
        caption->setFont(cvFont(CVTextStyle::smallBody));
        column->addWidget(caption);
    }
    field_->setLabel(options_.label);
    field_->setHint(options_.hint);
    field_->setLoading(options_.isLoading);
    setEnabled(options_.enabled);
    setSelected(std::move(selected));
    connect(field_, &QAbstractButton::clicked, this, [this] { openMenu(); });
    setFocusProxy(field_);
    makePopupOwner(this, QAccessible::Grouping);
}

void CorvantaSearchMultiDropdown::setItems(QStringList items) {
    if (items == items_) return;
    items_ = std::move(items);
    // Runs the range check again, so indexes the new list no longer has are dropped: {1, 4}
    // becomes {1} when three items remain. This sends no change signal.
    setSelected(selected_);
}

void CorvantaSearchMultiDropdown::setSelected(std::vector<int> itemIndexes) {
    // Sorting comes first because unique() removes only neighbouring duplicates. With six items,
    // {4, 1, 4, 9} becomes {1, 4}. The menu's binary search and the unchecked lookups in
    // rebuildChips() both rely on this result.
    std::sort(itemIndexes.begin(), itemIndexes.end());
    itemIndexes.erase(std::unique(itemIndexes.begin(), itemIndexes.end()), itemIndexes.end());
    std::erase_if(itemIndexes, [this](int i) { return i < 0 || i >= items_.size(); });
    selected_ = std::move(itemIndexes);
    rebuildChips();
}

void CorvantaSearchMultiDropdown::rebuildChips() {
    // Later: the press of a chip's own remove button may be what rebuilds them.
    while (QLayoutItem* old = chips_->layout()->takeAt(0)) {
        if (QWidget* w = old->widget()) {
            w->hide();
            // Detached at once, so chipRemoveButtons() doesn't find old chips that still await
            // deletion.
            w->setParent(nullptr);
            w->deleteLater();
        }
        // takeAt() hands over the layout item, which is separate from the widget it holds. The
        // trailing stretch has no widget and is freed here too.
        delete old;
    }
    QStringList texts;
    for (int item : selected_) {
        texts << items_[item];
        // The text has already been collected, so the field lists the choice even when chips are
        // turned off.
        if (!options_.chips) continue;
        auto* chip = new CVButton(CVButtonVariant::soft, items_[item], chips_);
        chip->setTrailingGlyph(icons::close);
        chip->setAccessibleName(corvanta::tr("pickers.remove_item", {items_[item]}));
        chips_->layout()->addWidget(chip);
        // The chip remembers the item's index, not its place in the row. It edits a copy and
        // passes that through setSelected(), which replaces all chips, including the pressed one.
        connect(chip, &CVButton::clicked, this, [this, item] {
            std::vector<int> next = selected_;
            std::erase(next, item);
            setSelected(next);
            Q_EMIT changed(selected_);
        });
    }
    // Pushes the chips to the left. The stretch is a layout item as well, so the next rebuild
    // removes it with the chips.
    static_cast<QHBoxLayout*>(chips_->layout())->addStretch(1);
    chips_->setVisible(options_.chips && !selected_.empty());
    field_->setValueText(texts.join(QStringLiteral(", ")));
}

QList<CVButton*> CorvantaSearchMultiDropdown::chipRemoveButtons() const {
    return chips_->findChildren<CVButton*>(Qt::FindDirectChildrenOnly);
}

SearchDropdownMenu* CorvantaSearchMultiDropdown::openMenu() {
    if (!isEnabled()) return nullptr;
    if (menu_) return menu_;
    // The menu works on its own copy of the selection, so toggling entries doesn't touch the field
    // or chips until OK. The empty text selects the menu's default message.
    menu_ = new SearchDropdownMenu(items_, selected_, true, QString(), options_.clock, this);
    menu_->setItemDelegate(delegate_);
    connect(menu_, &SearchDropdownMenu::confirmed, this, [this](std::vector<int> chosen) {
        setSelected(std::move(chosen));
        // Sends the stored selection, sorted and checked by setSelected(), and not the list as it
        // came from the menu.
        Q_EMIT changed(selected_);
    });
    connect(menu_, &QObject::destroyed, this, [this] { menu_ = nullptr; });
    // A choice of several opens like a dialog over the window: as tall as its rows need, up to
    // most of the window, not the short list of a single choice.
    placeMenu(field_, menu_, 0.8);
    menu_->show();
    menu_->list()->setFocus();
    return menu_;
}

}  // namespace corvanta
