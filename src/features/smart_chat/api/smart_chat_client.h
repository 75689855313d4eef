#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/smart_chat/models/smart_chat_models.h"
#include "features/smart_chat/utils/sse_parser.h"

namespace corvanta {

class Clock;
class CorvantaCancelToken;
class HttpClient;
class PreferencesStore;
class Timer;

// What the chat holder asks of the AI chat service and of the local store of threads; tests
// hand the holder a fake.
class SmartChatClientBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Opens a session for the drive and its event stream; the session id.
    virtual QCoro::Task<QString> createSession(QString tenantId, QString driveId) = 0;
    // Sends a prompt in the current session; the answer comes as events. Fails when the service
    // did not take it.
    virtual QCoro::Task<void> streamMessage(QString prompt, std::vector<MessageModel> history,
                                            QString tenantId) = 0;
    virtual QCoro::Task<std::vector<ChatModel>> loadChatThreads() = 0;
    virtual QCoro::Task<std::vector<MessageModel>> loadMessages(qint64 chatId) = 0;
    virtual QCoro::Task<ChatModel> createNewChatThread(QString title, QString driveId) = 0;
    virtual QCoro::Task<std::optional<ChatModel>> saveMessageToChat(qint64 chatId,
                                                                    MessageModel message) = 0;
    // Changes the stored thread's drive only.
    virtual QCoro::Task<ChatModel> updateChatThread(ChatModel chat) = 0;
    virtual QCoro::Task<void> deleteChatThread(qint64 chatId) = 0;
    // Why the stored threads were set aside unread; empty when they were readable.
    virtual QString storeProblem() const = 0;

Q_SIGNALS:
    // Delivered from the event loop, in the order the answer's events came.
    void chatEvent(const corvanta::SmartChatEvent& event);
};

// The local store of threads: one JSON text, {"chats", "messages"}, in the file
// "smart_chats.json" beside the preferences (a text left under the preferences key
// "smart_chats" by an older version moves there). Writes replace the file atomically and sync
// it; the text of threads that did not change is reused, so a message costs little more than
// the write. A text it cannot read is copied aside once (never overwritten) and the store
// starts empty.
class SmartChatStore {
public:
    static constexpr const char* kKey = "smart_chats";
    static constexpr const char* kAsideKey = "smart_chats.unreadable";
    SmartChatStore(PreferencesStore& preferences, Clock& clock);

    ChatStorageModel read();
    // Throws when the file could not be written. `changed`: the only thread whose messages
    // differ from the last read (none: any may).
    void write(const ChatStorageModel& store, std::optional<qint64> changed = std::nullopt);
    QString problem() const { return problem_; }
    QString filePath() const { return path_; }

    // The operations without their waits.
    ChatModel createThread(const QString& title, const QString& driveId);
    std::optional<ChatModel> saveMessage(qint64 chatId, const MessageModel& message);
    ChatModel updateDrive(const ChatModel& chat);
    void deleteThread(qint64 chatId);

private:
    QByteArray readText();
    void setAside(const QByteArray& text, const QString& why);
    // The file as last written or read here: its size and change time, and what it held.
    struct Seen {
        qint64 size = -1;
        QDateTime modified;
        ChatStorageModel model;
        std::map<qint64, std::string> messageText;
    };
    bool unchangedOnDisk() const;
    void remember(ChatStorageModel model);
    void stamp();
    // The store as on disk, kept here while the file does not change; operations edit it and
    // write it (a failed write drops it).
    ChatStorageModel& current();

    PreferencesStore& preferences_;
    Clock& clock_;
    QString path_;
    QString problem_;
    std::optional<Seen> seen_;
};

// How the client reaches a connection: its HTTP client (which adds the connection's token) and
// the headers it sends.
struct SmartChatConnection {
    QString key;
    std::optional<QString> host;
};
struct SmartChatClientServices {
    // Throws for an unknown connection.
    std::function<HttpClient*(const QString& tenantId)> connectionClient;
    std::function<std::optional<SmartChatConnection>(const QString& tenantId)> connection;
    // The backend's free prompt, for the test session.
    std::function<QCoro::Task<std::optional<QString>>(QString prompt)> predictAiData;
};

// The gateway to the AI chat service: one session at a time, its event stream read as
// server-sent events and republished as SmartChatEvents, and the local store of threads.
class SmartChatClient : public SmartChatClientBase {
    Q_OBJECT
public:
    static constexpr const char* kBaseUrlSetting = "smartChat.baseUrl";
    static constexpr const char* kTestSession = "Test-Session";
    static constexpr int kMaxReconnects = 3;

    SmartChatClient(QString baseUrl, Clock& clock, PreferencesStore& preferences,
                    SmartChatClientServices services, QObject* parent = nullptr);
    ~SmartChatClient() override;

    QString baseUrl() const { return baseUrl_; }
    std::optional<QString> sessionId() const { return sessionId_; }

    QCoro::Task<QString> createSession(QString tenantId, QString driveId) override;
    QCoro::Task<void> streamMessage(QString prompt, std::vector<MessageModel> history,
                                    QString tenantId) override;
    QCoro::Task<std::vector<ChatModel>> loadChatThreads() override;
    QCoro::Task<std::vector<MessageModel>> loadMessages(qint64 chatId) override;
    QCoro::Task<ChatModel> createNewChatThread(QString title, QString driveId) override;
    QCoro::Task<std::optional<ChatModel>> saveMessageToChat(qint64 chatId,
                                                            MessageModel message) override;
    QCoro::Task<ChatModel> updateChatThread(ChatModel chat) override;
    QCoro::Task<void> deleteChatThread(qint64 chatId) override;
    QString storeProblem() const override { return store_.problem(); }

    // The handling of one event's data, as the stream hands it on.
    void handleEventData(const QString& data);

private:
    QUrl address(const char* path) const;
    void openStream(QString tenantId, QString driveId);
    QCoro::Task<void> runStream(quint64 generation, QString sessionId, QString tenantId,
                                QString driveId);
    void streamFailed(const QString& error, QString tenantId, QString driveId);
    QCoro::Task<void> reconnect(quint64 sessionRequest, QString tenantId, QString driveId);
    void publish(SmartChatEventType type);
    void armWatchdog();
    void disarmWatchdog();
    void endStream();

    QString baseUrl_;
    Clock& clock_;
    SmartChatClientServices services_;
    SmartChatStore store_;
    std::unique_ptr<HttpClient> plain_;
    std::optional<QString> sessionId_;
    std::optional<QString> lastDriveId_;
    std::optional<SmartChatResponse> current_;
    // Counts the streams opened and the sessions asked for: late work of an older one stops.
    quint64 streamGeneration_ = 0;
    quint64 sessionRequests_ = 0;
    std::shared_ptr<CorvantaCancelToken> streamCancel_;
    SseParser parser_;
    int reconnects_ = 0;
    // The connection of the last prompt, for a stream opened again after silence.
    QString streamTenant_;
    // Fires when an answer that was asked for stays silent too long.
    std::unique_ptr<Timer> watchdog_;
};

}  // namespace corvanta
