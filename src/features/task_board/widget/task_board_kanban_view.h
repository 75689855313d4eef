#pragma once

#include <QHash>
#include <QPair>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "features/task_board/utils/task_board_columns.h"
#include "features/task_board/widget/task_board_services.h"
#include "features/task_board/widget/task_card_list.h"

class QLabel;
class QStackedLayout;
class QHBoxLayout;

namespace corvanta {

class AdaptivHorizontalScroll;
class CVButton;
class TaskBoardLoadin;
class TaskCardList;
class TaskColumnModel;

// The selected board as a row of columns, one per status, each a list of cards drawn by a
// delegate. A card dragged into another column takes that column's status; the columns are
// filled again after the drop, never during a drag.
class TaskBoardKanbanView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 325;
    explicit TaskBoardKanbanView(const TaskBoardScreenServices& services,
                                 QWidget* parent = nullptr);
    // The columns shown, and the list of each.
    const std::vector<TaskColumn>& columns() const { return layout_.columns(); }
    TaskCardList* columnList(int column) const;
    bool showsEmptyState() const;
    // Opens the properties of a task or a new task (hook); then reloads the tasks.
    static void openProperties(const TaskBoardScreenServices& services, QWidget* context,
                               TaskPropertiesRequest request);
    // The status a drop writes, the holder called unless nothing is to be written.
    static void moveTask(TaskBoardCubit& cubit, const QString& taskId, const QString& columnId);
    // The chips of a task by the board's visible fields.
    static QStringList chipsOf(const TaskBoardState& state,
                               const BackEndExternalDocumentResult& task);

private:
    // chipsOf, each field's value formatted once per filling: many cards share their values.
    QStringList knownChipsOf(const TaskBoardState& state,
                             const BackEndExternalDocumentResult& task);
    void scheduleRefresh();
    void refresh();
    void rebuildColumns();
    QWidget* buildColumn(int index);
    void partPressed(int column, int row, int part, int file, QPoint globalPos);
    void createIn(const TaskColumn& column);

    const TaskBoardScreenServices& services_;
    QStackedLayout* stack_;
    QWidget* empty_;
    TaskBoardLoadin* loadin_;
    QLabel* noBoards_;
    CVButton* create_;
    AdaptivHorizontalScroll* scroll_;
    QWidget* row_;
    QHBoxLayout* rowLayout_;
    TaskBoardLayout layout_;
    TaskBoardChanges changes_;
    std::vector<QPointer<QWidget>> columnWidgets_;
    std::vector<TaskCardList*> lists_;
    QHash<QPair<int, QString>, QString> chipTexts_;
    bool dragging_ = false;
    bool pending_ = false;
};

}  // namespace corvanta
