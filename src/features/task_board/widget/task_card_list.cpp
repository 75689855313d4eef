/*
 * Shows a column of task cards as a Qt list: a model holds the rows, a delegate measures and
 * paints them, and a list view turns clicks and drags into signals. TaskBoardChanges collects what
 * changed and answers with either a full refill or single task ids; setColumn refills the rows and
 * applyMove carries one task's move through Qt's row signals. Size, painting, tool tips and hit
 * testing share one geometry computation, so a press lands on what is drawn. The model keeps
 * pointers to the layout and state given to setColumn, so both must outlive its use of them.
 */
#include "features/task_board/widget/task_card_list.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTextLayout>
#include <QToolTip>

#include "corvanta_branding/cv_theme.h"
#include "features/task_board/cubit/task_board_cubit.h"
#include "features/task_board/widget/task_board_widgets.h"
#include "utils/localization.h"
#include "utils/model_rows.h"

namespace corvanta {

// ---- TaskBoardChanges

void TaskBoardChanges::note(const TaskBoardCubit& cubit) {
    // With revision 7 seen, revision 8 with a changed task adds that task's id; revision 9 would
    // mean a step was missed, so everything is marked for refilling. The first call has nothing
    // seen and also marks everything.
    const quint64 now = cubit.itemsRevision();
    if (seen_ && *seen_ == now) return;
    // Only a single in-place change since the last one seen can be followed task by task.
    if (seen_ && now == *seen_ + 1 && cubit.itemsChangedTask())
        tasks_ << *cubit.itemsChangedTask();
    else
        full_ = true;
    // Set on both paths, so that the next change is compared with this revision even after a full
    // mark.
    seen_ = now;
}

// Hands over what note collected and starts afresh: a second call with the same look and no note
// between them answers an empty Pending.
TaskBoardChanges::Pending TaskBoardChanges::take(const TaskBoardState& state) {
    Look look{state.selectedBoard, state.showHiddenItems, state.librarySelectionItems,
              state.sorting, state.selectedBoardOptions};
    // These settings decide which cards appear, their order and their text, so a difference in one
    // of them outweighs the collected ids. Nothing shown yet counts as a difference too.
    if (!shown_ || !(*shown_ == look)) {
        full_ = true;
        shown_ = std::move(look);
    }
    // A full refill covers the single tasks, so their ids are left out. Must be built before the
    // two fields are reset below.
    Pending pending{full_, full_ ? QStringList() : tasks_};
    full_ = false;
    tasks_.clear();
    // A task changed twice since the last take is listed twice in tasks_; one update is enough.
    pending.tasks.removeDuplicates();
    return pending;
}

// Searches from the front, so the cost grows with the number of items; answers -1 when no item has
// the id.
int taskIndexOf(const TaskBoardState& state, const QString& taskId) {
    for (int i = 0; i < int(state.items.size()); ++i)
        if (state.items[std::size_t(i)].documentGuid == taskId) return i;
    return -1;
}

// ---- TaskColumnModel

TaskColumnModel::TaskColumnModel(QObject* parent) : QAbstractListModel(parent) {}

// Copies what the card shows out of the state, so that painting and measuring need not work it out
// again. `item` is a position in the state's items and must be in range; state_ must be set.
TaskColumnModel::Row TaskColumnModel::makeRow(int item, const Chips& chips) {
    const auto& task = state_->items[std::size_t(item)];
    Row row;
    row.task = item;
    row.id = task.documentGuid;
    // Without a selected board both title and untitled stay empty, and the row reads as one
    // without a title.
    if (state_->selectedBoard) {
        row.title = taskTitle(*state_->selectedBoard, task);
        row.untitled = untitledTaskTitle(*state_->selectedBoard, task);
    }
    row.chips = chips ? chips(task) : QStringList();
    for (const auto& f : taskFiles(task))
        row.files << f.documentName.value_or(f.originalFilename.value_or(f.documentGuid));
    row.hidden = isTaskHidden(state_->selectedBoard ? &*state_->selectedBoard : nullptr, task);
    // A new number for every row made, even for the same task: the delegate keys its cached
    // heights by it, so a changed card is measured again.
    row.revision = ++revision_;
    return row;
}

bool TaskColumnModel::shows(int item) const {
    return state_->showHiddenItems ||
           !isTaskHidden(state_->selectedBoard ? &*state_->selectedBoard : nullptr,
                         state_->items[std::size_t(item)]);
}

// Turns a position in the column's task list, which counts hidden tasks, into a row, which does
// not. The moved item itself is skipped, so the result is its row once it has been taken out of
// its old place. Example: tasks 7, 3, 9, 5 with 3 hidden and 5 moved to position 3: 7 and 9 count,
// so the row is 2.
int TaskColumnModel::rowAt(int position, int item) const {
    const auto& tasks = column().tasks;
    int row = 0;
    for (int i = 0; i < position && i < int(tasks.size()); ++i)
        if (tasks[std::size_t(i)] != item && shows(tasks[std::size_t(i)])) ++row;
    return row;
}

int TaskColumnModel::rowOf(int item) const {
    for (int r = 0; r < int(rows_.size()); ++r)
        if (rows_[std::size_t(r)].task == item) return r;
    return -1;
}

// Answers an empty column before setColumn has run or when the layout now has fewer columns. The
// fallback is static because a reference to it is returned.
const TaskColumn& TaskColumnModel::column() const {
    static const TaskColumn none;
    return layout_ && column_ < int(layout_->columns().size())
               ? layout_->columns()[std::size_t(column_)]
               : none;
}

// Fills all rows anew inside a model reset, which makes views drop their selection and the list
// clear the delegate's heights. Also remembers the arguments, except chips, for later calls of
// applyMove.
void TaskColumnModel::setColumn(const TaskBoardLayout& layout, int column,
                                const TaskBoardState& state, bool placeholder, const Chips& chips) {
    beginResetModel();
    layout_ = &layout;
    state_ = &state;
    column_ = column;
    placeholder_ = placeholder;
    rows_.clear();
    const TaskBoard* board = state.selectedBoard ? &*state.selectedBoard : nullptr;
    bool anyVisible = false;
    for (const int item : this->column().tasks) {
        const bool hidden = isTaskHidden(board, state.items[std::size_t(item)]);
        // Skipped tasks get no row at all, which is why rows and task positions differ and rowAt
        // has to translate.
        if (hidden && !state.showHiddenItems) continue;
        anyVisible = anyVisible || !hidden;
        rows_.push_back(makeRow(item, chips));
    }
    // The create placeholder of a column that shows no task.
    if (placeholder && !anyVisible && !state.showHiddenItems) rows_.insert(rows_.begin(), Row{});
    endResetModel();
}

// Expects the layout to hold the move already, since rowAt reads the column's tasks as they are
// now. The other rows keep their item numbers, so the state's items must not have been reordered;
// after that, setColumn is needed.
void TaskColumnModel::applyMove(const TaskBoardLayout::Move& move, int item, const Chips& chips) {
    if (!layout_ || !state_) return;
    const bool from = move.fromColumn == column_;
    const bool to = move.toColumn == column_;
    if (!from && !to) return;
    // The way out wherever single row signals would not describe the change: slower, but right
    // from any starting point.
    const auto refill = [&] { setColumn(*layout_, column_, *state_, placeholder_, chips); };
    // The placeholder comes or goes with the column's last visible task: filled again.
    const bool hadPlaceholder = !rows_.empty() && rows_.front().task < 0;
    if (hadPlaceholder) return refill();
    const int old = rowOf(item);
    const bool visible = shows(item);
    if (from && to) {
        // The task was hidden or shown by this change, or had no row before, so there is no plain
        // move from one row to another.
        if (old < 0 || !visible) return refill();
        const int target = rowAt(move.toPosition, item);
        if (target == old) {
            // Same place, maybe another height (a file added): the list measures its rows again.
            Q_EMIT layoutAboutToBeChanged();
            rows_[std::size_t(target)] = makeRow(item, chips);
            Q_EMIT layoutChanged();
            return;
        }
        // Qt wants the destination counted before the row is taken out. Moving row 1 to row 3
        // therefore passes 4, while moving row 3 up to row 1 passes 1. Passing 2 to move row 1 to
        // row 2 would be refused as no move at all.
        beginMoveRows({}, old, old, {}, target > old ? target + 1 : target);
        Row row = std::move(rows_[std::size_t(old)]);
        rows_.erase(rows_.begin() + old);
        // After the erase the rows are numbered without the moved one, so `target` fits here
        // without the correction made for beginMoveRows.
        rows_.insert(rows_.begin() + target, std::move(row));
        endMoveRows();
        // The move signals tell views about the place alone; the newly read values need their own
        // dataChanged.
        rows_[std::size_t(target)] = makeRow(item, chips);
        Q_EMIT dataChanged(index(target), index(target));
        return;
    }
    if (from) {
        // The task had no row here, for example because it was hidden, so its leaving changes
        // nothing in view.
        if (old < 0) return;
        // The last row leaves a column that offers the placeholder: setColumn puts it in, which a
        // plain removal would not.
        if (rows_.size() == 1 && placeholder_ && !state_->showHiddenItems) return refill();
        beginRemoveRows({}, old, old);
        rows_.erase(rows_.begin() + old);
        endRemoveRows();
        return;
    }
    // A hidden task entering the column gets no row, and the other rows stay as they are.
    if (!visible) return;
    const int target = rowAt(move.toPosition, item);
    beginInsertRows({}, target, target);
    rows_.insert(rows_.begin() + target, makeRow(item, chips));
    endInsertRows();
}

// Answers null for a row out of range, for the placeholder and for a row whose task is no longer
// at its remembered position. The pointer leads into the state's items, so it is good only until
// they change.
const BackEndExternalDocumentResult* TaskColumnModel::task(int row) const {
    if (!state_ || row < 0 || row >= int(rows_.size()) || rows_[std::size_t(row)].task < 0)
        return nullptr;
    // The tasks may have been replaced since the rows were filled: only the same task counts.
    const Row& r = rows_[std::size_t(row)];
    // The size is checked first, since the items may have become fewer than the remembered
    // position.
    if (r.task >= int(state_->items.size()) ||
        state_->items[std::size_t(r.task)].documentGuid != r.id)
        return nullptr;
    return &state_->items[std::size_t(r.task)];
}

int TaskColumnModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant TaskColumnModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const Row& row = rows_[index.row()];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            if (row.task < 0) return corvanta::tr("common.create_item");
            // An empty title is replaced by the title field's name here; the italic font under
            // Qt::FontRole is set in the same case, and paint takes a valid font as the sign of
            // it.
            return row.title.isEmpty() ? row.untitled : row.title;
        case Qt::ToolTipRole:
            return row.task < 0 ? QVariant() : QVariant(row.title);
        case TaskIdRole:
            return row.id;
        case RevisionRole:
            return row.revision;
        case ChipsRole:
            return row.chips;
        case FilesRole:
            return row.files;
        case HiddenRole:
            return row.hidden;
        case PlaceholderRole:
            return row.task < 0;
        case Qt::FontRole:
            if (row.task >= 0 && row.title.isEmpty()) {
                QFont f;
                f.setItalic(true);
                return f;
            }
            return {};
        default:
            return {};
    }
}

Qt::ItemFlags TaskColumnModel::flags(const QModelIndex& index) const {
    // Drops are accepted between or beside rows, not on one: the held rows below do not carry the
    // drop flag.
    if (!heldRow(index)) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (rows_[index.row()].task >= 0) f |= Qt::ItemIsDragEnabled;
    return f;
}

QStringList TaskColumnModel::mimeTypes() const {
    return {QString::fromLatin1(kMimeType)};
}

QMimeData* TaskColumnModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty()) return nullptr;
    const QString id = data(indexes.first(), TaskIdRole).toString();
    // The placeholder has no task id, so it yields no data to drag.
    if (id.isEmpty()) return nullptr;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kMimeType), id.toUtf8());
    return mime;
}

bool TaskColumnModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                      const QModelIndex&) const {
    return data && data->hasFormat(QString::fromLatin1(kMimeType));
}

// Ignores the row and column of the drop: the signal carries the task id alone, and the receiver
// decides what the drop means.
bool TaskColumnModel::dropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                   const QModelIndex&) {
    if (!data || !data->hasFormat(QString::fromLatin1(kMimeType))) return false;
    Q_EMIT taskDropped(QString::fromUtf8(data->data(QString::fromLatin1(kMimeType))));
    // False tells the view that the model took in no row itself; rows change later through
    // setColumn or applyMove.
    return false;
}

// ---- TaskCardDelegate

namespace {

constexpr int kCardMargin = 4;
constexpr int kPad = 10;
constexpr int kActions = 28;
constexpr int kChipHeight = 22;
constexpr int kFileRow = 28;
constexpr int kMoreRow = 24;

QFont titleFont(const QFont& base) {
    QFont f = base;
    f.setBold(true);
    return f;
}

constexpr int kChipTextSize = 14;
constexpr int kChipMinTextSize = 12;
constexpr int kChipPad = 8;
constexpr int kChipLines = 2;

QFont chipFont(const QFont& base, int pixelSize = kChipTextSize) {
    QFont f = base;
    f.setPixelSize(pixelSize);
    f.setBold(true);
    return f;
}

// The lines of `text` wrapped at `width` (at word ends, else anywhere), at most `maxLines`; the
// last one holds the rest.
QStringList wrapChipText(const QString& text, const QFont& font, int width, int maxLines) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The last permitted line takes everything from its start, even if wider than `width`.
        // Callers can thus measure or cut the remainder; fitChip asks for one line more than is
        // shown to learn whether the text is too long.
        if (int(lines.size()) + 1 == maxLines) {
            lines << text.mid(line.textStart());
            break;
        }
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    for (QString& line : lines)
        if (line.endsWith(u' ')) line.chop(1);
    return lines;
}

}  // namespace

// Finds the metrics by font and vertical resolution, as the same font measures differently on
// another screen. Without a device the resolution counts as 0, which gets an entry of its own.
TaskCardDelegate::KnownMetrics& TaskCardDelegate::known(const QFont& font,
                                                        const QPaintDevice* device) const {
    // Looking a font up costs more than measuring a short text with it; a long column measures
    // thousands of cards in a few fonts.
    const int dpi = device ? device->logicalDpiY() : 0;
    for (auto& known : metrics_)
        if (known.dpi == dpi && known.font == font) return known;
    metrics_.push_back({font, dpi, QFontMetrics(font, device)});
    return metrics_.back();
}

bool TaskCardDelegate::fitsOneLine(KnownMetrics& font, const QString& text, int room) const {
    // Shaping every title of a long column is most of its first layout. A text of characters
    // before the combining marks is as wide as the sum of their advances but for kerning and
    // rounding, a few pixels: a sum clearly off the room decides; one near it is shaped.
    int sum = 0;
    bool summed = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Control characters, the soft hyphen and characters past the table have no dependable
        // single advance, so the whole text is shaped instead.
        if (u < 0x20 || u == 0xad || u >= font.advances.size()) {
            summed = false;
            break;
        }
        int& advance = font.advances[u];
        // A negative advance means not measured yet; each character of the table is measured once
        // per font.
        if (advance < 0) advance = font.metrics.horizontalAdvance(c);
        sum += advance;
    }
    // For a room of 244 pixels the margin is 244 / 8 + 4 = 34: a sum up to 210 fits, one from 278
    // on does not, and those between are shaped.
    const int margin = room / 8 + 4;
    if (summed && (sum <= room - margin || sum >= room + margin)) return sum <= room;
    return font.metrics.horizontalAdvance(text) <= room;
}

void TaskCardDelegate::paintRoundedBox(QPainter& p, const QRect& rect, int radius,
                                       const QColor& border, const QColor& fill) const {
    // Antialiased rounded outlines cost much more to draw than a copy: each box of a size and
    // look is drawn once and then copied (a board shows many cards of the same few sizes).
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // The pixel ratio is part of the key because a box drawn for one screen would be blurred or of
    // the wrong size on another. The painter's opacity is not: it is applied on copying, so hidden
    // cards share boxes with the others.
    const BoxKey key{rect.width(),  rect.height(), radius,
                     border.rgba(), fill.rgba(),   int(ratio * 100)};
    auto it = boxes_.constFind(key);
    if (it == boxes_.constEnd()) {
        // Resizing a column brings a new key for each width, so the store is emptied once it has
        // passed 500 boxes.
        if (boxes_.size() > 500) boxes_.clear();
        QPixmap box(rect.size() * ratio);
        box.setDevicePixelRatio(ratio);
        box.fill(Qt::transparent);
        QPainter q(&box);
        q.setRenderHint(QPainter::Antialiasing);
        q.setPen(border.alpha() ? QPen(border, 1) : QPen(Qt::NoPen));
        q.setBrush(fill);
        const QRectF area(0, 0, rect.width(), rect.height());
        // A pen one pixel wide is centred on its path; half a pixel inwards keeps the whole
        // outline inside the pixmap.
        q.drawRoundedRect(border.alpha() ? area.adjusted(0.5, 0.5, -0.5, -0.5) : area, radius,
                          radius);
        q.end();
        it = boxes_.insert(key, box);
    }
    p.drawPixmap(rect.topLeft(), *it);
}

// Finds text size, width, height and line count for a chip, `inner` being the width the card
// leaves for it. The result is what geometry places and paint draws, so both must use the same
// padding and line limit.
TaskCardDelegate::ChipFit TaskCardDelegate::fitChip(const QString& text, const QFont& font,
                                                    int inner, const QPaintDevice* device) const {
    // Set per text at one width; another width sets them anew.
    if (inner != chipFitsInner_ || chipFits_.size() > 50000) {
        chipFits_.clear();
        chipFitsInner_ = inner;
    }
    const QString& key = text;
    if (const auto it = chipFits_.constFind(key); it != chipFits_.constEnd()) return *it;
    // An inner width of 272 leaves 256 for the text. The lower bound of 10 keeps wrapping possible
    // in a very narrow card.
    const int room = std::max(inner - 2 * kChipPad, 10);
    ChipFit fit;
    // The largest size from the chip's own down to the smallest at which the text takes at most
    // two lines; cards only: list rows keep the chip's size and cut the text.
    const int smallest = shrinkChips_ ? kChipMinTextSize : kChipTextSize;
    for (int size = kChipTextSize; size >= smallest; --size) {
        const QFontMetrics& m = metrics(chipFont(font, size), device);
        fit.pixelSize = size;
        const int natural = m.horizontalAdvance(text);
        if (natural <= room) {
            // A text that fits one line makes the chip just as wide as it needs, so several can
            // share a row; a wrapped one takes the full inner width.
            fit = {size, natural + 2 * kChipPad, std::max(kChipHeight, m.lineSpacing() + 4), 1,
                   true};
            break;
        }
        const QStringList lines = wrapChipText(text, chipFont(font, size), room, kChipLines + 1);
        fit.lines = std::min<int>(int(lines.size()), kChipLines);
        fit.width = inner;
        fit.height = std::max(kChipHeight, fit.lines * m.lineSpacing() + 4);
        // The last line is measured as well, because it holds all the remaining text. If no size
        // fits, the loop ends with the smallest size, two lines and `fits` false, which makes
        // paint fade or cut the text.
        fit.fits = lines.size() <= kChipLines &&
                   (lines.isEmpty() || m.horizontalAdvance(lines.last()) <= room);
        if (fit.fits) break;
    }
    chipFits_.insert(key, fit);
    return fit;
}

// Lays the card out from top to bottom; the height of `rect` is not used, as the card's height is
// the result. sizeHint can therefore pass a height of 0.
TaskCardDelegate::Geometry TaskCardDelegate::geometry(const QRect& rect, const QModelIndex& index,
                                                      const QFont& font,
                                                      const QPaintDevice* device) const {
    Geometry g;
    const int width = std::max(rect.width(), 120);
    g.card = QRect(rect.left() + kCardMargin, rect.top() + kCardMargin, width - 2 * kCardMargin, 0);
    if (index.data(TaskColumnModel::PlaceholderRole).toBool()) {
        // Where creating is not allowed the card has height 0, which turns the create area inside
        // out; hit checks that it is valid before using it.
        g.card.setHeight(allowCreate_ ? kPlaceholderHeight : 0);
        g.create = g.card.adjusted(40, 30, -40, -30);
        return g;
    }
    const int inner = g.card.width() - 2 * kPad;
    g.inner = inner;
    KnownMetrics& tf = known(titleFont(font), device);
    const QString title = index.data(Qt::DisplayRole).toString();
    // Two lines at most: one when the title fits the width, else two.
    const int titleHeight =
        (fitsOneLine(tf, title, inner - kActions) ? 1 : 2) * tf.metrics.lineSpacing();
    int y = g.card.top() + kPad;
    // At least as high as the actions button, so that chips and files start below both.
    g.title = QRect(g.card.left() + kPad, y, inner - kActions, std::max(titleHeight, kActions));
    g.actions = QRect(g.card.right() - kPad - kActions, y, kActions, kActions);
    y = g.title.bottom() + 1;
    const QStringList chips = index.data(TaskColumnModel::ChipsRole).toStringList();
    if (!chips.isEmpty()) {
        y += 10;
        int x = g.card.left() + kPad;
        int rowTop = y;
        int rowHeight = 0;
        for (const QString& chip : chips) {
            const ChipFit fit = fitChip(chip, font, inner, device);
            // With 272 pixels inside, chips of 150 and 130 do not share a row: 150 + 4 + 130 =
            // 284. The second condition keeps a chip at the row's start in place, since a new row
            // would give it no more room.
            if (x + fit.width > g.card.left() + kPad + inner && x > g.card.left() + kPad) {
                x = g.card.left() + kPad;
                rowTop += rowHeight + 4;
                rowHeight = 0;
            }
            // One entry in each list per chip and in the same order: paint and helpEvent pair them
            // by index with the chip texts.
            g.chips.emplace_back(x, rowTop, fit.width, fit.height);
            g.fits.push_back(fit);
            rowHeight = std::max(rowHeight, fit.height);
            x += fit.width + 4;
        }
        y = rowTop + rowHeight;
    }
    const QStringList files = index.data(TaskColumnModel::FilesRole).toStringList();
    if (!files.isEmpty()) {
        y += 10;
        for (int i = 0; i < std::min<int>(int(files.size()), kMaxFiles); ++i) {
            g.files.emplace_back(g.card.left() + kPad, y, inner, kFileRow);
            y += kFileRow;
        }
        if (files.size() > kMaxFiles) {
            g.more = QRect(g.card.left() + kPad, y, inner, kMoreRow);
            y += kMoreRow;
        }
    }
    // Example: a title area of 28 and two files give 10 + 28 + 10 + 2 * 28 + 10 = 114; sizeHint
    // adds the margins above and below, 122 in all.
    g.card.setHeight(y + kPad - g.card.top());
    return g;
}

QSize TaskCardDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    if (!heldRow(index)) return {};
    // The width the card is drawn at: the list's, so that its lines wrap as painted.
    int width = option.rect.width() > 0 ? option.rect.width() : 300;
    // A long list asks for every row's size at each layout: the view is looked up once.
    if (option.widget != sizedWidget_ || !sizedView_) {
        sizedWidget_ = option.widget;
        sizedView_ = qobject_cast<const QAbstractItemView*>(option.widget);
    }
    // The viewport leaves out a vertical scroll bar, and rows are painted at its width; measuring
    // at another width could wrap the chips differently and cut the card off.
    if (sizedView_ && sizedView_->viewport()->width() > 0) width = sizedView_->viewport()->width();
    // By the row's revision (new whenever its task's values were read) and width.
    const quint64 key =
        (quint64(quint32(index.data(TaskColumnModel::RevisionRole).toInt())) << 32) |
        quint32(width);
    if (const auto it = heights_.constFind(key); it != heights_.constEnd()) return {width, *it};
    const Geometry g = geometry(QRect(0, 0, width, 0), index, option.font, option.widget);
    const int height = g.card.height() + 2 * kCardMargin;
    heights_.insert(key, height);
    return {width, height};
}

bool TaskCardDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                 const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event && view && event->type() == QEvent::ToolTip && heldRow(index) &&
        !index.data(TaskColumnModel::PlaceholderRole).toBool()) {
        const Geometry g = geometry(option.rect, index, option.font, view);
        const QStringList chips = index.data(TaskColumnModel::ChipsRole).toStringList();
        for (int i = 0; i < int(g.chips.size()) && i < chips.size(); ++i) {
            if (!g.chips[std::size_t(i)].contains(event->pos())) continue;
            // A card's chip that does not fit shows its whole text; a list row's chip its
            // value alone.
            QString tip;
            if (!shrinkChips_) {
                // "Status: Open" has its separator at 6, so the tip starts at 8 and reads "Open".
                // A text without the separator is shown whole.
                const int sep = int(chips[i].indexOf(QStringLiteral(": ")));
                tip = sep < 0 ? chips[i] : chips[i].mid(sep + 2);
            } else if (!g.fits[std::size_t(i)].fits) {
                tip = chips[i];
            }
            // A chip that fits on a card has no tip of its own; the base class then shows the
            // row's tool tip, the title.
            if (tip.isEmpty()) break;
            // Escaped because a tool tip would otherwise read markup in the text as formatting.
            QToolTip::showText(event->globalPos(), tip.toHtmlEscaped(), view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// `rect` must be the row's rectangle as painted and `pos` in the same coordinates. `file` is
// written for a file row alone, so the caller sets its starting value. Chips and empty card areas
// count as none.
TaskCardPart TaskCardDelegate::hit(const QRect& rect, const QModelIndex& index, const QPoint& pos,
                                   const QWidget* view, int* file) const {
    if (!heldRow(index)) return TaskCardPart::none;
    const Geometry g = geometry(rect, index, view ? view->font() : QFont(), view);
    if (g.create.isValid() && g.create.contains(pos)) return TaskCardPart::create;
    // Asked before the title: the two areas share one column of pixels, which goes to the button.
    if (g.actions.contains(pos)) return TaskCardPart::actions;
    if (g.title.contains(pos)) return TaskCardPart::title;
    for (int i = 0; i < int(g.files.size()); ++i)
        if (g.files[i].contains(pos)) {
            if (file) *file = i;
            return TaskCardPart::file;
        }
    if (g.more.isValid() && g.more.contains(pos)) return TaskCardPart::moreFiles;
    return TaskCardPart::none;
}

void TaskCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    if (!heldRow(index)) return;
    const Geometry g = geometry(option.rect, index, option.font, option.widget);
    const auto& theme = cvThemeOf(qobject_cast<const QWidget*>(option.widget));
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (index.data(TaskColumnModel::PlaceholderRole).toBool()) {
        if (allowCreate_) {
            paintTaskGlyph(*p, QRectF(g.card.center().x() - 21, g.card.top() + 35, 42, 42),
                           task_glyphs::add, theme.primaryColor());
            p->setPen(theme.primaryColor());
            p->drawText(QRect(g.card.left(), g.card.top() + 87, g.card.width(), 24),
                        Qt::AlignCenter, corvanta::tr("common.create_item"));
        }
        p->restore();
        return;
    }
    // Applies to everything drawn after it, the box and the faded chip images included, until the
    // restore at the end.
    if (index.data(TaskColumnModel::HiddenRole).toBool()) p->setOpacity(0.5);
    QColor background = theme.card;
    if (option.state & QStyle::State_MouseOver) background = background.darker(104);
    paintRoundedBox(*p, g.card, 8, withOpacity(theme.hint, 0.4), background);
    // Title: bold, two lines at most; the title field's name in italics when it has none.
    const QString title = index.data(Qt::DisplayRole).toString();
    const bool noTitle = index.data(Qt::FontRole).isValid();
    QFont tf = titleFont(option.font);
    // Must follow the same rule as data, which supplies the field's name as text whenever it
    // supplies a font.
    tf.setItalic(noTitle);
    p->setFont(tf);
    p->setPen(noTitle ? theme.hint : theme.text);
    const QFontMetrics tm(tf, option.widget);
    const QStringList lines = [&] {
        QStringList out;
        QString rest = title;
        for (int line = 0; line < 2 && !rest.isEmpty(); ++line) {
            if (line == 1) {
                out << tm.elidedText(rest, Qt::ElideRight, g.title.width());
                break;
            }
            int cut = int(rest.size());
            // Goes back from space to space until the line fits, or character by character where
            // no space is left, as in one long word. The cut gets smaller each time and stops at
            // 1, so the loop ends and the line holds at least one character.
            while (cut > 1 && tm.horizontalAdvance(rest.left(cut)) > g.title.width()) {
                const int space = int(rest.lastIndexOf(u' ', cut - 1));
                cut = space > 0 ? space : cut - 1;
            }
            out << rest.left(cut);
            rest = rest.mid(cut).trimmed();
        }
        return out;
    }();
    int ty = g.title.top() + 4;
    for (const QString& line : lines) {
        p->drawText(QRect(g.title.left(), ty, g.title.width(), tm.lineSpacing()),
                    Qt::AlignLeft | Qt::AlignVCenter, line);
        ty += tm.lineSpacing();
    }
    paintTaskGlyph(*p, QRectF(g.actions).adjusted(4, 4, -4, -4), task_glyphs::moreHoriz,
                   theme.text);
    // Chips: "field: value", bold; on cards the text shrinks to fit two lines and fades when it
    // still does not fit, on list rows it is cut with an ellipsis.
    const QStringList chips = index.data(TaskColumnModel::ChipsRole).toStringList();
    for (int i = 0; i < int(g.chips.size()) && i < chips.size(); ++i) {
        const QRect chip = g.chips[std::size_t(i)];
        const ChipFit& fit = g.fits[std::size_t(i)];
        paintRoundedBox(*p, chip, 6, Qt::transparent, withOpacity(theme.primaryColor(), 0.12));
        const QFont cf = chipFont(option.font, fit.pixelSize);
        p->setFont(cf);
        p->setPen(theme.text);
        const QFontMetrics cm(cf, option.widget);
        const QRect text = chip.adjusted(kChipPad, 0, -kChipPad, 0);
        // Wrapped again with the size and inner width that fitChip chose. Here the limit is the
        // two visible lines, so the second may run past the edge; that is the line cut or faded
        // below.
        QStringList lines = fit.lines <= 1 ? QStringList{chips[i]}
                                           : wrapChipText(chips[i], cf, text.width(), kChipLines);
        if (!fit.fits && !shrinkChips_ && !lines.isEmpty())
            lines.last() = cm.elidedText(lines.last(), Qt::ElideRight, text.width());
        // Centres the block of lines in the chip, which may be higher than they are because of the
        // minimum height.
        const int top = chip.top() + (chip.height() - int(lines.size()) * cm.lineSpacing()) / 2;
        const bool fade = !fit.fits && shrinkChips_;
        QImage faded;
        QPainter* target = p;
        // Declared after the image so that it is destroyed first: a painter must not outlive what
        // it paints on.
        QPainter imagePainter;
        if (fade) {
            // Drawn apart, then its last line's end faded out.
            const qreal ratio = p->device() ? p->device()->devicePixelRatioF() : 1.0;
            faded = QImage(text.size() * ratio, QImage::Format_ARGB32_Premultiplied);
            faded.setDevicePixelRatio(ratio);
            faded.fill(Qt::transparent);
            imagePainter.begin(&faded);
            imagePainter.setFont(cf);
            imagePainter.setPen(theme.text);
            // Lets the drawing below use the card's coordinates for both targets; the image's
            // corner stands for the text area's.
            imagePainter.translate(-text.topLeft());
            target = &imagePainter;
        }
        for (int l = 0; l < int(lines.size()); ++l)
            target->drawText(
                QRect(text.left(), top + l * cm.lineSpacing(), text.width(), cm.lineSpacing()),
                Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip, lines[l]);
        if (fade) {
            // The gradient and its rectangle are given in the image's own coordinates, so the
            // shift has to be undone first.
            imagePainter.resetTransform();
            QLinearGradient gradient(text.width() - 32, 0, text.width(), 0);
            gradient.setColorAt(0, Qt::black);
            gradient.setColorAt(1, Qt::transparent);
            // Keeps what is already drawn in proportion to the gradient's opacity. With a text
            // width of 256 the text is whole up to 224 and gone at 256.
            imagePainter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            // The fade starts at the last line, so the line above it keeps its end.
            const int lastTop = top - text.top() + (int(lines.size()) - 1) * cm.lineSpacing();
            imagePainter.fillRect(QRect(0, lastTop, text.width(), text.height() - lastTop),
                                  gradient);
            imagePainter.end();
            p->drawImage(text.topLeft(), faded);
        }
    }
    // Files: the first three, then "more".
    const QStringList files = index.data(TaskColumnModel::FilesRole).toStringList();
    p->setFont(option.font);
    const QFontMetrics fm(option.font, option.widget);
    for (int i = 0; i < int(g.files.size()); ++i) {
        paintTaskGlyph(*p, QRectF(g.files[i].left(), g.files[i].top() + 2, 24, 24),
                       task_glyphs::file, theme.hint);
        p->setPen(theme.text);
        p->drawText(g.files[i].adjusted(32, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                    fm.elidedText(files[i], Qt::ElideRight, g.files[i].width() - 32));
    }
    if (g.more.isValid()) {
        p->setPen(theme.primaryColor());
        p->drawText(g.more, Qt::AlignVCenter | Qt::AlignLeft, corvanta::tr("common.more_items"));
    }
    p->restore();
}

// ---- TaskCardList

TaskCardList::TaskCardList(TaskColumnModel* model, TaskCardDelegate* delegate, QWidget* parent)
    : QListView(parent), model_(model), delegate_(delegate) {
    // Neither this call nor setItemDelegate takes ownership: the model and delegate must be kept
    // alive by their owner for as long as the list uses them.
    setModel(model);
    setItemDelegate(delegate);
    // After a reset all rows have new revisions, so the heights stored for the old ones would not
    // be found again.
    connect(model, &QAbstractItemModel::modelReset, this, [delegate] { delegate->clearHeights(); });
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    // Lays the rows out again when the list is resized, since card heights depend on the width.
    setResizeMode(QListView::Adjust);
    // contentHeight adds up bare row heights and would come out too small with a spacing here.
    setSpacing(0);
}

int TaskCardList::contentHeight() const {
    int h = 0;
    for (int r = 0; r < model_->rowCount(); ++r) h += sizeHintForRow(r);
    return h;
}

// The base call returns when the drag is over, so dragEnded follows the drop. The flag stays set
// until the next press, which keeps a release after the drag from counting as a click.
void TaskCardList::startDrag(Qt::DropActions supportedActions) {
    dragged_ = true;
    Q_EMIT dragStarted();
    QListView::startDrag(supportedActions);
    Q_EMIT dragEnded();
}

void TaskCardList::mousePressEvent(QMouseEvent* event) {
    pressPos_ = event->position().toPoint();
    dragged_ = false;
    QListView::mousePressEvent(event);
}

// Answers the row under a left-button release that ends a click, else nothing. `pressPos` must be
// in viewport coordinates like the release position.
std::optional<QModelIndex> clickedIndex(const QListView& view, const QMouseEvent& release,
                                        QPoint pressPos, bool dragged) {
    if (dragged || release.button() != Qt::LeftButton) return std::nullopt;
    const QPoint pos = release.position().toPoint();
    // The same distance at which Qt starts a drag: with 10 pixels, a release 6 across and 3 down
    // still clicks, 6 across and 4 down does not.
    if ((pos - pressPos).manhattanLength() >= QApplication::startDragDistance())
        return std::nullopt;
    const QModelIndex index = view.indexAt(pos);
    if (!index.isValid()) return std::nullopt;
    return index;
}

void TaskCardList::mouseReleaseEvent(QMouseEvent* event) {
    // The base class goes first so that its selection and press state are settled before the click
    // is looked at.
    QListView::mouseReleaseEvent(event);
    const auto clicked = clickedIndex(*this, *event, pressPos_, dragged_);
    if (!clicked) return;
    const QModelIndex index = *clicked;
    const QPoint pos = event->position().toPoint();
    int file = -1;
    const TaskCardPart part = delegate_->hit(visualRect(index), index, pos, this, &file);
    if (part == TaskCardPart::none) return;
    // Reported after this event: the receiver may rebuild the list.
    const int row = index.row();
    const QPoint global = viewport()->mapToGlobal(pos);
    // Row and position are copied, since an index would not survive a rebuild. With the list as
    // context, the call is dropped if the list is destroyed before it runs. The row may stand for
    // another task by then.
    QMetaObject::invokeMethod(
        this, [this, row, part, file, global] { Q_EMIT partPressed(row, part, file, global); },
        Qt::QueuedConnection);
}

}  // namespace corvanta
