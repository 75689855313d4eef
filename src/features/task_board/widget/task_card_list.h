#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>
#include <optional>

#include "features/task_board/utils/task_board_columns.h"

namespace corvanta {

// The rows of one column: its visible tasks, or one placeholder row when it shows none.
class TaskColumnModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TaskIdRole = Qt::UserRole + 1, ChipsRole, FilesRole, HiddenRole, PlaceholderRole };
    static constexpr const char* kMimeType = "application/x-corvanta-task";

    using Chips = std::function<QStringList(const BackEndExternalDocumentResult&)>;
    explicit TaskColumnModel(QObject* parent = nullptr);
    // `chips` gives the chip texts drawn for each task. With `sameLook` (the board, hidden state
    // and library choices as last time) a card that came or went is one row inserted or removed.
    void setColumn(std::shared_ptr<const TaskColumn> column, const TaskBoard& board,
                   bool showHidden, bool placeholder, const Chips& chips, bool sameLook = false);
    const TaskColumn& column() const { return *column_; }
    // The task of a row; null for the placeholder.
    const BackEndExternalDocumentResult* task(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    // Reports the drop and answers false: the holder's change rearranges the columns.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

Q_SIGNALS:
    void taskDropped(const QString& taskId);

private:
    struct Row {
        int task = -1;  // index into the column's tasks; -1: placeholder
        QString title;
        QStringList chips;
        QStringList files;
        bool hidden = false;
    };
    Row makeRow(int index, const TaskBoard& board, bool hidden, const Chips& chips) const;
    bool applyOneRowChange(const std::shared_ptr<const TaskColumn>& column, const TaskBoard& board,
                           bool showHidden, const Chips& chips);
    // Shared with the view that built it: a board's tasks are not copied per column.
    std::shared_ptr<const TaskColumn> column_ = std::make_shared<const TaskColumn>();
    std::vector<Row> rows_;
    QString titleFieldName_;
};

// What a press on a card hit.
enum class TaskCardPart { none, title, actions, file, moreFiles, create };

// Draws the cards of a column and tells which part of a card lies under a point.
class TaskCardDelegate : public QStyledItemDelegate {
public:
    explicit TaskCardDelegate(bool allowCreate, bool allowOpen, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), allowCreate_(allowCreate), allowOpen_(allowOpen) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The part at `pos` and, for a file, its position among the card's files.
    TaskCardPart hit(const QRect& rect, const QModelIndex& index, const QPoint& pos,
                     const QWidget* view, int* file) const;
    // Forgets the heights measured (the rows changed).
    void clearHeights() { heights_.clear(); }
    static constexpr int kPlaceholderHeight = 150;
    static constexpr int kMaxFiles = 3;

private:
    struct Geometry {
        QRect card;
        QRect title;
        QRect actions;
        std::vector<QRect> chips;
        std::vector<QRect> files;
        QRect more;
        QRect create;
        int inner = 0;
    };
    Geometry geometry(const QRect& rect, const QModelIndex& index, const QFont& font,
                      const QPaintDevice* device) const;
    bool allowCreate_;
    bool allowOpen_;
    // Row height by row and width: a long column is laid out without measuring a row twice.
    mutable QHash<QString, int> heights_;
    // Chip text widths, measured once: many cards share their chips.
    mutable QHash<QString, int> chipWidths_;
};

// The row a release ends a click on (pressed and released near one place, no drag), or none.
std::optional<QModelIndex> clickedIndex(const QListView& view, const QMouseEvent& release,
                                        QPoint pressPos, bool dragged);

// The list of one column's cards: drags a card by the drag distance to another column, and
// reports presses on a card's parts.
class TaskCardList : public QListView {
    Q_OBJECT
public:
    TaskCardList(TaskColumnModel* model, TaskCardDelegate* delegate, QWidget* parent = nullptr);
    TaskColumnModel* columnModel() const { return model_; }
    // Height of all rows, for a column that grows with its cards.
    int contentHeight() const;

Q_SIGNALS:
    void partPressed(int row, TaskCardPart part, int file, QPoint globalPos);
    void dragStarted();
    void dragEnded();

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TaskColumnModel* model_;
    TaskCardDelegate* delegate_;
    QPoint pressPos_;
    bool dragged_ = false;
};

}  // namespace corvanta
