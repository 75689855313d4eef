#pragma once

#include <QPointer>
#include <QWidget>

#include "features/task_board/widget/task_board_services.h"
#include "features/task_board/widget/task_board_widgets.h"

class QHBoxLayout;
class QLabel;
class QStackedWidget;

namespace corvanta {

class BreakpointListener;
class CorvantaSearchDropdown;
class LibrarySelectionMultiDropdown;
class CVButton;
class TaskBoardKanbanView;
class TaskBoardListView;

// The controls over the board: board picker and "+", library filter, task spinner, indexing
// indicator, view mode, hidden tasks, CSV import and, on wide windows, the program's toolbar.
// On narrow windows the row scrolls sideways instead of being cut.
class TaskBoardToolbar : public QWidget {
    Q_OBJECT
public:
    explicit TaskBoardToolbar(const TaskBoardScreenServices& services, QWidget* parent = nullptr);
    CorvantaSearchDropdown* boardSelect() const { return boardSelect_; }
    CVButton* addButton() const { return add_; }
    CVButton* hiddenButton() const { return hidden_; }
    CVButton* importButton() const { return import_; }
    TaskboardIndexingIndicator* indexingIndicator() const { return indicator_; }
    QWidget* libraryFilter() const { return filterBox_; }
    // The library filter's choice of a connection-wide board; null for other boards.
    LibrarySelectionMultiDropdown* libraryFilterDropdown() const { return filter_; }
    QWidget* appToolbar() const { return appToolbar_; }

private:
    void refresh();
    void rebuildFilter(const QString& tenantId, const QStringList& additional);
    void applyWidth(bool mobile);
    const TaskBoardScreenServices& services_;
    QHBoxLayout* row_;
    QWidget* boardBox_;
    CorvantaSearchDropdown* boardSelect_;
    CVButton* add_;
    QWidget* filterBox_;
    QHBoxLayout* filterSlot_;
    QPointer<LibrarySelectionMultiDropdown> filter_;
    // The connections the filter was built for: the board's and the type's further ones.
    std::optional<std::pair<QString, QStringList>> filterTenants_;
    BreakpointListener* breakpoint_ = nullptr;
    QWidget* spinner_;
    QPointer<TaskboardIndexingIndicator> indicator_;
    QWidget* modeBox_;
    CVButton* hidden_;
    CVButton* import_;
    QWidget* importRow_;
    QLabel* importLabel_;
    QWidget* appToolbar_ = nullptr;
    QStringList boardNames_;
    std::optional<TaskBoard> indicatorBoard_;
    std::vector<std::optional<LibrarySelectionItem>> indicatorFilter_;
};

// The task board screen: the toolbar over the kanban or the list view.
class TaskBoardPage : public QWidget {
    Q_OBJECT
public:
    explicit TaskBoardPage(const TaskBoardScreenServices& services, QWidget* parent = nullptr);
    TaskBoardToolbar* toolbar() const { return toolbar_; }
    TaskBoardKanbanView* kanban() const { return kanban_; }
    TaskBoardListView* list() const { return list_; }
    QLabel* limitNote() const { return limit_; }

private:
    void refresh();
    const TaskBoardScreenServices& services_;
    TaskBoardToolbar* toolbar_;
    QLabel* limit_;
    QStackedWidget* views_;
    TaskBoardKanbanView* kanban_;
    TaskBoardListView* list_;
    // The transfer actions panel beside the views on wide windows; null without transfers.
    QWidget* transfers_ = nullptr;
    QStringList libraries_;
};

}  // namespace corvanta
