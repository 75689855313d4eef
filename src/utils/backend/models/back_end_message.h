#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "utils/json.h"

namespace corvanta {

// One message of a document's chat.
struct BackEndMessage {
    QString content;
    QDateTime sent;
    QString upnSender;
    std::optional<QString> usernameSender;
    std::optional<QString> externalIdSender;
    QString messageType;
    QStringList mentionedUserUpns;
    // The document a pushed message belongs to (the subscription's "documentId"); empty when the
    // answer names none.
    QString documentId;

    // Reads the server's record: "sender" must be an object and "mentionedUsers" a list, "sent"
    // and each mentioned user's "uPN" present; an absent content, kind or sender "uPN" reads as
    // "null". Throws BackendError otherwise.
    static BackEndMessage fromBackEnd(const json& j);
    ordered_json toJson() const;
    // "BackEndMessage(content: ..., ...)".
    QString toString() const;
    bool operator==(const BackEndMessage&) const = default;
};

// A posted message: whether the backend stored it, and its stored record when the answer holds
// one.
struct PostedMessage {
    bool stored = false;
    std::optional<BackEndMessage> record;
};

}  // namespace corvanta
