/*
 * Small controls of the task board: a glyph painter, a loading image, a sort button with its
 * popup, a hide/show menu, a view-mode button and an indexing badge. The sort and view-mode
 * buttons keep no copy of the board state: they reread it from the shared cubit on its changed
 * signal, and user choices go back through the cubit's methods, so the new look arrives by that
 * same signal. The badge works differently: it asks the backend itself, in a coroutine that a
 * timer starts again after each finished check. Popups and coroutines can outlive what they refer
 * to, so they carry guarded pointers, copies or a shared alive flag.
 */
#include "features/task_board/widget/task_board_widgets.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "corvanta_branding/cv_theme.h"
#include "features/app_settings/widgets/settings_controls.h"
#include "features/file_manager/widget/search/search_dropdowns.h"
#include "features/task_board/cubit/task_board_cubit.h"
#include "utils/backend/backend_client.h"
#include "utils/backend/models/custom_field_type.h"
#include "utils/clock.h"
#include "utils/localization.h"

namespace corvanta {

// The glyph is drawn as text, so the Material Icons font must be available to the application. Its
// pixel size is the shorter side of the box, cut to a whole number: a box of 24 by 18.7 gives 18.
// The shorter side must be at least 1, since Qt rejects a pixel size of zero.
void paintTaskGlyph(QPainter& p, const QRectF& box, char16_t glyph, const QColor& color) {
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(int(std::min(box.width(), box.height())));
    // Saving and restoring leaves the caller's font and pen as they were, so several glyphs can be
    // painted in a row with one painter.
    p.save();
    p.setFont(font);
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, QString(QChar(glyph)));
    p.restore();
}

// ---- TaskBoardLoadin

TaskBoardLoadin::TaskBoardLoadin(QWidget* parent) : QWidget(parent) {
    setFixedSize(150, 150);
    setAccessibleName(corvanta::tr("task_board.titel"));
}

void TaskBoardLoadin::setLoading(bool loading) {
    loading_ = loading;
    update();
}

// The glyph fills the fixed square; loading only halves the opacity of the hint colour, so the
// layout does not move when loading ends.
void TaskBoardLoadin::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const auto& theme = cvThemeOf(this);
    paintTaskGlyph(p, rect(), task_glyphs::viewKanban,
                   loading_ ? withOpacity(theme.hint, 0.5) : theme.hint);
}

// ---- TaskBoardSortingButtons

TaskBoardSortingButtons::TaskBoardSortingButtons(TaskBoardCubit& cubit, QString columnId,
                                                 QWidget* parent)
    : CVButton(CVButtonVariant::text, parent), cubit_(cubit), columnId_(std::move(columnId)) {
    setAccessibleName(corvanta::tr("task_board.sort"));
    setToolTip(corvanta::tr("common.sorted_by"));
    // The signal reports later changes only, so the first look has to be set here.
    refresh();
    connect(&cubit_, &CubitBase::changed, this, [this] { refresh(); });
    connect(this, &QAbstractButton::clicked, this,
            [this] { openSortSelect(cubit_, columnId_, this, rect()); });
}

// A column without a sorting entry counts as ascending. The primary colour appears only when a
// field is chosen: sorting by title in descending order turns the arrow but passes no colour.
void TaskBoardSortingButtons::refresh() {
    const auto& sorting = cubit_.state().sorting;
    const auto entry = sorting.find(columnId_);
    const bool ascending = entry == sorting.end() || entry->second.ascending;
    const bool chosen = entry != sorting.end() && entry->second.field.has_value();
    setLeadingGlyph(ascending ? task_glyphs::arrowUpward : task_glyphs::arrowDownward);
    setChildGlyph(task_glyphs::sort);
    setGlyphSize(14);
    setColor(chosen ? std::optional(cvThemeOf(this).primaryColor()) : std::nullopt);
}

namespace {

// The fields a column can be sorted by: every field of the type but yes/no, select, library
// choice and tags fields.
std::vector<BackEndcustomFieldResult> sortableFields(const TaskBoard& board) {
    std::vector<BackEndcustomFieldResult> out;
    // Without a document type the popup still opens, with the title as its only entry and the
    // field box disabled.
    if (!board.documentType) return out;
    for (const auto& f : board.documentType->customFields) {
        const auto kind = AutoFormFieldType(f.customField.typeNumber);
        if (kind == AutoFormFieldType::boolean || kind == AutoFormFieldType::select ||
            kind == AutoFormFieldType::librarySelection || kind == AutoFormFieldType::tags)
            continue;
        out.push_back(f.customField);
    }
    return out;
}

}  // namespace

// Builds the sort popup for one column and returns it, or null when no board is selected. The
// popup deletes itself on closing, so a caller must not keep the plain pointer beyond that.
QWidget* TaskBoardSortingButtons::openSortSelect(TaskBoardCubit& cubit, const QString& columnId,
                                                 QWidget* anchor, const QRect& area) {
    const auto& state = cubit.state();
    if (!state.selectedBoard) return nullptr;
    auto* panel = new QFrame(anchor, Qt::Popup);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setObjectName(QStringLiteral("taskBoardSortSelect"));
    panel->setAccessibleName(corvanta::tr("common.sorted_by"));
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, cvThemeOf(anchor).colorScheme.surface);
    panel->setPalette(palette);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(14);
    const auto fields = sortableFields(*state.selectedBoard);
    // Entry 0 is the title and stands for no field, so the field at position i is entry i + 1.
    // Both handlers below undo this shift.
    QStringList names{corvanta::tr("task_board.title_tag")};
    for (const auto& f : fields) names << f.customFieldName;
    const auto entry = state.sorting.find(columnId);
    const TaskBoardSorting current =
        entry == state.sorting.end() ? TaskBoardSorting{} : entry->second;
    // Stays at the title when no field is set, or when the stored field is not among the sortable
    // ones. A match at position 2 selects entry 3.
    std::optional<int> selected = 0;
    if (current.field)
        for (int i = 0; i < int(fields.size()); ++i)
            if (fields[i].customFieldId == current.field->customFieldId) selected = i + 1;
    SearchDropdownOptions options;
    options.label = corvanta::tr("common.sorted_by");
    options.isRequired = true;
    options.enabled = state.selectedBoard->documentType.has_value();
    auto* fieldBox = new CorvantaSearchDropdown(names, selected, options, panel);
    fieldBox->setFixedWidth(200);
    auto* direction = new SortDirectionSelect(
        current.ascending ? SortDirection::ascending : SortDirection::descending, panel);
    direction->setFixedWidth(100);
    row->addWidget(fieldBox);
    row->addWidget(direction);
    // The popup belongs to the anchor, not to the cubit, so the handlers check that the cubit
    // still exists. They also hold their own copy of the fields, which keeps the entry numbers
    // valid if the board changes while the popup is open.
    QPointer<TaskBoardCubit> holder(&cubit);
    QObject::connect(fieldBox, &CorvantaSearchDropdown::changed, panel,
                     [holder, columnId, fields, direction](int index) {
                         if (!holder) return;
                         std::optional<BackEndcustomFieldResult> field;
                         // Entry 3 gives fields[2]; entry 0 leaves the field empty, which means
                         // the title.
                         if (index > 0 && index <= int(fields.size())) field = fields[index - 1];
                         holder->updateSorting(
                             columnId, direction->direction() == SortDirection::ascending, field);
                     });
    QObject::connect(direction, &SortDirectionSelect::directionChosen, panel,
                     [holder, columnId, fields, fieldBox, direction](SortDirection chosen) {
                         if (!holder) return;
                         // The control must take the new direction here, because the field handler
                         // reads it from there when the user next picks a field.
                         direction->setDirection(chosen);
                         std::optional<BackEndcustomFieldResult> field;
                         const auto index = fieldBox->selected();
                         if (index && *index > 0 && *index <= int(fields.size()))
                             field = fields[*index - 1];
                         holder->updateSorting(columnId, chosen == SortDirection::ascending, field);
                     });
    panel->adjustSize();
    // The area is in the anchor's coordinates. QRect's bottom is top + height - 1, so an area from
    // 0 with height 44 puts the popup at y 47.
    panel->move(anchor->mapToGlobal(area.bottomLeft() + QPoint(0, 4)));
    panel->show();
    return panel;
}

// ---- task actions

QMenu* openTaskItemActions(TaskBoardCubit& cubit, const BackEndExternalDocumentResult& task,
                           bool visible, QWidget* parent, const QPoint& globalPos) {
    // The menu lives on the heap because popup() returns at once; it deletes itself on closing.
    // The visible argument only picks the label, while the action toggles whatever the cubit holds
    // at that moment.
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(corvanta::tr("common.hide_item"));
    QAction* action =
        menu->addAction(corvanta::tr(visible ? "common.hide_item" : "common.show_item"));
    QPointer<TaskBoardCubit> holder(&cubit);
    // Copied because the task reference may no longer be valid when the user clicks.
    const QString id = task.documentGuid;
    QObject::connect(action, &QAction::triggered, menu, [holder, id] {
        if (holder) holder->toogleItemVisibility(id);
    });
    menu->popup(globalPos);
    return menu;
}

// ---- DirectoryViewModeSelect

DirectoryViewModeSelect::DirectoryViewModeSelect(TaskBoardCubit& cubit, QWidget* parent)
    : CVButton(CVButtonVariant::text, parent), cubit_(cubit) {
    setObjectName(QStringLiteral("taskBoardViewMode"));
    setTrailingGlyph(task_glyphs::arrowDropDown);
    refresh();
    connect(&cubit_, &CubitBase::changed, this, [this] { refresh(); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A new menu is built for each click, so the check marks show the mode at the time of
        // opening.
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu_ = menu;
        const auto add = [this, menu](TaskBoardViewMode mode, const char* key) {
            QAction* a = menu->addAction(corvanta::tr(key));
            a->setCheckable(true);
            a->setChecked(cubit_.state().viewMode == mode);
            QPointer<DirectoryViewModeSelect> self(this);
            connect(a, &QAction::triggered, this, [self, mode] {
                if (self) self->cubit_.setViewMode(mode);
            });
        };
        add(TaskBoardViewMode::kanban, "common.kanban_view");
        menu->addSeparator();
        add(TaskBoardViewMode::list, "common.list_view");
        open_ = true;
        setVariant(CVButtonVariant::soft);
        // Hiding covers both a choice and a dismissal, so the button returns to its plain variant
        // either way.
        connect(menu, &QMenu::aboutToHide, this, [this] {
            open_ = false;
            setVariant(CVButtonVariant::text);
        });
        menu->popup(mapToGlobal(QPoint(0, 44)));
    });
}

// Modes other than kanban are shown as the list. The accessible name carries the current mode too,
// since the button itself shows only a glyph.
void DirectoryViewModeSelect::refresh() {
    const bool kanban = cubit_.state().viewMode == TaskBoardViewMode::kanban;
    setChildGlyph(kanban ? task_glyphs::viewKanban : task_glyphs::viewList);
    const QString label = corvanta::tr(kanban ? "common.kanban_view" : "common.list_view");
    setToolTip(label);
    setAccessibleName(corvanta::tr("task_board.view_mode") + QStringLiteral(": ") + label);
}

// ---- TaskboardIndexingIndicator

TaskboardIndexingIndicator::TaskboardIndexingIndicator(const TaskBoardScreenServices& services,
                                                       QWidget* parent)
    : QWidget(parent), services_(services) {
    setAccessibleName(corvanta::tr("common.indexing"));
    hide();
    // The timer has to exist before check() runs, as check() arms it at its end. Without a clock
    // there is just this one check.
    if (services_.clock) timer_ = services_.clock->createTimer();
    check();
}

// A check may still be waiting for an answer. It holds its own reference to the flag and stops
// when it finds it false, instead of touching the destroyed widget.
TaskboardIndexingIndicator::~TaskboardIndexingIndicator() {
    *alive_ = false;
    if (timer_) timer_->stop();
}

// The parts are left margin 10, ring 8, gap 5, text and right margin 10. The first three make the
// 23 at which paintEvent starts the text, and the font size of 10 must match there as well.
QSize TaskboardIndexingIndicator::sizeHint() const {
    QFont f = font();
    f.setPixelSize(10);
    return {10 + 8 + 5 + QFontMetrics(f).horizontalAdvance(corvanta::tr("common.indexing")) + 10,
            24};
}

void TaskboardIndexingIndicator::paintEvent(QPaintEvent*) {
    if (!indexing_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& theme = cvThemeOf(this);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.primaryColor());
    p.drawRoundedRect(rect(), 6, 6);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, so this is a three-quarter ring. At height
    // 24 it spans y 8 to 16.
    p.drawArc(QRectF(10, height() / 2.0 - 4, 8, 8), 0, 270 * 16);
    QFont f = font();
    f.setPixelSize(10);
    p.setFont(f);
    p.drawText(QRect(23, 0, width() - 23, height()), Qt::AlignVCenter,
               corvanta::tr("common.indexing"));
}

// Finds the library ids to ask about. The caller must make sure a board is selected. The state is
// taken by value, so the board reference below points into the coroutine's own copy and survives
// the waits. A board that is not a tenant item yields its own library, if set.
QCoro::Task<QStringList> TaskboardIndexingIndicator::libraryIds(TaskBoardState state) {
    // The indicator may be gone when an answer comes (the page rebuilt meanwhile): nothing of
    // it is read after the first wait.
    const auto selectionItems = services_.librarySelectionItems;
    const auto libraryIdOf = services_.libraryIdOf;
    QStringList ids;
    const TaskBoard& board = *state.selectedBoard;
    if (!board.libraryInfo) co_return ids;
    if (!board.libraryInfo->isTenantItem) {
        if (board.libraryInfo->docLibId) ids << *board.libraryInfo->docLibId;
        co_return ids;
    }
    std::vector<std::optional<LibrarySelectionItem>> choices = state.libraryFilter;
    // An empty filter means no restriction, so the choices of the whole connection are used.
    if (choices.empty() && selectionItems) {
        const auto all = co_await selectionItems(board.libraryInfo->tenantId);
        choices.assign(all.begin(), all.end());
    }
    for (const auto& choice : choices)
        if (choice && libraryIdOf) {
            const QString id = co_await libraryIdOf(*choice);
            ids << id;
        }
    co_return ids;
}

// One round of polling: collect the ids, ask the backend, then update the badge and arm the timer.
// The flag is copied first, as the member cannot be read once the widget is gone.
QCoro::Task<void> TaskboardIndexingIndicator::check() {
    const auto alive = alive_;
    bool indexing = false;
    try {
        const TaskBoardState state = services_.cubit ? services_.cubit->state() : TaskBoardState{};
        if (state.selectedBoard && services_.backend) {
            const QStringList ids = co_await libraryIds(state);
            // Needed before services_ is read again, because the widget may have been destroyed
            // during the wait.
            if (!*alive) co_return;
            const QStringList still = co_await services_.backend->getIndexingStatusByDriveIds(ids);
            indexing = !still.isEmpty();
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "Error while checking indexing status: " << e.what();
        // A failed check counts as not indexing, so the badge hides until a later check succeeds.
        indexing = false;
    }
    // Covers the second wait and the error path; the members are touched only after this.
    if (!*alive) co_return;
    ++checks_;
    indexing_ = indexing;
    setVisible(indexing);
    updateGeometry();
    update();
    // Also reached after an error, so polling goes on. The interval runs from the end of a check,
    // and a slow answer pushes the next one back.
    if (timer_)
        timer_->start(kInterval, false, [this, alive] {
            if (*alive) check();
        });
}

}  // namespace corvanta
