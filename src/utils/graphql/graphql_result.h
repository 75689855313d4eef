#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "utils/json.h"

namespace corvanta::graphql {

// Why a request failed. The client never throws these; they come back in the result.
struct GraphQLFailure {
    enum class Kind {
        Network,   // could not send or receive (TLS, refused, reset)
        Timeout,   // no complete answer within the link's time-out
        Server,    // HTTP status of 300 or more
        Response,  // not JSON, or neither "data" nor "errors"
        GraphQL,   // the answer carries GraphQL errors
    };
    Kind kind = Kind::Network;
    QString message;
    int statusCode = 0;
    json errors = json::array();  // the answer's "errors" for Kind::GraphQL

    // The first GraphQL error's message, else `message`.
    QString firstMessage() const;
    QString toString() const;
};

struct GraphQLResult {
    json data;  // null when the request failed: data beside errors is not used
    std::optional<GraphQLFailure> exception;
    int statusCode = 0;

    bool hasException() const { return exception.has_value(); }
};

// A file sent with a GraphQL multipart request, bound to a variable path such as
// "variables.file".
struct GraphQLUpload {
    std::string variablePath;
    QString fileName;
    QString mimeType;
    QByteArray content;
    // When set, the part is read from this file while it is sent (`content` is not used), so
    // that a large file is never held in memory.
    QString filePath;
};

struct GraphQLRequest {
    QString document;
    json variables = json::object();
    std::vector<GraphQLUpload> uploads;
};

}  // namespace corvanta::graphql
