/*
 * Answers HTTP requests from real files in a temporary folder, so a test can prepare or inspect
 * items on disk. answer() turns the ids in the query into paths, picks a branch by operation and
 * fills a Reply; send() writes it as raw HTTP/1.1, which lets it break off a body on purpose.
 * Uploads span several requests: /upload opens a session, /chunk appends to it, and the last chunk
 * finishes the file and closes the session. Faults are read anew for each request, so a test can
 * switch them between calls.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include "support/fake_remote_storage.h"

namespace corvanta::test {
namespace {

struct Reply {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Send this many bytes of the body, then drop the connection.
    std::optional<qint64> dropAfter;
    // Send this many bytes of the body, then hold the connection open.
    std::optional<qint64> stallAfter;
};

Reply json(const QJsonObject& o, int status = 200) {
    return {
        status, QJsonDocument(o).toJson(QJsonDocument::Compact), {}, std::nullopt, std::nullopt};
}

Reply refusal(int status, const QString& message) {
    return json({{"message", message}}, status);
}

QByteArray reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 409:
            return "Conflict";
        case 429:
            return "Too Many Requests";
        default:
            return "Error";
    }
}

void send(QPointer<QTcpSocket> socket, const Reply& r) {
    if (!socket) return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reason(r.status) + "\r\n";
    // The length is that of the full body even when less is sent below, so the client can tell a
    // cut-off or stalled transfer from a finished one.
    head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    head += "Content-Type: application/octet-stream\r\n";
    for (const auto& [k, v] : r.headers) head += k + ": " + v + "\r\n";
    head += "\r\n";
    socket->write(head);
    if (r.stallAfter) {
        socket->write(r.body.left(*r.stallAfter));
        socket->flush();
        return;
    }
    if (r.dropAfter) {
        socket->write(r.body.left(*r.dropAfter));
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    socket->write(r.body);
}

}  // namespace

FakeRemoteServer::FakeRemoteServer() {
    QDir().mkpath(dir_.path());
    const quint16 port = listen(QHostAddress::LocalHost, 0);
    base_ = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

FakeRemoteServer::~FakeRemoteServer() = default;

void FakeRemoteServer::missingHandler(const QHttpServerRequest&, QTcpSocket* socket) {
    send(socket, refusal(404, "No such operation"));
}

bool FakeRemoteServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    answer(request, socket);
    // True marks the request as handled, so missingHandler() is not reached for it; unknown
    // operations get their 404 in answer().
    return true;
}

void FakeRemoteServer::answer(const QHttpServerRequest& request, QTcpSocket* socket) {
    const QString op = request.url().path();
    const QUrlQuery q(request.url());
    const bool isGet = request.method() == QHttpServerRequest::Method::Get;
    const bool isDelete = request.method() == QHttpServerRequest::Method::Delete;
    const QString root = dir_.path();
    // Ids are paths below the storage folder; nothing outside it is ever named.
    const auto pathOf = [&](const QString& id) -> std::optional<QString> {
        if (id == "root") return root;
        const QString clean = QDir::cleanPath(id);
        // Only ids already in clean form pass: "a/../b" cleans to "b" and "a//b" to "a/b", so both
        // are refused, as are an empty id, an absolute path and whatever starts with "..".
        if (id.isEmpty() || clean.startsWith("..") || clean.startsWith('/') || clean != id)
            return std::nullopt;
        return root + '/' + id;
    };
    const auto idOf = [&](const QString& path) {
        return path == root ? QStringLiteral("root") : QDir(root).relativeFilePath(path);
    };
    const auto itemJson = [&](const QString& path) {
        const QFileInfo info(path);
        const QString id = idOf(path);
        return QJsonObject{{"id", id},
                           {"name", id == "root" ? QString() : info.fileName()},
                           {"folder", info.isDir()},
                           {"size", info.isDir() ? 0 : double(info.size())},
                           {"parent", id == "root" ? QString() : idOf(info.path())}};
    };

    Reply reply;
    // A missing parameter reads as an empty string and so gives no path; the branches below test
    // for the paths they need and otherwise end in a 404.
    const auto path = pathOf(q.queryItemValue("id", QUrl::FullyDecoded));
    const auto parent = pathOf(q.queryItemValue("parent", QUrl::FullyDecoded));
    const QString name = q.queryItemValue("name", QUrl::FullyDecoded);
    const bool plainName = !name.isEmpty() && !name.contains('/') && name != "." && name != "..";
    if (op == "/list" && path && QFileInfo(*path).isDir()) {
        const int page = q.queryItemValue("page").toInt();
        QStringList names = QDir(*path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot,
                                                  QDir::Name | QDir::DirsFirst);
        QJsonArray items;
        // With 5 names and pages of 2, page 1 holds names 2 and 3 (from 0) and points to page 2,
        // which holds name 4 and has no next. A missing page number reads as 0.
        for (int i = page * kPageSize; i < std::min<int>(names.size(), (page + 1) * kPageSize); ++i)
            items.append(itemJson(*path + '/' + names[i]));
        QJsonObject o{{"items", items}};
        // repeatNextLink loops from five entries on: page 1 then points to itself. With three or
        // four, page 1 is the last and gives no next.
        if ((page + 1) * kPageSize < names.size())
            o["next"] = QString::number(faults.repeatNextLink ? 1 : page + 1);
        reply = json(o);
    } else if ((op == "/item" || op == "/child") && isGet) {
        const std::optional<QString> at =
            op == "/item"
                ? path
                : (parent && plainName ? std::optional(*parent + '/' + name) : std::nullopt);
        reply = at && QFileInfo::exists(*at) ? json(itemJson(*at)) : refusal(404, "Not found");
    } else if (op == "/content" && path && QFileInfo(*path).isFile()) {
        QFile f(*path);
        f.open(QIODevice::ReadOnly);
        reply.body = f.readAll();
        if (faults.dropDownloads) reply.dropAfter = reply.body.size() / 2;
        if (faults.stallDownloadsAt)
            reply.stallAfter = qint64(double(reply.body.size()) * *faults.stallDownloadsAt);
        // Set last because it replaces the whole reply, along with a drop or stall chosen above.
        if (faults.failDownloads) reply = refusal(500, "The content could not be read");
    } else if (op == "/folder" && parent && plainName) {
        QDir().mkpath(*parent + '/' + name);
        reply = json(itemJson(*parent + '/' + name));
    } else if (op == "/upload" && parent && plainName) {
        const QString session = QString::number(++nextSession_);
        uploads_[session] = {*parent, name, q.queryItemValue("size").toLongLong(), {}};
        reply = json({{"session", session}});
    } else if (op == "/chunk" && uploads_.contains(q.queryItemValue("session"))) {
        // Counted before the faults, so refused chunks count as well: with failChunk at 2, the
        // second chunk fails and a repeat of it, the third, goes through.
        ++chunks_;
        Upload& up = uploads_[q.queryItemValue("session")];
        if (faults.failChunk && *faults.failChunk == chunks_) {
            reply = refusal(500, "The chunk could not be stored");
        } else if (faults.throttleChunks) {
            reply = refusal(429, "Too many requests, try again later");
            reply.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("7")));
        } else {
            // Chunks are joined in the order they arrive. A refused chunk adds nothing, so it can
            // be sent again in the same session.
            up.bytes += request.body();
            // At a size of 150000 with chunks of 65536, the sum runs 65536, 131072, 150000 and the
            // third is done. An empty file still needs one chunk to be stored.
            if (up.bytes.size() < up.size) {
                reply = json({{"done", false}});
            } else {
                const QString target = up.parent + '/' + up.name;
                QByteArray kept = up.bytes;
                if (const int change = faults.storedSizeChange.value_or(0); change > 0)
                    kept.append(QByteArray(change, 'p'));
                else if (change < 0)
                    kept.chop(std::min<qsizetype>(-change, kept.size()));
                if (!faults.uploadsStoreNothing) {
                    QFile f(target);
                    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
                    f.write(kept);
                }
                QJsonObject item = itemJson(target);
                // itemJson() reads the disk, where the file may be absent under
                // uploadsStoreNothing, so the fields are set from the session and the kept bytes.
                item["id"] = idOf(target);
                item["name"] = up.name;
                item["size"] = double(kept.size());
                item["parent"] = idOf(up.parent);
                item["folder"] = false;
                reply = json({{"done", true}, {"item", item}});
                // up refers into uploads_, so the session is removed only after its last use.
                uploads_.remove(q.queryItemValue("session"));
            }
        }
    } else if ((op == "/copy" || op == "/move") && path && parent && QFileInfo::exists(*path)) {
        const QString target = *parent + '/' + QFileInfo(*path).fileName();
        QFile::remove(target);
        const bool ok = op == "/copy" ? QFile::copy(*path, target) : QFile::rename(*path, target);
        reply = ok ? json(itemJson(target)) : refusal(409, "Could not place the item");
    } else if (op == "/item" && isDelete && path && *path != root) {
        if (faults.refuseDeletes) {
            reply = refusal(403, "Deleting is not allowed here");
        } else {
            QFileInfo(*path).isDir() ? (void)QDir(*path).removeRecursively()
                                     : (void)QFile::remove(*path);
            reply.status = 204;
        }
    } else {
        reply = refusal(404, "Not found");
    }
    // The work is done by now: a slow answer delays only the reply, and a client that gives up may
    // still have changed the store. The timer is dropped with the socket, and the lambda holds its
    // own copy of the reply.
    QPointer<QTcpSocket> to(socket);
    if (faults.slowAnswers)
        QTimer::singleShot(*faults.slowAnswers, socket, [to, reply] { send(to, reply); });
    else
        send(to, reply);
}

}  // namespace corvanta::test
