#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "features/document_chat/widget/input_custom.h"
#include "utils/backend/models/back_end_message.h"

class QLabel;

namespace corvanta {

class AvatarPhotoCache;
class BackendClient;
class CVButton;
class CorvantaDialog;
class CvChat;
class SystemClock;

// The document a chat is about and who is writing.
struct ChatTarget {
    QString documentId;
    QString driveId;
    std::optional<QString> tenantId;
    // The login of the document's connection: pushed messages of this sender are one's own.
    QString ownLogin;
    QString title;
    // The people of the document's service for "@" mentions; empty: no suggestions.
    InputCustom::UserSearch searchUsers;
    // The people's photos for the suggestions; null: initials only.
    AvatarPhotoCache* photos = nullptr;
};

// One suggested person for "@": avatar, the name in bold and the address (else the id) below.
QWidget* mentionSuggestionRow(const FileUser& user, const QString& libraryId,
                              AvatarPhotoCache* photos, QWidget* parent);

// One shown message and whether it reached the backend. `key` names the entry on this page
// whatever rows come before it, so that a send's answer reaches its own message.
struct ChatEntry {
    enum class Status { sent, sending, failed };
    BackEndMessage message;
    Status status = Status::sent;
    quint64 key = 0;
    bool operator==(const ChatEntry&) const = default;
};

// The history replacing what the page showed before it came: every shown stored message the
// history holds as well is left out (by sender, the backend's time stamp and text, each history
// message standing for one shown message); one's own still sending or refused, and the rest,
// follow the history in its order. Oldest first.
std::vector<ChatEntry> withHistory(std::vector<ChatEntry> history,
                                   const std::vector<ChatEntry>& shown);

// The line under a message: nothing once sent, "…" while sending, "failed – retry" after a
// refusal.
QString chatEntryNote(const ChatEntry& entry);

// A document's chat, drawn by the shared chat view: the history, the messages pushed while it is
// open (those of this document and of other senders only), and an input that sends. A message
// the backend refuses stays marked as failed and is sent again by a press on it. Its session
// ends with it.
class ChatPage : public QWidget {
    Q_OBJECT
public:
    ChatPage(BackendClient& backend, ChatTarget target, QWidget* parent = nullptr);
    ~ChatPage() override;
    CvChat* chat() const { return chat_; }
    InputCustom* input() const { return input_; }
    const std::vector<ChatEntry>& entries() const { return entries_; }
    // Shows the message at once and sends it; an empty text sends nothing.
    QCoro::Task<void> send(QString text, QStringList mentions);
    QCoro::Task<void> resend(int row);

private:
    QCoro::Task<void> load();
    QCoro::Task<void> deliver(quint64 key);
    ChatEntry* entryOf(quint64 key);
    void showEntries();

    BackendClient& backend_;
    ChatTarget target_;
    std::unique_ptr<SystemClock> clock_;
    CvChat* chat_;
    QLabel* problem_;
    InputCustom* input_;
    std::vector<ChatEntry> entries_;
    quint64 lastKey_ = 0;
};

CorvantaDialog* makeChatDialog(QWidget* context, BackendClient& backend, ChatTarget target);
// Opens the chat of one document in its own dialog; completes when it is closed.
QCoro::Task<void> showChatDialog(QWidget* context, BackendClient& backend, ChatTarget target);

}  // namespace corvanta
