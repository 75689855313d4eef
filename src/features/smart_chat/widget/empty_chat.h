#pragma once

#include <QLabel>
#include <QWidget>
#include <memory>
#include <optional>

#include "corvanta_ui/button.h"
#include "features/smart_chat/widget/smart_chat_services.h"

namespace corvanta {

class Timer;

// "Smart chat" with the sparkle, centred.
class SmartChatBranding : public QWidget {
    Q_OBJECT
public:
    explicit SmartChatBranding(QWidget* parent = nullptr);
};

// The branding under a shimmer while threads, messages or drives load.
class ChatLoading : public QWidget {
    Q_OBJECT
public:
    explicit ChatLoading(Clock& clock, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    SmartChatBranding* branding_;
    std::unique_ptr<Timer> tick_;
    int phase_ = 0;
};

// The banner that says the drive is still being indexed; checks on show and every 20 seconds.
class ChatIndexingIndicator : public QWidget {
    Q_OBJECT
public:
    ChatIndexingIndicator(const SmartChatScreenServices& services, QString driveId,
                          QMargins margin = {}, QWidget* parent = nullptr);
    ~ChatIndexingIndicator() override;
    bool indexing() const { return indexing_; }
    const QString& driveId() const { return driveId_; }

private:
    QCoro::Task<void> check();
    const SmartChatScreenServices& services_;
    QString driveId_;
    bool indexing_ = false;
    std::unique_ptr<Timer> next_;
    QLabel* label_;
};

// One example prompt; a press sends it.
class ExampleMessagesItem : public CVButton {
    Q_OBJECT
public:
    ExampleMessagesItem(QString prompt, QString label, int width, int position, Clock& clock,
                        QWidget* parent = nullptr);
    const QString& prompt() const { return prompt_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString prompt_;
    QString label_;
};

// The four example prompts in cards, two per row from 650 pixels on.
class ExampleMessages : public QWidget {
    Q_OBJECT
public:
    ExampleMessages(SmartChatCubit& cubit, Clock& clock, QWidget* parent = nullptr);
    QList<ExampleMessagesItem*> items() const { return items_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    QList<ExampleMessagesItem*> items_;
};

// What the conversation shows without messages: the branding, the example prompts or the hint
// that no drive is enabled, and the indexing banner of the selected drive.
class EmptyChat : public QWidget {
    Q_OBJECT
public:
    EmptyChat(const SmartChatScreenServices& services, bool mobile, QWidget* parent = nullptr);

private:
    const SmartChatScreenServices& services_;
    QWidget* bannerHolder_;
    QLabel* hint_;
    ExampleMessages* examples_;
};

}  // namespace corvanta
