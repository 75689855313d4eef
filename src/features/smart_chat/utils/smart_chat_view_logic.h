#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

#include "features/smart_chat/cubit/smart_chat_state.h"

namespace corvanta {

// The group of a thread in the panel: "common.today", "common.yesterday", "common.this_week",
// "common.this_month" (translation keys) or the year as text.
QString chatGroupLabel(const QDateTime& changed, const QDateTime& now);

struct ChatPanelEntry {
    // A group header when set; the thread otherwise.
    std::optional<QString> header;
    ChatModel chat;
};
// The panel's rows: latest change first, a header above each new group.
std::vector<ChatPanelEntry> chatPanelEntries(const std::vector<ChatModel>& chats,
                                             const QDateTime& now);

// The "chunkId" of a link in an answer; none for anything else.
std::optional<QString> chunkIdOfLink(const QString& link);
// The first source of the answer with that passage id.
std::optional<SmartChatSourceDocument> sourceOfChunk(
    const std::vector<SmartChatSourceDocument>& files, const QString& chunkId);

enum class SourceOpening {
    webAddress,      // the link opens in the browser
    properties,      // no link: the document's properties in its library
    missingLibrary,  // no link and its library is not connected here
    refused          // a link that is not a web address
};
SourceOpening sourceOpening(const SmartChatSourceDocument& source, bool driveConnected);

// The width of one example card: half the width from 650 pixels on, else all of it, minus 16.
int exampleCardWidth(int available);

// The messages the conversation shows, oldest first: an answer that has not begun is left out
// (the typing line stands for it).
std::vector<MessageModel> shownMessages(const SmartChatState& state);

}  // namespace corvanta
