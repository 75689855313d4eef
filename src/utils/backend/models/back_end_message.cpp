/*
 * Turns the server's JSON for a chat message into a BackEndMessage, and that into local JSON or a
 * line of text. Reading checks the outer structure first and throws BackendError at the first part
 * that does not fit, so a caller gets a whole message or none. The local JSON is flat, with
 * "upnSender" where the server nests a "sender" object, so fromBackEnd does not accept what toJson
 * writes.
 */
#include "utils/backend/models/back_end_message.h"

#include "utils/backend/backend_client.h"

namespace corvanta {
namespace {

// Any value as its text; "null" when absent.
QString messageText(const json& j, const char* key) {
    if (!j.is_object() || !j.contains(key) || j.at(key).is_null()) return QStringLiteral("null");
    const json& v = j.at(key);
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    // Values other than text come as compact JSON: the number 7 gives "7", the list [1, 2] gives
    // "[1,2]".
    return QString::fromStdString(v.dump());
}

std::optional<QString> messageOptional(const json& j, const char* key) {
    if (!j.is_object() || !j.contains(key) || j.at(key).is_null()) return std::nullopt;
    return messageText(j, key);
}

}  // namespace

BackEndMessage BackEndMessage::fromBackEnd(const json& j) {
    if (!j.is_object()) throw BackendError("A message is not an object");
    const auto sender = j.find("sender");
    if (sender == j.end() || !sender->is_object())
        throw BackendError("A message has no sender object");
    const auto mentioned = j.find("mentionedUsers");
    if (mentioned == j.end() || !mentioned->is_array())
        throw BackendError("A message has no list of mentioned users");
    const auto sent = j.find("sent");
    if (sent == j.end() || !sent->is_string()) throw BackendError("A message has no time");
    BackEndMessage m;
    m.sent =
        QDateTime::fromString(QString::fromStdString(sent->get<std::string>()), Qt::ISODateWithMs);
    // QDateTime::fromString reports bad text through an invalid value, not an exception, so the
    // result must be asked here.
    if (!m.sent.isValid()) throw BackendError("A message's time is not a date");
    m.content = messageText(j, "content");
    m.messageType = messageText(j, "messageType");
    m.upnSender = messageText(*sender, "uPN");
    m.usernameSender = messageOptional(*sender, "userName");
    m.externalIdSender = messageOptional(*sender, "externalId");
    for (const json& user : *mentioned) {
        // Checked before messageText, which would turn a missing name into the text "null" and so
        // add a mentioned user of that name.
        if (!user.is_object() || !user.contains("uPN") || user.at("uPN").is_null())
            throw BackendError("A mentioned user has no principal name");
        m.mentionedUserUpns << messageText(user, "uPN");
    }
    // Without a value the member stays empty; messageText would have stored "null", which toJson
    // would write as a document id.
    if (const auto document = messageOptional(j, "documentId")) m.documentId = *document;
    return m;
}

ordered_json BackEndMessage::toJson() const {
    ordered_json out;
    out["content"] = content.toStdString();
    out["sent"] = sent.toString(Qt::ISODateWithMs).toStdString();
    out["upnSender"] = upnSender.toStdString();
    // A default-constructed ordered_json is null, so the key is written even when there is no
    // name.
    out["usernameSender"] =
        usernameSender ? ordered_json(usernameSender->toStdString()) : ordered_json();
    out["externalIdSender"] =
        externalIdSender ? ordered_json(externalIdSender->toStdString()) : ordered_json();
    out["messageType"] = messageType.toStdString();
    ordered_json mentions = ordered_json::array();
    for (const QString& upn : mentionedUserUpns) mentions.push_back(upn.toStdString());
    out["mentionedUserUpns"] = mentions;
    out["document"] =
        documentId.isEmpty() ? ordered_json() : ordered_json(documentId.toStdString());
    return out;
}

QString BackEndMessage::toString() const {
    // One arg call with all seven values fills the places in a single pass, so a "%2" typed in the
    // content stays as it is. Chained calls would replace it.
    return QStringLiteral(
               "BackEndMessage(content: %1, sent: %2, upnSender: %3, usernameSender: %4, "
               "externalIdSender: %5, messageType: %6, mentionedUserUpns: [%7])")
        .arg(content, sent.toString(Qt::ISODateWithMs), upnSender,
             usernameSender.value_or(QStringLiteral("null")),
             externalIdSender.value_or(QStringLiteral("null")), messageType,
             mentionedUserUpns.join(QStringLiteral(", ")));
}

}  // namespace corvanta
