#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <functional>

#include "features/file_manager/cubit/item_actions.h"
#include "features/notifications/cubit/notification_list.h"
#include "features/notifications/cubit/notifications_cubit.h"

namespace corvanta {

class BackendClient;
class BackendConnections;

// The backend's notifications, news counter and document notices over its GraphQL interface.
// The notification list is paged per cloud connection with a skip counter; a connection whose
// page kept nothing leaves the rotation until the next reset.
class BackendNotifications : public UserNotificationsSource,
                             public NewsCounterSource,
                             public ExternalDocumentNotices {
public:
    struct Services {
        BackendClient* client = nullptr;
        BackendConnections* connections = nullptr;
        // The last look at the news (none: never); the count starts from it.
        std::function<std::optional<QDateTime>()> lastNewsCheck;
        // Whether a connection is signed in; empty: all are.
        std::function<bool(const QString& tenantId)> isAuthenticated;
    };
    explicit BackendNotifications(Services services) : services_(std::move(services)) {}

    QCoro::Task<std::vector<BackEndUserNotification>> getAllUserNotifications(bool reset) override;
    QCoro::Task<void> setUserNotificationsRead(std::vector<BackEndUserNotification> list) override;
    QCoro::Task<void> setAllUserNotificationsRead() override;
    QCoro::Task<int> getAllNewsCounter() override;
    void documentRenamed(const QString& id, const QString& name, const QString& tenantId) override;
    void documentDeleted(const QString& id, const QString& tenantId) override;

    int skipOf(const QString& tenantId) const { return skips_.value(tenantId.toLower(), 0); }

private:
    QCoro::Task<std::vector<BackEndUserNotification>> page(QString tenantId);
    std::vector<QString> cloudTenants() const;
    // Whether the backend keeps records of the connection's documents, to be told of changes.
    bool keepsRecordsOf(const QString& tenantId) const;
    Services services_;
    QHash<QString, int> skips_;
    QSet<QString> finished_;
};

// Reads one notification of the server's answer; throws on a missing or mistyped required field.
BackEndUserNotification notificationFromBackEnd(const json& j);

}  // namespace corvanta
