/*
 * An in-memory chat backend for tests that does not answer by itself. Sessions and prompts are
 * recorded as they come in, while threads live in `chats` and their messages in `stored` under the
 * same id. A test plays the answering side by calling `send`, which emits `chatEvent` to the
 * listeners. The fail flags make the matching calls throw.
 */
#pragma once

#include <map>
#include <stdexcept>

#include "features/smart_chat/api/smart_chat_client.h"

namespace corvanta::test {

// The chat client as the holder sees it: a store in memory, sessions and prompts recorded.
class FakeChatClient : public SmartChatClientBase {
public:
    QCoro::Task<QString> createSession(QString tenantId, QString driveId) override {
        // Recorded before the failure check, so a refused attempt counts too: after one failure
        // the next session is "s2".
        sessions.push_back({tenantId, driveId});
        if (failSessions) throw std::runtime_error("no session");
        co_return QStringLiteral("s%1").arg(sessions.size());
    }
    QCoro::Task<void> streamMessage(QString prompt, std::vector<MessageModel> history,
                                    QString) override {
        // Of the history just the length is kept, and no event is emitted here.
        prompts.push_back({prompt, history.size()});
        if (failPrompt) throw std::runtime_error("status 503");
        co_return;
    }
    QCoro::Task<std::vector<ChatModel>> loadChatThreads() override { co_return chats; }
    QCoro::Task<std::vector<MessageModel>> loadMessages(qint64 id) override {
        co_return stored[id];
    }
    QCoro::Task<ChatModel> createNewChatThread(QString title, QString driveId) override {
        // The id is raised first, so from 100 the first chat gets 101.
        ChatModel c{++lastId, title, QDateTime::currentDateTime(), std::nullopt, driveId};
        chats.push_back(c);
        stored[c.id].push_back(MessageModel::user(title));
        co_return c;
    }
    QCoro::Task<std::optional<ChatModel>> saveMessageToChat(qint64 id, MessageModel m) override {
        stored[id].push_back(m);
        for (const ChatModel& c : chats)
            if (c.id == id) co_return c;
        // The message stays stored even when no chat has this id.
        co_return std::nullopt;
    }
    QCoro::Task<ChatModel> updateChatThread(ChatModel chat) override { co_return chat; }
    QCoro::Task<void> deleteChatThread(qint64 id) override {
        if (failDelete) throw std::runtime_error("disk full");
        std::erase_if(chats, [id](const ChatModel& c) { return c.id == id; });
        co_return;
    }
    QString storeProblem() const override { return {}; }
    void send(SmartChatEventType type, const QString& answer) {
        Q_EMIT chatEvent(SmartChatEvent{SmartChatResponse{answer, {}}, type});
    }

    std::vector<std::pair<QString, QString>> sessions;
    std::vector<std::pair<QString, size_t>> prompts;
    std::vector<ChatModel> chats;
    std::map<qint64, std::vector<MessageModel>> stored;
    qint64 lastId = 100;
    bool failSessions = false;
    bool failPrompt = false;
    bool failDelete = false;
};

}  // namespace corvanta::test
