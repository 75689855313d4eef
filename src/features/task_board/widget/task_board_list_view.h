#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QWidget>

#include "features/task_board/utils/task_board_columns.h"
#include "features/task_board/widget/task_board_services.h"
#include "features/task_board/widget/task_card_list.h"

namespace corvanta {

class TaskCardDelegate;

// The list's rows: a header per status group, then the group's tasks (hidden ones only while
// shown).
class TaskListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // A header's sort direction (ascending unless chosen otherwise) and whether a field was
    // chosen for it, as its sort buttons show them.
    enum Role { HeaderRole = Qt::UserRole + 20, ColumnRole, SortAscendingRole, SortChosenRole };
    explicit TaskListModel(QObject* parent = nullptr);
    // Fills the rows from `state` (which outlives the model).
    void setState(const TaskBoardState& state);
    // Single tasks of the state changed in place: their rows move, come or go.
    void tasksChanged(const QStringList& taskIds);
    const std::vector<TaskColumn>& columns() const { return layout_.columns(); }
    const std::vector<TaskListEntry>& entries() const { return entries_; }
    const BackEndExternalDocumentResult* task(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

Q_SIGNALS:
    // A row was dropped into the group of `columnId`.
    void taskDropped(const QString& taskId, const QString& columnId);

private:
    struct RowLook {
        QStringList chips;
        int revision = 0;
    };
    RowLook lookOf(const TaskListEntry& entry);
    bool shows(int item) const;
    TaskBoardLayout layout_;
    const TaskBoardState* state_ = nullptr;
    std::vector<TaskListEntry> entries_;
    std::vector<RowLook> looks_;  // by entry
    TaskBoard board_;
    int revision_ = 0;
};

// The selected board as one list grouped by status; a row dragged (past the drag distance)
// under another group's header takes that group's status.
class TaskBoardListView : public QListView {
    Q_OBJECT
public:
    explicit TaskBoardListView(const TaskBoardScreenServices& services, QWidget* parent = nullptr);
    TaskListModel* listModel() const { return model_; }

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void scheduleRefresh();
    void pressed(int row, QPoint pos, QPoint global);
    const TaskBoardScreenServices& services_;
    TaskListModel* model_;
    TaskCardDelegate* cards_;
    TaskBoardChanges changes_;
    QPoint pressPos_;
    bool dragging_ = false;
    bool dragged_ = false;
    bool pending_ = false;
};

}  // namespace corvanta
