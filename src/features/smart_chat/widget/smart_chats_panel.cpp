/*
 * Shows the user's chats as grouped rows in a side panel or a drawer, and lets the user start,
 * open and delete them. State flows one way: a change in the cubit, or the minute timer, runs
 * refresh(), which builds rows and hands them to the model, and the delegate paints from the
 * model's roles. Clicks go the other way, as calls on the cubit, and show up once its state
 * changes. The hovered row is kept in the delegate and set through hoverRow(), which keeps the row
 * tint and the one shared delete button in step.
 */
#include "features/smart_chat/widget/smart_chats_panel.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/bind.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/scaffold.h"
#include "features/smart_chat/cubit/smart_chat_cubit.h"
#include "features/smart_chat/widget/smart_chat_glyphs.h"
#include "utils/clock.h"
#include "utils/localization.h"
#include "utils/model_rows.h"

namespace corvanta {

namespace {

constexpr int kChatPanelWidth = 250;
constexpr int kChatPanelRowHeight = 36;
constexpr int kChatPanelHeaderHeight = 26;

// A label is either a translation key, known by its "common." prefix, or finished text shown as it
// stands. Rows keep the raw label, so translation happens on each read.
QString chatGroupText(const QString& label) {
    return label.startsWith(QLatin1String("common.")) ? corvanta::tr(label) : label;
}

}  // namespace

// ---- ChatPanelModel

int ChatPanelModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent, meaning a row, has no children.
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant ChatPanelModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(entries_.size())) return {};
    const ChatPanelEntry& e = entries_[index.row()];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return e.header ? chatGroupText(*e.header) : e.chat.title.value_or(QString());
        case HeaderRole:
            return bool(e.header);
        case OpenRole:
            // An empty open_ equals no id, so no row is marked when no chat is open.
            return !e.header && open_ == e.chat.id;
        case ChatIdRole:
            return e.header ? QVariant() : QVariant(e.chat.id);
        default:
            return {};
    }
}

// Headers are enabled but not selectable, and chat rows lose both flags while the panel is busy.
// The click, hover and paint code reads ItemIsSelectable as "this chat can be used now", although
// the view itself selects nothing.
Qt::ItemFlags ChatPanelModel::flags(const QModelIndex& index) const {
    if (!heldRow(index)) return Qt::NoItemFlags;
    if (entries_[index.row()].header) return Qt::ItemIsEnabled;
    return disabled_ ? Qt::NoItemFlags : (Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

// Replaces the rows only if their content differs. A reset makes the view drop its current index
// and lay out everything again, so a change of open chat or busy state alone just repaints.
void ChatPanelModel::apply(std::vector<ChatPanelEntry> entries, std::optional<qint64> open,
                           bool disabled) {
    // The sizes are compared first because this form of std::equal reads as many items from the
    // second range as the first one holds.
    const bool sameRows = entries.size() == entries_.size() &&
                          std::equal(entries.begin(), entries.end(), entries_.begin(),
                                     [](const ChatPanelEntry& a, const ChatPanelEntry& b) {
                                         return a.header == b.header && a.chat == b.chat;
                                     });
    if (sameRows) {
        if (open == open_ && disabled == disabled_) return;
        open_ = open;
        disabled_ = disabled;
        // With no rows the last index would be row -1, so nothing is signalled.
        if (!entries_.empty()) Q_EMIT dataChanged(index(0), index(int(entries_.size()) - 1));
        return;
    }
    // The view must hear of the reset before entries_ changes, and may read the rows again only
    // after endResetModel().
    beginResetModel();
    entries_ = std::move(entries);
    open_ = open;
    disabled_ = disabled;
    endResetModel();
}

// ---- ChatItemDelegate

QSize ChatItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    return {option.rect.width(), index.data(ChatPanelModel::HeaderRole).toBool()
                                     ? kChatPanelHeaderHeight
                                     : kChatPanelRowHeight};
}

void ChatItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const QWidget* list = option.widget;
    const CVThemeData& theme =
        cvThemeOf(list && list->parentWidget() ? list->parentWidget() : list);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QString text = index.data(Qt::DisplayRole).toString();
    QFont small = option.font;
    chatScaleFont(small, 0.9);
    painter->setFont(small);
    // Headers get text only, with no tint or hover. The early return needs its own restore() to
    // match the save() above.
    if (index.data(ChatPanelModel::HeaderRole).toBool()) {
        painter->setPen(theme.hint);
        painter->drawText(option.rect.adjusted(12, 4, -8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          text);
        painter->restore();
        return;
    }
    const bool enabled = index.flags() & Qt::ItemIsSelectable;
    const QRect box = option.rect.adjusted(4, 2, -4, -2);
    // The open row wins over hover, so the two tints never add up, and it stays marked while the
    // panel is busy.
    if (index.data(ChatPanelModel::OpenRole).toBool()) {
        QColor tint = theme.onSurface();
        tint.setAlphaF(0.10);
        painter->setPen(Qt::NoPen);
        painter->setBrush(tint);
        painter->drawRoundedRect(box, 8, 8);
    } else if (enabled && hoveredRow == index.row()) {
        QColor tint = theme.onSurface();
        tint.setAlphaF(0.05);
        painter->setPen(Qt::NoPen);
        painter->setBrush(tint);
        painter->drawRoundedRect(box, 8, 8);
    }
    QColor ink = theme.onSurface();
    if (!enabled) ink.setAlphaF(0.5);
    painter->setPen(ink);
    // Leaves space for the delete button on the hovered row. In a row 240 wide the box is 232, so
    // the text gets 216, or 188 when hovered: it then ends at x = 200, while the button starts at
    // 207.
    const int room = box.width() - 16 - (hoveredRow == index.row() ? 28 : 0);
    painter->drawText(box.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(small).elidedText(text, Qt::ElideRight, room));
    painter->restore();
}

// ---- SmartChatsPanel

SmartChatsPanel::SmartChatsPanel(const SmartChatScreenServices& services, bool inDrawer,
                                 QWidget* parent)
    : QWidget(parent),
      services_(services),
      inDrawer_(inDrawer),
      midnight_(services.clock.createTimer()) {
    setObjectName(inDrawer ? QStringLiteral("smartChatsDrawerPanel")
                           : QStringLiteral("smartChatsPanel"));
    setAccessibleName(corvanta::tr("smart_chat.chats_panel"));
    // The side panel is 260 wide, but paintEvent() leaves the left 10 pixels bare, so the card is
    // still 250. The left margin of 16 is that gap plus the usual 6.
    setFixedWidth(kChatPanelWidth + (inDrawer ? 0 : 10));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inDrawer ? 6 : 16, 6, 6, 6);
    newChat_ =
        new CVButton(CVButtonVariant::soft, corvanta::tr("common.new_chat"), this, &services.clock);
    newChat_->setObjectName(QStringLiteral("newChat"));
    newChat_->setAccessibleName(corvanta::tr("common.new_chat"));
    newChat_->setLeadingGlyph(chat_glyphs::newChat);
    column->addWidget(newChat_);
    loading_ = new QLabel(QString(QChar(chat_glyphs::sparkle)), this);
    QFont icons(QStringLiteral("Material Icons"));
    icons.setPixelSize(48);
    loading_->setFont(icons);
    static_cast<QLabel*>(loading_)->setAlignment(Qt::AlignCenter);
    loading_->setObjectName(QStringLiteral("chatsLoading"));
    column->addWidget(loading_, 1);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("chatThreads"));
    list_->setAccessibleName(corvanta::tr("smart_chat.chats_panel"));
    list_->setFrameShape(QFrame::NoFrame);
    // Without tracking, mouse moves arrive only while a button is held down, and hovering would
    // not work.
    list_->setMouseTracking(true);
    list_->setUniformItemSizes(false);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    model_ = new ChatPanelModel(list_);
    delegate_ = new ChatItemDelegate(list_);
    list_->setModel(model_);
    list_->setItemDelegate(delegate_);
    list_->viewport()->installEventFilter(this);
    column->addWidget(list_, 1);
    // As a child of the viewport the button shares its coordinates with visualRect() and floats
    // above the rows.
    delete_ = new CVButton(CVButtonVariant::text, list_->viewport(), &services.clock);
    delete_->setObjectName(QStringLiteral("deleteChat"));
    delete_->setAccessibleName(corvanta::tr("smart_chat.delete"));
    delete_->setToolTip(corvanta::tr("smart_chat.delete"));
    delete_->setChildGlyph(chat_glyphs::bin);
    delete_->setGlyphSize(16);
    delete_->hide();
    connect(newChat_, &QAbstractButton::clicked, this, [this] {
        services_.cubit.openNewChat();
        if (inDrawer_ && services_.closeEndDrawer) services_.closeEndDrawer();
    });
    connect(list_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // Headers are enabled, so the view reports clicks on them too.
        if (!(index.flags() & Qt::ItemIsSelectable)) return;
        // This is a copy, because selecting a chat can lead to refresh(), which may replace the
        // rows in the model.
        const ChatModel chat = model_->at(index.row()).chat;
        services_.cubit.selectChat(chat);
        // The queued call lets the list finish handling the click before the drawer closes, and it
        // is dropped if the panel is destroyed first.
        if (inDrawer_ && services_.closeEndDrawer)
            QMetaObject::invokeMethod(
                this, [this] { services_.closeEndDrawer(); }, Qt::QueuedConnection);
    });
    connect(delete_, &QAbstractButton::clicked, this, [this] {
        if (delegate_->hoveredRow < 0 || delegate_->hoveredRow >= model_->rowCount()) return;
        confirmDelete(model_->at(delegate_->hoveredRow).chat.id);
    });
    // Scrolling moves the rows under a still pointer, so the hover is cleared until the mouse
    // moves again.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { hoverRow(-1); });
    // Binding and timer come last because refresh() uses the widgets, model and delegate built
    // above.
    cv::bind(services.cubit, this, [this](const SmartChatState&) { refresh(); });
    // The groups move on at midnight: the list is drawn again every minute.
    midnight_->start(std::chrono::minutes(1), true, [this] { refresh(); });
}

SmartChatsPanel::~SmartChatsPanel() = default;

void SmartChatsPanel::refresh() {
    const SmartChatState& s = services_.cubit.state();
    const bool busy = s.aiProcessing || s.messagesLoading;
    newChat_->setVariant(s.selectedChatId ? CVButtonVariant::text : CVButtonVariant::soft);
    newChat_->setEnabled(!busy);
    loading_->setVisible(s.chatsLoading);
    list_->setVisible(!s.chatsLoading);
    // Most minute ticks give equal rows, and apply() then returns without touching the view.
    model_->apply(chatPanelEntries(s.chats, services_.clock.now()), s.selectedChatId, busy);
    if (busy) hoverRow(-1);
}

void SmartChatsPanel::paintEvent(QPaintEvent*) {
    if (inDrawer_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(cvThemeOf(this).card);
    painter.drawRoundedRect(rect().adjusted(10, 0, 0, 0), 10, 10);
}

// Takes -1 for no row. A header, or any row while the panel is busy, is turned into -1 as well,
// which hides the button.
void SmartChatsPanel::hoverRow(int row) {
    if (row >= 0 && !(model_->flags(model_->index(row)) & Qt::ItemIsSelectable)) row = -1;
    if (delegate_->hoveredRow == row) return;
    delegate_->hoveredRow = row;
    list_->viewport()->update();
    if (row < 0) {
        delete_->hide();
        return;
    }
    const QRect r = list_->visualRect(model_->index(row));
    // Centres the 28 pixel button in the row: at a height of 36 it sits 4 pixels below the top.
    delete_->setGeometry(r.right() - 32, r.top() + (r.height() - 28) / 2, 28, 28);
    delete_->show();
    delete_->raise();
}

// Mouse events of a list view go to its viewport, so hover is followed there. The events are only
// watched and still reach the list.
bool SmartChatsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            const QModelIndex index = list_->indexAt(pos);
            hoverRow(index.isValid() && !index.data(ChatPanelModel::HeaderRole).toBool()
                         ? index.row()
                         : -1);
        } else if (event->type() == QEvent::Leave) {
            // The row stays hovered while the pointer is on the delete button, which would
            // otherwise vanish before it could be clicked.
            if (!delete_->underMouse()) hoverRow(-1);
        }
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> SmartChatsPanel::confirmDelete(qint64 chatId) {
    // The panel may be destroyed while the dialog is open; this pointer then turns null.
    QPointer<SmartChatsPanel> self(this);
    std::optional<ChatModel> chat;
    // Copies the chat, since the cubit's list can change during the wait. If the id is no longer
    // there, nothing is asked.
    for (const ChatModel& c : services_.cubit.state().chats)
        if (c.id == chatId) chat = c;
    if (!chat) co_return;
    // Fetched before the wait, so that no member of the panel is needed afterwards.
    SmartChatCubit* cubit = &services_.cubit;
    const QString message =
        corvanta::tr("smart_chat.delete_confirm", {chat->title.value_or(QString())});
    const QString title = corvanta::tr("smart_chat.delete_title");
    const auto answer = co_await showConfirmDialog(this, message, title);
    // Anything other than a clear yes leaves the chat alone.
    if (!self || answer != true) co_return;
    co_await cubit->deleteChat(*chat);
}

// ---- SmartChatPanelDrawer

CVScaffold* chatScaffoldOf(QWidget* widget) {
    // The search starts at the widget itself and gives null if no scaffold is found above it.
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* scaffold = qobject_cast<CVScaffold*>(w)) return scaffold;
    return nullptr;
}

SmartChatPanelDrawer::SmartChatPanelDrawer(SmartChatScreenServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("smartChatPanelDrawer"));
    // A callback from the caller is kept. The default looks for the scaffold at closing time, so
    // the drawer may be placed in one after construction, and it does nothing without one. It has
    // to be set before the panel below receives the services.
    if (!services_.closeEndDrawer)
        services_.closeEndDrawer = [this] {
            if (CVScaffold* scaffold = chatScaffoldOf(this)) scaffold->closeDrawers();
        };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    panel_ = new SmartChatsPanel(services_, true, this);
    column->addWidget(panel_);
}

}  // namespace corvanta
