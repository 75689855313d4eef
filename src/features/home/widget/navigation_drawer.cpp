/*
 * Draws and runs the home screen's side drawer: tab entries on top, then a scrolling part with
 * favorites and the list of connections, plus a strip that is dragged to change the drawer's
 * width. State lives in cubits and the tabs router, and widgets act by calling into those. A drag
 * on the strip sends pixel deltas to the resize cubit, whose change signal makes the drawer fix
 * its new width. Connections flow from the libraries cubit through a list model to the view, and a
 * press or a reorder goes back to the cubit instead of editing the model's rows.
 */
#include "features/home/widget/navigation_drawer.h"

#include <QDebug>
#include <QDragEnterEvent>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

#include "corvanta_branding/logos.h"
#include "corvanta_ui/accessible_press.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/material_icons.h"
#include "corvanta_ui/paint_utils.h"
#include "corvanta_ui_auto_tabs_scaffold/auto_tabs_scaffold.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/home/cubit/drawer_resize_cubit.h"
#include "features/home/utils/home_launchers.h"
#include "models/connection_names.h"
#include "utils/clock.h"
#include "utils/localization.h"
#include "utils/logger.h"
#include "utils/model_rows.h"

namespace corvanta {

namespace {
constexpr int kHandleWidth = 3;
constexpr int kHandleHeight = 50;
constexpr int kRowHeight = 38;
constexpr int kRowGap = 4;
constexpr int kIconSize = 30;

// Paints a connection row: the kind's icon and the name, cut with an ellipsis.
class ConnectionRowDelegate : public QStyledItemDelegate {
public:
    // The list is also the delegate's QObject parent, and that alone needs the const_cast: a view
    // does not own its delegate, so parenthood is what deletes it. Through list_ the delegate only
    // reads.
    explicit ConnectionRowDelegate(const ConnectionsList& list)
        : QStyledItemDelegate(const_cast<ConnectionsList*>(&list)), list_(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (!heldRow(index)) return;
        painter->save();
        // The item is 42 high, gap included. Cutting the gap off the bottom leaves the 38 that is
        // filled and drawn on, so neighbouring fills do not touch.
        const QRect row = option.rect.adjusted(0, 0, 0, -kRowGap);
        const bool selected = list_.isSelectedRow(index.row());
        const QPalette& palette = option.palette;
        if (selected || (option.state & QStyle::State_MouseOver)) {
            QColor fill = palette.color(QPalette::Highlight);
            fill.setAlphaF(selected ? 0.18f : 0.08f);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(row, 8, 8);
        }
        const QPixmap icon =
            ListTileDriveIcon::bundledIcon(index.data(ConnectionsModel::iconPathRole).toString());
        // The + 1 evens out integer rounding. For a row with top 0 and height 38, center().y() is
        // 18, so the icon starts at 18 - 15 + 1 = 4 and leaves 4 pixels above and 4 below.
        const QRect iconRect(row.left() + 10, row.center().y() - kIconSize / 2 + 1, kIconSize,
                             kIconSize);
        if (!icon.isNull())
            painter->drawPixmap(iconRect, icon.scaled(iconRect.size(), Qt::KeepAspectRatio,
                                                      Qt::SmoothTransformation));
        // The bold setting must be in place before the name is measured below, since bold text is
        // wider and the ellipsis has to be worked out with the font that is painted.
        QFont font = option.font;
        font.setBold(selected);
        painter->setFont(font);
        painter->setPen(selected ? palette.color(QPalette::Highlight)
                                 : palette.color(QPalette::WindowText));
        // The settings menu is a real widget laid over the end of the row, so the text gives up 30
        // pixels when one is there.
        const int trailing = selected && list_.trailingOf(index.row()) ? 30 : 0;
        // adjusted() takes offsets while iconRect.right() is a position, hence the subtraction of
        // row.left(). With a row at 0 and 200 wide the icon ends at 39, the text starts at 47 and
        // is 149 wide, or 119 beside a menu.
        const QRect text = row.adjusted(iconRect.right() + 8 - row.left(), 0, -trailing - 4, 0);
        const QString title = QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(),
                                                            Qt::ElideRight, text.width());
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, title);
        painter->restore();
    }
    // The same height for every row, as setUniformItemSizes in the list requires.
    // ConnectionsList::sizeHint multiplies the same sum by the row count, so the two must change
    // together.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), kRowHeight + kRowGap};
    }

private:
    const ConnectionsList& list_;
};
}  // namespace

// ---- DrawerResizeHandle

DrawerResizeHandle::DrawerResizeHandle(DrawerResizeCubit& cubit, bool left, QWidget* parent)
    : QWidget(parent), cubit_(cubit), left_(left) {
    setObjectName(left ? QStringLiteral("leftDrawerResizeHandle")
                       : QStringLiteral("rightDrawerResizeHandle"));
    setAccessibleName(corvanta::tr("home.resize_drawer"));
    // The widget is 7 pixels wide while the painted strip is 3, centred with 2 on each side, which
    // gives the mouse a wider target than what is seen.
    setFixedSize(kHandleWidth + 4, kHandleHeight);
    setCursor(Qt::SizeHorCursor);
    setAttribute(Qt::WA_Hover);
}

// A handle destroyed in the middle of a drag gets no release, so the cubit's resizing flag is
// cleared here. endDrag is not used because its repaint has no purpose on a dying widget.
DrawerResizeHandle::~DrawerResizeHandle() {
    if (lastX_) cubit_.setUserIsResizezing(false);
}

void DrawerResizeHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor color =
        highlighted_ ? palette().color(QPalette::Highlight) : palette().color(QPalette::Mid);
    if (!highlighted_) color.setAlphaF(0.5f);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF((width() - kHandleWidth) / 2.0, 0, kHandleWidth, height()), 10,
                            10);
}

void DrawerResizeHandle::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    highlighted_ = true;
    update();
}

void DrawerResizeHandle::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // While the width changes the pointer can leave the strip, and the highlight stays on for the
    // whole drag. endDrag sets it afresh from the pointer's real place.
    if (cubit_.state().userIsResizing) return;
    highlighted_ = false;
    update();
}

void DrawerResizeHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // A set lastX_ is what marks a drag as running: moves are ignored without it, and endDrag and
    // the destructor test it.
    lastX_ = event->globalPosition().x();
    cubit_.setUserIsResizezing(true);
    highlighted_ = true;
    update();
}

void DrawerResizeHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!lastX_) return;
    // Global coordinates are used because the handle can itself move as the drawer's width
    // changes, which would distort local ones. Each move sends only the step since the last: going
    // from 500 to 507 sends 7, and a further move to 505 sends -2.
    const double x = event->globalPosition().x();
    const double dx = x - *lastX_;
    lastX_ = x;
    if (left_)
        cubit_.updateLeftDrawer(dx);
    else
        cubit_.updateRightDrawer(dx);
}

void DrawerResizeHandle::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    endDrag();
}

void DrawerResizeHandle::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    endDrag();
}

// Both events end the drag and are still passed on to the base class.
bool DrawerResizeHandle::event(QEvent* event) {
    // The grab can go without a release (a popup, another window, the window losing focus).
    if (event->type() == QEvent::UngrabMouse || event->type() == QEvent::WindowDeactivate)
        endDrag();
    return QWidget::event(event);
}

// One drag can reach this several times, for instance through the release and then the loss of the
// grab. The first call clears lastX_, so the later ones return at once and the cubit hears of the
// end once.
void DrawerResizeHandle::endDrag() {
    if (!lastX_) return;
    lastX_.reset();
    cubit_.setUserIsResizezing(false);
    highlighted_ = underMouse();
    update();
}

// ---- NaviagtionItem

NaviagtionItem::NaviagtionItem(Options options, QWidget* parent)
    : QWidget(parent),
      title_(options.title),
      selected_(options.selected),
      button_(
          new CVButton(options.selected ? CVButtonVariant::soft : CVButtonVariant::text, this)) {
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    button_->setAccessibleName(title_);
    button_->setLeadingGlyph(options.leadingGlyph);
    if (!options.selected) button_->setColor(palette().color(QPalette::WindowText));
    QFont font = button_->font();
    font.setBold(options.selected);
    button_->setFont(font);
    button_->setEnabled(!options.disabled);
    if (options.disabled) {
        // Dimmed: the feature behind the entry is not there yet.
        auto* dim = new QGraphicsOpacityEffect(button_);
        // The effect belongs to the button after setGraphicsEffect. It dims the button only, so a
        // trailing widget keeps its own look and its own enabled state.
        dim->setOpacity(0.4);
        button_->setGraphicsEffect(dim);
    }
    // A dimmed entry still names itself: the tooltip carries the title.
    button_->setToolTip(title_);
    button_->setText(title_);
    button_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button_->setMinimumWidth(60);
    // The callback is copied into the connection because options ends with the constructor.
    // Without a callback the button is left unconnected.
    if (options.onTap)
        connect(button_, &QAbstractButton::clicked, this, [tap = options.onTap] { tap(); });
    row->addWidget(button_, 1);
    if (options.trailing) {
        // The item becomes the parent and so the owner of the trailing widget, which callers can
        // therefore create without one.
        options.trailing->setParent(this);
        row->addWidget(options.trailing, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
}

// Returns the text as displayed, which may be cut with an ellipsis; title_ keeps the full one.
QString NaviagtionItem::shownTitle() const {
    return button_->text();
}

void NaviagtionItem::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    elide();
}

// Starts from title_ each time and not from the text shown, so a widened item gets its full title
// back. A button 200 wide leaves 149 for the text; one 60 wide would leave 9, and the floor of 20
// applies.
void NaviagtionItem::elide() {
    // Room for the icon and the inner spacing of the button.
    const int room = std::max(20, button_->width() - 10 - 24 - 10 - 7);
    button_->setText(QFontMetrics(button_->font()).elidedText(title_, Qt::ElideRight, room));
}

// The launcher is looked up once to decide whether the entry is enabled. The press handler keeps a
// reference to launchers, so that object must outlive the button.
SmartUplaodMenuButton::SmartUplaodMenuButton(const HomeLaunchers& launchers, QWidget* parent)
    : NaviagtionItem(Options{corvanta::tr("file_manager.toolbar.smartUpload"), false,
                             !launchers.has(QString::fromLatin1(HomeLaunchers::smartUpload)),
                             [&launchers] {
                                 launchers.launch(QString::fromLatin1(HomeLaunchers::smartUpload));
                             },
                             home_glyphs::autoAwesome, nullptr},
                     parent) {
    setObjectName(QStringLiteral("smartUploadEntry"));
}

// ---- ConnectionsModel

ConnectionsModel::ConnectionsModel(DocumentLibrariesCubit& libraries, QObject* parent)
    : QAbstractListModel(parent), libraries_(libraries) {
    reload();
    connect(&libraries_, &CubitBase::changed, this, [this] {
        auto next = libraries_.state().connectionsFiltered();
        // The libraries cubit also signals changes that leave the filtered connections alone, such
        // as a new selection. Those stop here and the views hear nothing.
        if (next == rows_) return;
        // The same connections in the same order with a record changed (a name, a sign-in's
        // details): the rows change in place, so that what sits on a row stays, the settings
        // menu open on it among them. A reset would drop it.
        const auto sameConnection = [](const TenantInfo& a, const TenantInfo& b) {
            return a.tenantId == b.tenantId && a.keyText() == b.keyText();
        };
        // With rows A and B, a renamed A passes this test and updates in place. A swap to B, A, or
        // an added or removed row, fails it and resets the model.
        if (!rows_.empty() &&
            std::equal(next.begin(), next.end(), rows_.begin(), rows_.end(), sameConnection)) {
            rows_ = std::move(next);
            // All rows are reported, not just the changed ones: data() hands the whole list to
            // connectionListName, so another connection's record may affect a row's name.
            Q_EMIT dataChanged(index(0), index(rowCount() - 1));
            return;
        }
        reload();
    });
}

void ConnectionsModel::reload() {
    beginResetModel();
    rows_ = libraries_.state().connectionsFiltered();
    endResetModel();
}

int ConnectionsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// Gives -1 when the connection is no longer listed, which callers must check before using the row.
int ConnectionsModel::rowOf(const QString& tenantId) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].tenantId == tenantId) return static_cast<int>(i);
    return -1;
}

QVariant ConnectionsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TenantInfo& connection = rows_.at(static_cast<size_t>(index.row()));
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
        case Qt::AccessibleTextRole:
            return connectionListName(connection, rows_);
        case tenantIdRole:
            return connection.tenantId;
        case iconPathRole:
            return connection.iconPath();
        case itemKeyRole:
            return connection.tenantId + u'-' + connection.keyText();
        default:
            return {};
    }
}

Qt::ItemFlags ConnectionsModel::flags(const QModelIndex& index) const {
    // The invalid index, which stands for the list itself, accepts drops too. Without that a row
    // could not be dropped in a gap or past the end.
    const Qt::ItemFlags base = QAbstractListModel::flags(index) | Qt::ItemIsDropEnabled;
    return index.isValid() ? base | Qt::ItemIsDragEnabled : base;
}

QStringList ConnectionsModel::mimeTypes() const {
    return {QString::fromLatin1(kMimeType)};
}

QMimeData* ConnectionsModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    // The payload is the row number as decimal text, taken from the first index only. The caller
    // owns the returned object.
    data->setData(QString::fromLatin1(kMimeType), QByteArray::number(indexes.first().row()));
    return data;
}

bool ConnectionsModel::dropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                    const QModelIndex& parent) {
    if (!data || !data->hasFormat(QString::fromLatin1(kMimeType))) return false;
    bool ok = false;
    const int from = data->data(QString::fromLatin1(kMimeType)).toInt(&ok);
    const int count = rowCount();
    if (!ok || from < 0 || from >= count) return false;
    // The drop position is the gap between rows (the end after the last one).
    int to = row >= 0 ? row : (parent.isValid() ? parent.row() : count);
    // The registry takes the gap's index before the row leaves its place.
    to = std::clamp(to, 0, count);
    // The gaps on both sides of a row leave it where it is: row 1 dropped in gap 1 or gap 2
    // changes nothing.
    if (to == from || to == from + 1) return false;
    libraries_.reorderWorkspace(from, to);
    // Returns false even after a reorder, as no rows were inserted here. rows_ is replaced only
    // from the cubit's state, when it signals a change.
    return false;
}

// ---- ConnectionsList

ConnectionsList::ConnectionsList(const HomeContext& context, TabsRouter& tabs,
                                 std::function<void()> onPressed, bool scrollable, QWidget* parent)
    : QListView(parent),
      context_(context),
      tabs_(tabs),
      onPressed_(std::move(onPressed)),
      scrollable_(scrollable),
      model_(new ConnectionsModel(context.libraries, this)),
      hoverTimer_(context.clock.createTimer()) {
    setObjectName(QStringLiteral("connectionsList"));
    setAccessibleName(corvanta::tr("file_manager.workspace.title"));
    setModel(model_);
    setItemDelegate(new ConnectionRowDelegate(*this));
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // After a move action the view may remove the dragged row from the model by itself. With a
    // copy it leaves the rows alone, and the new order comes from the libraries cubit.
    setDefaultDropAction(Qt::CopyAction);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (!scrollable_) setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    const auto press = [this](const QModelIndex& index) {
        if (index.isValid()) onItemPressed(model_->connection(index.row()));
    };
    connect(this, &QAbstractItemView::clicked, this, press);
    // Screen readers press a row as a click does.
    makeRowsPressable(this, press);
    // A reset makes the view drop the widgets sitting on its rows, so the settings menu has to be
    // put back.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { refresh(); });
    // Needed besides the reset, since a new selection moves the menu without touching the rows.
    // The model connected to this signal earlier, in its own constructor, and Qt runs slots in
    // connection order, so refresh sees the updated rows.
    connect(&context_.libraries, &CubitBase::changed, this, [this] { refresh(); });
    refresh();
}

ConnectionsList::~ConnectionsList() = default;

bool ConnectionsList::isSelectedRow(int row) const {
    // Rows belong to tab 0. While another tab is active no connection counts as selected, even
    // though the cubit still holds one.
    if (tabs_.activeIndex() != 0 || row < 0 || row >= model_->rowCount()) return false;
    const auto selected = context_.libraries.state().selectedConnection();
    return selected && selected->tenantId == model_->connection(row).tenantId;
}

QWidget* ConnectionsList::trailingOf(int row) const {
    return indexWidget(model_->index(row));
}

void ConnectionsList::onItemPressed(const TenantInfo& connection) {
    logger().d(QStringLiteral("Connection pressed: ") + connection.tenantId);
    context_.libraries.setSelectedWorkspace(connection);
    tabs_.setActiveIndex(0);
    if (onPressed_) onPressed_();
}

void ConnectionsList::refresh() {
    // The settings menu sits at the end of the selected connection only.
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QModelIndex index = model_->index(row);
        const bool wanted = isSelectedRow(row) && context_.workspaceMenu;
        QWidget* existing = indexWidget(index);
        // A widget already in place is kept, not rebuilt, so a menu that is open survives a
        // refresh. The view takes ownership of the holder, and setting null further down removes
        // it.
        if (wanted && !existing) {
            auto* holder = new QWidget;
            auto* layout = new QHBoxLayout(holder);
            // The bottom margin equals the gap under the row, so the menu is centred on the
            // painted part of the item.
            layout->setContentsMargins(0, 0, 4, kRowGap);
            layout->addStretch(1);
            if (QWidget* menu = context_.workspaceMenu(model_->connection(row), holder))
                layout->addWidget(menu);
            holder->setAttribute(Qt::WA_TransparentForMouseEvents, false);
            setIndexWidget(index, holder);
        } else if (!wanted && existing) {
            setIndexWidget(index, nullptr);
        }
    }
    // sizeHint depends on the number of rows, so the surrounding layout has to ask for it again.
    updateGeometry();
    viewport()->update();
}

QSize ConnectionsList::sizeHint() const {
    // Takes only the height of its items.
    const int rows = model_->rowCount();
    // Three rows give 3 * 42 = 126 plus the frame. A list that does not scroll relies on this
    // height to show all its rows inside the drawer's scroll area.
    return {QListView::sizeHint().width(), rows * (kRowHeight + kRowGap) + 2 * frameWidth()};
}

// Starts the wait that opens a connection when something is held over it. Further moves on the
// same row return early and do not restart the wait; any other row stops it, and -1 only cancels.
void ConnectionsList::hoverRow(int row) {
    if (row == hoverRow_) return;
    hoverRow_ = row;
    hoverTimer_->stop();
    if (row < 0 || isSelectedRow(row)) return;
    // The id is kept and not the row, because the list can change during the wait. When it ends
    // the row is looked up again, and nothing opens if the connection is gone.
    const QString tenantId = model_->connection(row).tenantId;
    hoverTimer_->start(std::chrono::milliseconds(kLongHoverMs), false, [this, tenantId] {
        // Forgets the row so that hovering it again can start a new wait.
        hoverRow_ = -1;
        const int now = model_->rowOf(tenantId);
        if (now >= 0) onItemPressed(model_->connection(now));
    });
}

void ConnectionsList::dragHoverAt(std::optional<QPoint> viewportPos) {
    // A point below the last row gives an invalid index, whose row is -1, so it cancels just as no
    // point at all does.
    hoverRow(viewportPos ? indexAt(*viewportPos).row() : -1);
}

void ConnectionsList::dragEnterEvent(QDragEnterEvent* event) {
    QListView::dragEnterEvent(event);
    // Something dragged from elsewhere is not taken here, but may open a connection.
    if (!event->mimeData()->hasFormat(QString::fromLatin1(ConnectionsModel::kMimeType)))
        event->accept();
}

void ConnectionsList::dragMoveEvent(QDragMoveEvent* event) {
    const bool reorder =
        event->mimeData()->hasFormat(QString::fromLatin1(ConnectionsModel::kMimeType));
    if (reorder) {
        QListView::dragMoveEvent(event);
        return;
    }
    dragHoverAt(event->position().toPoint());
    event->ignore();
}

void ConnectionsList::dragLeaveEvent(QDragLeaveEvent* event) {
    hoverRow(-1);
    QListView::dragLeaveEvent(event);
}

void ConnectionsList::dropEvent(QDropEvent* event) {
    hoverRow(-1);
    QListView::dropEvent(event);
}

// ---- ConnectionsNavigationDrawer

QWidget* buildDrawerSectionTitle(const QString& title, std::optional<char16_t> actionGlyph,
                                 std::function<void()> action, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 5, 0, 4);
    row->setSpacing(4);
    auto* label = new QLabel(title, box);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font = cv::scaledFont(font, 1.25);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    row->addWidget(label, 1);
    if (actionGlyph) {
        auto* button = new CVButton(CVButtonVariant::text, box);
        button->setChildGlyph(*actionGlyph);
        button->setAccessibleName(title);
        if (action) QObject::connect(button, &QAbstractButton::clicked, box, std::move(action));
        row->addWidget(button);
    }
    return box;
}

ConnectionsNavigationDrawer::ConnectionsNavigationDrawer(const HomeContext& context,
                                                         TabsRouter& tabs, QWidget* parent)
    : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("connectionsNavigationDrawer"));
    setAccessibleName(corvanta::tr("home.navigation"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("drawerHeader"));
    header->setFixedHeight(150);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(40, 40, 40, 17);
    auto* logo = new CorvantaLogo(header);
    logo->setAccessibleName(QStringLiteral("Corvanta"));
    headerLayout->addWidget(logo);
    column->addWidget(header);

    auto* entries = new QVBoxLayout;
    entries->setContentsMargins(10, 0, 6, 0);
    entries->setSpacing(4);
    // Read once, because an entry takes its highlight when it is built.
    const int active = tabs.activeIndex();
    // The tab number indexes kHomeTabRoutes and is also what the router is given, so both must
    // keep the same order. An entry is dimmed when hasTabPage is not set or denies the route. The
    // press handler holds a reference to tabs, which must outlive the drawer.
    const auto tabEntry = [&](const char* name, const QString& title, char16_t glyph, int tab,
                              QWidget* trailing) {
        const QString route = QString::fromLatin1(kHomeTabRoutes[tab]);
        const bool enabled = context_.hasTabPage && context_.hasTabPage(route);
        std::function<void()> tap = [&tabs, tab] { tabs.setActiveIndex(tab); };
        // The global search is entered through its own checks, after the press.
        if (tab == 1 && context_.enterSmartSearch)
            tap = [this] {
                // Queued, so the button finishes handling its click before the search opens. With
                // the drawer as the receiver, the call is dropped if the drawer is destroyed
                // first.
                QMetaObject::invokeMethod(
                    this, [this] { context_.enterSmartSearch(this); }, Qt::QueuedConnection);
            };
        auto* item = new NaviagtionItem(
            {title, active == tab, !enabled, std::move(tap), glyph, trailing}, this);
        item->setObjectName(QString::fromLatin1(name));
        entries->addWidget(item);
    };
    entries->addSpacing(4);
    tabEntry("smartChatEntry", corvanta::tr("smart_chat.title"), home_glyphs::chat, 3, nullptr);
    tabEntry("globalSearchEntry", corvanta::tr("common.global_search"), icons::search, 1, nullptr);
    entries->addWidget(new SmartUplaodMenuButton(context_.launchers, this));
    // Created without a parent, as the task board entry adopts it as its trailing widget. Its
    // enabled state comes from the launcher, separately from the entry's own.
    auto* createBoard = new CVButton(CVButtonVariant::text);
    createBoard->setObjectName(QStringLiteral("createTaskBoardButton"));
    createBoard->setChildGlyph(icons::add);
    createBoard->setAccessibleName(corvanta::tr("task_board.titel") + QStringLiteral(" +"));
    const QString createName = QString::fromLatin1(HomeLaunchers::createTaskBoard);
    createBoard->setEnabled(context_.launchers.has(createName));
    createBoard->setToolTip(createBoard->accessibleName());
    connect(createBoard, &QAbstractButton::clicked, this, [this, createName] {
        qDebug().noquote() << "Create Task in navigation pressed";
        context_.launchers.launch(createName);
    });
    tabEntry("taskBoardEntry", corvanta::tr("task_board.titel"), icons::viewKanban, 2, createBoard);
    entries->addSpacing(10 - 4);
    column->addLayout(entries);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("drawerScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(10, 0, 6, 0);
    contentColumn->setSpacing(0);
    // The section is optional twice over: the builder may not be set, and it may return null.
    if (context_.favoritesSection)
        if (QWidget* favorites = context_.favoritesSection(content))
            contentColumn->addWidget(favorites);
    contentColumn->addWidget(buildDrawerSectionTitle(corvanta::tr("file_manager.workspace.title"),
                                                     std::nullopt, nullptr, content));
    // Built as not scrollable, so the list takes its full height and the outer area scrolls it
    // together with the favorites and the add button.
    list_ = new ConnectionsList(context_, tabs, nullptr, false, content);
    contentColumn->addWidget(list_);
    contentColumn->addSpacing(4);
    auto* add = new CVButton(CVButtonVariant::text, content);
    add->setObjectName(QStringLiteral("addConnectionButton"));
    add->setChildGlyph(icons::add);
    add->setAccessibleName(corvanta::tr("file_manager.workspace.create"));
    add->setToolTip(corvanta::tr("file_manager.workspace.create"));
    add->setEnabled(static_cast<bool>(context_.addConnection));
    connect(add, &QAbstractButton::clicked, this, [this] {
        if (context_.addConnection) context_.addConnection();
    });
    add_ = add;
    contentColumn->addWidget(add, 0, Qt::AlignLeft);
    contentColumn->addSpacing(10);
    contentColumn->addStretch(1);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    // Sets the starting width; the connection below handles only later changes.
    applyWidth();
    connect(&context_.drawerResize, &CubitBase::changed, this, [this] { applyWidth(); });
}

void ConnectionsNavigationDrawer::applyWidth() {
    const int width = static_cast<int>(context_.drawerResize.state().leftDrawer);
    // The resize state also carries the resizing flag, so a change may arrive with the same width
    // and is then skipped. minimumWidth is compared as well because the width can match by chance
    // before it has been fixed. The cast drops fractions: 280.7 gives 280.
    if (width != this->width() || minimumWidth() != width) setFixedWidth(width);
}

QSize ConnectionsNavigationDrawer::sizeHint() const {
    return {static_cast<int>(context_.drawerResize.state().leftDrawer), 600};
}

NaviagtionItem* ConnectionsNavigationDrawer::entry(const QString& objectName) const {
    // Gives null for an unknown name and also for a child of another kind, such as
    // createTaskBoardButton, which is a plain CVButton.
    return dynamic_cast<NaviagtionItem*>(findChild<QWidget*>(objectName));
}

}  // namespace corvanta
