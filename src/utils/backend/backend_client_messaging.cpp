// The document chat: history, sending, and the push channel of a document's messages.
#include <QPointer>

#include "utils/backend/backend_client.h"
#include "utils/logger.h"

namespace corvanta {
namespace {

// Runs a document's chat: it reads history, posts messages and keeps at most one push subscription
// per document in sessions_. Opening a session takes two steps, a mutation that answers a secret
// and a subscription that presents it, and incoming pushes leave as the messagePublished signal.
// Starts and stops of one document may overlap, so both raise its counter in sessionTurns_, and a
// start that finds the counter changed gives up. Each public call resolves its drive to a tenant
// through libraryTenant before it sends anything.
constexpr const char* kMessages =
    "query ($documentId: String!, $lastId: Long, $limit: Int) { messages(documentId: "
    "$documentId, lastId: $lastId, limit: $limit) { content sent sender { uPN userName externalId "
    "} messageType mentionedUsers { uPN userName externalId } } }";

constexpr const char* kCreateMessage =
    "mutation ($messageType: Short!, $content: String!, $documentId: String!, $mentionedUPNs: "
    "[String!]!) { createMessage(input: {messageType: $messageType, content: $content, "
    "documentId: $documentId, mentionedUPNs: $mentionedUPNs}) { content sent sender { uPN userName "
    "externalId } messageType mentionedUsers { uPN userName externalId } } }";

constexpr const char* kCreateSession =
    "mutation ($documentId: String!, $driveId: String!, $tenantId: String!) { "
    "createMessagingSession(documentGuid: $documentId, driveId: $driveId, tenantId: $tenantId) { "
    "sessionSecret } }";

constexpr const char* kMessagePublished =
    "subscription ($secret: String!) { messagePublished(sessionSecret: $secret) { messageType "
    "content senderId documentId sent mentionedUsers { uPN userName externalId } sender { uPN "
    "userName externalId } } }";

constexpr const char* kStopSession =
    "mutation ($documentId: String!) { stopMessagingSession(documentGuid: $documentId) }";

// The variables of the documents; built outside the coroutines, which GCC 12 miscompiles with
// braced lists.
json historyVariables(const QString& documentId) {
    json v = json::object();
    v["documentId"] = documentId.toStdString();
    // Both paging variables go out as explicit nulls, so history is asked for without a starting
    // message or a limit.
    v["lastId"] = nullptr;
    v["limit"] = nullptr;
    return v;
}

json sendVariables(const QString& documentId, const QString& content, const QStringList& upns) {
    // Starting from an array makes an empty mention list travel as [] and not as null, which the
    // [String!]! type would refuse.
    json mentions = json::array();
    for (const QString& upn : upns) mentions.push_back(upn.toStdString());
    json v = json::object();
    v["messageType"] = 0;
    v["content"] = content.toStdString();
    v["documentId"] = documentId.toStdString();
    v["mentionedUPNs"] = mentions;
    return v;
}

json sessionVariables(const QString& documentId, const QString& driveId, const QString& tenant) {
    json v = json::object();
    v["documentId"] = documentId.toStdString();
    v["driveId"] = driveId.toStdString();
    v["tenantId"] = tenant.toStdString();
    return v;
}

json oneVariable(const char* key, const std::string& value) {
    json v = json::object();
    v[key] = value;
    return v;
}

}  // namespace

// Throws instead of answering an empty tenant, so a call for an unknown library ends before any
// request leaves.
QString BackendClient::libraryTenant(const QString& driveId,
                                     const std::optional<QString>& tenantId) const {
    if (const auto tenant = connections().libraryTenant(driveId, tenantId)) return *tenant;
    throw BackendError("No connection holds the library " + driveId.toStdString());
}

QCoro::Task<std::vector<BackEndMessage>> BackendClient::getMessages(
    QString documentId, QString driveId, std::optional<QString> tenantId) {
    auto client = getClient(libraryTenant(driveId, tenantId));
    const auto result =
        co_await runDocument(std::move(client), kMessages, historyVariables(documentId));
    std::vector<BackEndMessage> out;
    // A reported error reads as an empty history, the same as a document without messages. Only an
    // answer of the wrong shape throws.
    if (result.hasException()) co_return out;
    if (!result.data.is_object() || !result.data.contains("messages") ||
        !result.data.at("messages").is_array())
        throw BackendError("The backend answered no list of messages");
    for (const json& element : result.data.at("messages"))
        out.push_back(BackEndMessage::fromBackEnd(element));
    co_return out;
}

// Keeps only the stored flag of postMessage; callers that need the record the backend created use
// postMessage directly.
QCoro::Task<bool> BackendClient::sendMessage(QString documentId, QString driveId, QString content,
                                             QStringList mentionedUpns,
                                             std::optional<QString> tenantId) {
    const PostedMessage posted =
        co_await postMessage(std::move(documentId), std::move(driveId), std::move(content),
                             std::move(mentionedUpns), std::move(tenantId));
    co_return posted.stored;
}

QCoro::Task<PostedMessage> BackendClient::postMessage(QString documentId, QString driveId,
                                                      QString content, QStringList mentionedUpns,
                                                      std::optional<QString> tenantId) {
    auto client = getClient(libraryTenant(driveId, tenantId));
    const auto result = co_await runDocument(std::move(client), kCreateMessage,
                                             sendVariables(documentId, content, mentionedUpns));
    PostedMessage posted;
    if (result.hasException()) co_return posted;
    // Set before the record is read, so a record that throws still leaves stored true with no
    // record. Callers must therefore check the record separately.
    posted.stored = true;
    try {
        if (result.data.is_object() && result.data.contains("createMessage") &&
            result.data.at("createMessage").is_object())
            posted.record = BackEndMessage::fromBackEnd(result.data.at("createMessage"));
    } catch (const std::exception& e) {
        // Stored all the same; only its record cannot be told.
        logger().w(QStringLiteral("The stored message could not be read: %1")
                       .arg(QString::fromUtf8(e.what())));
    }
    co_return posted;
}

// Does nothing for a document without a session, so it can be called freely before a start or on a
// repeated stop. Unsubscribing comes before the erase because the entry holds the client and the
// subscription id it needs.
void BackendClient::endSession(const QString& documentId) {
    const auto it = sessions_.find(documentId);
    if (it == sessions_.end()) return;
    if (it->second.client) it->second.client->unsubscribe(it->second.subscription);
    sessions_.erase(it);
}

QCoro::Task<void> BackendClient::startMessagingSession(QString driveId, QString documentId,
                                                       std::optional<QString> tenantId) {
    // The counter begins at 0, so a first start holds turn 1. If a stop raises it to 2 while the
    // secret is awaited, the comparison after the await finds 2 instead of 1 and nothing is
    // opened.
    const quint64 turn = ++sessionTurns_[documentId];
    const QString tenant = libraryTenant(driveId, tenantId);
    auto client = getClient(tenant);
    // The client object may be destroyed while the request is under way. The guarded pointer then
    // turns null, and members must not be touched before it is checked.
    QPointer<BackendClient> self(this);
    // The client is copied into the call, not moved as elsewhere, because the subscription further
    // down needs the same one.
    const auto result =
        co_await runDocument(client, kCreateSession, sessionVariables(documentId, driveId, tenant));
    if (!self) co_return;
    // A reported error ends the start quietly: no session opens, and an earlier one for this
    // document stays. Callers learn the outcome from hasMessagingSession.
    if (result.hasException()) co_return;
    if (!result.data.is_object() || !result.data.contains("createMessagingSession") ||
        !result.data.at("createMessagingSession").is_object())
        throw BackendError("The backend answered no messaging session");
    const json& session = result.data.at("createMessagingSession");
    if (!session.contains("sessionSecret") || !session.at("sessionSecret").is_string())
        throw BackendError("The backend answered no session secret");
    // A newer start or a stop came meanwhile: this one opens nothing.
    if (sessionTurns_[documentId] != turn) co_return;
    // The earlier session is dropped only now that a new secret is in hand, so a failed restart
    // does not cut running pushes, and a successful one does not deliver each message twice.
    endSession(documentId);
    const std::string secret = session.at("sessionSecret").get<std::string>();
    // The callback outlives this coroutine, so it captures the guarded pointer and the document id
    // by value.
    const QString id = client->subscribe(
        QString::fromLatin1(kMessagePublished), oneVariable("secret", secret),
        [self, documentId](const graphql::GraphQLResult& event) {
            if (!self || event.hasException() || !event.data.is_object()) return;
            const auto data = event.data.find("messagePublished");
            if (data == event.data.end() || !data->is_object()) return;
            try {
                BackEndMessage message = BackEndMessage::fromBackEnd(*data);
                // Only this document's messages reach its chat.
                if (!message.documentId.isEmpty() && message.documentId != documentId) return;
                // A push that names no document passes the check above and is given the session's
                // id, so listeners find the field filled.
                message.documentId = documentId;
                Q_EMIT self->messagePublished(documentId, message);
            } catch (const std::exception& error) {
                logger().w(QStringLiteral("A pushed chat message could not be read: %1")
                               .arg(QString::fromUtf8(error.what())));
            }
        });
    MessagingSession opened;
    opened.client = std::move(client);
    opened.subscription = id;
    sessions_[documentId] = std::move(opened);
}

QCoro::Task<bool> BackendClient::stopMessagingSession(QString documentId, QString driveId,
                                                      std::optional<QString> tenantId) {
    // The pushes end here at once, also when the backend cannot be told; a start still under
    // way opens nothing.
    ++sessionTurns_[documentId];
    // Runs before libraryTenant, which can throw; in the other order an unknown drive would leave
    // the pushes running.
    endSession(documentId);
    auto client = getClient(libraryTenant(driveId, tenantId));
    const auto result = co_await runDocument(std::move(client), kStopSession,
                                             oneVariable("documentId", documentId.toStdString()));
    // Tells only whether the backend accepted the stop. The local session is gone even when this
    // is false.
    co_return !result.hasException();
}

}  // namespace corvanta
