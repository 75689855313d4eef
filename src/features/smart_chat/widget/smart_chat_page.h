#pragma once

#include <QDateTime>
#include <QPlainTextEdit>
#include <QWidget>
#include <optional>
#include <vector>

#include "features/smart_chat/widget/smart_chat_services.h"

class QLabel;

namespace corvanta {

class CVButton;
class CvChat;
class SmartChatsPanel;

// The text input of the AI chat: Enter sends, Shift+Enter breaks the line; the send button
// shows while there is text, the stop button while an answer runs.
class SmartChatInput : public QWidget {
    Q_OBJECT
public:
    SmartChatInput(Clock& clock, QWidget* parent = nullptr);
    QPlainTextEdit* edit() const { return edit_; }
    CVButton* sendButton() const { return send_; }
    CVButton* stopButton() const { return stop_; }
    void setInputEnabled(bool enabled);
    void setProcessing(bool processing);
    void setReason(const QString& reason);

Q_SIGNALS:
    void sendRequested(const QString& text);
    void stopRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void sendNow();
    QPlainTextEdit* edit_;
    CVButton* send_;
    CVButton* stop_;
    QLabel* reason_;
    bool enabled_ = true;
};

// The conversation: CvChat over the holder's messages, the empty and loading states, the
// typing line, the indexing banner under the newest message and the input.
class SmartChat : public QWidget {
    Q_OBJECT
public:
    SmartChat(const SmartChatScreenServices& services, bool mobile, QWidget* parent = nullptr);
    CvChat* chat() const { return chat_; }
    SmartChatInput* input() const { return input_; }

private:
    void redraw();
    // The time of the shown message at `index` in ms since the epoch, kept from the redraw
    // before while the message's time is the same: a time kept in local time is converted by the
    // C library, which looks at the zone file each time, and redraws come with every token.
    qint64 sentMs(size_t index, const QDateTime& at);
    void onLink(const std::vector<SmartChatSourceDocument>& files, const QString& link);
    const SmartChatScreenServices& services_;
    struct SentTime {
        QDateTime at;
        qint64 ms = 0;
    };
    std::vector<std::optional<SentTime>> sentTimes_;
    bool mobile_;
    CvChat* chat_;
    SmartChatInput* input_;
    bool loadingShown_ = false;
    std::optional<QString> bannerDrive_;
    bool bannerShown_ = false;
};

// One row above the conversation: the drive picker, the panel button and the app toolbar.
class SmartChatToolbar : public QWidget {
    Q_OBJECT
public:
    SmartChatToolbar(const SmartChatScreenServices& services, bool mobile,
                     QWidget* parent = nullptr);
    CVButton* panelButton() const { return panel_; }

private:
    CVButton* panel_;
};

// The AI chat page of the home screen.
class SmartChatPage : public QWidget {
    Q_OBJECT
public:
    explicit SmartChatPage(SmartChatScreenServices services, QWidget* parent = nullptr);
    ~SmartChatPage() override;
    SmartChat* conversation() const { return chat_; }
    SmartChatsPanel* panel() const { return panel_; }
    SmartChatToolbar* toolbar() const { return toolbar_; }
    const SmartChatScreenServices& services() const { return services_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    SmartChatScreenServices services_;
    SmartChatToolbar* toolbar_;
    SmartChat* chat_;
    SmartChatsPanel* panel_;
    bool mobile_ = false;
};

}  // namespace corvanta
