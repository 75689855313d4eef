#pragma once

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

#include "utils/backend/backend_connections.h"
#include "utils/backend/models/back_log_model.h"
#include "utils/graphql/graphql_client.h"

namespace corvanta {

class BackendTokenProvider;

// A failure before any request: unknown connection, no primary connection, a local one.
class BackendError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one gateway to the backend: one GraphQL client per connection (cached by the id the
// caller passes) and an anonymous client.
class BackendClient : public QObject {
    Q_OBJECT
public:
    // Null arguments take the registered connection registry and token provider.
    explicit BackendClient(BackendConnections* connections = nullptr,
                           BackendTokenProvider* tokens = nullptr, QObject* parent = nullptr);
    ~BackendClient() override;

    // Setting keys.
    static constexpr const char* kHostSetting = "backend.host";
    static constexpr const char* kTimeoutSetting = "backend.requestTimeoutMs";

    QUrl graphQLEndpoint() const;
    QUrl subscriptionEndpoint() const;
    // The REST base: the GraphQL endpoint without "/graphql".
    QString restBaseUrl() const;

    // The client of the connection with that id; none means the primary connection. Throws
    // BackendError.
    std::shared_ptr<graphql::GraphQLClient> getClient(const std::optional<QString>& tenantId);
    std::shared_ptr<graphql::GraphQLClient> primaryClient();
    graphql::GraphQLClient& anonymousClient() { return *anonymous_; }
    // Headers of a REST call for the primary connection; throws BackendError without one or
    // without a stored token.
    QCoro::Task<QHash<QString, QString>> primaryHttpHeaders();

    // Drops the cached client(s) of a connection whose sign-in changed (all of them when it is
    // the primary connection, whose login every client sends).
    void forgetConnection(const QString& tenantId);
    int cachedClients() const { return static_cast<int>(clients_.size()); }

    // ---- workspace, storage registration, logging, tenant checks ----
    // True when the backend stored it; failures are printed or logged, never thrown.
    QCoro::Task<bool> changeWorkspace(QString workspace);
    QCoro::Task<std::optional<QString>> getWorkspace();
    QCoro::Task<bool> addStorageConnections(QString libraryId, std::optional<QString> tenantId);
    QCoro::Task<bool> removeStorageConnections(QString libraryId);
    QCoro::Task<void> log(BackLogModel entry);
    QCoro::Task<bool> checkUserTenantAdmin(QString tenantId);
    // Drive id to ownership, in the server's order; a later duplicate replaces the value.
    QCoro::Task<std::vector<std::pair<QString, bool>>> checkDrivesOwner(QStringList driveIds,
                                                                        QString tenantId);

    // ---- document preview ----
    // Upload progress: percentage 0 to 100, whether the upload ended, and its error.
    using PreviewProgress =
        std::function<void(double percentage, bool done, std::optional<QString> error)>;
    // Uploads the file into a preview session with the primary connection's headers and answers
    // the address of the page that shows it, on the backend's own host; none when the server
    // refused the file or gave no usable ticket (reported through `progress` as well). Throws
    // on transport and set-up errors (no primary connection, no token, unreadable file).
    QCoro::Task<std::optional<QString>> getPreviewUrl(QString path, QString fileName,
                                                      PreviewProgress progress);

private:
    BackendConnections& connections() const;
    // The given provider, else the registered one. The first time a provider is seen its
    // sign-in changes are connected to `forgetConnection`.
    BackendTokenProvider* tokens();
    std::shared_ptr<graphql::GraphQLClient> createClient(const BackendConnection& connection);
    std::shared_ptr<graphql::GraphQLClient> createAnonymousClient() const;
    std::chrono::milliseconds timeout() const;

    BackendConnections* connections_;
    QPointer<BackendTokenProvider> tokens_;
    QPointer<BackendTokenProvider> watched_;
    std::map<QString, std::shared_ptr<graphql::GraphQLClient>> clients_;
    std::shared_ptr<graphql::GraphQLClient> anonymous_;
};

// Runs a document on a client: the result's failure as data, never thrown.
QCoro::Task<graphql::GraphQLResult> runDocument(std::shared_ptr<graphql::GraphQLClient> client,
                                                const char* document, json variables);

}  // namespace corvanta
