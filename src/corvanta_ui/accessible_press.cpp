/*
 * Gives custom widgets, list rows, alerts and pop-ups accessible interfaces that assistive
 * technology can read and press. The make functions attach a named marker object to a widget, then
 * drop an unsuitable interface Qt may have built already. When Qt next asks for one, the installed
 * factory looks at the markers and picks the matching class. Callbacks stay in the markers, where
 * the interfaces look them up through the widget. Apart from this, an event filter announces a
 * list's current entry when the list takes the focus.
 */
#include "corvanta_ui/accessible_press.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QHash>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QWidget>

namespace corvanta {
namespace {

// Held by the widget as a child, so that the action goes with it.
class PressAction : public QObject {
public:
    PressAction(QWidget* widget, QAccessible::Role role, std::function<void()> press)
        : QObject(widget), role(role), press(std::move(press)) {
        setObjectName(QString::fromLatin1(kName));
    }
    static constexpr const char* kName = "corvanta-accessible-press";
    QAccessible::Role role;
    std::function<void()> press;
};

// The same for the rows of a list.
class RowPressAction : public QObject {
public:
    RowPressAction(QAbstractItemView* view, std::function<void(const QModelIndex&)> press,
                   int nameColumn)
        : QObject(view), press(std::move(press)), nameColumn(nameColumn) {
        setObjectName(QString::fromLatin1(kName));
    }
    static constexpr const char* kName = "corvanta-accessible-row-press";
    std::function<void(const QModelIndex&)> press;
    // Column whose cell names a row in a view that is not a QListView; a negative value means
    // column 0.
    int nameColumn;
};

// Marks a widget shown as an alert.
class AlertMark : public QObject {
public:
    explicit AlertMark(QWidget* widget) : QObject(widget) {
        setObjectName(QString::fromLatin1(kName));
    }
    static constexpr const char* kName = "corvanta-accessible-alert";
};

class AlertWidget : public QAccessibleWidget {
public:
    explicit AlertWidget(QWidget* widget) : QAccessibleWidget(widget, QAccessible::AlertMessage) {}
};

// Finds a marker by its object name. The marker classes declare no Q_OBJECT, so the type filter
// inside findChild sees plain QObjects and the name alone tells one kind from another; two kinds
// must not share a name. The search stops at direct children, or a marker on a nested widget would
// make its ancestors match too.
template <class Action>
Action* actionOf(QObject* object) {
    return object ? object->findChild<Action*>(QString::fromLatin1(Action::kName),
                                               Qt::FindDirectChildrenOnly)
                  : nullptr;
}

class PressableWidget : public QAccessibleWidget {
public:
    PressableWidget(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QStringList actionNames() const override { return {pressAction()}; }
    // Runs the callback kept in the marker. A disabled widget, another action name, a missing
    // marker or an empty callback leaves the call without effect.
    void doAction(const QString& name) override {
        PressAction* action = actionOf<PressAction>(object());
        if (name == pressAction() && action && widget()->isEnabled() && action->press)
            action->press();
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = true;
        return s;
    }
};

// The column that names a view's rows: the one a list shows, or the one given for a table.
int shownColumn(QAbstractItemView* view) {
    // A list view knows its own column. For other views the marker's column counts: 2 gives column
    // 2, while -1 or no marker gives 0.
    if (const auto* list = qobject_cast<const QListView*>(view)) return list->modelColumn();
    const RowPressAction* action = actionOf<RowPressAction>(view);
    return action && action->nameColumn >= 0 ? action->nameColumn : 0;
}

// One row of a pressable list. Rows are not objects of their own: the list makes them on
// demand and drops them whenever its rows change.
class PressableRow : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PressableRow(QAbstractItemView* view, const QModelIndex& index) : view_(view), index_(index) {}

    // A client can hold a row after its view or its model row has gone. The guarded pointer or the
    // persistent index is then empty, and this check lets the methods below return empty answers.
    bool isValid() const override { return view_ && index_.isValid(); }
    // Without an object Qt cannot find the row by widget, so PressableRows registers it and keeps
    // the id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
    }
    // A widget the list shows over the row (its index widget, such as a menu button) is the
    // row's one child: Qt's lists leave such widgets out of the tree.
    QAccessibleInterface* child(int at) const override {
        QWidget* shown = shownWidget();
        return at == 0 && shown ? QAccessible::queryAccessibleInterface(shown) : nullptr;
    }
    int childCount() const override { return shownWidget() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        QWidget* shown = shownWidget();
        return shown && child && child->object() == shown ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QWidget* shown = shownWidget();
        if (!shown || !shown->isVisible() ||
            !QRect(shown->mapToGlobal(QPoint(0, 0)), shown->size()).contains(x, y))
            return nullptr;
        return QAccessible::queryAccessibleInterface(shown);
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        if (!isValid()) return {};
        if (kind == QAccessible::Name) {
            // A model can give a spoken name that differs from the drawn text. A valid but empty
            // accessible text still counts as the name; the drawn text is used when the role gives
            // no value.
            const QVariant name = index_.data(Qt::AccessibleTextRole);
            return name.isValid() ? name.toString() : index_.data(Qt::DisplayRole).toString();
        }
        if (kind == QAccessible::Description)
            return index_.data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) return {};
        // visualRect is relative to the viewport: with the viewport at 100, 200 on the screen, a
        // row at 0, 40 is reported at 100, 240.
        const QRect shown = view_->visualRect(index_);
        return shown.translated(view_->viewport()->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const QRect shown = view_->visualRect(index_);
        s.invisible = !view_->isVisible();
        s.offscreen = !view_->viewport()->rect().intersects(shown);
        s.disabled = !view_->isEnabled() || !(index_.flags() & Qt::ItemIsEnabled);
        s.focusable = true;
        s.focused = view_->hasFocus() && view_->currentIndex() == index_;
        s.selectable = view_->selectionMode() != QAbstractItemView::NoSelection;
        s.selected = view_->selectionModel() && view_->selectionModel()->isSelected(index_);
        s.multiSelectable = view_->selectionMode() == QAbstractItemView::MultiSelection ||
                            view_->selectionMode() == QAbstractItemView::ExtendedSelection;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the action interface is the second base and lies at another address
        // than this, and the caller gets a bare void pointer.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    // The press comes first: it is what the bus's first action runs.
    QStringList actionNames() const override { return {pressAction(), toggleAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override {
        if (!isValid() || state().disabled) return;
        if (name == pressAction()) {
            RowPressAction* action = actionOf<RowPressAction>(view_.data());
            if (!action || !action->press) return;
            // A plain copy on the stack: the press may drop this row, and index_ with it, while
            // the callback still reads its argument.
            const QModelIndex index = index_;
            view_->setCurrentIndex(index);
            // The press may close the list; nothing of it is touched after.
            action->press(index);
        } else if (name == toggleAction() && view_->selectionModel()) {
            // The selection model does not know the view's selection mode, so single selection has
            // to clear here. With row 1 selected, toggling row 3 leaves 3 alone in single mode and
            // 1 and 3 together otherwise; toggling a selected row deselects it in either case.
            const bool single = view_->selectionMode() == QAbstractItemView::SingleSelection;
            // A table that selects whole rows hears of a row, not of one cell.
            const QItemSelectionModel::SelectionFlags rows =
                view_->selectionBehavior() == QAbstractItemView::SelectRows
                    ? QItemSelectionModel::Rows
                    : QItemSelectionModel::NoUpdate;
            // NoUpdate is zero, so combining it with the command changes nothing.
            view_->selectionModel()->select(
                index_, (view_->selectionModel()->isSelected(index_) ? QItemSelectionModel::Deselect
                         : single ? QItemSelectionModel::ClearAndSelect
                                  : QItemSelectionModel::Select) |
                            rows);
        }
    }

private:
    QWidget* shownWidget() const { return isValid() ? view_->indexWidget(index_) : nullptr; }

    QPointer<QAbstractItemView> view_;
    QPersistentModelIndex index_;
};

// A list whose children are its rows, each pressable.
class PressableRows : public QAccessibleWidget {
public:
    explicit PressableRows(QAbstractItemView* view) : QAccessibleWidget(view, QAccessible::List) {}
    // The rows live in Qt's registry, not in this object, and the connections capture this as a
    // bare pointer; both must go before it does.
    ~PressableRows() override {
        forgetRows();
        disconnectModel();
    }

    QAccessible::Role role() const override { return QAccessible::List; }

    int childCount() const override {
        const QAbstractItemModel* model = view()->model();
        return model ? model->rowCount(view()->rootIndex()) : 0;
    }
    // Hands out the same interface for a row as long as the rows stand. follow comes before the
    // lookup, since the view may have been given another model meanwhile and the kept rows would
    // belong to the old one. A row past the end gives null and is not remembered.
    QAccessibleInterface* child(int row) const override {
        const QAbstractItemModel* model = view()->model();
        if (!model || row < 0) return nullptr;
        follow(model);
        if (const auto known = rows_.constFind(row); known != rows_.constEnd())
            if (QAccessibleInterface* made = QAccessible::accessibleInterface(*known)) return made;
        const QModelIndex index = model->index(row, shownColumn(view()), view()->rootIndex());
        if (!index.isValid()) return nullptr;
        auto* made = new PressableRow(view(), index);
        rows_.insert(row, QAccessible::registerAccessibleInterface(made));
        return made;
    }
    // Looks through the rows already made, not the whole model; a row that child has not handed
    // out gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
        for (auto it = rows_.constBegin(); it != rows_.constEnd(); ++it)
            if (it.value() == id) return it.key();
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = view()->indexAt(local);
        // Just the row number is passed on, so a hit in any column of a table finds the same
        // child.
        return index.isValid() ? child(index.row()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const QModelIndex current = view()->currentIndex();
        return view()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
    }

private:
    QAbstractItemView* view() const { return static_cast<QAbstractItemView*>(widget()); }

    // Rows are made per row number, so any change of the rows drops them all.
    void follow(const QAbstractItemModel* model) const {
        if (model == model_) return;
        forgetRows();
        disconnectModel();
        model_ = model;
        auto* self = const_cast<PressableRows*>(this);
        const auto forget = [self] { self->forgetRows(); };
        // An accessible interface is no QObject and cannot be a connection's context. The marker
        // can: as a child of the view, it ends the connections along with the view.
        auto* context = actionOf<RowPressAction>(view());
        // dataChanged is not among these signals: a row reads its text and state through the index
        // when asked, so changed data needs no new row.
        modelChanged_ = {
            QObject::connect(model, &QAbstractItemModel::modelReset, context, forget),
            QObject::connect(model, &QAbstractItemModel::layoutChanged, context, forget),
            QObject::connect(model, &QAbstractItemModel::rowsInserted, context, forget),
            QObject::connect(model, &QAbstractItemModel::rowsRemoved, context, forget),
            QObject::connect(model, &QAbstractItemModel::rowsMoved, context, forget),
            QObject::connect(model, &QObject::destroyed, context,
                             [self] {
                                 self->forgetRows();
                                 // Cleared so that a later model allocated at the same address is
                                 // not taken for this one.
                                 self->model_ = nullptr;
                             }),
        };
    }
    void disconnectModel() const {
        for (const QMetaObject::Connection& connection : std::exchange(modelChanged_, {}))
            QObject::disconnect(connection);
    }
    void forgetRows() const {
        const auto rows = std::exchange(rows_, {});
        for (const QAccessible::Id id : rows) QAccessible::deleteAccessibleInterface(id);
    }

    // Row number to registered id. Mutable, as the const queries of the interface fill it on
    // demand.
    mutable QHash<int, QAccessible::Id> rows_;
    mutable const QAbstractItemModel* model_ = nullptr;
    mutable QList<QMetaObject::Connection> modelChanged_;
};

// Marks a widget whose pop-ups are its accessible children.
class PopupOwnerMark : public QObject {
public:
    PopupOwnerMark(QWidget* widget, QAccessible::Role role) : QObject(widget), role(role) {
        setObjectName(QString::fromLatin1(kName));
    }
    static constexpr const char* kName = "corvanta-accessible-popup-owner";
    QAccessible::Role role;
};

bool isPopupWindow(const QWidget* widget) {
    // The window type is compared whole, so tool tips and dialogs do not count as pop-ups.
    return widget->isWindow() && widget->windowType() == Qt::Popup;
}

// A widget with its open pop-ups after its own children. A button that opens a menu keeps its
// press action.
class PopupOwner : public QAccessibleWidget {
public:
    PopupOwner(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (qobject_cast<QAbstractButton*>(widget())) names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& name) override {
        auto* button = qobject_cast<QAbstractButton*>(widget());
        if (button && name == pressAction()) {
            // click works as a user's click does, toggling a checkable button and emitting
            // clicked. The return is reached for a disabled button too, so its press does not go
            // on to the base class.
            if (button->isEnabled()) button->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

    int childCount() const override {
        return QAccessibleWidget::childCount() + int(openPopups().size());
    }
    // Own children come first: with two of them and one open pop-up, index 1 goes to the base
    // class, 2 is the pop-up and 3 gives null.
    QAccessibleInterface* child(int index) const override {
        const int own = QAccessibleWidget::childCount();
        if (index < own) return QAccessibleWidget::child(index);
        const QList<QWidget*> popups = openPopups();
        return index - own < popups.size()
                   ? QAccessible::queryAccessibleInterface(popups.at(index - own))
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* popup = child ? qobject_cast<QWidget*>(child->object()) : nullptr;
        // Tested before the base class is asked, so a pop-up that has closed gives -1.
        if (popup && isPopupWindow(popup)) {
            const qsizetype at = openPopups().indexOf(popup);
            return at < 0 ? -1 : QAccessibleWidget::childCount() + int(at);
        }
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    // Worked out anew on each call, so pop-up numbers shift as pop-ups open and close. Direct
    // children alone are considered, so a pop-up must have the owner as its parent.
    QList<QWidget*> openPopups() const {
        QList<QWidget*> out;
        for (QObject* object : widget()->children())
            if (auto* popup = qobject_cast<QWidget*>(object);
                popup && isPopupWindow(popup) && popup->isVisible())
                out << popup;
        return out;
    }
};

// An owner's pop-up window: a popup menu whose parent is the owner (Qt makes a window's parent
// the application).
class OwnedPopup : public QAccessibleWidget {
public:
    explicit OwnedPopup(QWidget* widget) : QAccessibleWidget(widget, QAccessible::PopupMenu) {}
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(widget()->parentWidget());
    }
};

// Announces a list's current entry after the list took the focus.
class EntryOnFocus : public QObject {
public:
    explicit EntryOnFocus(QAbstractItemView* view) : QObject(view) {
        setObjectName(QString::fromLatin1(kName));
        view->installEventFilter(this);
    }
    static constexpr const char* kName = "corvanta-accessible-entry-on-focus";

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            // The list announces itself once the focus event is through.
            QPointer<QAbstractItemView> view(static_cast<QAbstractItemView*>(watched));
            QMetaObject::invokeMethod(
                this, [view] { announce(view); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    static void announce(QAbstractItemView* view) {
        // The focus may have moved on between the event and this call.
        if (!view || !QAccessible::isActive() || !view->hasFocus()) return;
        const QModelIndex current = view->currentIndex();
        if (!current.isValid()) return;
        QAccessibleEvent focus(view, QAccessible::Focus);
        // A child number, which matches the numbering of PressableRows: row 4 is child 4.
        focus.setChild(current.row());
        QAccessible::updateAccessibility(&focus);
    }
};

// Qt calls this for an object that has no interface yet. The markers decide, not the class name,
// and the first match wins: a widget with both a press action and a pop-up owner mark becomes a
// PressableWidget, without the pop-up children. Null leaves the choice to other factories and Qt's
// built-in interfaces.
QAccessibleInterface* pressableFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    if (PressAction* action = actionOf<PressAction>(widget))
        return new PressableWidget(widget, action->role);
    if (actionOf<AlertMark>(widget)) return new AlertWidget(widget);
    if (PopupOwnerMark* mark = actionOf<PopupOwnerMark>(widget))
        return new PopupOwner(widget, mark->role);
    // A menu keeps Qt's own interface, which lists its entries as menu items (and names the
    // application as its parent).
    if (isPopupWindow(widget) && !qobject_cast<QMenu*>(widget) &&
        actionOf<PopupOwnerMark>(widget->parentWidget()))
        return new OwnedPopup(widget);
    auto* view = qobject_cast<QAbstractItemView*>(widget);
    if (view && actionOf<RowPressAction>(view)) return new PressableRows(view);
    return nullptr;
}

void installFactoryOnce() {
    static const bool installed = [] {
        QAccessible::installFactory(pressableFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// Installs the factory once and drops an interface Qt made for `widget` before (item views make
// theirs while they are built), which would hide the action.
template <class Made>
void takeOver(QWidget* widget) {
    installFactoryOnce();
    // The query may itself build an interface through the factory. The marker is in place by now,
    // so a fresh one can already have the wanted type and then stays; one of another type is
    // deleted, and the next query goes to the factory.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
    if (made && !dynamic_cast<Made*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

}  // namespace

void makePopupOwner(QWidget* owner, QAccessible::Role role) {
    // The marker has to exist before takeOver, whose query may already run the factory. The owner
    // deletes it as its child.
    new PopupOwnerMark(owner, role);
    takeOver<PopupOwner>(owner);
}

void makeAlert(QWidget* widget) {
    new AlertMark(widget);
    takeOver<AlertWidget>(widget);
}

void announceEntryOnFocus(QAbstractItemView* view) {
    // The constructor installs the event filter, so a second object would announce the entry
    // twice.
    if (!actionOf<EntryOnFocus>(view)) new EntryOnFocus(view);
}

void makePressable(QWidget* widget, QAccessible::Role role, std::function<void()> press) {
    // Meant for one call per widget: the lookup returns the first marker it finds, so the role and
    // callback of a second one would not be reached.
    new PressAction(widget, role, std::move(press));
    takeOver<PressableWidget>(widget);
}

void makeRowsPressable(QAbstractItemView* view, std::function<void(const QModelIndex&)> press,
                       int nameColumn) {
    new RowPressAction(view, std::move(press), nameColumn);
    takeOver<PressableRows>(view);
}

}  // namespace corvanta
