#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>
#include <memory>

#include "features/smart_chat/utils/smart_chat_view_logic.h"
#include "features/smart_chat/widget/smart_chat_services.h"

namespace corvanta {

class CVButton;
class Timer;

// The panel's rows: group headers and threads.
class ChatPanelModel : public QAbstractListModel {
public:
    enum Roles { HeaderRole = Qt::UserRole + 1, OpenRole, ChatIdRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void apply(std::vector<ChatPanelEntry> entries, std::optional<qint64> open, bool disabled);
    const ChatPanelEntry& at(int row) const { return entries_[row]; }

private:
    std::vector<ChatPanelEntry> entries_;
    std::optional<qint64> open_;
    bool disabled_ = false;
};

// Draws one row of the panel (`_ChatItem`): a header in small hint text, or a thread's title on
// one line, tinted when it is the open one.
class ChatItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    int hoveredRow = -1;
};

// The stored threads grouped by their last change, with the new-chat button; beside the chat
// on wide windows, inside the end drawer on narrow ones.
class SmartChatsPanel : public QWidget {
    Q_OBJECT
public:
    SmartChatsPanel(const SmartChatScreenServices& services, bool inDrawer,
                    QWidget* parent = nullptr);
    ~SmartChatsPanel() override;

    QListView* list() const { return list_; }
    CVButton* newChatButton() const { return newChat_; }
    CVButton* deleteButton() const { return delete_; }
    ChatPanelModel* model() const { return model_; }
    // Asks, then deletes the thread of that row.
    QCoro::Task<void> confirmDelete(qint64 chatId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void hoverRow(int row);

    const SmartChatScreenServices& services_;
    bool inDrawer_;
    CVButton* newChat_;
    QListView* list_;
    ChatPanelModel* model_;
    ChatItemDelegate* delegate_;
    QWidget* loading_;
    CVButton* delete_;
    std::unique_ptr<Timer> midnight_;
};

// The end drawer of the home page on the chat tab: the panel in drawer mode.
class SmartChatPanelDrawer : public QWidget {
    Q_OBJECT
public:
    SmartChatPanelDrawer(SmartChatScreenServices services, QWidget* parent = nullptr);
    SmartChatsPanel* panel() const { return panel_; }

private:
    SmartChatScreenServices services_;
    SmartChatsPanel* panel_;
};

// The home scaffold around `widget`; null outside one.
class CVScaffold;
CVScaffold* chatScaffoldOf(QWidget* widget);

}  // namespace corvanta
