#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QWidget;

namespace corvanta {

// Moves the rows of a column of plain widgets by their drag handles: a press on a handle picks
// its row, a line shows where the row would land while the mouse moves, and the release reports
// the move; Alt+Up and Alt+Down on a focused handle move the row by one, and the handle of the
// moved row, drawn anew by the owner, takes the keyboard again so that the next press moves it
// on. A move reports the old index and the new one counted before the row is taken out, so a
// move downwards reports one more than the final position (see applyReorder).
class DragReorder : public QObject {
    Q_OBJECT
public:
    // `rows` gives the column's rows, top to bottom; `markName` names the drop line.
    DragReorder(QWidget* column, std::function<QList<QWidget*>()> rows, const QString& markName);
    // Listens to `handle`, which lies inside one of the rows; the handle of a row just moved by
    // the keyboard takes the focus.
    void watch(QWidget* handle);
    // Forgets a drag under way (the rows are built anew).
    void reset();

Q_SIGNALS:
    void reordered(int oldIndex, int newIndex);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int rowOf(QWidget* handle) const;
    // The slot, 0 … rows, before which a row dropped at `y` (in the column) lands.
    int slotAt(int y) const;
    void showDropMark(std::optional<int> slot);

    QWidget* column_;
    std::function<QList<QWidget*>()> rows_;
    QWidget* dropMark_;
    std::optional<int> dragging_;
    // The final place of a row moved by the keyboard, until its new handle is watched.
    std::optional<int> focusAfterMove_;
};

// The owner's side of a reorder report: moves the entry at `oldIndex` to the place `newIndex`
// names (counted before the entry is taken out). Indexes out of range leave the list as it is.
template <class T>
void applyReorder(std::vector<T>& list, int oldIndex, int newIndex) {
    const int n = int(list.size());
    if (oldIndex < 0 || oldIndex >= n || newIndex < 0 || newIndex > n) return;
    if (newIndex > oldIndex) --newIndex;
    T moved = std::move(list[std::size_t(oldIndex)]);
    list.erase(list.begin() + oldIndex);
    list.insert(list.begin() + newIndex, std::move(moved));
}

// A row's drag handle: a focusable drag icon named for what it does.
QLabel* makeDragHandle(QWidget* parent, const QString& objectName);

}  // namespace corvanta
