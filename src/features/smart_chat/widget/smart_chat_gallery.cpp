/*
 * Offers the narrow layout of the AI chat as two gallery entries, the page and the drawer with its
 * threads, filled with fixed data so that they need no server. Each entry builds its own in-memory
 * client, a SmartChatCubit on top of it and the screen that shows the cubit's state. Threads and
 * messages travel from the client through the cubit to the screen, and the first thread is
 * selected from a zero timer once construction is over. Teardown runs the other way: screen,
 * cubit, client.
 */
#include "features/smart_chat/widget/smart_chat_gallery.h"

#include <QTimer>
#include <QVBoxLayout>

#include "features/smart_chat/cubit/smart_chat_cubit.h"
#include "features/smart_chat/widget/smart_chat_page.h"
#include "features/smart_chat/widget/smart_chats_panel.h"
#include "utils/clock.h"

namespace corvanta {
namespace {

// Threads and messages in memory; the service answers nothing.
class GalleryChatClient : public SmartChatClientBase {
public:
    explicit GalleryChatClient(Clock& clock, QObject* parent) : SmartChatClientBase(parent) {
        const QDateTime now = clock.now();
        // Ages are counted back from the given clock: ten minutes, one day and 40 days. The three
        // threads carry drive d1, the one drive that the holder of GallerySmartChat reports as
        // usable.
        chats_ = {{1, QStringLiteral("How many invoices came in 2023?"), now.addSecs(-600),
                   std::nullopt, QStringLiteral("d1")},
                  {2, QStringLiteral("Which contracts end this year?"), now.addDays(-1),
                   std::nullopt, QStringLiteral("d1")},
                  {3, QStringLiteral("Invoices of Nordwind Werft"), now.addDays(-40), std::nullopt,
                   QStringLiteral("d1")}};
        // Thread 1 alone gets messages; the answer is dated ten seconds after the question (-590
        // against -600).
        messages_[1] = {
            MessageModel::user(QStringLiteral("How many invoices came in 2023?"))
                .withTime(now.addSecs(-600)),
            MessageModel::bot(QStringLiteral("**100** invoices came in 2023, among them "
                                             "[Invoice 2023-0001](https://x.test/?chunkId=c1)."),
                              {})
                .withTime(now.addSecs(-590))};
    }
    QCoro::Task<QString> createSession(QString, QString) override {
        co_return QStringLiteral("gallery");
    }
    QCoro::Task<void> streamMessage(QString, std::vector<MessageModel>, QString) override {
        co_return;
    }
    // Copies: the task's result is moved from what it returns.
    QCoro::Task<std::vector<ChatModel>> loadChatThreads() override {
        std::vector<ChatModel> copy = chats_;
        co_return copy;
    }
    QCoro::Task<std::vector<MessageModel>> loadMessages(qint64 id) override {
        // operator[] adds an empty list for an id it does not hold, so threads 2 and 3 open
        // without messages instead of failing.
        std::vector<MessageModel> copy = messages_[id];
        co_return copy;
    }
    QCoro::Task<ChatModel> createNewChatThread(QString title, QString driveId) override {
        co_return ChatModel{99, title, QDateTime::currentDateTime(), std::nullopt, driveId};
    }
    QCoro::Task<std::optional<ChatModel>> saveMessageToChat(qint64, MessageModel) override {
        co_return std::nullopt;
    }
    QCoro::Task<ChatModel> updateChatThread(ChatModel chat) override { co_return chat; }
    QCoro::Task<void> deleteChatThread(qint64) override { co_return; }
    QString storeProblem() const override { return {}; }

    const std::vector<ChatModel>& chats() const { return chats_; }

private:
    std::vector<ChatModel> chats_;
    std::map<qint64, std::vector<MessageModel>> messages_;
};

// A chat screen with its own client and holder; the first thread opens once they are ready.
class GallerySmartChat : public QWidget {
public:
    GallerySmartChat(Clock& clock, bool drawer, QWidget* parent) : QWidget(parent) {
        client_ = new GalleryChatClient(clock, this);
        SmartChatHolderServices holder;
        holder.aiCompatibleLibraries = []() -> QCoro::Task<QStringList> {
            co_return QStringList{QStringLiteral("d1")};
        };
        holder.tenantOfDrive = [](const QString&) -> std::optional<QString> {
            return QStringLiteral("t1");
        };
        holder.now = [&clock] { return clock.now(); };
        cubit_ = std::make_unique<SmartChatCubit>(*client_, std::move(holder), true);
        SmartChatScreenServices screens(*cubit_, clock);
        // An empty list means that none of the drives asked about is still being indexed.
        screens.indexingLibraries = [](QStringList) -> QCoro::Task<QStringList> { co_return {}; };
        screens.driveConnected = [](const QString&) { return true; };
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        if (drawer)
            column->addWidget(new SmartChatPanelDrawer(screens, this));
        else
            column->addWidget(new SmartChatPage(screens, this));
        setFixedSize(drawer ? 260 : 600, 700);
        const ChatModel first = client_->chats().at(0);
        // With `this` as context the call is dropped when the widget is deleted before the event
        // loop gets to it. The thread is captured by value, so the lambda does not depend on the
        // client's list.
        QTimer::singleShot(0, this, [this, first] { cubit_->selectChat(first); });
    }
    // The loop matches widgets, so the client, a plain QObject child, survives it. cubit_ is then
    // destroyed as a member while its client still exists, and the base class deletes the client
    // last.
    ~GallerySmartChat() override {
        // The screens read the holder: they go first.
        for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete w;
    }

private:
    GalleryChatClient* client_;
    std::unique_ptr<SmartChatCubit> cubit_;
};

}  // namespace

std::vector<GalleryEntry> smartChatGalleryEntries(Clock& clock) {
    // The entries keep this pointer and hand it to the widgets they build, so the clock must
    // outlive both.
    Clock* c = &clock;
    return {
        {QStringLiteral("smart-chat-narrow"),
         [c](QWidget* parent) -> QWidget* { return new GallerySmartChat(*c, false, parent); }},
        {QStringLiteral("smart-chat-narrow-drawer"),
         [c](QWidget* parent) -> QWidget* { return new GallerySmartChat(*c, true, parent); }},
    };
}

}  // namespace corvanta
