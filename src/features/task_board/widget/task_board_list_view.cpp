/*
 * Shows the selected board as one flat list in which each status group is a header row followed by
 * its task rows. The model flattens the columns of the layout into entries and keeps a parallel
 * list of prepared looks; the delegate paints headers itself and hands task rows to the card
 * delegate. Changes of the cubit are noted at once but applied by a queued refresh, which either
 * fills the model again or moves single rows. A drop does not touch the rows: the model emits a
 * signal, the view writes the status through the cubit, and the rows follow with a refresh.
 */
#include "features/task_board/widget/task_board_list_view.h"

#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "corvanta_branding/cv_theme.h"
#include "features/task_board/cubit/task_board_cubit.h"
#include "features/task_board/widget/task_board_kanban_view.h"
#include "features/task_board/widget/task_board_widgets.h"
#include "features/task_board/widget/task_card_list.h"
#include "utils/localization.h"
#include "utils/model_rows.h"

namespace corvanta {

// ---- TaskListModel

TaskListModel::TaskListModel(QObject* parent) : QAbstractListModel(parent) {}

// Chips are worked out when a row is made, so that painting reads them from looks_ instead of
// formatting them again. The revision is counted up for each task row made, so a task inserted
// again carries a new number; headers keep 0.
TaskListModel::RowLook TaskListModel::lookOf(const TaskListEntry& entry) {
    if (entry.isHeader()) return {};
    return {TaskBoardKanbanView::chipsOf(*state_, state_->items[std::size_t(entry.task)]),
            ++revision_};
}

// Takes an index into the state's items, not a row. Both state_ and board_ must be set before it
// is called.
bool TaskListModel::shows(int item) const {
    return state_->showHiddenItems || !isTaskHidden(&board_, state_->items[std::size_t(item)]);
}

void TaskListModel::setState(const TaskBoardState& state) {
    beginResetModel();
    // Kept as a pointer, so tasksChanged later reads the same object after it was changed in
    // place.
    state_ = &state;
    entries_.clear();
    looks_.clear();
    layout_.build(state, state.selectedBoardOptions.value_or(QStringList()));
    if (state.selectedBoard) {
        // Copied before the loop, because shows() reads board_. It is set nowhere else, so a
        // changed board needs setState, not tasksChanged.
        board_ = *state.selectedBoard;
        // The layout also holds the hidden tasks; they are left out here, when the rows are made.
        // Positions in the layout and row numbers therefore differ, which tasksChanged has to
        // allow for.
        for (const TaskListEntry& e : taskListEntries(layout_.columns())) {
            if (!e.isHeader() && !shows(e.task)) continue;
            entries_.push_back(e);
            looks_.push_back(lookOf(e));
        }
    }
    endResetModel();
}

// Each task is taken out of its row and inserted again, even if its place stays the same, since
// that is how its chips and revision are renewed. The ids are handled one after another, so each
// step sees the rows left by the one before.
void TaskListModel::tasksChanged(const QStringList& taskIds) {
    if (!state_) return;
    for (const QString& id : taskIds) {
        const int item = taskIndexOf(*state_, id);
        const auto move = item < 0 ? std::nullopt : layout_.replace(*state_, item);
        // An id without an item, or one for which the layout reports no move, leaves the rows as
        // they are.
        if (!move) continue;
        int old = -1;
        // Stays -1 for a task that had no row so far, such as one that was hidden.
        for (int r = 0; r < int(entries_.size()) && old < 0; ++r)
            if (entries_[std::size_t(r)].task == item) old = r;
        if (old >= 0) {
            // entries_ and looks_ are matched by index, so both are changed between the same begin
            // and end calls.
            beginRemoveRows({}, old, old);
            entries_.erase(entries_.begin() + old);
            looks_.erase(looks_.begin() + old);
            endRemoveRows();
        }
        // Tested after the removal, so a task that has just become hidden loses its row and gets
        // no new one.
        if (!shows(item)) continue;
        // Below the new group's header, after its visible tasks placed before it.
        int at = -1;
        for (int r = 0; r < int(entries_.size()) && at < 0; ++r)
            if (entries_[std::size_t(r)].isHeader() &&
                entries_[std::size_t(r)].column == move->toColumn)
                at = r + 1;
        if (at < 0) continue;
        const auto& tasks = layout_.columns()[std::size_t(move->toColumn)].tasks;
        // toPosition counts hidden tasks too, so only the shown ones move the row on. With the
        // header at row 4, `at` starts at 5; for toPosition 3 with one of the three tasks before
        // it hidden, the new row is 7.
        for (int i = 0; i < move->toPosition; ++i)
            if (shows(tasks[std::size_t(i)])) ++at;
        const TaskListEntry entry{move->toColumn, item};
        beginInsertRows({}, at, at);
        entries_.insert(entries_.begin() + at, entry);
        looks_.insert(looks_.begin() + at, lookOf(entry));
        endInsertRows();
    }
}

// Null for a header, a row out of range or a model not yet filled. The pointer leads into the
// state's items, so it must not be kept across a change of them.
const BackEndExternalDocumentResult* TaskListModel::task(int row) const {
    if (!state_ || row < 0 || row >= int(entries_.size()) || entries_[std::size_t(row)].isHeader())
        return nullptr;
    const int item = entries_[std::size_t(row)].task;
    // The refresh is queued, so rows can be asked for while the items have already become fewer;
    // the index is checked again for that time.
    return item < int(state_->items.size()) ? &state_->items[std::size_t(item)] : nullptr;
}

int TaskListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant TaskListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(entries_.size())) return {};
    const TaskListEntry& e = entries_[std::size_t(index.row())];
    const TaskColumn& column = layout_.columns()[std::size_t(e.column)];
    if (e.isHeader()) {
        switch (role) {
            case Qt::DisplayRole:
            case Qt::AccessibleTextRole:
            case Qt::ToolTipRole:
                // The group without a status has an empty column id and gets a translated label
                // instead of a name.
                return column.id.isEmpty() ? corvanta::tr("common.no_status") : column.name;
            case HeaderRole:
                return true;
            case ColumnRole:
                return column.id;
            case SortAscendingRole:
            case SortChosenRole: {
                const auto entry = state_->sorting.find(column.id);
                // A column without a sorting entry counts as ascending with no field chosen: true
                // for SortAscendingRole, false for SortChosenRole.
                if (entry == state_->sorting.end()) return role == SortAscendingRole;
                return role == SortAscendingRole ? entry->second.ascending
                                                 : entry->second.field.has_value();
            }
            default:
                return {};
        }
    }
    // Task rows answer to the roles of TaskColumnModel, which lets the card delegate read them
    // like the cards of a column.
    const auto* found = task(index.row());
    if (!found) return {};
    const auto& task = *found;
    const QString title = taskTitle(board_, task);
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return title.isEmpty() ? untitledTaskTitle(board_, task) : title;
        case Qt::ToolTipRole:
            // The title as it is, so an untitled task gives an empty tooltip while its row shows
            // the substitute text, in italics through FontRole.
            return title;
        case Qt::FontRole:
            if (title.isEmpty()) {
                QFont f;
                f.setItalic(true);
                return f;
            }
            return {};
        case TaskColumnModel::TaskIdRole:
            return task.documentGuid;
        case TaskColumnModel::ChipsRole:
            return looks_[std::size_t(index.row())].chips;
        case TaskColumnModel::RevisionRole:
            return looks_[std::size_t(index.row())].revision;
        case TaskColumnModel::FilesRole:
            return QStringList();
        case TaskColumnModel::HiddenRole:
            return isTaskHidden(&board_, task);
        case TaskColumnModel::PlaceholderRole:
        case HeaderRole:
            return false;
        case ColumnRole:
            return column.id;
        default:
            return {};
    }
}

Qt::ItemFlags TaskListModel::flags(const QModelIndex& index) const {
    // The invalid index stands for the list itself. It has to accept drops too, as Qt asks it when
    // something is dropped between rows or below the last one.
    if (!heldRow(index)) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    // Headers can be dropped on, but neither dragged nor selected.
    if (!entries_[index.row()].isHeader()) f |= Qt::ItemIsDragEnabled | Qt::ItemIsSelectable;
    return f;
}

QStringList TaskListModel::mimeTypes() const {
    return {QString::fromLatin1(TaskColumnModel::kMimeType)};
}

// Carries the guid of the first index alone, as UTF-8, which dropMimeData decodes again. For a
// header the result is null, and the view then starts no drag.
QMimeData* TaskListModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty()) return nullptr;
    const auto* t = task(indexes.first().row());
    if (!t) return nullptr;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(TaskColumnModel::kMimeType), t->documentGuid.toUtf8());
    return mime;
}

// Looks at the format and not at the position; whether the place belongs to a group is decided in
// dropMimeData.
bool TaskListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                    const QModelIndex&) const {
    return data && data->hasFormat(QString::fromLatin1(TaskColumnModel::kMimeType));
}

bool TaskListModel::dropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                 const QModelIndex& parent) {
    if (!canDropMimeData(data, Qt::MoveAction, row, 0, parent)) return false;
    // Dropped on a row: it lands after it; between rows: before `row`.
    const int before = row >= 0 ? row : parent.isValid() ? parent.row() + 1 : int(entries_.size());
    const int column = taskListDropColumn(entries_, before);
    if (column < 0) return false;
    Q_EMIT taskDropped(
        QString::fromUtf8(data->data(QString::fromLatin1(TaskColumnModel::kMimeType))),
        layout_.columns()[std::size_t(column)].id);
    // False although the drop was taken: after a move reported as done, the view would ask the
    // model to remove the dragged row, but the rows here change through the refresh.
    return false;
}

// ---- delegate

namespace {

constexpr int kHeaderHeight = 44;
constexpr int kHeaderGap = 10;

// Headers drawn here, task rows by the card delegate.
class TaskListDelegate : public QStyledItemDelegate {
public:
    TaskListDelegate(TaskCardDelegate* cards, bool allowCreate, QObject* parent)
        : QStyledItemDelegate(parent), cards_(cards), allowCreate_(allowCreate) {}

    // Every header but the one in row 0 has a gap above it, which is part of the row but not of
    // the box.
    static QRect headerBox(const QRect& rect, const QModelIndex& index) {
        return index.row() == 0 ? rect : rect.adjusted(0, kHeaderGap, 0, 0);
    }
    // Static, so that painting and the click test in pressed() use the same rectangles. For a box
    // from x 0 to 299 with creation allowed, the sort button covers 223 to 258 and the plus button
    // 263 to 290; without creation, the sort button moves to 259 to 294.
    static QRect sortRect(const QRect& rect, const QModelIndex& index, bool allowCreate) {
        const QRect box = headerBox(rect, index);
        return QRect(box.right() - (allowCreate ? 76 : 40), box.top() + 8, 36, 28);
    }
    static QRect plusRect(const QRect& rect, const QModelIndex& index) {
        const QRect box = headerBox(rect, index);
        return QRect(box.right() - 36, box.top() + 8, 28, 28);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Gives 44 pixels for a header in row 0 and 54 for later ones, the gap included.
        if (index.data(TaskListModel::HeaderRole).toBool())
            return {option.rect.width(), kHeaderHeight + (index.row() == 0 ? 0 : kHeaderGap)};
        return cards_->sizeHint(option, index);
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (!index.data(TaskListModel::HeaderRole).toBool())
            return cards_->helpEvent(event, view, option, index);
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (!index.data(TaskListModel::HeaderRole).toBool()) {
            cards_->paint(p, option, index);
            return;
        }
        const auto& theme = cvThemeOf(qobject_cast<const QWidget*>(option.widget));
        const QRect box = headerBox(option.rect, index);
        p->save();
        QFont f = option.font;
        f.setPixelSize(20);
        f.setBold(true);
        const bool noStatus = index.data(TaskListModel::ColumnRole).toString().isEmpty();
        f.setItalic(noStatus);
        p->setFont(f);
        p->setPen(theme.text);
        // Ends short of the buttons: in a box 300 wide the text covers x 8 to 207, while the sort
        // button starts at 223. Longer names are elided to this width.
        const QRect text(box.left() + 8, box.top(), box.width() - 100, kHeaderHeight);
        p->drawText(
            text, Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetrics(f).elidedText(index.data().toString(), Qt::ElideRight, text.width()));
        const QRect sort = sortRect(option.rect, index, allowCreate_);
        // As the kanban's sort buttons: the direction, in the primary colour once a field was
        // chosen.
        const QColor sortColor =
            index.data(TaskListModel::SortChosenRole).toBool() ? theme.primaryColor() : theme.text;
        paintTaskGlyph(*p, QRectF(sort.left(), sort.top() + 7, 14, 14),
                       index.data(TaskListModel::SortAscendingRole).toBool()
                           ? task_glyphs::arrowUpward
                           : task_glyphs::arrowDownward,
                       sortColor);
        paintTaskGlyph(*p, QRectF(sort.left() + 14, sort.top() + 4, 20, 20), task_glyphs::sort,
                       sortColor);
        // The glyph is inset by 4 on each side, so 20 by 20 is drawn while the full 28 by 28 takes
        // the click.
        if (allowCreate_)
            paintTaskGlyph(*p, QRectF(plusRect(option.rect, index)).adjusted(4, 4, -4, -4),
                           task_glyphs::add, theme.primaryColor());
        p->restore();
    }

private:
    // Shared with the view, which also uses it to find the part of a card that was clicked.
    TaskCardDelegate* cards_;
    bool allowCreate_;
};

}  // namespace

// ---- TaskBoardListView

TaskBoardListView::TaskBoardListView(const TaskBoardScreenServices& services, QWidget* parent)
    : QListView(parent), services_(services) {
    setObjectName(QStringLiteral("taskBoardListView"));
    setAccessibleName(corvanta::tr("common.list_view"));
    model_ = new TaskListModel(this);
    cards_ = new TaskCardDelegate(false, bool(services_.openProperties), this, false);
    setModel(model_);
    // The plus button exists just where the openProperties hook is set; pressed() tests the same
    // condition.
    setItemDelegate(new TaskListDelegate(cards_, bool(services_.openProperties), this));
    // Connected before the first setState below, so that the first filling clears the heights too.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { cards_->clearHeights(); });
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lays the rows out again when the width changes, as the size hints are asked for with the
    // width of the view.
    setResizeMode(QListView::Adjust);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // Noted and taken before the first filling, so the refreshes that follow start from the state
    // shown here.
    changes_.note(*services_.cubit);
    changes_.take(services_.cubit->state());
    model_->setState(services_.cubit->state());
    connect(services_.cubit, &CubitBase::changed, this, [this] {
        // Noted at once for each signal, while the refresh is queued; several changes in a row are
        // thus gathered for one refresh.
        changes_.note(*services_.cubit);
        scheduleRefresh();
    });
    connect(model_, &TaskListModel::taskDropped, this,
            [this](const QString& task, const QString& column) {
                TaskBoardKanbanView::moveTask(*services_.cubit, task, column);
                scheduleRefresh();
            });
}

// Three calls before the event loop runs again lead to a single refresh, as pending_ holds back
// the second and third.
void TaskBoardListView::scheduleRefresh() {
    if (pending_) return;
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared first, so that a change arriving during the refresh can queue another one.
            pending_ = false;
            // Leaves before take(), so the changes noted during a drag stay in changes_ until
            // startDrag schedules the refresh after the drop. Rows must not move while one of them
            // is being dragged.
            if (dragging_) return;
            const auto changes = changes_.take(services_.cubit->state());
            if (changes.full)
                model_->setState(services_.cubit->state());
            else
                model_->tasksChanged(changes.tasks);
        },
        Qt::QueuedConnection);
}

void TaskBoardListView::startDrag(Qt::DropActions supportedActions) {
    dragging_ = true;
    dragged_ = true;
    // Returns when the drag has ended. dragging_ spans just this call, whereas dragged_ stays set
    // until the next press, so that clickedIndex can tell a drag from a click.
    QListView::startDrag(supportedActions);
    dragging_ = false;
    scheduleRefresh();
}

void TaskBoardListView::mousePressEvent(QMouseEvent* event) {
    pressPos_ = event->position().toPoint();
    dragged_ = false;
    QListView::mousePressEvent(event);
}

void TaskBoardListView::mouseReleaseEvent(QMouseEvent* event) {
    QListView::mouseReleaseEvent(event);
    const auto clicked = clickedIndex(*this, *event, pressPos_, dragged_);
    if (!clicked) return;
    const QPoint pos = event->position().toPoint();
    const int row = clicked->row();
    const QPoint global = viewport()->mapToGlobal(pos);
    // Queued so that a menu or dialog opened by the click does not run inside the release event.
    // The row goes along as a number and is looked up again in pressed().
    QMetaObject::invokeMethod(
        this, [this, row, pos, global] { pressed(row, pos, global); }, Qt::QueuedConnection);
}

void TaskBoardListView::pressed(int row, QPoint pos, QPoint global) {
    const QModelIndex index = model_->index(row);
    // The rows may have changed since the release, so the row can be gone by now; the rectangle
    // below is also taken afresh.
    if (!index.isValid()) return;
    const auto& state = services_.cubit->state();
    if (!state.selectedBoard) return;
    const QRect rect = visualRect(index);
    const QString columnId = index.data(TaskListModel::ColumnRole).toString();
    if (index.data(TaskListModel::HeaderRole).toBool()) {
        const bool create = bool(services_.openProperties);
        if (TaskListDelegate::sortRect(rect, index, create).contains(pos)) {
            TaskBoardSortingButtons::openSortSelect(
                *services_.cubit, columnId, viewport(),
                TaskListDelegate::sortRect(rect, index, create));
        } else if (create && TaskListDelegate::plusRect(rect, index).contains(pos)) {
            TaskPropertiesRequest request{*state.selectedBoard, {}, {}, {}, false};
            const auto& status = state.selectedBoard->statusCustomField;
            // A new task starts with the status of the group whose plus was clicked: for field id
            // 7 the key is "cf_7" and the value is the header's text. The group without a status
            // is left out, since its text is just a label.
            if (status && status->customFieldId && !columnId.isEmpty())
                request.initialValues.insert(QStringLiteral("cf_%1").arg(*status->customFieldId),
                                             index.data().toString());
            TaskBoardKanbanView::openProperties(services_, this, std::move(request));
        }
        return;
    }
    const auto* task = model_->task(row);
    if (!task) return;
    int file = -1;
    // The card delegate finds the part hit from the row's current rectangle. Parts other than the
    // actions and the title do nothing in this list.
    switch (cards_->hit(rect, index, pos, this, &file)) {
        case TaskCardPart::actions:
            openTaskItemActions(*services_.cubit, *task,
                                !isTaskHidden(&*state.selectedBoard, *task), this, global);
            return;
        case TaskCardPart::title:
            TaskBoardKanbanView::openProperties(services_, this,
                                                {*state.selectedBoard, *task, {}, {}, false});
            return;
        default:
            return;
    }
}

}  // namespace corvanta
