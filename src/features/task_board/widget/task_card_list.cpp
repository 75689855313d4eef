#include "features/task_board/widget/task_card_list.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "corvanta_branding/cv_theme.h"
#include "features/task_board/widget/task_board_widgets.h"
#include "utils/localization.h"

namespace corvanta {

// ---- TaskColumnModel

TaskColumnModel::TaskColumnModel(QObject* parent) : QAbstractListModel(parent) {}

TaskColumnModel::Row TaskColumnModel::makeRow(
    int index, const TaskBoard& board, bool hidden,
    const std::function<QStringList(const BackEndExternalDocumentResult&)>& chips) const {
    const auto& task = column_->tasks[index];
    Row row;
    row.task = index;
    row.title = taskTitle(board, task);
    row.chips = chips ? chips(task) : QStringList();
    for (const auto& f : taskFiles(task))
        row.files << f.documentName.value_or(f.originalFilename.value_or(f.documentGuid));
    row.hidden = hidden;
    return row;
}

bool TaskColumnModel::applyOneRowChange(const std::shared_ptr<const TaskColumn>& column,
                                        const TaskBoard& board, bool showHidden,
                                        const Chips& chips) {
    // Only a list that shows each of its tasks in order, before and after.
    if (rows_.size() != column_->tasks.size()) return false;
    for (const auto& row : rows_)
        if (row.task < 0) return false;
    if (!showHidden)
        for (const auto& t : column->tasks)
            if (isTaskHidden(&board, t)) return false;
    const auto& before = column_->tasks;
    const auto& after = column->tasks;
    const bool inserted = after.size() == before.size() + 1;
    const bool removed = after.size() + 1 == before.size();
    if (!inserted && !removed) return false;
    const auto& longer = inserted ? after : before;
    const auto& shorter = inserted ? before : after;
    std::size_t at = 0;
    while (at < shorter.size() && shorter[at] == longer[at]) ++at;
    for (std::size_t i = at; i < shorter.size(); ++i)
        if (!(shorter[i] == longer[i + 1])) return false;
    const int row = int(at);
    if (inserted) {
        beginInsertRows({}, row, row);
        column_ = column;
        rows_.insert(rows_.begin() + row,
                     makeRow(row, board, isTaskHidden(&board, after[at]), chips));
    } else {
        beginRemoveRows({}, row, row);
        column_ = column;
        rows_.erase(rows_.begin() + row);
    }
    for (int i = 0; i < int(rows_.size()); ++i) rows_[i].task = i;
    if (inserted)
        endInsertRows();
    else
        endRemoveRows();
    return true;
}

void TaskColumnModel::setColumn(std::shared_ptr<const TaskColumn> column, const TaskBoard& board,
                                bool showHidden, bool placeholder, const Chips& chips,
                                bool sameLook) {
    // A card that came or went changes one row; anything else fills the list again.
    if (sameLook && applyOneRowChange(column, board, showHidden, chips)) return;
    beginResetModel();
    column_ = std::move(column);
    rows_.clear();
    titleFieldName_ = board.titleCustomField ? board.titleCustomField->customFieldName : QString();
    bool anyVisible = false;
    for (int i = 0; i < int(column_->tasks.size()); ++i) {
        const bool hidden = isTaskHidden(&board, column_->tasks[i]);
        if (hidden && !showHidden) continue;
        anyVisible = anyVisible || !hidden;
        rows_.push_back(makeRow(i, board, hidden, chips));
    }
    // The create placeholder of a column that shows no task.
    if (placeholder && !anyVisible && !showHidden) rows_.insert(rows_.begin(), Row{});
    endResetModel();
}

const BackEndExternalDocumentResult* TaskColumnModel::task(int row) const {
    if (row < 0 || row >= int(rows_.size()) || rows_[row].task < 0) return nullptr;
    return &column_->tasks[rows_[row].task];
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
            return row.title.isEmpty() ? QStringLiteral("\"%1\"").arg(titleFieldName_) : row.title;
        case Qt::ToolTipRole:
            return row.task < 0 ? QVariant() : QVariant(row.title);
        case TaskIdRole:
            return row.task < 0 ? QString() : column_->tasks[row.task].documentGuid;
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
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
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
    if (id.isEmpty()) return nullptr;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kMimeType), id.toUtf8());
    return mime;
}

bool TaskColumnModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                      const QModelIndex&) const {
    return data && data->hasFormat(QString::fromLatin1(kMimeType));
}

bool TaskColumnModel::dropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                   const QModelIndex&) {
    if (!data || !data->hasFormat(QString::fromLatin1(kMimeType))) return false;
    Q_EMIT taskDropped(QString::fromUtf8(data->data(QString::fromLatin1(kMimeType))));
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

QFont chipFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(12);
    f.setBold(true);
    return f;
}

}  // namespace

TaskCardDelegate::Geometry TaskCardDelegate::geometry(const QRect& rect, const QModelIndex& index,
                                                      const QFont& font,
                                                      const QPaintDevice* device) const {
    Geometry g;
    const int width = std::max(rect.width(), 120);
    g.card = QRect(rect.left() + kCardMargin, rect.top() + kCardMargin, width - 2 * kCardMargin, 0);
    if (index.data(TaskColumnModel::PlaceholderRole).toBool()) {
        g.card.setHeight(allowCreate_ ? kPlaceholderHeight : 0);
        g.create = g.card.adjusted(40, 30, -40, -30);
        return g;
    }
    const int inner = g.card.width() - 2 * kPad;
    g.inner = inner;
    const QFontMetrics tm(titleFont(font), device);
    const QString title = index.data(Qt::DisplayRole).toString();
    // Two lines at most: one when the title fits the width, else two.
    const int titleHeight =
        (tm.horizontalAdvance(title) <= inner - kActions ? 1 : 2) * tm.lineSpacing();
    int y = g.card.top() + kPad;
    g.title = QRect(g.card.left() + kPad, y, inner - kActions, std::max(titleHeight, kActions));
    g.actions = QRect(g.card.right() - kPad - kActions, y, kActions, kActions);
    y = g.title.bottom() + 1;
    const QStringList chips = index.data(TaskColumnModel::ChipsRole).toStringList();
    if (!chips.isEmpty()) {
        y += 10;
        const QFontMetrics cm(chipFont(font), device);
        int x = g.card.left() + kPad;
        int rowTop = y;
        for (const QString& chip : chips) {
            auto known = chipWidths_.constFind(chip);
            if (known == chipWidths_.constEnd()) {
                if (chipWidths_.size() > 50000) chipWidths_.clear();
                known = chipWidths_.insert(chip, cm.horizontalAdvance(chip));
            }
            const int w = std::min(*known + 16, inner);
            if (x + w > g.card.left() + kPad + inner && x > g.card.left() + kPad) {
                x = g.card.left() + kPad;
                rowTop += kChipHeight + 4;
            }
            g.chips.emplace_back(x, rowTop, w, kChipHeight);
            x += w + 4;
        }
        y = rowTop + kChipHeight;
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
    g.card.setHeight(y + kPad - g.card.top());
    return g;
}

QSize TaskCardDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    // The width the card is drawn at: the list's, so that its lines wrap as painted.
    int width = option.rect.width() > 0 ? option.rect.width() : 300;
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        if (view->viewport()->width() > 0) width = view->viewport()->width();
    // By task (rows move when a card comes or goes) and width.
    const QString key =
        index.data(TaskColumnModel::TaskIdRole).toString() + u'|' + QString::number(width);
    if (const auto it = heights_.constFind(key); it != heights_.constEnd()) return {width, *it};
    const Geometry g = geometry(QRect(0, 0, width, 0), index, option.font, option.widget);
    const int height = g.card.height() + 2 * kCardMargin;
    heights_.insert(key, height);
    return {width, height};
}

TaskCardPart TaskCardDelegate::hit(const QRect& rect, const QModelIndex& index, const QPoint& pos,
                                   const QWidget* view, int* file) const {
    const Geometry g = geometry(rect, index, view ? view->font() : QFont(), view);
    if (g.create.isValid() && g.create.contains(pos)) return TaskCardPart::create;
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
    if (index.data(TaskColumnModel::HiddenRole).toBool()) p->setOpacity(0.5);
    QColor background = theme.card;
    if (option.state & QStyle::State_MouseOver) background = background.darker(104);
    p->setPen(QPen(withOpacity(theme.hint, 0.4), 1));
    p->setBrush(background);
    p->drawRoundedRect(QRectF(g.card).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    // Title: bold, two lines at most; the title field's name in italics when it has none.
    const QString title = index.data(Qt::DisplayRole).toString();
    const bool noTitle = index.data(Qt::FontRole).isValid();
    QFont tf = titleFont(option.font);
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
    // Chips: "field: value", bold, cut when too long.
    const QStringList chips = index.data(TaskColumnModel::ChipsRole).toStringList();
    const QFont cf = chipFont(option.font);
    p->setFont(cf);
    const QFontMetrics cm(cf, option.widget);
    for (int i = 0; i < int(g.chips.size()) && i < chips.size(); ++i) {
        p->setPen(Qt::NoPen);
        p->setBrush(withOpacity(theme.primaryColor(), 0.12));
        p->drawRoundedRect(QRectF(g.chips[i]), 6, 6);
        p->setPen(theme.text);
        // Only a chip as wide as the card is cut; a shorter one shows its whole text.
        const bool capped = g.chips[i].width() >= g.inner;
        p->drawText(
            g.chips[i].adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip,
            capped ? p->fontMetrics().elidedText(chips[i], Qt::ElideRight, g.chips[i].width() - 16)
                   : chips[i]);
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
    setModel(model);
    setItemDelegate(delegate);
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
    setResizeMode(QListView::Adjust);
    setSpacing(0);
}

int TaskCardList::contentHeight() const {
    int h = 0;
    for (int r = 0; r < model_->rowCount(); ++r) h += sizeHintForRow(r);
    return h;
}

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

std::optional<QModelIndex> clickedIndex(const QListView& view, const QMouseEvent& release,
                                        QPoint pressPos, bool dragged) {
    if (dragged || release.button() != Qt::LeftButton) return std::nullopt;
    const QPoint pos = release.position().toPoint();
    if ((pos - pressPos).manhattanLength() >= QApplication::startDragDistance())
        return std::nullopt;
    const QModelIndex index = view.indexAt(pos);
    if (!index.isValid()) return std::nullopt;
    return index;
}

void TaskCardList::mouseReleaseEvent(QMouseEvent* event) {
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
    QMetaObject::invokeMethod(
        this, [this, row, part, file, global] { Q_EMIT partPressed(row, part, file, global); },
        Qt::QueuedConnection);
}

}  // namespace corvanta
