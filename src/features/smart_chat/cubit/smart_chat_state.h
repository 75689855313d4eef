#pragma once

#include <QStringList>
#include <optional>
#include <vector>

#include "features/smart_chat/models/smart_chat_models.h"

namespace corvanta {

// The AI chat screen's state: threads, the open thread's messages, the drive asked about and
// the drives enabled for the chat.
struct SmartChatState {
    std::vector<ChatModel> chats;
    std::vector<MessageModel> messages;
    bool chatsLoading = true;
    bool aiProcessing = false;
    bool messagesLoading = false;
    bool chatsPanelOpen = true;
    std::optional<qint64> selectedChatId;
    std::optional<QString> selectedDriveId;
    std::optional<QStringList> aiDriveIds;
    bool aiDrivesLoading = false;
    bool operator==(const SmartChatState&) const = default;

    // The panel starts closed on a mobile layout.
    static SmartChatState initial(bool mobile) {
        SmartChatState s;
        s.chatsPanelOpen = !mobile;
        return s;
    }
    bool loading() const { return chatsLoading || messagesLoading || aiDrivesLoading; }
    bool noDrives() const { return aiDriveIds && aiDriveIds->isEmpty(); }
};

}  // namespace corvanta
