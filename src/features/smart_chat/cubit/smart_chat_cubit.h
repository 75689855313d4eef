#pragma once

#include <qcoro/qcorotask.h>
#include <QMetaObject>
#include <functional>

#include "features/smart_chat/api/smart_chat_client.h"
#include "features/smart_chat/cubit/smart_chat_state.h"
#include "utils/async_lock.h"
#include "utils/cubit.h"

namespace corvanta {

struct SmartChatHolderServices {
    // The drives enabled for the AI chat; an empty list when the backend failed.
    std::function<QCoro::Task<QStringList>()> aiCompatibleLibraries;
    // The connection of a connected library; none when the drive is not connected here.
    std::function<std::optional<QString>(const QString& driveId)> tenantOfDrive;
    // An error toast.
    std::function<void(const QString& text)> showError;
    // The time new messages carry; none: they carry no time.
    std::function<QDateTime()> now;
};

// Turns the user's actions on the AI chat into calls of the chat client and its events into
// messages. One per home page; not persisted (the client stores threads and messages).
class SmartChatCubit : public Cubit<SmartChatState> {
public:
    SmartChatCubit(SmartChatClientBase& client, SmartChatHolderServices services, bool mobile,
                   QObject* parent = nullptr);
    ~SmartChatCubit() override;

    // Loads the drives, then the threads; a newer call overtakes an older one.
    QCoro::Task<void> init();
    void openNewChat(std::optional<QString> driveId = std::nullopt);
    // True once a session for the selected drive is open.
    QCoro::Task<bool> startSession();
    QCoro::Task<void> sendMessage(QString prompt);
    QCoro::Task<void> cancelMessageProcessing();
    QCoro::Task<void> selectChat(ChatModel chat);
    // False when the store could not delete it; the thread is back in the list then.
    QCoro::Task<bool> deleteChat(ChatModel chat);
    void toggleChatsPanel();
    void setSelectedDriveId(const QString& driveId);

    std::optional<QString> selectedTenantId() const;
    // Why a prompt cannot be sent now (no drive, no connection); empty when it can.
    QString sendBlockedReason() const;
    bool initialised() const { return initialised_; }
    // Ends the holder: no events, no toasts, nothing emitted after this.
    void close();

    void handleChatStream(const SmartChatEvent& event);

private:
    QCoro::Task<void> loadAiDrives(quint64 generation);
    QCoro::Task<void> loadChatThreads(quint64 generation);
    // Stores the answer on screen in the open thread, once; drops an answer that never began.
    void keepAnswer();
    std::optional<QDateTime> messageTime() const;
    void report(const QString& text);
    void change(const std::function<void(SmartChatState&)>& edit);

    SmartChatClientBase& client_;
    SmartChatHolderServices services_;
    AsyncLock lock_;
    QMetaObject::Connection subscription_;
    bool initialised_ = false;
    bool closed_ = false;
    bool answerKept_ = false;
    bool problemShown_ = false;
    quint64 initGeneration_ = 0;
    std::optional<QString> sessionDriveId_;
};

}  // namespace corvanta
