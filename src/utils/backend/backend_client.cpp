/*
 * Builds GraphQL clients for connections and keeps them for reuse. getClient finds the connection,
 * refuses a local one and returns the cached client or creates one whose headers name the
 * connection and the primary's login. The token travels apart from those headers, through an
 * authorizer that asks the provider. When the provider reports a sign-in change, the clients
 * concerned are dropped and the next getClient builds new ones. One further client, without these
 * headers or an authorizer, is made in the constructor.
 */
#include "utils/backend/backend_client.h"

#include <QDebug>
#include <functional>

#include "utils/backend/backend_token_provider.h"
#include "utils/service_settings.h"

namespace corvanta {
namespace {

constexpr const char* kLocalRefused = "Local connections are not supported for back end operations";
constexpr const char* kNoPrimary =
    "Primary client cannot be initalized without a primary connection";

// The token link's hooks for one connection: the provider is asked at every request.
class ConnectionAuthorizer : public graphql::RequestAuthorizer {
public:
    ConnectionAuthorizer(QPointer<BackendTokenProvider> tokens, QString tenantId)
        : tokens_(std::move(tokens)), tenantId_(std::move(tenantId)) {}
    QCoro::Task<QString> authorization() override {
        QPointer<BackendTokenProvider> tokens = tokens_;
        // A client may outlive the provider; the QPointer is then null and the hook returns an
        // empty text.
        if (!tokens) co_return QString();
        co_return co_await tokens->authorization(tenantId_);
    }
    // A provider that is gone counts as "not expired", and refresh then reports false.
    bool tokenExpired() override { return tokens_ && tokens_->tokenExpired(tenantId_); }
    QCoro::Task<bool> refresh() override {
        QPointer<BackendTokenProvider> tokens = tokens_;
        if (!tokens) co_return false;
        co_return co_await tokens->refreshToken(tenantId_);
    }

private:
    QPointer<BackendTokenProvider> tokens_;
    QString tenantId_;
};

QString connectionKind(const BackendConnection& c) {
    return c.key.isEmpty() ? QStringLiteral("SP") : c.key;
}

}  // namespace

BackendClient::BackendClient(BackendConnections& connections, BackendTokenProvider& tokens,
                             Clock& clock, QObject* parent)
    : QObject(parent), connections_(connections), tokens_(&tokens), clock_(clock) {
    // Endpoints and timeout are read from the settings at this moment, and forgetConnection does
    // not replace this client.
    anonymous_ = createAnonymousClient();
    connect(&tokens, &BackendTokenProvider::signInChanged, this, &BackendClient::forgetConnection);
}

BackendClient::~BackendClient() = default;

QUrl BackendClient::graphQLEndpoint() const {
    return QUrl(QStringLiteral("https://%1/graphql")
                    .arg(ServiceSettings::instance().value(QLatin1String(kHostSetting))));
}

QUrl BackendClient::subscriptionEndpoint() const {
    return QUrl(QStringLiteral("wss://%1/graphql")
                    .arg(ServiceSettings::instance().value(QLatin1String(kHostSetting))));
}

QString BackendClient::restBaseUrl() const {
    return graphQLEndpoint().toString().remove(QLatin1String("/graphql"));
}

std::chrono::milliseconds BackendClient::timeout() const {
    // The HTTP link waits at most this long, so start-up cannot hang on `me`.
    bool ok = false;
    const int ms = ServiceSettings::instance().value(QLatin1String(kTimeoutSetting)).toInt(&ok);
    // "5000" gives 5 seconds; a missing, unreadable, zero or negative setting gives 30 seconds.
    return std::chrono::milliseconds(ok && ms > 0 ? ms : 30000);
}

std::shared_ptr<graphql::GraphQLClient> BackendClient::getClient(
    const std::optional<QString>& tenantId) {
    const auto connection = tenantId ? connections().byId(*tenantId) : connections().primary();
    if (!connection) {
        throw BackendError(tenantId ? "No connection with the id " + tenantId->toStdString()
                                    : std::string(kNoPrimary));
    }
    if (connection->isLocal()) {
        qDebug().noquote() << "FATAL:" << kLocalRefused;
        throw BackendError(kLocalRefused);
    }
    // Cached under the id exactly as passed.
    const QString cacheKey = tenantId.value_or(connection->tenantId);
    // Spellings of an id that differ in case have entries of their own; forgetConnection ignores
    // case and drops them together.
    auto it = clients_.find(cacheKey);
    if (it != clients_.end()) return it->second;
    // createClient throws when there is no primary connection, and nothing is cached then.
    auto client = createClient(*connection);
    clients_.emplace(cacheKey, client);
    return client;
}

std::shared_ptr<graphql::GraphQLClient> BackendClient::primaryClient() {
    const auto primary = connections().primary();
    if (!primary) throw BackendError(kNoPrimary);
    // Goes by the id, so this call and a getClient with the primary's id share one cache entry.
    return getClient(primary->tenantId);
}

std::shared_ptr<graphql::GraphQLClient> BackendClient::createClient(
    const BackendConnection& connection) {
    // Every connection needs the primary, as its login goes into MAPPED below. A sign-in change of
    // the primary therefore empties the whole cache in forgetConnection.
    const auto primary = connections().primary();
    if (!primary) throw BackendError(kNoPrimary);
    graphql::GraphQLClient::Options options;
    options.httpUrl = graphQLEndpoint();
    options.webSocketUrl = subscriptionEndpoint();
    options.timeout = timeout();
    options.clock = &clock_;
    options.headers = {{"CORVANTACONNECTION", connectionKind(connection).toUtf8()},
                       {"MAPPED", primary->login.toUtf8()}};
    // An empty host counts as none, and the header is left out.
    if (connection.host && !connection.host->isEmpty())
        options.headers.append({"CORVANTAHOST", connection.host->toUtf8()});
    options.authorizer = std::make_shared<ConnectionAuthorizer>(tokens_, connection.tenantId);
    return std::make_shared<graphql::GraphQLClient>(std::move(options));
}

std::shared_ptr<graphql::GraphQLClient> BackendClient::createAnonymousClient() const {
    graphql::GraphQLClient::Options options;
    options.httpUrl = graphQLEndpoint();
    options.webSocketUrl = subscriptionEndpoint();
    options.timeout = timeout();
    options.clock = &clock_;
    return std::make_shared<graphql::GraphQLClient>(std::move(options));
}

// Returns the primary's headers as a map with the token already in it. The map is a snapshot: a
// token renewed later does not reach it.
QCoro::Task<QHash<QString, QString>> BackendClient::primaryHttpHeaders() {
    const auto primary = connections().primary();
    if (!primary) throw BackendError(kNoPrimary);
    QHash<QString, QString> headers{
        {QStringLiteral("CORVANTACONNECTION"), connectionKind(*primary)},
        {QStringLiteral("MAPPED"), primary->login}};
    if (primary->host && !primary->host->isEmpty())
        headers.insert(QStringLiteral("CORVANTAHOST"), *primary->host);
    QPointer<BackendTokenProvider> provider = tokens_;
    QString authorization;
    // If the provider is gone the text stays empty, and the call throws just as it does without a
    // token.
    if (provider) authorization = co_await provider->authorization(primary->tenantId);
    if (authorization.isEmpty()) throw BackendError("No token stored for the primary connection");
    headers.insert(QStringLiteral("Authorization"), authorization);
    co_return headers;
}

void BackendClient::forgetConnection(const QString& tenantId) {
    const auto primary = connections().primary();
    const bool isPrimary = primary && primary->tenantId.compare(tenantId, Qt::CaseInsensitive) == 0;
    if (isPrimary) {
        clients_.clear();
        return;
    }
    // Clients already handed out live on through their shared pointers; just the cache lets go of
    // them.
    std::erase_if(clients_, [&](const auto& entry) {
        return entry.first.compare(tenantId, Qt::CaseInsensitive) == 0;
    });
}

// The client is held by value, so the request can finish even if the cache drops that client
// meanwhile.
QCoro::Task<graphql::GraphQLResult> runDocument(std::shared_ptr<graphql::GraphQLClient> client,
                                                const char* document, json variables) {
    // A temporary aggregate inside co_await is destroyed twice by GCC 12: build it first.
    graphql::GraphQLRequest request{QString::fromUtf8(document), std::move(variables), {}};
    co_return co_await client->request(std::move(request));
}

}  // namespace corvanta
