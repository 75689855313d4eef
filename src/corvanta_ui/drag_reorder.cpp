/*
 * Lets the rows of a column be reordered by dragging a handle or by pressing Alt+Up and Alt+Down
 * on it. An event filter on each watched handle finds the row the handle sits in, shows a mark at
 * the gap under the pointer and emits reordered() with the row and the target gap. It moves no
 * widget itself: the receiver changes the order. If the receiver builds new rows, it passes their
 * handles to watch(), which also returns the keyboard focus to the moved row.
 */
#include "corvanta_ui/drag_reorder.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/icon_cache.h"
#include "utils/localization.h"

namespace corvanta {

namespace {
constexpr char16_t kDragHandleGlyph = 0xe945;
}  // namespace

// The handle does nothing until it is passed to DragReorder::watch().
QLabel* makeDragHandle(QWidget* parent, const QString& objectName) {
    auto* handle = new QLabel(parent);
    handle->setObjectName(objectName);
    handle->setPixmap(cv::materialIcon(kDragHandleGlyph, 20, cvThemeOf(parent).onSurface()));
    handle->setCursor(Qt::OpenHandCursor);
    // A label takes no focus by default, and without focus the Alt+arrow keys would not reach the
    // handle.
    handle->setFocusPolicy(Qt::StrongFocus);
    handle->setAccessibleName(corvanta::tr("filter_editors.reorder"));
    // The handle with the keyboard is the row that Alt+Up and Alt+Down move: it shows so. The
    // frame is always there, transparent, so that the focus moves nothing.
    const QColor primary = cvThemeOf(parent).primaryColor();
    QColor tint = primary;
    tint.setAlphaF(0.16f);
    handle->setStyleSheet(
        QStringLiteral("QLabel { border: 2px solid transparent; border-radius: 4px; }"
                       "QLabel:focus { border-color: %1; background: %2; }")
            .arg(primary.name(), tint.name(QColor::HexArgb)));
    return handle;
}

// The rows are asked for anew each time, so the function must return the current ones from top to
// bottom. The mark is placed by hand in the column's coordinates.
DragReorder::DragReorder(QWidget* column, std::function<QList<QWidget*>()> rows,
                         const QString& markName)
    : QObject(column), column_(column), rows_(std::move(rows)) {
    dropMark_ = new QWidget(column);
    dropMark_->setObjectName(markName);
    dropMark_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dropMark_->setStyleSheet(
        QStringLiteral("background: %1;").arg(cvThemeOf(column).primaryColor().name()));
    dropMark_->hide();
}

// Call this once the handle sits in its row and the row is listed, since the focus is given by the
// row's index. After Alt+Down on row 1, the handle found in row 2 gets it.
void DragReorder::watch(QWidget* handle) {
    handle->installEventFilter(this);
    if (!focusAfterMove_ || rowOf(handle) != *focusAfterMove_) return;
    focusAfterMove_.reset();
    // Once the new row is shown (the layout shows it after this turn).
    QMetaObject::invokeMethod(
        handle, [handle] { handle->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
}

void DragReorder::reset() {
    dragging_.reset();
    showDropMark(std::nullopt);
}

// Walks up from the handle until a parent is one of the rows, so the handle may sit at any depth.
// Returns -1 if the column or the top is reached first.
int DragReorder::rowOf(QWidget* handle) const {
    const QList<QWidget*> rows = rows_();
    for (QWidget* w = handle; w && w != column_; w = w->parentWidget())
        if (const qsizetype at = rows.indexOf(w); at >= 0) return int(at);
    return -1;
}

// Counts the rows whose middle lies above y, which gives a gap from 0 to the number of rows. With
// middles at 20, 60 and 100, y = 70 gives 2 and y = 110 gives 3, the gap after the last row.
int DragReorder::slotAt(int y) const {
    int slot = 0;
    for (QWidget* r : rows_())
        if (y > r->geometry().center().y()) ++slot;
    return slot;
}

void DragReorder::showDropMark(std::optional<int> slot) {
    const QList<QWidget*> rows = rows_();
    if (!slot || rows.isEmpty()) {
        dropMark_->hide();
        return;
    }
    // A row with its top at 40 gets the mark at 38, just above it; the last gap has no row below,
    // so it uses the bottom of the last row.
    const int y = *slot < rows.size() ? rows[*slot]->geometry().top() - 2
                                      : rows.back()->geometry().bottom() + 1;
    dropMark_->setGeometry(0, std::max(0, y), column_->width(), 2);
    dropMark_->raise();
    dropMark_->show();
}

bool DragReorder::eventFilter(QObject* watched, QEvent* event) {
    auto* handle = qobject_cast<QWidget*>(watched);
    const int index = handle ? rowOf(handle) : -1;
    if (index < 0) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton || !handle->isEnabled()) break;
            dragging_ = index;
            handle->setCursor(Qt::ClosedHandCursor);
            return true;
        }
        case QEvent::MouseMove: {
            if (!dragging_) break;
            auto* e = static_cast<QMouseEvent*>(event);
            showDropMark(slotAt(handle->mapTo(column_, e->position().toPoint()).y()));
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (!dragging_) break;
            auto* e = static_cast<QMouseEvent*>(event);
            const int from = *dragging_;
            const int slot = slotAt(handle->mapTo(column_, e->position().toPoint()).y());
            // The drag is ended and the cursor restored before the signal, because the receiver
            // may replace the rows and this handle with them.
            reset();
            handle->setCursor(Qt::OpenHandCursor);
            // Dropped where it was: no move.
            if (slot != from && slot != from + 1) Q_EMIT reordered(from, slot);
            return true;
        }
        case QEvent::KeyPress: {
            auto* e = static_cast<QKeyEvent*>(event);
            if (!(e->modifiers() & Qt::AltModifier) || !handle->isEnabled()) break;
            if (e->key() == Qt::Key_Up && index > 0) {
                // Set before the signal, since the receiver may rebuild the rows and call watch()
                // while it is still being emitted.
                focusAfterMove_ = index - 1;
                Q_EMIT reordered(index, index - 1);
                return true;
            }
            if (e->key() == Qt::Key_Down && index + 1 < rows_().size()) {
                focusAfterMove_ = index + 1;
                // The gap after the next row is index + 2: for row 1 that is gap 3, while gap 2 is
                // its own lower edge and would move nothing.
                Q_EMIT reordered(index, index + 2);
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace corvanta
