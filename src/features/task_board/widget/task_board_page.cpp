/*
 * Builds the task board screen from the state of one shared TaskBoardCubit: a toolbar row above a
 * stack that shows either the kanban or the list view. Clicks call methods of the cubit, whose
 * changed signal runs refresh() in both classes; refresh() then reads the state again and sets the
 * widgets from it. Both classes hold the services struct by reference, so it has to outlive them,
 * and the optional hooks in it are tested before they are called. The page connects its own
 * listeners before it calls loadBoards(), so that changes made by the load reach a finished
 * screen.
 */
#include "features/task_board/widget/task_board_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "corvanta_ui/button.h"
#include "features/document_library/widget/library_dropdowns.h"
#include "features/document_library/widget/select_document_library_view.h"
#include "features/file_manager/widget/search/search_dropdowns.h"
#include "features/file_manager/widget/toolbar/toolbar.h"
#include "features/task_board/cubit/task_board_cubit.h"
#include "features/task_board/widget/task_board_dialogs.h"
#include "features/task_board/widget/task_board_kanban_view.h"
#include "features/task_board/widget/task_board_list_view.h"
#include "features/task_board/widget/task_board_widgets.h"
#include "layout_utils/layout_utils.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

// The tip doubles as the accessible name, because a button that shows just a glyph has no text for
// a screen reader to announce.
CVButton* toolbarGlyphButton(char16_t glyph, const QString& tip, QWidget* parent) {
    auto* b = new CVButton(CVButtonVariant::text, parent);
    b->setChildGlyph(glyph);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    return b;
}

}  // namespace

// ---- TaskBoardToolbar

TaskBoardToolbar::TaskBoardToolbar(const TaskBoardScreenServices& services, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("taskBoardToolbar"));
    // Holds the whole row and is handed to the scroll area near the end of the constructor, which
    // is what lets the row be wider than the toolbar.
    auto* inner = new QWidget;
    row_ = new QHBoxLayout(inner);
    row_->setContentsMargins(0, 0, 10, 0);
    row_->setSpacing(10);
    // The cubit is dereferenced here, so the services must carry one before the toolbar is built.
    TaskBoardCubit& cubit = *services_.cubit;

    // The board picker and the new-board button.
    SearchDropdownOptions pick;
    pick.label = corvanta::tr("task_board.board_select");
    boardSelect_ = new CorvantaSearchDropdown({}, std::nullopt, pick, nullptr);
    boardSelect_->setObjectName(QStringLiteral("taskBoardSelect"));
    boardSelect_->setAccessibleName(corvanta::tr("task_board.board_select"));
    add_ = toolbarGlyphButton(task_glyphs::add, corvanta::tr("task_board.create"), nullptr);
    add_->setObjectName(QStringLiteral("taskBoardAdd"));
    // Each board of the open list with its connection's icon and label.
    boardSelect_->setItemDelegate(makeLibraryRowDelegate(
        [this](int index) {
            LibraryRow row;
            const auto& boards = services_.cubit->state().boards;
            // Row i of the picker is boards[i], since refresh() fills the names in that order. An
            // index outside the current list gives an empty row instead of reading past the
            // vector.
            if (index < 0 || index >= int(boards.size())) return row;
            const TaskBoard& board = boards[std::size_t(index)];
            row.title = board.name;
            // A board without library info passes an empty tenant id on to both hooks.
            const QString tenant = board.libraryInfo ? board.libraryInfo->tenantId : QString();
            if (services_.connectionLabel) row.subtitle = services_.connectionLabel(tenant);
            if (services_.connectionIcon) row.iconPath = services_.connectionIcon(tenant);
            return row;
        },
        boardSelect_));
    boardBox_ = new ToolbarActionsContainer({boardSelect_, add_}, inner);
    row_->addWidget(boardBox_);
    connect(boardSelect_, &CorvantaSearchDropdown::changed, this, [this](int index) {
        const auto& boards = services_.cubit->state().boards;
        if (index >= 0 && index < int(boards.size()))
            services_.cubit->selectTaskBoard(boards[index]);
    });
    connect(add_, &QAbstractButton::clicked, this, [this] {
        // The dialog finishes long after this click returns, and the toolbar may be gone by then,
        // so the continuation checks a QPointer instead of relying on this.
        QPointer<TaskBoardToolbar> self(this);
        QCoro::connect(showTaskBoardEditDialog(this, services_, std::nullopt), this,
                       [self](const std::optional<TaskBoard>& saved) {
                           // No value means that the dialog ended without a saved board; selection
                           // and list then stay as they are.
                           if (!self || !saved) return;
                           self->services_.cubit->selectTaskBoard(*saved);
                           self->services_.cubit->loadBoards(false);
                       });
    });

    // The library filter of a connection-wide board: the libraries of the board's connection
    // and of the connections its document type adds.
    auto* filterHolder = new QWidget;
    // An empty slot whose place in the row is fixed; rebuildFilter() exchanges the dropdown inside
    // it without having to search for a position.
    filterSlot_ = new QHBoxLayout(filterHolder);
    filterSlot_->setContentsMargins(0, 0, 0, 0);
    filterBox_ = new ToolbarActionsContainer({filterHolder}, inner);
    row_->addWidget(filterBox_);

    auto* busy = new QProgressBar(inner);
    // A range from 0 to 0 makes Qt draw a busy indicator without a percentage.
    busy->setRange(0, 0);
    busy->setFixedSize(18, 18);
    busy->setTextVisible(false);
    busy->setAccessibleName(corvanta::tr("common.loading"));
    spinner_ = busy;
    row_->addWidget(spinner_);
    row_->addStretch(1);

    // View mode, hidden tasks, import.
    auto* mode = new DirectoryViewModeSelect(cubit, nullptr);
    hidden_ = toolbarGlyphButton(task_glyphs::visibility,
                                 corvanta::tr("common.show_hidden_elements"), nullptr);
    hidden_->setObjectName(QStringLiteral("taskBoardHidden"));
    // Labelled: an icon alone does not say that it reads a file.
    import_ = new CVButton(CVButtonVariant::text, corvanta::tr("Import CSV"), nullptr);
    import_->setLeadingGlyph(task_glyphs::importExport);
    import_->setToolTip(corvanta::tr("Import CSV"));
    import_->setAccessibleName(corvanta::tr("Import CSV"));
    import_->setObjectName(QStringLiteral("taskBoardImport"));
    modeBox_ = new ToolbarActionsContainer({mode, hidden_, import_}, inner);
    row_->addWidget(modeBox_);
    connect(hidden_, &QAbstractButton::clicked, this,
            [this] { services_.cubit->toogleVisibility(); });
    connect(import_, &QAbstractButton::clicked, this,
            [this] { services_.cubit->importTasksCsv(); });

    // A running import: its progress and a way to stop it.
    importRow_ = new QWidget(inner);
    auto* importLine = new QHBoxLayout(importRow_);
    importLine->setContentsMargins(0, 0, 0, 0);
    importLabel_ = new QLabel(importRow_);
    importLabel_->setTextFormat(Qt::PlainText);
    auto* cancel = new CVButton(CVButtonVariant::outlined, corvanta::tr("task_board.import_cancel"),
                                importRow_);
    cancel->setObjectName(QStringLiteral("taskBoardImportCancel"));
    importLine->addWidget(importLabel_);
    importLine->addWidget(cancel);
    row_->addWidget(importRow_);
    connect(cancel, &QAbstractButton::clicked, this, [this] { services_.cubit->cancelImport(); });

    if (services_.appToolbar) {
        appToolbar_ = services_.appToolbar(inner);
        row_->addWidget(appToolbar_, 0);
    }
    auto* scroll = new AdaptivHorizontalScroll(inner, this);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    setFixedHeight(Toolbar::kHeight + 16);
    // Wide or narrow is checked again whenever the window crosses the breakpoint.
    applyWidth(checkIsMobile(this));
    breakpoint_ = new BreakpointListener(this, [this](bool mobile) { applyWidth(mobile); });
    connect(&cubit, &CubitBase::changed, this, [this] { refresh(); });
    // Import progress has a signal of its own, so both signals have to lead to refresh() for the
    // import row to keep up.
    connect(&cubit, &TaskBoardCubit::importProgressChanged, this, [this] { refresh(); });
    // The cubit may already hold boards when the toolbar is built, and no signal would announce
    // them.
    refresh();
}

// Runs on every cubit change, import progress included. The costly parts (picker items, library
// filter, indexing indicator) are therefore compared with remembered values and touched just when
// those differ; the rest is simply set again.
void TaskBoardToolbar::refresh() {
    const TaskBoardState& st = services_.cubit->state();
    const bool shown = !st.boards.empty() && st.selectedBoard;
    boardBox_->setVisible(shown);
    modeBox_->setVisible(shown);
    QStringList names;
    std::optional<int> selected;
    for (int i = 0; i < int(st.boards.size()); ++i) {
        names << st.boards[i].name;
        // Matches by id, as two boards may share a name. Without a match the selection stays
        // empty, and if several match, the last one wins.
        if (st.selectedBoard && st.boards[i].id == st.selectedBoard->id) selected = i;
    }
    // Refills the picker when the names or their order changed. Icons and subtitles need no
    // refill, because the row delegate reads them from the state.
    if (names != boardNames_) {
        boardNames_ = names;
        boardSelect_->setItems(names);
    }
    // Has to follow setItems(), since the index counts in the new list.
    boardSelect_->setSelected(selected);
    boardSelect_->setEnabled(!st.loading && !st.itemsLoading);
    const bool wide = st.selectedBoard && st.selectedBoard->libraryInfo &&
                      st.selectedBoard->libraryInfo->isTenantItem;
    // The picker gives up 75 pixels, 300 down to 225, when the 200 pixel filter stands beside it.
    boardSelect_->setFixedWidth(wide ? 225 : 300);
    filterBox_->setVisible(wide);
    if (wide) {
        QStringList additional;
        // The further connections come as one comma-separated string: "T2, T3" gives T2 and T3,
        // and the blank piece in "T2,,T3" is dropped.
        if (const auto& type = st.selectedBoard->documentType; type && type->additionalTenants)
            for (const QString& id : type->additionalTenants->split(QLatin1Char(',')))
                if (!id.trimmed().isEmpty()) additional << id.trimmed();
        rebuildFilter(st.selectedBoard->libraryInfo->tenantId, additional);
    }
    spinner_->setVisible(st.itemsLoading);
    // The indicator starts over for another board or filter.
    if (!indicator_ || indicatorBoard_ != st.selectedBoard ||
        indicatorFilter_ != st.libraryFilter) {
        indicatorBoard_ = st.selectedBoard;
        indicatorFilter_ = st.libraryFilter;
        // The first indicator goes right after the spinner: board box 0, filter box 1 and spinner
        // 2 give position 3, before the stretch. A later one takes the position of the one it
        // replaces.
        const int at = indicator_ ? row_->indexOf(indicator_) : row_->indexOf(spinner_) + 1;
        // Deletion waits for the event loop, so the old indicator is still in the row when the new
        // one is inserted before it.
        if (indicator_) indicator_->deleteLater();
        indicator_ = new TaskboardIndexingIndicator(services_, row_->parentWidget());
        row_->insertWidget(at, indicator_);
    }
    hidden_->setChildGlyph(st.showHiddenItems ? task_glyphs::visibilityOff
                                              : task_glyphs::visibility);
    hidden_->setVariant(st.showHiddenItems ? CVButtonVariant::soft : CVButtonVariant::text);
    const QString tip = corvanta::tr(st.showHiddenItems ? "common.hide_hidden_elements"
                                                        : "common.show_hidden_elements");
    hidden_->setToolTip(tip);
    hidden_->setAccessibleName(tip);
    // Import is offered just for a board with a document type.
    import_->setVisible(st.selectedBoard && st.selectedBoard->documentType);
    const auto& progress = services_.cubit->importProgress();
    importRow_->setVisible(progress.has_value());
    // A total of 0 marks the phase in which the file is still being read, shown as a percentage;
    // after that the label counts tasks, such as 3 of 40.
    if (progress && progress->total == 0)
        importLabel_->setText(
            corvanta::tr("task_board.import_reading", {QString::number(progress->readPercent)}));
    else if (progress)
        importLabel_->setText(
            corvanta::tr("task_board.import_progress",
                         {QString::number(progress->done), QString::number(progress->total)}));
}

// Puts a library dropdown for the given connections into the filter slot and wires it to the
// cubit. The caller passes the board's own connection first and the trimmed further ones after it.
void TaskBoardToolbar::rebuildFilter(const QString& tenantId, const QStringList& additional) {
    const auto tenants = std::pair(tenantId, additional);
    // With the same connections the dropdown stays, and with it its loaded items and the user's
    // choice; otherwise each refresh(), even the one caused by a choice, would replace it.
    if (filter_ && filterTenants_ == tenants) return;
    filterTenants_ = tenants;
    if (filter_) filter_->deleteLater();
    LibrarySelectionMultiDropdown::Options options;
    options.tenantId = tenantId;
    options.additionalTenantIds = additional;
    options.decoration.hint = corvanta::tr("document_library.select");
    // The callbacks can run late, after a load, so they hold a QPointer to the cubit and do
    // nothing once it is gone.
    QPointer<TaskBoardCubit> cubit(services_.cubit);
    options.onItemsLoaded = [cubit](std::vector<LibrarySelectionItem> items) {
        if (cubit) cubit->setAllLibraryFilterItems(items);
    };
    options.onChanged = [cubit](std::vector<LibrarySelectionItem> chosen) {
        if (!cubit) return;
        // The cubit takes optional entries, so each chosen item is wrapped; an empty choice
        // becomes an empty list.
        std::vector<std::optional<LibrarySelectionItem>> entries(chosen.begin(), chosen.end());
        cubit->selectLibraryFilter(std::move(entries));
    };
    filter_ = new LibrarySelectionMultiDropdown(services_.pickers, std::move(options),
                                                filterSlot_->parentWidget());
    filter_->setObjectName(QStringLiteral("taskBoardLibraryFilter"));
    filter_->setFixedWidth(200);
    filter_->setAccessibleName(corvanta::tr("task_board.library_filter"));
    filterSlot_->addWidget(filter_);
}

void TaskBoardToolbar::applyWidth(bool mobile) {
    // The program's toolbar belongs to wide windows; the window's width decides.
    if (appToolbar_) appToolbar_->setVisible(!mobile);
}

// ---- TaskBoardPage

TaskBoardPage::TaskBoardPage(const TaskBoardScreenServices& services, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("taskBoardPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 0);
    column->setSpacing(6);
    toolbar_ = new TaskBoardToolbar(services_, this);
    column->addWidget(toolbar_);
    limit_ = new QLabel(this);
    limit_->setTextFormat(Qt::PlainText);
    limit_->setObjectName(QStringLiteral("taskBoardLimit"));
    column->addWidget(limit_);
    views_ = new QStackedWidget(this);
    kanban_ = new TaskBoardKanbanView(services_, views_);
    list_ = new TaskBoardListView(services_, views_);
    views_->addWidget(kanban_);
    views_->addWidget(list_);
    // The board and, on wide windows, the transfer actions panel beside it.
    auto* body = new QHBoxLayout;
    body->setSpacing(10);
    body->addWidget(views_, 1);
    if (services_.transfersView) {
        // The panel shows and hides itself with the transfers toggle; its holder leaves narrow
        // windows without it.
        auto* holder = new QWidget(this);
        auto* holderLayout = new QHBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        transfers_ = services_.transfersView(holder);
        if (transfers_) {
            holderLayout->addWidget(transfers_);
            body->addWidget(holder);
            // The listener created next reports crossings, so the starting state is set here from
            // the current width.
            holder->setVisible(!checkIsMobile(this));
            new BreakpointListener(this, [holder](bool mobile) { holder->setVisible(!mobile); });
        } else {
            // The hook may answer with null. The holder is in no layout yet and can be deleted at
            // once.
            delete holder;
        }
    }
    column->addLayout(body, 1);
    connect(services_.cubit, &CubitBase::changed, this, [this] { refresh(); });
    // Both hooks are needed: one tells when something changed, the other which libraries there are
    // now.
    if (services_.librariesHolder && services_.libraryIds) {
        libraries_ = services_.libraryIds();
        connect(services_.librariesHolder, &CubitBase::changed, this, [this] {
            const QStringList now = services_.libraryIds();
            // The holder signals other changes too; boards are loaded again just when the id list
            // differs. The order counts, so L1, L2 and L2, L1 are different lists.
            if (now == libraries_) return;
            // Stored before reloadAllowed is asked, so a change that is refused is not offered
            // again by the next signal with the same ids.
            libraries_ = now;
            if (!services_.reloadAllowed || services_.reloadAllowed())
                services_.cubit->loadBoards(false);
        });
    }
    refresh();
    // Comes last, after the current state is drawn and the signals are connected.
    services_.cubit->loadBoards();
}

void TaskBoardPage::refresh() {
    const TaskBoardState& st = services_.cubit->state();
    // Without a selected board the kanban view is shown whatever the view mode, as it draws the
    // empty state.
    const bool list = st.viewMode == TaskBoardViewMode::list && st.selectedBoard;
    // The two views are unrelated pointer types to the conditional operator; casting one to
    // QWidget* gives it a common type.
    views_->setCurrentWidget(list ? static_cast<QWidget*>(list_) : kanban_);
    // With 500 tasks loaded of 1200 the note says so. With none loaded it stays hidden, even if
    // the total is above 0.
    const bool cut = st.totalItemsCount > int(st.items.size()) && !st.items.empty();
    limit_->setVisible(cut);
    if (cut)
        limit_->setText(
            corvanta::tr("task_board.shown_of", {QLocale().toString(qlonglong(st.items.size())),
                                                 QLocale().toString(st.totalItemsCount)}));
}

}  // namespace corvanta
