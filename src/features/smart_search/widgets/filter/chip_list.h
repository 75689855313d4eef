#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <optional>
#include <vector>

namespace corvanta {

// One piece of a chip's content: text (bold or not) or an icon.
struct ChipPart {
    QString text;
    bool bold = false;
    std::optional<char16_t> glyph;
    bool operator==(const ChipPart&) const = default;
};

// One chip: soft, in the error colour, the primary colour (selected) or the on-surface colour;
// an inert chip reacts to nothing. A placeholder is a blank chip under a moving highlight.
struct ChipEntry {
    QString key;
    std::vector<ChipPart> parts;
    bool selected = false;
    bool error = false;
    QString tooltip;
    bool inert = false;
    bool placeholder = false;
    bool operator==(const ChipEntry&) const = default;
    QString text() const;
};

// The parts of a row of names with a small forward arrow between each two (a library's
// connection, site and name).
std::vector<ChipPart> arrowRowParts(const QStringList& names);

// The chips of one row. A new list of the same keys, or of the same keys with one of them moved,
// changes only the rows that differ (and moves the one), so that the view keeps its current chip.
class ChipListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    void setEntries(std::vector<ChipEntry> entries);
    const std::vector<ChipEntry>& entries() const { return entries_; }
    // The width of a row's chip uncut, measured when the row was set: a view lays out every chip
    // again after any change.
    int contentWidth(int row) const { return widths_[std::size_t(row)]; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<ChipEntry> entries_;
    std::vector<int> widths_;
};

class ChipDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A chip's size; wider content than `maxWidth` is cut with an ellipsis (none: never).
    static QSize chipSize(const ChipEntry& entry, std::optional<int> maxWidth = 420);
    static int contentWidth(const ChipEntry& entry);
    // Draws one chip with its top left corner at `at`.
    static void paintChip(QPainter& painter, const ChipEntry& entry, QPoint at, bool hovered,
                          const QWidget* widget, std::optional<int> maxWidth = 420);
    std::optional<int> maxWidth = 420;
};

// A row (or, vertical, a list) of chips drawn by a delegate, so that hundreds of them cost one
// widget. A press reports the chip; with reordering on, a chip dragged along the row reports
// its old index and the gap it was dropped into (counted before it is taken out).
class ChipListView : public QListView {
    Q_OBJECT
public:
    explicit ChipListView(bool vertical = false, QWidget* parent = nullptr);
    ChipListModel& chips() const { return *model_; }
    void setEntries(std::vector<ChipEntry> entries);
    void setReorderable(bool on) { reorderable_ = on; }
    // Off: chips are as wide as their content, and a long one scrolls the list sideways.
    void setElideLongChips(bool on);
    bool dragging() const { return dragging_; }
    // The gap, 0 … count, before which a chip dropped at `x` (viewport) lands.
    int gapAt(int x) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void chipPressed(int row);
    void chipMoved(int oldIndex, int newIndex);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintEvent(QPaintEvent* event) override;

private:
    ChipListModel* model_;
    ChipDelegate* delegate_;
    bool vertical_;
    bool reorderable_ = false;
    std::optional<int> pressed_;
    QPoint pressedAt_;
    // While a chip is dragged: where the pointer is, in the viewport.
    QPoint dragAt_;
    bool dragging_ = false;
};

}  // namespace corvanta
