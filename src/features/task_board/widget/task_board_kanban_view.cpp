/*
 * Shows the selected board as a row of columns, or an empty state when there is none to show.
 * State changes are noted in changes_ as they arrive and drawn later by one queued refresh(),
 * which moves single cards, refills the columns or rebuilds their widgets, whichever the change
 * needs. layout_ says which task stands in which column, and lists_ holds the card lists at the
 * same indexes. Drops and presses go back to the cubit or to the properties callback.
 */
#include "features/task_board/widget/task_board_kanban_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "features/task_board/cubit/task_board_cubit.h"
#include "features/task_board/widget/task_board_dialogs.h"
#include "features/task_board/widget/task_board_widgets.h"
#include "features/task_board/widget/task_card_list.h"
#include "layout_utils/layout_utils.h"
#include "utils/localization.h"

namespace corvanta {

// services.cubit must be set, as it is dereferenced here. The first refresh() runs directly, so
// the view is filled when the constructor returns.
TaskBoardKanbanView::TaskBoardKanbanView(const TaskBoardScreenServices& services, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("taskBoardKanbanView"));
    stack_ = new QStackedLayout(this);
    // The empty state: the placeholder icon, "no boards" and the create button.
    empty_ = new QWidget(this);
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->addStretch();
    loadin_ = new TaskBoardLoadin(empty_);
    emptyColumn->addWidget(loadin_, 0, Qt::AlignHCenter);
    noBoards_ = new QLabel(corvanta::tr("task_board.no_boards"), empty_);
    noBoards_->setTextFormat(Qt::PlainText);
    QFont big = noBoards_->font();
    big.setPixelSize(20);
    noBoards_->setFont(big);
    QPalette hint = noBoards_->palette();
    hint.setColor(QPalette::WindowText, cvThemeOf(this).hint);
    noBoards_->setPalette(hint);
    emptyColumn->addWidget(noBoards_, 0, Qt::AlignHCenter);
    create_ = new CVButton(CVButtonVariant::outlined, corvanta::tr("task_board.create"), empty_);
    create_->setObjectName(QStringLiteral("taskBoardCreateFromEmpty"));
    emptyColumn->addWidget(create_, 0, Qt::AlignHCenter);
    emptyColumn->addStretch();
    connect(create_, &QAbstractButton::clicked, this, [this] {
        // Guarded, because the view may be gone when the editor finishes. The boards are loaded
        // again however it ended.
        QPointer<TaskBoardKanbanView> self(this);
        QCoro::connect(showTaskBoardEditDialog(this, services_, std::nullopt), this,
                       [self](const std::optional<TaskBoard>&) {
                           if (self && self->services_.cubit) self->services_.cubit->loadBoards();
                       });
    });
    stack_->addWidget(empty_);
    // The board: a row of columns that scrolls sideways.
    row_ = new QWidget;
    rowLayout_ = new QHBoxLayout(row_);
    rowLayout_->setContentsMargins(0, 0, 0, 0);
    rowLayout_->setSpacing(10);
    // The trailing stretch keeps the columns at the left; rebuildColumns() inserts in front of it.
    rowLayout_->addStretch();
    scroll_ = new AdaptivHorizontalScroll(row_, this);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stack_->addWidget(scroll_);
    // The change is noted at once, while the state is the one being reported; the drawing waits.
    connect(services_.cubit, &CubitBase::changed, this, [this] {
        changes_.note(*services_.cubit);
        scheduleRefresh();
    });
    changes_.note(*services_.cubit);
    refresh();
}

// Gives null for an index outside the built columns, negative ones included.
TaskCardList* TaskBoardKanbanView::columnList(int column) const {
    return column >= 0 && column < int(lists_.size()) ? lists_[column] : nullptr;
}

bool TaskBoardKanbanView::showsEmptyState() const {
    return stack_->currentWidget() == empty_;
}

// Folds changes together: three signals within one event post a single call, as pending_ stays set
// until it runs. During a drag that call draws nothing, which leaves the dragged card's list
// alone; dragEnded schedules the refresh that catches up.
void TaskBoardKanbanView::scheduleRefresh() {
    if (pending_) return;
    pending_ = true;
    // After the event that changed the state (a drop among them), never inside it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            pending_ = false;
            if (!dragging_) refresh();
        },
        Qt::QueuedConnection);
}

QStringList TaskBoardKanbanView::chipsOf(const TaskBoardState& state,
                                         const BackEndExternalDocumentResult& task) {
    if (!state.selectedBoard) return {};
    return taskChips(*state.selectedBoard, task,
                     [&state](const BackEndCustomFieldOrder& field, const QString& value) {
                         return taskChipText(field, value, state.librarySelectionItems);
                     });
}

// Like chipsOf(), but the texts are remembered by field id and raw value: if 30 tasks carry "12"
// in field 7, the text is worked out once. refresh() empties the memory on a full change.
QStringList TaskBoardKanbanView::knownChipsOf(const TaskBoardState& state,
                                              const BackEndExternalDocumentResult& task) {
    if (!state.selectedBoard) return {};
    return taskChips(
        *state.selectedBoard, task,
        [&](const BackEndCustomFieldOrder& field, const QString& value) {
            const QPair<int, QString> key(field.customField.customFieldId.value_or(-1), value);
            auto it = chipTexts_.constFind(key);
            if (it == chipTexts_.constEnd())
                it =
                    chipTexts_.insert(key, taskChipText(field, value, state.librarySelectionItems));
            return *it;
        });
}

void TaskBoardKanbanView::refresh() {
    const TaskBoardState& state = services_.cubit->state();
    // A selected board stays visible during a load. Without one, the row of columns is shown once
    // loading is over and boards exist.
    const bool showBoard = state.selectedBoard || (!state.loading && !state.boards.empty());
    loadin_->setLoading(state.loading);
    noBoards_->setVisible(!state.loading && state.boards.empty());
    create_->setVisible(!state.loading && state.boards.empty());
    stack_->setCurrentWidget(showBoard ? static_cast<QWidget*>(scroll_) : empty_);
    const auto changes = changes_.take(state);
    // The board, its fields or the libraries may have changed: their texts are read anew.
    if (changes.full) chipTexts_.clear();
    const auto chips = [this, &state](const BackEndExternalDocumentResult& t) {
        return knownChipsOf(state, t);
    };
    if (!changes.full) {
        // Single tasks changed in place: each card leaves its row and takes its new one.
        for (const QString& id : changes.tasks) {
            // The layout changes first and reports the move, which the models then follow. A task
            // no longer in the state, or a move beyond the built lists, is skipped.
            const int item = taskIndexOf(state, id);
            const auto move = item < 0 ? std::nullopt : layout_.replace(state, item);
            if (!move || move->fromColumn >= int(lists_.size()) ||
                move->toColumn >= int(lists_.size()))
                continue;
            lists_[std::size_t(move->fromColumn)]->columnModel()->applyMove(*move, item, chips);
            // A move from column 0 to 2 is applied to both lists; within one column it is applied
            // once.
            if (move->toColumn != move->fromColumn)
                lists_[std::size_t(move->toColumn)]->columnModel()->applyMove(*move, item, chips);
        }
        return;
    }
    // Copied before build() replaces the columns, to compare old and new.
    std::vector<std::pair<QString, QString>> before;
    for (const auto& c : layout_.columns()) before.emplace_back(c.id, c.name);
    layout_.build(state, state.selectedBoardOptions.value_or(QStringList()));
    // The widgets are kept if the columns match in number, order, id and name, and only their
    // models are refilled. Renaming "Done" to "Closed" forces a rebuild, since the header texts
    // and handlers were made for a fixed name and index.
    bool sameColumns = before.size() == layout_.columns().size() && lists_.size() == before.size();
    for (std::size_t i = 0; sameColumns && i < before.size(); ++i)
        sameColumns = before[i].first == layout_.columns()[i].id &&
                      before[i].second == layout_.columns()[i].name;
    if (!sameColumns) {
        rebuildColumns();
        return;
    }
    for (std::size_t i = 0; i < lists_.size(); ++i)
        lists_[i]->columnModel()->setColumn(layout_, int(i), state, bool(services_.openProperties),
                                            chips);
}

void TaskBoardKanbanView::rebuildColumns() {
    for (auto& w : columnWidgets_)
        if (w) {
            w->hide();
            w->deleteLater();
        }
    columnWidgets_.clear();
    lists_.clear();
    // The ascending order matters: buildColumn() appends to lists_, whose indexes must equal those
    // in layout_.
    for (int i = 0; i < int(layout_.columns().size()); ++i) {
        QWidget* column = buildColumn(i);
        rowLayout_->insertWidget(i, column);
        columnWidgets_.emplace_back(column);
    }
}

// The frame is the parent of the model, delegate and list, so deleting it removes the whole
// column.
QWidget* TaskBoardKanbanView::buildColumn(int index) {
    const TaskColumn& column = layout_.columns()[std::size_t(index)];
    const TaskBoardState& state = services_.cubit->state();
    auto* frame = new QFrame(row_);
    frame->setFixedWidth(kColumnWidth);
    frame->setObjectName(QStringLiteral("taskColumn"));
    auto* box = new QVBoxLayout(frame);
    box->setContentsMargins(6, 6, 6, 6);
    box->setSpacing(4);
    auto* header = new QHBoxLayout;
    // An empty id marks the column for tasks without a status, which gets a translated name in
    // italics.
    const bool noStatus = column.id.isEmpty();
    const QString name = noStatus ? corvanta::tr("common.no_status") : column.name;
    auto* title = new QLabel(frame);
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setItalic(noStatus);
    title->setFont(bold);
    title->setText(QFontMetrics(bold).elidedText(name, Qt::ElideRight, kColumnWidth - 110));
    // Escaped, because a tooltip would read markup in a name as rich text.
    title->setToolTip(name.toHtmlEscaped());
    title->setAccessibleName(name);
    header->addWidget(title, 1);
    header->addWidget(new TaskBoardSortingButtons(*services_.cubit, column.id, frame));
    if (services_.openProperties) {
        auto* plus = new CVButton(CVButtonVariant::text, frame);
        plus->setChildGlyph(task_glyphs::add);
        plus->setAccessibleName(corvanta::tr("common.create_item") + QStringLiteral(": ") + name);
        // Looked up by id when pressed, because a reference into the layout may not survive the
        // next build().
        connect(plus, &QAbstractButton::clicked, this, [this, id = column.id] {
            for (const auto& c : layout_.columns())
                if (c.id == id) createIn(c);
        });
        header->addWidget(plus);
    }
    box->addLayout(header);
    auto* model = new TaskColumnModel(frame);
    auto* delegate =
        new TaskCardDelegate(bool(services_.openProperties), bool(services_.openProperties), frame);
    auto* list = new TaskCardList(model, delegate, frame);
    list->setAccessibleName(name);
    model->setColumn(
        layout_, index, state, bool(services_.openProperties),
        [this, &state](const BackEndExternalDocumentResult& t) { return knownChipsOf(state, t); });
    box->addWidget(list, 1);
    lists_.push_back(list);
    connect(model, &TaskColumnModel::taskDropped, this,
            [this, id = column.id](const QString& task) {
                if (services_.cubit) moveTask(*services_.cubit, task, id);
                scheduleRefresh();
            });
    connect(list, &TaskCardList::dragStarted, this, [this] { dragging_ = true; });
    connect(list, &TaskCardList::dragEnded, this, [this] {
        dragging_ = false;
        scheduleRefresh();
    });
    // The captured index stays right, because refresh() rebuilds the columns when their order
    // changes.
    connect(list, &TaskCardList::partPressed, this,
            [this, index](int row, TaskCardPart part, int file, QPoint global) {
                partPressed(index, row, int(part), file, global);
            });
    return frame;
}

// Turns a drop into a status change: the column's id is mapped to a field value, which the cubit
// writes to the task with this guid. An unknown guid changes nothing.
void TaskBoardKanbanView::moveTask(TaskBoardCubit& cubit, const QString& taskId,
                                   const QString& columnId) {
    const auto& state = cubit.state();
    if (!state.selectedBoard || !state.selectedBoard->statusCustomField) return;
    const QString value = statusValueForColumn(*state.selectedBoard, columnId);
    // The column without status, or no matching option: nothing is written.
    if (value.isEmpty()) return;
    for (const auto& task : state.items) {
        if (task.documentGuid != taskId) continue;
        const auto statusId = state.selectedBoard->statusCustomField->customFieldId;
        const QString* current = statusId ? taskValue(task, *statusId) : nullptr;
        // A card dropped on its own column already has the value, so nothing is written.
        if (current && *current == value) return;
        cubit.updateTaskCustomfieldValue(value, task);
        return;
    }
}

// The tasks are loaded again when the properties finish, whatever the outcome, provided the cubit
// still exists.
void TaskBoardKanbanView::openProperties(const TaskBoardScreenServices& services, QWidget* context,
                                         TaskPropertiesRequest request) {
    if (!services.openProperties) return;
    QPointer<TaskBoardCubit> cubit(services.cubit);
    QCoro::connect(services.openProperties(context, std::move(request)), context, [cubit] {
        if (cubit) cubit->loadItems();
    });
}

// Opens a new task with the column's status filled in: for status field 7 and the column "Open"
// the request carries "Open" under cf_7. The column without status fills in nothing.
void TaskBoardKanbanView::createIn(const TaskColumn& column) {
    const auto& state = services_.cubit->state();
    if (!state.selectedBoard) return;
    TaskPropertiesRequest request{*state.selectedBoard, {}, {}, {}, false};
    if (state.selectedBoard->statusCustomField &&
        state.selectedBoard->statusCustomField->customFieldId && !column.id.isEmpty())
        request.initialValues.insert(
            QStringLiteral("cf_%1").arg(*state.selectedBoard->statusCustomField->customFieldId),
            column.name);
    openProperties(services_, this, std::move(request));
}

// The part arrives as a plain int and is turned back into TaskCardPart. The row may have no task,
// so the cases that need one test for it, while create uses just the column.
void TaskBoardKanbanView::partPressed(int column, int row, int part, int file, QPoint globalPos) {
    if (column >= int(lists_.size())) return;
    const auto* model = lists_[column]->columnModel();
    const auto& state = services_.cubit->state();
    if (!state.selectedBoard) return;
    const BackEndExternalDocumentResult* task = model->task(row);
    switch (TaskCardPart(part)) {
        case TaskCardPart::create:
            createIn(model->column());
            return;
        case TaskCardPart::actions:
            if (task)
                openTaskItemActions(*services_.cubit, *task,
                                    !isTaskHidden(&*state.selectedBoard, *task), this, globalPos);
            return;
        case TaskCardPart::title:
        case TaskCardPart::moreFiles:
            if (task)
                openProperties(services_, this,
                               {*state.selectedBoard,
                                *task,
                                {},
                                {},
                                TaskCardPart(part) == TaskCardPart::moreFiles});
            return;
        case TaskCardPart::file:
            if (task) {
                const auto files = taskFiles(*task);
                // The index is checked against the files as they are now: with three files, 0 to 2
                // open and others are ignored.
                if (file >= 0 && file < int(files.size()))
                    openProperties(services_, this,
                                   {*state.selectedBoard, *task, files[file], {}, false});
            }
            return;
        case TaskCardPart::none:
            return;
    }
}

}  // namespace corvanta
