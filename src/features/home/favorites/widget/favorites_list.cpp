/*
 * Shows the favourites as rows that can be pressed, dragged to a new place and given a hover menu.
 * The model holds its own copy of the favourites state and compares each new state with it, so an
 * edited entry refreshes its rows while a changed order resets the model. The view handles the
 * mouse itself: a release on the pressed row opens the entry, and a move beyond the drag distance
 * starts a drag instead. A drop only passes key, source row and target index to the favourites
 * holder; the rows here move when a new state arrives through the binding.
 */
#include "features/home/favorites/widget/favorites_list.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/bind.h"
#include "corvanta_ui/icon_cache.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/home/favorites/cubit/favorites_cubit.h"
#include "features/home/favorites/cubit/smart_search_favorites.h"
#include "features/home/favorites/widget/favorites_menu.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

constexpr char16_t kFolderStarGlyph = 0xe617;   // folder_special
constexpr char16_t kSavedSearchGlyph = 0xea11;  // saved_search
constexpr int kFavoriteIconSize = 20;
constexpr int kMenuWidth = 32;

// An entry: its icon and its elided title; dimmed while it cannot be opened here.
class FavoriteDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // An empty row keeps its height but paints nothing, not even the hover.
        if (index.data(FavoritesListModel::EmptyRole).toBool()) return;
        const auto* view = qobject_cast<const QWidget*>(option.widget);
        const CVThemeData& theme = cvThemeOf(view);
        p->save();
        if (option.state & QStyle::State_MouseOver) {
            QColor hover = option.palette.color(QPalette::Text);
            hover.setAlphaF(0.06);
            p->setPen(Qt::NoPen);
            p->setBrush(hover);
            p->drawRoundedRect(QRectF(option.rect).adjusted(2, 0, -2, 0), 8, 8);
        }
        // Set after the hover background, so only the icon and the title are dimmed.
        if (index.data(FavoritesListModel::DimmedRole).toBool()) p->setOpacity(0.45);
        const bool folder = index.data(FavoritesListModel::KindRole).toInt() ==
                            int(FavoriteModel::Kind::fileManager);
        const QPixmap icon = cv::materialIcon(folder ? kFolderStarGlyph : kSavedSearchGlyph,
                                              kFavoriteIconSize, theme.primaryColor());
        // The right side stays clear for the hover menu. In a row 300 wide the content is 300 - 12
        // - 36 = 252 wide, and the title starts at 44 with 220 pixels before it is elided.
        const QRect r = option.rect.adjusted(12, 0, -kMenuWidth - 4, 0);
        p->drawPixmap(r.left(), r.top() + (r.height() - kFavoriteIconSize) / 2, icon);
        const QRect text = r.adjusted(kFavoriteIconSize + 12, 0, 0, 0);
        p->setFont(cvFont(CVTextStyle::mediumBody));
        // The window's text colour: the app's theme sets the palette.
        p->setPen(option.palette.color(QPalette::Text));
        const QString title = index.data(Qt::DisplayRole).toString();
        p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                    p->fontMetrics().elidedText(title, Qt::ElideRight, text.width()));
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), FavoritesList::kRowHeight};
    }
};

}  // namespace

// Yields one span from the first to the last differing row. If rows 1 and 3 of five differ, the
// result is {changed, 1, 3}, and row 2 is refreshed along with them.
FavoritesListChange favoritesListChange(const FavoritesState& before, const FavoritesState& after) {
    if (before.favoritesOrder != after.favoritesOrder) return {FavoritesListChange::reset, 0, -1};
    FavoritesListChange change;
    for (int row = 0; row < int(after.favoritesOrder.size()); ++row) {
        const FavoriteModel* a = before.at(row);
        const FavoriteModel* b = after.at(row);
        // Two empty rows or two equal favourites count as unchanged; a row that gains or loses its
        // entry counts as changed.
        if ((a == nullptr) == (b == nullptr) && (!a || *a == *b)) continue;
        if (change.kind == FavoritesListChange::none)
            change = {FavoritesListChange::changed, row, row};
        change.last = row;
    }
    return change;
}

FavoritesListModel::FavoritesListModel(FavoritesViewServices services, QObject* parent)
    : QAbstractListModel(parent), services_(std::move(services)) {
    cv::bind(services_.favorites, this, [this](const FavoritesState& s) { apply(s); });
    // Whether an entry can be opened follows the connected libraries and the loaded views.
    const auto reachChanged = [this] {
        // An empty list has no valid first and last index to report. Only DimmedRole is named,
        // since the favourites themselves are the same.
        if (!shown_.favoritesOrder.isEmpty())
            Q_EMIT dataChanged(index(0), index(rowCount() - 1), {DimmedRole});
    };
    if (services_.libraries) connect(services_.libraries, &CubitBase::changed, this, reachChanged);
    if (const auto* search = services_.favorites.smartSearch())
        if (CubitBase* views = search->viewChanges())
            connect(views, &CubitBase::changed, this, reachChanged);
}

void FavoritesListModel::apply(const FavoritesState& next) {
    const FavoritesListChange c = favoritesListChange(shown_, next);
    switch (c.kind) {
        case FavoritesListChange::none:
            // The states can still differ here, by an entry whose key is not in the order. The
            // copy is taken over without a signal because no row shows it.
            shown_ = next;
            break;
        case FavoritesListChange::reset:
            // The old rows have to stay in place until the reset has begun; the new state goes in
            // between the two calls.
            beginResetModel();
            shown_ = next;
            endResetModel();
            break;
        case FavoritesListChange::changed:
            shown_ = next;
            Q_EMIT dataChanged(index(c.first), index(c.last));
            break;
    }
}

int FavoritesListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(shown_.favoritesOrder.size());
}

QVariant FavoritesListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const FavoriteModel* favorite = shown_.at(index.row());
    // These two roles are answered before the null check because they also hold for an empty row,
    // which returns an invalid value for the others.
    switch (role) {
        case KeyRole:
            return shown_.favoritesOrder[index.row()];
        case EmptyRole:
            return favorite == nullptr;
    }
    if (!favorite) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return favorite->displayName();
        case Qt::ToolTipRole: {
            // Asks for the role the delegate paints by, so the tip and the dimming agree.
            const bool dimmed = data(index, DimmedRole).toBool();
            return dimmed ? favorite->displayName() + QStringLiteral(" — ") +
                                corvanta::tr("favorites.unavailable")
                          : favorite->displayName();
        }
        case KindRole:
            return int(favorite->kind());
        case DimmedRole:
            // Worked out at each request and never stored, so a change in the libraries or views
            // only needs the dataChanged signal sent by the constructor's connections.
            return favoriteReach(*favorite,
                                 services_.libraries ? &services_.libraries->state() : nullptr,
                                 services_.favorites.smartSearch()) != FavoriteReach::openable;
    }
    return {};
}

Qt::ItemFlags FavoritesListModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || !shown_.at(index.row())) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
}

FavoritesList::FavoritesList(FavoritesViewServices services, bool scrollable,
                             std::function<void()> closeSheet, QWidget* parent)
    : QListView(parent),
      services_(services),
      model_(new FavoritesListModel(services, this)),
      menu_(new FavoritesMenu(services.favorites, viewport())),
      scrollable_(scrollable),
      closeSheet_(std::move(closeSheet)) {
    setAccessibleName(corvanta::tr("favorites.list"));
    setModel(model_);
    setItemDelegate(new FavoriteDelegate(this));
    // QListView pads each item on all sides, so half the spacing gives the full kSpacing between
    // two rows.
    setSpacing(kSpacing / 2);
    setUniformItemSizes(true);
    // Without tracking, `entered` would come only while a mouse button is down, and hovering would
    // show no menu.
    setMouseTracking(true);
    setAcceptDrops(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    if (!scrollable_) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    menu_->hide();
    connect(this, &QAbstractItemView::entered, this,
            [this](const QModelIndex& index) { showMenuAt(index.row()); });
    // After a reset the row under the menu may hold another favourite, so the menu goes until the
    // pointer enters a row again. A plain change keeps the order and thereby the row count, so the
    // height needs no update then.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        menu_->hide();
        fitHeight();
    });
    // The model was built before the connection above, so rows it already has are measured here.
    fitHeight();
}

QSize FavoritesList::sizeHint() const {
    const int rows = model_->rowCount();
    // Each row counts with its spacing: three rows give 3 * (36 + 4) = 120, plus the frame.
    return {QListView::sizeHint().width(), rows * (kRowHeight + kSpacing) + 2 * frameWidth()};
}

void FavoritesList::fitHeight() {
    updateGeometry();
    // A list that does not scroll is pinned to the height of all its rows; a scrolling one leaves
    // its height to the layout.
    if (!scrollable_) setFixedHeight(sizeHint().height());
}

void FavoritesList::showMenuAt(int row) {
    const FavoriteModel* favorite = model_->favoriteAt(row);
    if (!favorite || dragging_) {
        menu_->hide();
        return;
    }
    menu_->setFavorite(*favorite);
    const QRect r = visualRect(model_->index(row));
    // The menu is a child of the viewport, so visualRect() already has the right coordinates. In a
    // row 36 high it sits 2 pixels from the top.
    menu_->setGeometry(r.right() - kMenuWidth, r.top() + (r.height() - kMenuWidth) / 2, kMenuWidth,
                       kMenuWidth);
    menu_->show();
    menu_->raise();
}

void FavoritesList::leaveEvent(QEvent* event) {
    QListView::leaveEvent(event);
    // An open popup takes the pointer out of the list; the button it belongs to has to stay
    // visible meanwhile.
    if (!menu_->menu() || !menu_->menu()->isVisible()) menu_->hide();
}

bool FavoritesList::onItemPressed(int row) {
    const FavoriteModel* favorite = model_->favoriteAt(row);
    if (!favorite) return false;
    FavoriteOpenServices open;
    open.libraries = services_.libraries;
    open.search = services_.favorites.smartSearch();
    open.toasts = services_.toasts;
    open.openFolder = services_.openFolder;
    open.closeSheet = closeSheet_;
    // A copy: opening may close the sheet that holds this list.
    return openFavorite(FavoriteModel(*favorite), open);
}

void FavoritesList::dropRow(const QString& key, int fromRow, int toRow) {
    services_.favorites.reorderFavorite(key, fromRow, toRow);
}

// The base class is not called, so its own press handling stays out of the way. A press with
// another button or beside the rows leaves -1, which rules out both opening and dragging.
void FavoritesList::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    pressedRow_ = event->button() == Qt::LeftButton && index.isValid() ? index.row() : -1;
    pressPos_ = event->position().toPoint();
    event->accept();
}

void FavoritesList::mouseMoveEvent(QMouseEvent* event) {
    if (pressedRow_ >= 0 && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - pressPos_).manhattanLength() >=
            QApplication::startDragDistance()) {
        const int row = pressedRow_;
        // Cleared before the drag, so a release that follows it does not open the entry.
        pressedRow_ = -1;
        startDrag(row);
        return;
    }
    // The base class emits `entered`, on which the hover menu depends.
    QListView::mouseMoveEvent(event);
}

void FavoritesList::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (pressedRow_ >= 0 && index.isValid() && index.row() == pressedRow_) {
        pressedRow_ = -1;
        onItemPressed(index.row());
    }
    pressedRow_ = -1;
    event->accept();
}

void FavoritesList::startDrag(int row) {
    if (!model_->favoriteAt(row)) return;
    auto* mime = new QMimeData;
    // The payload is the row number, a line feed and the key: row 2 with key "abc" gives "2\nabc".
    const QString key = model_->index(row).data(FavoritesListModel::KeyRole).toString();
    mime->setData(QString::fromLatin1(kMimeType),
                  (QString::number(row) + QLatin1Char('\n') + key).toUtf8());
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // A copy of the entry, without its menu, follows the pointer.
    const QRect r = visualRect(model_->index(row));
    menu_->hide();
    // The pixmap is sized in device pixels, yet painted in logical ones through its ratio: a 300 x
    // 36 row at ratio 2 takes 600 x 72 pixels.
    QPixmap image(r.size() * devicePixelRatioF());
    image.setDevicePixelRatio(devicePixelRatioF());
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = QRect(QPoint(0, 0), r.size());
        option.widget = this;
        itemDelegate()->paint(&p, option, model_->index(row));
    }
    drag->setPixmap(image);
    // Uses the press position, not the current one, so the image stays held at the point where it
    // was grabbed.
    drag->setHotSpot(pressPos_ - r.topLeft());
    drag->setDragCursor(QPixmap(), Qt::MoveAction);
    // exec() runs an event loop of its own and returns after the drop, so dropEvent() runs within
    // it. The flag keeps showMenuAt() from showing the menu in that time.
    dragging_ = true;
    drag->exec(Qt::MoveAction);
    dragging_ = false;
}

// The result is an insertion index from 0 to rowCount(). For a row 1 covering y 40 to 75 the
// centre is 57: y 50 gives 1, before it, and y 60 gives 2, after it.
int FavoritesList::dropIndexAt(const QPoint& pos) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) return pos.y() < 0 ? 0 : model_->rowCount();
    const QRect r = visualRect(index);
    return pos.y() < r.center().y() ? index.row() : index.row() + 1;
}

namespace {

// Only this list's own entries are dropped here.
void acceptOwnDrag(QDropEvent* event, const QObject* list) {
    // The format alone is not enough: another favourites list offers it too, and its row numbers
    // mean nothing here.
    if (event->mimeData()->hasFormat(QString::fromLatin1(FavoritesList::kMimeType)) &&
        event->source() == list)
        event->acceptProposedAction();
    else
        event->ignore();
}

}  // namespace

void FavoritesList::dragEnterEvent(QDragEnterEvent* event) {
    acceptOwnDrag(event, this);
}

void FavoritesList::dragMoveEvent(QDragMoveEvent* event) {
    // The base class would ask the model, whose flags allow no drops, so each move is answered
    // here as well.
    acceptOwnDrag(event, this);
}

void FavoritesList::dropEvent(QDropEvent* event) {
    if (event->source() != this || !event->mimeData()->hasFormat(QString::fromLatin1(kMimeType))) {
        event->ignore();
        return;
    }
    const QString payload =
        QString::fromUtf8(event->mimeData()->data(QString::fromLatin1(kMimeType)));
    // Split at the first line feed, which always ends the number; a key that contains one stays
    // whole.
    const qsizetype split = payload.indexOf(QLatin1Char('\n'));
    if (split < 0) return;
    const int from = payload.left(split).toInt();
    dropRow(payload.mid(split + 1), from, dropIndexAt(event->position().toPoint()));
    event->acceptProposedAction();
}

}  // namespace corvanta
