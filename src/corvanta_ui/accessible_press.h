#pragma once

#include <QAccessible>
#include <functional>

class QAbstractItemView;
class QModelIndex;
class QWidget;

namespace corvanta {

// Makes a plain widget that acts on a click (a tab, a card-like entry) a control that screen
// readers and the accessibility bus can press: it gets `role` and a press action running
// `press`. Its name stays its accessible name.
void makePressable(QWidget* widget, QAccessible::Role role, std::function<void()> press);

// Makes the rows of a list whose entries act on a click or a double click answer the press
// action of the accessibility bus as that activation: `press` gets the row's index (after the
// row became the current one). Qt's own rows only offer to toggle their selection, so a screen
// reader could select an entry but never open it. The rows keep a toggle action second. A
// table's rows are named by `nameColumn` (a list's by the column it shows). A widget the view
// shows over a row (setIndexWidget) is that row's child in the tree.
void makeRowsPressable(QAbstractItemView* view, std::function<void(const QModelIndex&)> press,
                       int nameColumn = -1);

// Lists the widget's open pop-up windows (its children made with Qt::Popup) as its accessible
// children, under `role`. Qt leaves pop-ups out of the application's tree, so a screen reader
// could neither find a pop-up list nor tell where its announced entries belong; this way the
// pop-up hangs below its field, announced as a popup menu (a QMenu with its entries as menu
// items). A button keeps its press action.
void makePopupOwner(QWidget* owner, QAccessible::Role role);

// Tells screen readers the list's current entry as focused each time the list takes the focus
// (after the list itself): a list that takes the focus with an entry already current would
// announce only itself.
void announceEntryOnFocus(QAbstractItemView* view);

// Makes a passing message (a toast) an alert for screen readers and the accessibility bus, which
// can then tell it from the controls it stands over (they take no click while it shows). Its
// name stays its accessible name.
void makeAlert(QWidget* widget);

}  // namespace corvanta
