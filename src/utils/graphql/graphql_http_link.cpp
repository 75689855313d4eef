/*
 * Sends one GraphQL operation over HTTP and turns whatever comes back into a GraphQLResult.
 * postGraphQL builds the JSON or multipart body, awaits the reply under an optional timer, and
 * sorts out time-outs and transport errors first. The rest goes to decodeGraphQLAnswer, which
 * checks the status, then the JSON, then "errors", then "data". The request body, files and reply
 * form one chain of Qt parents, so releasing the reply frees them all.
 */
#include "utils/graphql/graphql_http_link.h"

#include <qcoro/qcoronetworkreply.h>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include "utils/clock.h"

namespace corvanta::graphql {
namespace {

// Sets the value at a dotted path ("variables.files.0") inside the operations object.
void setAtPath(json& root, const std::string& path, const json& value) {
    // For "variables.files.0" the loop visits "variables", "files" and "0". Each step goes one
    // level down, and the value is written only after the last key.
    json* target = &root;
    size_t start = 0;
    while (true) {
        const size_t dot = path.find('.', start);
        const std::string key = path.substr(start, dot == std::string::npos ? dot : dot - start);
        if (target->is_array()) {
            // Inside an array the key must be a decimal index, since std::stoul throws on other
            // text.
            target = &(*target)[std::stoul(key)];
        } else {
            target = &(*target)[key];
        }
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    *target = value;
}

QHttpPart formPart(const QByteArray& name, const QByteArray& body) {
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"" + name + "\"");
    part.setBody(body);
    return part;
}

QByteArray quoted(const QString& text) {
    // Backslashes are doubled before quotes are escaped, otherwise the backslash added for a quote
    // would be doubled too. CR and LF are dropped because they would end the header line.
    QByteArray out = text.toUtf8();
    out.replace('\\', "\\\\").replace('"', "\\\"").replace('\r', "").replace('\n', "");
    return out;
}

}  // namespace

// Falls back to the failure's own message when the error list is empty or its first entry has no
// message text.
QString GraphQLFailure::firstMessage() const {
    if (errors.is_array() && !errors.empty()) {
        const QString first = jsonValue<QString>(errors.front(), "message");
        if (!first.isEmpty()) return first;
    }
    return message;
}

QString GraphQLFailure::toString() const {
    if (kind == Kind::GraphQL) return QStringLiteral("GraphQL error: ") + firstMessage();
    return message;
}

GraphQLResult decodeGraphQLAnswer(int statusCode, const QByteArray& body) {
    GraphQLResult result;
    result.statusCode = statusCode;
    // The body is not parsed for a status of 300 or more, so the caller sees a Server failure even
    // if the body holds GraphQL errors.
    if (statusCode >= 300) {
        result.exception =
            GraphQLFailure{GraphQLFailure::Kind::Server,
                           QStringLiteral("HTTP status %1").arg(statusCode), statusCode};
        return result;
    }
    auto parsed = parseJson(body.toStdString());
    if (!parsed || !parsed->is_object()) {
        result.exception =
            GraphQLFailure{GraphQLFailure::Kind::Response,
                           QStringLiteral("The answer is not a JSON object"), statusCode};
        return result;
    }
    const auto errors = parsed->find("errors");
    const bool hasErrors = errors != parsed->end() && errors->is_array() && !errors->empty();
    const auto data = parsed->find("data");
    // Errors win over data: {"data":{"a":1},"errors":[{"message":"x"}]} gives a GraphQL failure
    // with message "x", and the partial data is not passed on.
    if (hasErrors) {
        GraphQLFailure failure{GraphQLFailure::Kind::GraphQL, {}, statusCode, *errors};
        failure.message = failure.firstMessage();
        result.exception = std::move(failure);
        return result;
    }
    if (data == parsed->end() || data->is_null()) {
        result.exception =
            GraphQLFailure{GraphQLFailure::Kind::Response,
                           QStringLiteral("The answer has neither data nor errors"), statusCode};
        return result;
    }
    result.data = std::move(*data);
    return result;
}

// The post is taken by value so that the coroutine keeps its own copy, including the shared
// network manager, while it is suspended.
QCoro::Task<GraphQLResult> postGraphQL(HttpPost post) {
    QNetworkRequest request(post.url);
    request.setRawHeader("Accept", "*/*");
    json body = {{"operationName", nullptr}, {"variables", post.variables}, {"query", post.query}};

    QNetworkReply* reply = nullptr;
    if (post.uploads.empty()) {
        request.setRawHeader("Content-type", "application/json");
        // Applied after the defaults, so a caller's header replaces one of the same name.
        for (const auto& [name, value] : post.headers) request.setRawHeader(name, value);
        reply = post.network->post(request, QByteArray::fromStdString(body.dump()));
    } else {
        // GraphQL multipart request: "operations", "map", then one part per file.
        json map = json::object();
        for (size_t i = 0; i < post.uploads.size(); ++i) {
            // The variable becomes null in the operations and the map says where the file belongs:
            // upload 0 gives {"0":["variables.files.0"]}. This has to happen before body is dumped
            // below.
            setAtPath(body, post.uploads[i].variablePath, nullptr);
            map[std::to_string(i)] = json::array({post.uploads[i].variablePath});
        }
        auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        multi->append(formPart("operations", QByteArray::fromStdString(body.dump())));
        multi->append(formPart("map", QByteArray::fromStdString(map.dump())));
        for (size_t i = 0; i < post.uploads.size(); ++i) {
            const auto& upload = post.uploads[i];
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           "form-data; name=\"" + QByteArray::number(qulonglong(i)) +
                               "\"; filename=\"" + quoted(upload.fileName) + "\"");
            part.setHeader(QNetworkRequest::ContentTypeHeader,
                           upload.mimeType.isEmpty() ? QStringLiteral("application/octet-stream")
                                                     : upload.mimeType);
            if (upload.filePath.isEmpty()) {
                part.setBody(upload.content);
            } else {
                // The file is read while the request is being sent, so it must outlive this loop;
                // as a child of multi it does.
                auto* file = new QFile(upload.filePath, multi);
                if (!file->open(QIODevice::ReadOnly)) {
                    // Nothing has been posted yet, so no reply owns multi. Deleting it also closes
                    // and frees the files opened for earlier uploads.
                    delete multi;
                    GraphQLResult failed;
                    failed.exception = GraphQLFailure{};
                    failed.exception->message =
                        QStringLiteral("The file could not be read: ") + upload.filePath;
                    co_return failed;
                }
                part.setBodyDevice(file);
            }
            multi->append(part);
        }
        for (const auto& [name, value] : post.headers) {
            // Qt writes the multipart content type itself, with the boundary; a caller's value
            // would replace it and the parts could not be told apart.
            if (name.compare("content-type", Qt::CaseInsensitive) != 0)
                request.setRawHeader(name, value);
        }
        reply = post.network->post(request, multi);
        multi->setParent(reply);
    }

    // The time-out comes from the process clock so that tests can drive it.
    bool timedOut = false;
    std::unique_ptr<Timer> timer;
    QPointer<QNetworkReply> guard(reply);
    if (post.timeout.count() > 0 && post.clock) {
        timer = post.clock->createTimer();
        // timedOut may be captured by reference because it lives in the coroutine frame and is
        // declared before the timer, so it is destroyed after it.
        timer->start(post.timeout, false, [guard, &timedOut] {
            if (guard && guard->isRunning()) {
                timedOut = true;
                guard->abort();
            }
        });
    }
    if (!reply->isFinished()) co_await reply;
    if (timer) timer->stop();
    // The reply is released through the event loop, not deleted on the spot, as this code may be
    // running from one of its own signals.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(
        reply, [](QNetworkReply* r) { r->deleteLater(); });

    GraphQLResult result;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Tested before the network error, because abort() also sets an error on the reply and would
    // otherwise be reported as a Network failure.
    if (timedOut) {
        result.exception =
            GraphQLFailure{GraphQLFailure::Kind::Timeout,
                           QStringLiteral("No answer within %1 ms").arg(post.timeout.count())};
        co_return result;
    }
    // Status 0 means no HTTP status arrived. A 500 also sets an error on the reply, but it has a
    // status and so becomes a Server failure in decodeGraphQLAnswer.
    if (status == 0 && reply->error() != QNetworkReply::NoError) {
        result.exception = GraphQLFailure{GraphQLFailure::Kind::Network, reply->errorString()};
        co_return result;
    }
    co_return decodeGraphQLAnswer(status, reply->readAll());
}

}  // namespace corvanta::graphql
