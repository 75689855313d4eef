/*
 * Shows a row or column of chips that can be pressed and, when allowed, dragged to a new place.
 * ChipListModel keeps the entries and their measured widths, ChipDelegate sizes and paints them,
 * and ChipListView turns mouse events into chipPressed and chipMoved. A drag changes nothing in
 * the model: the view only reports it, and a new order shows once setEntries brings it. Entries
 * are matched by key there, so a single moved chip or an edited one need not reset the list.
 * Measuring and painting share the same part widths and must stay in step.
 */
#include "features/smart_search/widgets/filter/chip_list.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>

#include "corvanta_branding/cv_theme.h"
#include "features/smart_search/widgets/search_glyphs.h"
#include "utils/model_rows.h"

namespace corvanta {

namespace {

constexpr int kChipHeight = 30;
constexpr int kPadding = 12;
constexpr int kPartGap = 4;

// Made once: chips are measured for every entry of a row.
const QFont& partFont(bool bold) {
    // Built on first use rather than at program start, as fonts need the application object. Later
    // calls return the same two fonts.
    static const QFont fonts[2] = {[] {
                                       QFont f = cvFont(CVTextStyle::mediumBody);
                                       f.setPixelSize(13);
                                       return f;
                                   }(),
                                   [] {
                                       QFont f = cvFont(CVTextStyle::mediumBody);
                                       f.setPixelSize(13);
                                       f.setBold(true);
                                       return f;
                                   }()};
    return fonts[bold ? 1 : 0];
}

const QFontMetrics& partMetrics(bool bold) {
    static const QFontMetrics metrics[2] = {QFontMetrics(partFont(false)),
                                            QFontMetrics(partFont(true))};
    return metrics[bold ? 1 : 0];
}

int partWidth(const ChipPart& part) {
    // Matches the 14 that paintChip passes to glyphFont; change both together.
    if (part.glyph) return 14;
    // A pixel or two of slack: the advance is rounded, and a tight box elides the text.
    return partMetrics(part.bold).horizontalAdvance(part.text) + 2;
}

}  // namespace

QString ChipEntry::text() const {
    QStringList out;
    // Glyphs are left out, so the parts A, chevron, B read as "A B" in the display and accessible
    // text.
    for (const auto& part : parts)
        if (!part.glyph) out << part.text;
    return out.join(QLatin1Char(' '));
}

// Three names give five parts, with a chevron between neighbours and none at either end. An empty
// list gives no parts.
std::vector<ChipPart> arrowRowParts(const QStringList& names) {
    std::vector<ChipPart> parts;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0) parts.push_back({QString(), false, search_glyphs::chevronRight});
        parts.push_back({names[i], false, std::nullopt});
    }
    return parts;
}

namespace {

// The rows [from, to] of `next` hold the entries of the same rows of `old` with one entry moved
// from one end to the other; how many rows it moved (negative: towards the front), 0 if not so.
int singleMove(const std::vector<ChipEntry>& old, const std::vector<ChipEntry>& next,
               std::size_t from, std::size_t to) {
    const auto sameKeys = [&](std::size_t a, std::size_t b, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            if (old[a + i].key != next[b + i].key) return false;
        return true;
    };
    // A single differing row has span 0 and two different keys, so it fails both tests and gives
    // 0.
    const std::size_t span = to - from;
    // Old A B C D and next B C D A, over rows 0 to 3: A went to the back and the others slid up by
    // one, so the answer is 3. The line below is the mirror case: D A B C gives -3. Two swapped
    // neighbours fit both tests and count as 1.
    if (old[from].key == next[to].key && sameKeys(from + 1, from, span)) return int(span);
    if (old[to].key == next[from].key && sameKeys(from, from + 1, span)) return -int(span);
    return 0;
}

}  // namespace

// Picks the smallest change report that fits. A reset makes a view drop its state, such as the
// current item, so it is kept for a changed count or for keys that differ by more than one move.
// Row i of widths_ belongs to row i of entries_, so every path here must change both.
void ChipListModel::setEntries(std::vector<ChipEntry> entries) {
    if (entries.size() != entries_.size()) {
        beginResetModel();
        entries_ = std::move(entries);
        widths_.clear();
        for (const ChipEntry& e : entries_) widths_.push_back(ChipDelegate::contentWidth(e));
        endResetModel();
        return;
    }
    // The keys differ only in [first, last]: the same, one moved, or a new list.
    std::size_t first = 0;
    // One past the differing stretch once the loops are done: old keys A B C D and new keys A C D
    // B leave first at 1 and last at 4.
    std::size_t last = entries.size();
    while (first < last && entries[first].key == entries_[first].key) ++first;
    while (last > first && entries[last - 1].key == entries_[last - 1].key) --last;
    if (first < last) {
        const int moved = singleMove(entries_, entries, first, last - 1);
        if (moved == 0) {
            beginResetModel();
            entries_ = std::move(entries);
            for (std::size_t i = 0; i < entries_.size(); ++i)
                widths_[i] = ChipDelegate::contentWidth(entries_[i]);
            endResetModel();
            return;
        }
        const auto begin = entries_.begin() + std::ptrdiff_t(first);
        const auto end = entries_.begin() + std::ptrdiff_t(last);
        const auto widthsBegin = widths_.begin() + std::ptrdiff_t(first);
        const auto widthsEnd = widths_.begin() + std::ptrdiff_t(last);
        if (moved > 0) {
            // Qt counts the target before the row is taken out, as the row to land in front of. In
            // the example above B goes from row 1 to target 4 and ends at row 3. The rotations
            // must stay between the begin and end calls, so that persistent indexes follow their
            // chips.
            beginMoveRows({}, int(first), int(first), {}, int(last));
            std::rotate(begin, begin + 1, end);
            std::rotate(widthsBegin, widthsBegin + 1, widthsEnd);
        } else {
            // The last differing row lands in front of first, and the rows between slide down by
            // one.
            beginMoveRows({}, int(last) - 1, int(last) - 1, {}, int(first));
            std::rotate(begin, end - 1, end);
            std::rotate(widthsBegin, widthsEnd - 1, widthsEnd);
        }
        endMoveRows();
    }
    // From here on the keys of both lists agree row by row, so only changes in content are left.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] == entries_[i]) continue;
        entries_[i] = std::move(entries[i]);
        // Measured from entries_, because the incoming entry has just been moved from, and before
        // the signal, because a view may ask for the new size as soon as it arrives.
        widths_[i] = ChipDelegate::contentWidth(entries_[i]);
        Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }
}

int ChipListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a chip has no rows beneath it.
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant ChipListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(entries_.size())) return {};
    const ChipEntry& entry = entries_[std::size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return entry.text();
        case Qt::ToolTipRole:
            return entry.tooltip.isEmpty() ? QVariant() : QVariant(entry.tooltip);
        case Qt::AccessibleDescriptionRole:
            // The view's own selection is turned off, so assistive tools learn of a chosen chip
            // from here.
            return entry.selected ? QStringLiteral("selected") : QString();
        default:
            return {};
    }
}

// Two names with advances of 40 and a chevron between them take 24 for the padding, 42 + 14 + 42
// for the parts and 2 * 4 for the gaps, 132 - 2 = 130 in all. A placeholder has a fixed width,
// whatever its parts.
int ChipDelegate::contentWidth(const ChipEntry& entry) {
    if (entry.placeholder) return 80;
    int width = 2 * kPadding;
    for (std::size_t i = 0; i < entry.parts.size(); ++i)
        width += partWidth(entry.parts[i]) + (i > 0 ? kPartGap : 0);
    return width;
}

QSize ChipDelegate::chipSize(const ChipEntry& entry, std::optional<int> maxWidth) {
    const int width = contentWidth(entry);
    return {maxWidth ? std::min(width, *maxWidth) : width, kChipHeight};
}

QSize ChipDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    if (!heldRow(index)) return {};
    // The cast holds only while the delegate serves a ChipListModel, as the ChipListView
    // constructor sets it up.
    const auto* model = static_cast<const ChipListModel*>(index.model());
    const int width = model->contentWidth(index.row());
    // The extra 6 by 4 is the space around a chip. paintChip leaves half of it, 3 and 2, at the
    // left and top, so the two places must change together.
    return QSize(maxWidth ? std::min(width, *maxWidth) : width, kChipHeight) + QSize(6, 4);
}

void ChipDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    if (!heldRow(index)) return;
    const auto* model = static_cast<const ChipListModel*>(index.model());
    const ChipEntry& entry = model->entries()[std::size_t(index.row())];
    // An inert chip does not light up under the pointer, in keeping with the release handler,
    // which reports no press for it.
    const bool hovered = !entry.inert && (option.state & QStyle::State_MouseOver);
    paintChip(*painter, entry, option.rect.topLeft(), hovered, option.widget, maxWidth);
}

void ChipDelegate::paintChip(QPainter& p, const ChipEntry& entry, QPoint at, bool hovered,
                             const QWidget* widget, std::optional<int> maxWidth) {
    QPainter* painter = &p;
    const CVThemeData& theme = cvThemeOf(widget);
    // An error outranks being selected, both here and in the text colour below.
    const QColor colour = entry.error      ? theme.colorScheme.error
                          : entry.selected ? theme.primaryColor()
                                           : theme.onSurface();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect box(at + QPoint(3, 2), chipSize(entry, maxWidth));
    QColor fill = colour;
    // A chosen chip is filled more strongly: the primary colour is lighter than the on-surface
    // colour, and at the same strength it would read as the paler, unchosen one.
    const double strength = entry.placeholder ? 0.08 : entry.selected ? 0.3 : 0.12;
    // Hovering adds the same step to each strength: a plain chip goes from 0.12 to 0.20, a chosen
    // one from 0.3 to 0.38.
    fill.setAlphaF(std::min(1.0, strength + (hovered ? 0.08 : 0.0)));
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(box, 8, 8);
    int x = box.left() + kPadding;
    // The chosen chip's text darker than its colour, so that it reads as strongly as the others.
    painter->setPen(entry.selected && !entry.error ? colour.darker(135) : colour);
    for (std::size_t i = 0; i < entry.parts.size(); ++i) {
        const ChipPart& part = entry.parts[i];
        if (i > 0) x += kPartGap;
        // QRect::right() is the last pixel inside the box, so the last part gets one pixel less
        // than it measured, which the slack in partWidth covers. A text with an advance of 50
        // measures 52, its chip is 76 wide, and 75 - 12 - 12 leaves it 51.
        const int w = std::min(partWidth(part), box.right() - kPadding - x);
        // Under a width cap the room can run out early. The remaining parts are then left out,
        // since x only grows.
        if (w <= 0) break;
        const QRect at(x, box.top(), w, box.height());
        if (part.glyph) {
            painter->setFont(search_glyphs::glyphFont(14));
            painter->drawText(at, Qt::AlignCenter, search_glyphs::glyphText(*part.glyph));
        } else {
            painter->setFont(partFont(part.bold));
            painter->drawText(at, Qt::AlignLeft | Qt::AlignVCenter,
                              partMetrics(part.bold).elidedText(part.text, Qt::ElideRight, w));
        }
        x += w;
    }
    painter->restore();
}

ChipListView::ChipListView(bool vertical, QWidget* parent)
    : QListView(parent),
      model_(new ChipListModel(this)),
      delegate_(new ChipDelegate(this)),
      vertical_(vertical) {
    setModel(model_);
    setItemDelegate(delegate_);
    setFlow(vertical ? QListView::TopToBottom : QListView::LeftToRight);
    // Chips stay in one line and scroll when they do not fit.
    setWrapping(false);
    // Each chip has its own width, so the view must ask for every size instead of reusing the
    // first.
    setUniformItemSizes(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    if (!vertical) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The layout may stretch the width, while the height stays at what sizeHint gives.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The row takes the window's colour; a transparent one would read as a dark theme.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, colours.color(QPalette::Window));
    setPalette(colours);
}

void ChipListView::setElideLongChips(bool on) {
    delegate_->maxWidth = on ? std::optional<int>(420) : std::nullopt;
    // The cap alters the size hints without any signal from the model, so the view has to be told
    // to lay out again.
    scheduleDelayedItemsLayout();
}

void ChipListView::paintEvent(QPaintEvent* event) {
    // The base paints first so that the dragged chip and the line lie on top. The chip also stays
    // drawn in its old place during the drag.
    QListView::paintEvent(event);
    // setEntries may shorten the list during a drag, so the pressed row is checked before it is
    // used.
    if (!dragging_ || !pressed_ || *pressed_ >= model_->rowCount()) return;
    // The dragged chip follows the pointer, drawn as it is (no shadow, no card behind it), and
    // a line marks the gap it would drop into.
    QPainter p(viewport());
    const ChipEntry& entry = model_->entries()[std::size_t(*pressed_)];
    const QSize size = ChipDelegate::chipSize(entry, delegate_->maxWidth);
    const QRect from = visualRect(model_->index(*pressed_));
    // Keeps the pointer on the spot of the chip where it was pressed: a press at x 110 on an item
    // starting at 100 gives 10, so with the pointer at 200 the chip is drawn from 190.
    const QPoint grab = pressedAt_ - from.topLeft();
    const int gap = gapAt(dragAt_.x());
    const int n = model_->rowCount();
    // The gap after the last chip has no row of its own, so the line goes to that chip's right
    // edge.
    const int lineX =
        gap < n ? visualRect(model_->index(gap)).left() : visualRect(model_->index(n - 1)).right();
    p.fillRect(QRect(lineX, from.top() + 2, 2, size.height()), cvThemeOf(this).primaryColor());
    ChipDelegate::paintChip(p, entry, QPoint(dragAt_.x() - grab.x(), from.top()), true, this,
                            delegate_->maxWidth);
}

void ChipListView::setEntries(std::vector<ChipEntry> entries) {
    model_->setEntries(std::move(entries));
    // The size hint can depend on the entries, so the layout is asked to read it again.
    updateGeometry();
}

QSize ChipListView::sizeHint() const {
    if (vertical_) return QListView::sizeHint();
    // Room for the scroll bar is reserved whether or not it shows, so the row's height does not
    // jump when chips begin to overflow.
    return {QListView::sizeHint().width(),
            kChipHeight + 8 + horizontalScrollBar()->sizeHint().height()};
}

QSize ChipListView::minimumSizeHint() const {
    if (vertical_) return QListView::minimumSizeHint();
    // A narrow minimum lets the row shrink below its chips and scroll instead of widening the
    // window.
    return {40, sizeHint().height()};
}

// Gap i lies in front of chip i, and gap n after the last one. With two items 100 wide, whose
// centres are at 49 and 149, x 30 gives 0, x 120 gives 1 and x 160 gives 2.
int ChipListView::gapAt(int x) const {
    const int n = model_->rowCount();
    for (int i = 0; i < n; ++i) {
        const QRect r = visualRect(model_->index(i));
        if (x < r.center().x()) return i;
    }
    return n;
}

void ChipListView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // Another button clears the row, so neither a drag nor a press can come of it.
    pressed_ = index.isValid() && event->button() == Qt::LeftButton
                   ? std::optional<int>(index.row())
                   : std::nullopt;
    pressedAt_ = event->position().toPoint();
    dragging_ = false;
    QListView::mousePressEvent(event);
}

void ChipListView::mouseMoveEvent(QMouseEvent* event) {
    // Small movements below the platform's drag distance still count as a press. Once the distance
    // is passed the drag stays on, even if the pointer comes back.
    if (reorderable_ && pressed_ &&
        (event->position().toPoint() - pressedAt_).manhattanLength() >=
            QApplication::startDragDistance())
        dragging_ = true;
    if (dragging_) {
        dragAt_ = event->position().toPoint();
        // The dragged chip is drawn in paintEvent, so each move needs a repaint.
        viewport()->update();
    }
    QListView::mouseMoveEvent(event);
}

void ChipListView::mouseReleaseEvent(QMouseEvent* event) {
    QListView::mouseReleaseEvent(event);
    // Copied and cleared first, so that no way out of this handler leaves a row marked as pressed.
    const std::optional<int> pressed = pressed_;
    pressed_.reset();
    if (!pressed || event->button() != Qt::LeftButton) return;
    if (dragging_) {
        dragging_ = false;
        viewport()->update();
        const int gap = gapAt(event->position().toPoint().x());
        // The gaps on either side of the chip are where it already is: chip 2 dropped into gap 2
        // or 3 stays put, and nothing is reported.
        if (gap != *pressed && gap != *pressed + 1) {
            // The gap is counted with the chip still in the row, so a receiver that takes it out
            // first must subtract one when the gap lies behind it: chip 1 dropped into gap 4 ends
            // at row 3.
            const int from = *pressed;
            // Reported after this event: the handler rebuilds the row.
            QMetaObject::invokeMethod(
                this, [this, from, gap] { Q_EMIT chipMoved(from, gap); }, Qt::QueuedConnection);
        }
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    // Press and release must meet on the same chip; sliding off it before letting go cancels the
    // press.
    if (!index.isValid() || index.row() != *pressed) return;
    if (model_->entries()[std::size_t(index.row())].inert) return;
    const int row = index.row();
    // Queued for the same reason as the move above. The row is captured by value because this
    // function has returned by then, and Qt drops the call if the view is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, row] { Q_EMIT chipPressed(row); }, Qt::QueuedConnection);
}

}  // namespace corvanta
