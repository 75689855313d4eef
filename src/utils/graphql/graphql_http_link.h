#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPair>
#include <QUrl>
#include <chrono>
#include <memory>

#include "utils/graphql/graphql_result.h"

class QNetworkAccessManager;

namespace corvanta {
class Clock;
}

namespace corvanta::graphql {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// One POST of a printed document to the GraphQL endpoint: JSON body, or a GraphQL multipart
// request when files are attached. Failures of any kind come back in the result.
struct HttpPost {
    std::shared_ptr<QNetworkAccessManager> network;
    QUrl url;
    HeaderList headers;  // laid over "Content-type" and "Accept", in order
    std::string query;   // the printed document
    json variables = json::object();
    std::vector<GraphQLUpload> uploads;
    std::chrono::milliseconds timeout{30000};  // zero: none
    Clock* clock = nullptr;                    // the time-out's; needed with a time-out
};

QCoro::Task<GraphQLResult> postGraphQL(HttpPost post);

// Reads an answer body; for tests of the decoding rules.
GraphQLResult decodeGraphQLAnswer(int statusCode, const QByteArray& body);

}  // namespace corvanta::graphql
