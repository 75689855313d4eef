#pragma once

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QAbstractItemView;
class QAbstractButton;
class QPainter;
class QTimer;

namespace corvanta {

// A row of tag chips below a name, drawn by a view's delegate: as wide as its chips, it scrolls
// sideways inside its place when it is wider, so that every chip can be seen and pressed.
namespace chip_row {

inline constexpr int kHeight = 22;
// The arrows standing over the ends of a row that does not fit.
inline constexpr int kArrowWidth = 20;
// What a press on an arrow or a notch of the wheel scrolls.
inline constexpr int kStep = 120;

struct Chip {
    QString text;
    QColor color;
};

// The chips' boxes from x 0 at the top of a row `kHeight` high, each whole: its text and a
// margin of 3 on either side.
std::vector<QRect> boxes(const std::vector<Chip>& chips);
int contentWidth(const std::vector<QRect>& boxes);
// The furthest a row of `contentWidth` scrolls in a place `width` wide.
int maxOffset(int contentWidth, int width);

// Paints the chips into `area` scrolled by `offset` (clamped to the row's range); a row wider
// than its place shows an arrow over each end that has more chips beyond it, drawn in
// `arrowColor` on `arrowBackground`.
void paint(QPainter& p, const QRect& area, const std::vector<Chip>& chips, int offset,
           const QColor& arrowBackground, const QColor& arrowColor);

// A thin bar below `area` whose thumb shows which part of a row that does not fit is in view.
void paintBar(QPainter& p, const QRect& area, const std::vector<Chip>& chips, int offset,
              const QColor& color);

// What lies at `at` of a row painted so.
struct Hit {
    enum class Kind { none, chip, back, forward };
    Kind kind = Kind::none;
    int chip = -1;
    // Where it is drawn, inside `area`.
    QRect box;
};
Hit hitAt(const QRect& area, const std::vector<Chip>& chips, int offset, QPoint at);
// Every chip and arrow of the row as drawn, the visible part of each (chips scrolled out of
// the place are left out).
std::vector<Hit> shown(const QRect& area, const std::vector<Chip>& chips, int offset);

}  // namespace chip_row

// The chip rows of an item view: each row's sideways offset, kept by its item's key while the
// view lives (a row scrolled once shows the same chips when the pointer has left it). A wheel
// turned sideways, or with Shift, over a row that does not fit scrolls it; a press on one of its
// arrows scrolls it by a step. The row under the pointer offers its chips and arrows to screen
// readers as buttons by name, standing where they are drawn (in a widget the view shows over the
// row's cell, so that they are the row's children); a mouse press goes through them to the view,
// which presses the chip itself.
class ChipRowScroller : public QObject {
    Q_OBJECT
public:
    struct Row {
        QString key;
        // The row's place in the view's viewport.
        QRect area;
        std::vector<chip_row::Chip> chips;
        // The cell the row's buttons stand over.
        QModelIndex cell;
    };
    ChipRowScroller(QAbstractItemView& view, std::function<std::optional<Row>(QPoint)> rowAt);
    ~ChipRowScroller() override;

    int offset(const QString& key) const { return offsets_.value(key); }
    // The row of `key` was scrolled within the last moments (its scroll bar shows).
    bool scrolling(const QString& key) const { return scrolling_ == key && !key.isEmpty(); }
    // Scrolls the row by `delta` pixels within its range; false when it did not move.
    bool scrollBy(const Row& row, int delta);
    // The buttons of the row under the pointer, for screen readers.
    QList<QAbstractButton*> buttons() const;
    // Places the buttons over the row at `at` of the viewport again (none there: hides them).
    void hover(QPoint at);

Q_SIGNALS:
    // A screen reader pressed a chip of the row of `key`.
    void chipPressed(const QString& key, int chip);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeButtons();
    QAbstractItemView& view_;
    std::function<std::optional<Row>(QPoint)> rowAt_;
    QHash<QString, int> offsets_;
    std::optional<Row> hovered_;
    QPoint pointer_;
    bool arrowPress_ = false;
    QPersistentModelIndex host_;
    QPointer<QWidget> buttonBox_;
    QString scrolling_;
    QRect scrollingArea_;
    QTimer* scrollEnd_;
};

}  // namespace corvanta
