/*
 * Sends GraphQL queries and mutations over HTTP and passes subscriptions to a web socket link.
 * Both paths first run the document through prepareDocument, so a syntax error comes back as a
 * Response failure before anything is sent. With an authorizer, one request makes at most two
 * posts, the second only after a refusal and a successful refresh.
 */
#include "utils/graphql/graphql_client.h"

#include <QNetworkAccessManager>

#include "utils/graphql/graphql_document.h"
#include "utils/graphql/graphql_ws_link.h"
#include "utils/my_http_overrides.h"

namespace corvanta::graphql {

// Only the first operation decides the kind: a query followed by a subscription counts as no
// subscription.
PreparedDocument prepareDocument(const QString& document) {
    Document doc = parse(document.toStdString());
    addTypename(doc);
    return {print(doc), firstOperationKind(doc) == "subscription"};
}

bool isAuthorizationRejected(const GraphQLResult& result) {
    if (!result.exception) return false;
    // Checked before the kind, so a 401 counts as a refusal whatever kind of failure carries it.
    if (result.exception->statusCode == 401) return true;
    return result.exception->kind == GraphQLFailure::Kind::GraphQL &&
           result.exception->firstMessage().toLower().contains(QLatin1String("not authorized"));
}

namespace {
// Runs inside the constructor's initialiser list, so a null clock throws before the web socket
// link is built. It can read options_ there because that member is declared, and so initialised,
// before webSocket_.
Clock& requiredClock(Clock* clock) {
    if (!clock) throw std::invalid_argument("A GraphQL client needs a clock");
    return *clock;
}
}  // namespace

GraphQLClient::GraphQLClient(Options options)
    : options_(std::move(options)),
      webSocket_(
          std::make_unique<WebSocketLink>(options_.webSocketUrl, requiredClock(options_.clock))) {}

// Defined here because the header only forward-declares WebSocketLink, and unique_ptr needs the
// full type to delete it.
GraphQLClient::~GraphQLClient() = default;

QCoro::Task<GraphQLResult> GraphQLClient::request(GraphQLRequest request) {
    // Keeps the client alive while the request runs.
    auto self = shared_from_this();
    HttpPost post;
    try {
        const PreparedDocument prepared = prepareDocument(request.document);
        if (prepared.isSubscription) {
            GraphQLResult refused;
            refused.exception = GraphQLFailure{GraphQLFailure::Kind::Response,
                                               QStringLiteral("Subscriptions go over the socket")};
            co_return refused;
        }
        post.query = prepared.printed;
    } catch (const SyntaxError& e) {
        GraphQLResult bad;
        bad.exception = GraphQLFailure{GraphQLFailure::Kind::Response, QString::fromUtf8(e.what())};
        co_return bad;
    }
    // Made with the first request: the first network access manager of the process looks for
    // Qt's network plug-ins, which start-up need not wait for.
    if (!network_)
        network_.reset(MyHttpOverrides::createHttpClient(),
                       [](QNetworkAccessManager* n) { n->deleteLater(); });
    post.network = network_;
    post.url = options_.httpUrl;
    post.headers = options_.headers;
    post.variables = std::move(request.variables);
    post.uploads = std::move(request.uploads);
    post.timeout = options_.timeout;
    post.clock = options_.clock;

    auto authorizer = options_.authorizer;
    if (!authorizer) co_return co_await postGraphQL(std::move(post));

    // Token link: refresh first when the token is known to be expired; after a refusal, renew
    // once and send once more. Never sent twice after an answer that was not a refusal.
    if (authorizer->tokenExpired()) co_await authorizer->refresh();
    QString authorization = co_await authorizer->authorization();
    // The copy keeps `post` free of an Authorization header and its uploads intact, so a second
    // send carries the new token alone.
    HttpPost first = post;
    if (!authorization.isEmpty())
        first.headers.append({QByteArrayLiteral("Authorization"), authorization.toUtf8()});
    GraphQLResult result = co_await postGraphQL(std::move(first));
    // Without a token nothing was refused that a renewal could mend, so even a 401 is final here.
    if (authorization.isEmpty() || !isAuthorizationRejected(result)) co_return result;
    // When the renewal fails, the caller gets the first refusal as its result.
    if (!co_await authorizer->refresh()) co_return result;
    authorization = co_await authorizer->authorization();
    if (authorization.isEmpty()) co_return result;
    post.headers.append({QByteArrayLiteral("Authorization"), authorization.toUtf8()});
    co_return co_await postGraphQL(std::move(post));
}

QString GraphQLClient::subscribe(const QString& document, const json& variables,
                                 std::function<void(const GraphQLResult&)> handler) {
    std::string printed;
    try {
        // The top-level selection of a subscription gets no `__typename`.
        printed = prepareDocument(document).printed;
    } catch (const SyntaxError& e) {
        GraphQLResult bad;
        bad.exception = GraphQLFailure{GraphQLFailure::Kind::Response, QString::fromUtf8(e.what())};
        // The handler runs before subscribe() returns, and the empty id tells the caller that no
        // subscription was started.
        handler(bad);
        return {};
    }
    return webSocket_->subscribe(printed, variables, std::move(handler));
}

void GraphQLClient::unsubscribe(const QString& id) {
    webSocket_->unsubscribe(id);
}

}  // namespace corvanta::graphql
