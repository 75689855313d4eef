/*
 * Turns chat threads, messages, sources and the whole store into JSON and back. Reading goes down
 * from the store to its threads and messages, and from a bot message to its sources, ending in
 * shared helpers that fetch one text value by key. A wrong shape or missing required value throws
 * and passes up through each level, so one bad entry fails the whole read instead of giving a
 * partial result. Writing mirrors this path, and dates pass through one pair of functions as local
 * time.
 */
#include "features/smart_chat/models/smart_chat_models.h"

#include <QStringList>

namespace corvanta {

using nlohmann::json;

namespace {

// Missing and null count as the same: an error when `required`, an empty string otherwise. A
// number is taken as its JSON text, so 42 reads as "42", while a boolean, list or object throws
// even for an optional value.
QString chatText(const json& j, const char* key, bool required) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) {
        if (required) throw std::invalid_argument(std::string("missing \"") + key + "\"");
        return {};
    }
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    if (it->is_number()) return QString::fromStdString(it->dump());
    throw std::invalid_argument(std::string("\"") + key + "\" is not text");
}

// Keeps "no value" apart from empty text: missing or null gives none, "" gives a set but empty
// string. Past the check the value exists, so chatText can throw only for a wrong type.
std::optional<QString> chatOptionalText(const json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    return chatText(j, key, true);
}

// An unset value leaves its key out, which chatOptionalText reads back as none.
void putOptional(json& j, const char* key, const std::optional<QString>& value) {
    if (value) j[key] = value->toStdString();
}

}  // namespace

// The text carries no offset, so chatDateFromText takes it as local time on the machine that reads
// it.
QString chatDateText(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// Milliseconds may be absent. Text with a "Z" or an offset keeps that zone instead of being taken
// as local.
QDateTime chatDateFromText(const QString& text) {
    QDateTime d = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!d.isValid()) throw std::invalid_argument("not an ISO 8601 date");
    return d;
}

QString SmartChatSourceDocument::getContentText() const {
    if (!content) return {};
    const QStringList lines = content->split(QLatin1Char('\n'));
    // With two lines or fewer nothing is left after the title lines, so the result is empty.
    if (lines.size() <= 2) return {};
    return lines.mid(2).join(QLatin1Char('\n'));
}

json SmartChatSourceDocument::toJson() const {
    json j = {{"id", id.toStdString()},
              {"tenantId", tenantId.toStdString()},
              {"driveId", driveId.toStdString()},
              {"fileName", fileName.toStdString()}};
    putOptional(j, "driveName", driveName);
    putOptional(j, "link", link);
    putOptional(j, "chunkId", chunkId);
    putOptional(j, "content", content);
    return j;
}

SmartChatSourceDocument SmartChatSourceDocument::fromJson(const json& j) {
    if (!j.is_object()) throw std::invalid_argument("a source is not an object");
    SmartChatSourceDocument d;
    d.id = chatText(j, "id", true);
    d.tenantId = chatText(j, "tenantId", true);
    d.driveId = chatText(j, "driveId", true);
    d.fileName = chatText(j, "fileName", true);
    d.driveName = chatOptionalText(j, "driveName");
    d.link = chatOptionalText(j, "link");
    d.chunkId = chatOptionalText(j, "chunkId");
    d.content = chatOptionalText(j, "content");
    return d;
}

json SmartChatResponse::toJson() const {
    // Starts as an array so that an answer without sources is written as [] and not null.
    json files = json::array();
    for (const auto& s : sources) files.push_back(s.toJson());
    return {{"answer", answer.toStdString()}, {"sources", files}};
}

// Unset `title` and `lastUpdated` are written as null here, not left out as in a source;
// chatOptionalText reads both forms as none.
json ChatModel::toJson() const {
    json j = {{"id", id},
              {"title", title ? json(title->toStdString()) : json(nullptr)},
              {"createdAt", chatDateText(createdAt).toStdString()},
              {"lastUpdated",
               lastUpdated ? json(chatDateText(*lastUpdated).toStdString()) : json(nullptr)},
              {"selectedDriveId", selectedDriveId.toStdString()}};
    return j;
}

ChatModel ChatModel::fromJson(const json& j) {
    if (!j.is_object()) throw std::invalid_argument("a chat is not an object");
    ChatModel c;
    const auto id = j.find("id");
    // Unlike the text fields, the id is not converted: "7" and 7.5 are both refused.
    if (id == j.end() || !id->is_number_integer())
        throw std::invalid_argument("a chat has no integer \"id\"");
    c.id = id->get<qint64>();
    c.title = chatOptionalText(j, "title");
    c.createdAt = chatDateFromText(chatText(j, "createdAt", true));
    // A `lastUpdated` that is present but unreadable fails the whole thread, whereas a message
    // only loses its time.
    if (const auto updated = chatOptionalText(j, "lastUpdated"))
        c.lastUpdated = chatDateFromText(*updated);
    c.selectedDriveId = chatText(j, "selectedDriveId", true);
    return c;
}

const std::vector<SmartChatSourceDocument>& MessageModel::files() const {
    // The function returns a reference, so the empty list for user messages must outlive the call.
    static const std::vector<SmartChatSourceDocument> none;
    return isBot() ? std::get<BotMessage>(value_).files : none;
}

json MessageModel::toJson() const {
    json j;
    if (isUser()) {
        j = {{"message", message().toStdString()}, {"runtimeType", "user"}};
    } else {
        json files = json::array();
        // The local `files` hides the method of that name, hence `this->`.
        for (const auto& s : this->files()) files.push_back(s.toJson());
        j = {{"message", message().toStdString()}, {"files", files}, {"runtimeType", "bot"}};
    }
    if (sentAt_) j["sentAt"] = chatDateText(*sentAt_).toStdString();
    return j;
}

namespace {

// A message's time; an unreadable one counts as none (the message itself stays).
std::optional<QDateTime> chatMessageTime(const json& j) {
    // Only text or a number that does not parse as a date is dropped; another JSON type, such as
    // true, still throws here.
    const auto text = chatOptionalText(j, "sentAt");
    if (!text) return std::nullopt;
    const QDateTime d = QDateTime::fromString(*text, Qt::ISODateWithMs);
    return d.isValid() ? std::optional(d) : std::nullopt;
}

}  // namespace

MessageModel MessageModel::fromJson(const json& j) {
    if (!j.is_object()) throw std::invalid_argument("a message is not an object");
    const auto type = j.find("runtimeType");
    // Any value becomes text so that the error can show it: a missing key gives "null", the number
    // 5 gives "5".
    const QString kind =
        type != j.end() && type->is_string()
            ? QString::fromStdString(type->get<std::string>())
            : (type == j.end() ? QStringLiteral("null") : QString::fromStdString(type->dump()));
    if (kind == QLatin1String("user"))
        return user(chatText(j, "message", true)).withTime(chatMessageTime(j));
    // UnionTypeError derives from std::runtime_error, so a handler for std::invalid_argument alone
    // does not catch it.
    if (kind != QLatin1String("bot"))
        throw UnionTypeError(QStringLiteral("runtimeType"), QStringLiteral("MessageModel"), kind);
    const auto files = j.find("files");
    // An empty list is accepted, and toJson writes one for an answer without sources.
    if (files == j.end() || !files->is_array())
        throw std::invalid_argument("a bot message has no \"files\"");
    std::vector<SmartChatSourceDocument> sources;
    for (const json& f : *files) sources.push_back(SmartChatSourceDocument::fromJson(f));
    return bot(chatText(j, "message", true), std::move(sources)).withTime(chatMessageTime(j));
}

json ChatStorageModel::toJson() const {
    // Unknown keys go in first, so the current "chats" and "messages" set below replace entries of
    // the same name in `extra`.
    json j = extra.is_object() ? extra : json::object();
    json list = json::array();
    for (const auto& c : chats) list.push_back(c.toJson());
    json byId = json::object();
    for (const auto& [id, list2] : messages) {
        json items = json::array();
        for (const auto& m : list2) items.push_back(m.toJson());
        // JSON object keys are text: id 12 is stored under "12" and parsed back in fromJson.
        byId[std::to_string(id)] = std::move(items);
    }
    j["chats"] = std::move(list);
    j["messages"] = std::move(byId);
    return j;
}

ChatStorageModel ChatStorageModel::fromJson(const json& j) {
    if (!j.is_object()) throw std::invalid_argument("the chat store is not an object");
    ChatStorageModel s;
    for (const auto& [key, value] : j.items())
        if (key != "chats" && key != "messages") s.extra[key] = value;
    // A missing or null section leaves its part of the store empty; any other wrong type throws.
    if (const auto chats = j.find("chats"); chats != j.end() && !chats->is_null()) {
        if (!chats->is_array()) throw std::invalid_argument("\"chats\" is not a list");
        for (const json& c : *chats) s.chats.push_back(ChatModel::fromJson(c));
    }
    if (const auto messages = j.find("messages"); messages != j.end() && !messages->is_null()) {
        if (!messages->is_object()) throw std::invalid_argument("\"messages\" is not an object");
        for (const auto& [key, list] : messages->items()) {
            bool ok = false;
            // `ok` turns false for text that is no decimal number and for one beyond 64 bits.
            const qint64 id = QString::fromStdString(key).toLongLong(&ok);
            if (!ok) throw std::invalid_argument("a message key is not a number: " + key);
            if (!list.is_array()) throw std::invalid_argument("a message list is not a list");
            // Creates the entry even for an empty list, so that id survives a round trip. Keys
            // that parse alike, such as "7" and "07", append to one list. Ids are not matched
            // against `chats`.
            auto& out = s.messages[id];
            for (const json& m : list) out.push_back(MessageModel::fromJson(m));
        }
    }
    return s;
}

}  // namespace corvanta
