#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

namespace corvanta {

// One passage of a document that an answer draws on.
struct SmartChatSourceDocument {
    QString id;
    QString tenantId;
    QString driveId;
    std::optional<QString> driveName;
    QString fileName;
    std::optional<QString> link;
    std::optional<QString> chunkId;
    std::optional<QString> content;
    bool operator==(const SmartChatSourceDocument&) const = default;

    // The passage without its first two lines (they repeat the document's title).
    QString getContentText() const;

    nlohmann::json toJson() const;
    // Throws std::invalid_argument when a required field is missing or not text.
    static SmartChatSourceDocument fromJson(const nlohmann::json& j);
};

// An answer as far as it has arrived.
struct SmartChatResponse {
    QString answer;
    std::vector<SmartChatSourceDocument> sources;
    bool operator==(const SmartChatResponse&) const = default;
    nlohmann::json toJson() const;
};

enum class SmartChatEventType { start, token, end, error };

struct SmartChatEvent {
    SmartChatResponse response;
    SmartChatEventType type = SmartChatEventType::start;
    bool operator==(const SmartChatEvent&) const = default;
};

// One chat thread.
struct ChatModel {
    qint64 id = 0;
    std::optional<QString> title;
    QDateTime createdAt;
    std::optional<QDateTime> lastUpdated;
    QString selectedDriveId;
    bool operator==(const ChatModel&) const = default;

    // The time of its last change: `lastUpdated`, else `createdAt`.
    QDateTime changedAt() const { return lastUpdated.value_or(createdAt); }
    nlohmann::json toJson() const;
    static ChatModel fromJson(const nlohmann::json& j);
};

struct UserMessage {
    QString message;
    bool operator==(const UserMessage&) const = default;
};
struct BotMessage {
    QString message;
    std::vector<SmartChatSourceDocument> files;
    bool operator==(const BotMessage&) const = default;
};

// A message of a thread: the user's prompt or the bot's answer.
class MessageModel {
public:
    MessageModel() = default;
    static MessageModel user(QString message) {
        return MessageModel(UserMessage{std::move(message)});
    }
    static MessageModel bot(QString message, std::vector<SmartChatSourceDocument> files = {}) {
        return MessageModel(BotMessage{std::move(message), std::move(files)});
    }
    bool isUser() const { return std::holds_alternative<UserMessage>(value_); }
    bool isBot() const { return std::holds_alternative<BotMessage>(value_); }
    const QString& message() const {
        return isUser() ? std::get<UserMessage>(value_).message
                        : std::get<BotMessage>(value_).message;
    }
    // The answer's sources; empty for the user's messages.
    const std::vector<SmartChatSourceDocument>& files() const;
    // When it was written; none for messages stored before times were kept.
    const std::optional<QDateTime>& sentAt() const { return sentAt_; }
    MessageModel withTime(std::optional<QDateTime> sentAt) const {
        MessageModel m = *this;
        m.sentAt_ = std::move(sentAt);
        return m;
    }
    bool operator==(const MessageModel&) const = default;

    nlohmann::json toJson() const;
    // Throws UnionTypeError for a "runtimeType" other than "user" or "bot".
    static MessageModel fromJson(const nlohmann::json& j);

private:
    explicit MessageModel(std::variant<UserMessage, BotMessage> v) : value_(std::move(v)) {}
    std::variant<UserMessage, BotMessage> value_ = UserMessage{};
    std::optional<QDateTime> sentAt_;
};

// The union reader met a kind it does not know.
class UnionTypeError : public std::runtime_error {
public:
    UnionTypeError(const QString& key, const QString& type, const QString& value)
        : std::runtime_error(QStringLiteral("%1 of %2: Invalid union type \"%3\"!")
                                 .arg(key, type, value)
                                 .toStdString()) {}
};

// Every thread and its messages, as stored on this machine.
struct ChatStorageModel {
    std::vector<ChatModel> chats;
    std::map<qint64, std::vector<MessageModel>> messages;
    bool operator==(const ChatStorageModel&) const = default;

    // {"chats": [...], "messages": {"<id>": [...]}}, plus the keys of `extra` it does not know.
    nlohmann::json toJson() const;
    // Throws on text that is not such an object (see MessageModel::fromJson).
    static ChatStorageModel fromJson(const nlohmann::json& j);
    // Keys of the stored object this program does not know; written back unchanged.
    nlohmann::json extra = nlohmann::json::object();
};

// Local date-time as ISO 8601 without zone designator.
QString chatDateText(const QDateTime& time);
QDateTime chatDateFromText(const QString& text);

}  // namespace corvanta
