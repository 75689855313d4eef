#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "utils/cubit.h"
#include "utils/request_slot.h"

namespace corvanta {

// The library of a document a notification is about.
struct NotificationLibrary {
    QString siteName;
    QString tenantId;
    bool operator==(const NotificationLibrary&) const = default;
};

// The document a notification's message belongs to.
struct NotificationDocument {
    QString documentGuid;
    QString documentLibraryGuid;
    QString documentName;
    std::optional<NotificationLibrary> library;
    bool operator==(const NotificationDocument&) const = default;
};

// One notification of the user: a mention in a document's chat or a comment on a subscribed
// document.
struct BackEndUserNotification {
    static constexpr const char* kMentioned = "MENTIONED_MESSAGE";
    QString userNotificationType;
    bool read = false;
    QDateTime createdTime;
    qint64 id = 0;
    QString content;
    QString upnSender;
    QString usernameSender;
    QString externalIdSender;
    std::optional<NotificationDocument> document;
    bool operator==(const BackEndUserNotification&) const = default;
    bool isMention() const { return userNotificationType == QLatin1String(kMentioned); }
};

// The backend's side of the notifications dialog.
class UserNotificationsSource {
public:
    virtual ~UserNotificationsSource() = default;
    // The next notifications of every cloud connection; `reset` starts from the first.
    virtual QCoro::Task<std::vector<BackEndUserNotification>> getAllUserNotifications(
        bool reset) = 0;
    virtual QCoro::Task<void> setUserNotificationsRead(
        std::vector<BackEndUserNotification> list) = 0;
    virtual QCoro::Task<void> setAllUserNotificationsRead() = 0;
};

struct NotificationListState {
    std::vector<BackEndUserNotification> notifications;
    bool loading = false;      // the first page or a reload
    bool loadingMore = false;  // a further page
    bool readAllRunning = false;
    std::optional<QString> error;
    bool operator==(const NotificationListState&) const = default;
};

// The list of the notifications dialog. One page request at a time: a further page waits for
// nothing and is refused while one runs, and a reload drops the answers of every request made
// for the list it replaces, so no page is appended twice or into a newer list.
class NotificationListCubit : public Cubit<NotificationListState> {
public:
    // `afterReload` runs after each reload from the start (the news check time); `counter` after
    // marks (the news counter). Both may be empty.
    NotificationListCubit(UserNotificationsSource& source, std::function<void()> afterReload,
                          std::function<void()> counter, QObject* parent = nullptr);

    QCoro::Task<void> reload();
    QCoro::Task<void> loadMore();
    QCoro::Task<void> markRead(qint64 id);
    QCoro::Task<void> markAllRead();
    // Shown as read at once; the backend hears of it without waiting (opening a notification).
    void markReadQuietly(qint64 id);

private:
    void setRead(qint64 id);
    UserNotificationsSource& source_;
    std::function<void()> afterReload_;
    std::function<void()> counter_;
    RequestSlot list_;
};

}  // namespace corvanta
