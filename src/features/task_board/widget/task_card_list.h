#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "features/task_board/utils/task_board_columns.h"
#include "models/task_board.h"

namespace corvanta {

class TaskBoardCubit;

// What a screen of the board has to redo after the holder changed: nothing, single tasks that
// changed in place (a card moved: rows moved, inserted or removed), or everything.
class TaskBoardChanges {
public:
    // Call on each change of the holder.
    void note(const TaskBoardCubit& cubit);
    struct Pending {
        bool full = false;
        QStringList tasks;
    };
    // What changed since the last call, given the state now.
    Pending take(const TaskBoardState& state);

private:
    // What the columns were filled with besides their tasks.
    struct Look {
        std::optional<TaskBoard> board;
        bool showHidden = false;
        std::optional<std::vector<LibrarySelectionItem>> libraries;
        std::map<QString, TaskBoardSorting> sorting;
        std::optional<QStringList> options;
        bool operator==(const Look&) const = default;
    };
    std::optional<quint64> seen_;
    bool full_ = true;
    QStringList tasks_;
    std::optional<Look> shown_;
};

// The index of a task among the state's tasks; -1 when it is not there.
int taskIndexOf(const TaskBoardState& state, const QString& taskId);

// The rows of one column: its visible tasks, or one placeholder row when it shows none.
class TaskColumnModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        TaskIdRole = Qt::UserRole + 1,
        ChipsRole,
        FilesRole,
        HiddenRole,
        PlaceholderRole,
        RevisionRole
    };
    static constexpr const char* kMimeType = "application/x-corvanta-task";

    using Chips = std::function<QStringList(const BackEndExternalDocumentResult&)>;
    explicit TaskColumnModel(QObject* parent = nullptr);
    // Fills the rows from column `column` of `layout`, over the tasks of `state` (both outlive
    // the model). `chips` gives the chip texts drawn for each task.
    void setColumn(const TaskBoardLayout& layout, int column, const TaskBoardState& state,
                   bool placeholder, const Chips& chips);
    // One task was placed again (`move`, already applied to the layout): its row is removed,
    // inserted, moved or redrawn.
    void applyMove(const TaskBoardLayout::Move& move, int item, const Chips& chips);
    const TaskColumn& column() const;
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
        int task = -1;  // index into the state's tasks; -1: placeholder
        QString id;
        QString title;
        // Shown while the title is empty.
        QString untitled;
        QStringList chips;
        QStringList files;
        bool hidden = false;
        int revision = 0;
    };
    Row makeRow(int item, const Chips& chips);
    bool shows(int item) const;
    // The row a task at `position` of the column has (the visible tasks before it).
    int rowAt(int position, int item) const;
    int rowOf(int item) const;
    const TaskBoardLayout* layout_ = nullptr;
    const TaskBoardState* state_ = nullptr;
    int column_ = 0;
    bool placeholder_ = false;
    std::vector<Row> rows_;
    int revision_ = 0;
};

// What a press on a card hit.
enum class TaskCardPart { none, title, actions, file, moreFiles, create };

// Draws the cards of a column and tells which part of a card lies under a point.
class TaskCardDelegate : public QStyledItemDelegate {
public:
    // `shrinkChips`: a card's chips shrink their text to fit two lines and fade what still does
    // not fit; else (list rows) they cut it with an ellipsis.
    explicit TaskCardDelegate(bool allowCreate, bool allowOpen, QObject* parent = nullptr,
                              bool shrinkChips = true)
        : QStyledItemDelegate(parent),
          allowCreate_(allowCreate),
          allowOpen_(allowOpen),
          shrinkChips_(shrinkChips) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The part at `pos` and, for a file, its position among the card's files.
    TaskCardPart hit(const QRect& rect, const QModelIndex& index, const QPoint& pos,
                     const QWidget* view, int* file) const;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // How a chip's text is set: its size, the chip's width and height, its lines, and whether
    // it fits them.
    struct ChipFit {
        int pixelSize = 14;
        int width = 0;
        int height = 22;
        int lines = 1;
        bool fits = true;
    };
    ChipFit fitChip(const QString& text, const QFont& font, int inner,
                    const QPaintDevice* device) const;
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
        std::vector<ChipFit> fits;
        std::vector<QRect> files;
        QRect more;
        QRect create;
        int inner = 0;
    };
    Geometry geometry(const QRect& rect, const QModelIndex& index, const QFont& font,
                      const QPaintDevice* device) const;
    // Draws a rounded box with a one-pixel border (none when transparent) and a fill.
    void paintRoundedBox(QPainter& p, const QRect& rect, int radius, const QColor& border,
                         const QColor& fill) const;
    struct BoxKey {
        int width = 0;
        int height = 0;
        int radius = 0;
        QRgb border = 0;
        QRgb fill = 0;
        int ratio = 100;
        bool operator==(const BoxKey&) const = default;
        friend size_t qHash(const BoxKey& k, size_t seed = 0) {
            return qHashMulti(seed, k.width, k.height, k.radius, k.border, k.fill, k.ratio);
        }
    };
    mutable QHash<BoxKey, QPixmap> boxes_;
    bool allowCreate_;
    bool allowOpen_;
    bool shrinkChips_;
    // Row height by row revision and width: a long column is laid out without measuring a row
    // twice.
    mutable QHash<quint64, int> heights_;
    mutable const QWidget* sizedWidget_ = nullptr;
    mutable QPointer<const QAbstractItemView> sizedView_;
    // Chips set once per text (at the width of chipFitsInner_): many cards share their chips.
    mutable QHash<QString, ChipFit> chipFits_;
    mutable int chipFitsInner_ = -1;
    // The metrics of the fonts measured with, by font and resolution, with the advances of the
    // characters before the combining marks as far as read (-1: not yet).
    struct KnownMetrics {
        QFont font;
        int dpi = 0;
        QFontMetrics metrics;
        std::vector<int> advances = std::vector<int>(0x300, -1);
    };
    KnownMetrics& known(const QFont& font, const QPaintDevice* device) const;
    const QFontMetrics& metrics(const QFont& font, const QPaintDevice* device) const {
        return known(font, device).metrics;
    }
    // Whether `text` takes at most `room` pixels on one line.
    bool fitsOneLine(KnownMetrics& font, const QString& text, int room) const;
    mutable std::deque<KnownMetrics> metrics_;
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
