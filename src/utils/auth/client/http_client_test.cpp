// The HTTP client's streamed bodies, answers written to files, progress and cancellation,
// against a small peer on 127.0.0.1 that shows what happened on the wire.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <deque>
#include <set>

#include "models/action_exception.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "utils/auth/client/http_client.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/auth/client/http_client_utils.h"
#include "utils/auth/client/refreshing_interceptor.h"
#include "utils/cancel_token.h"

using namespace corvanta;
using corvanta::test::runTask;
using corvanta::test::waitUntil;

namespace {

QByteArray pattern(qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) bytes[i] = char(i % 251);
    return bytes;
}

// A bare HTTP/1.1 peer on a QTcpServer. Unlike a full server it sees a request body arrive piece
// by piece, and a connection that closes before the body is complete. Routes:
//   /hold-upload    reads the first body bytes, then nothing until `release()`
//   /auth-upload    reads the whole body; 200 for "Bearer fresh", 401 otherwise
//   /file?size=N    answers N pattern bytes
//   /halves?size=N  announces N pattern bytes, sends the first half, the rest on `sendRest()`
//   /hold-download  announces a large answer, sends its start, then waits
//   /cut-download   announces 1 MB, sends 100 kB and closes the connection
//   /drip           announces 64 bytes and sends one every 50 ms
//   /redirect?status=N&to=URL   answers N with the Location URL
//   /busy?status=N&times=K&key=X&retry=R   answers N (Retry-After R when given) K times per
//                   key, then 200 "ok"
//   anything else   404 "no such file"
class WirePeer : public QObject {
public:
    struct Exchange {
        QByteArray method, path, authorization;
        qint64 declaredLength = 0;
        qint64 bodyReceived = 0;
        QByteArray body;  // kept for small bodies only
        bool answered = false;
        bool closed = false;
    };

    WirePeer() {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) accept(socket);
        });
    }

    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    const std::deque<Exchange>& exchanges() const { return exchanges_; }
    // Sends the second half of every answer of /halves.
    void sendRest() {
        for (auto& [socket, rest] : halves_) socket->write(rest);
        halves_.clear();
    }
    // Lets held uploads read on.
    void release() {
        released_ = true;
        for (auto* socket : findChildren<QTcpSocket*>()) read(socket);
    }

private:
    struct Connection {
        QByteArray head;
        Exchange* exchange = nullptr;
    };

    void accept(QTcpSocket* socket) {
        socket->setParent(this);
        // Small, so that a peer that stops reading makes the sender wait.
        socket->setReadBufferSize(64 * 1024);
        connections_[socket] = {};
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            read(socket);
            if (auto* exchange = connections_[socket].exchange) exchange->closed = true;
            socket->deleteLater();
        });
    }

    void read(QTcpSocket* socket) {
        Connection& c = connections_[socket];
        if (!c.exchange) {
            c.head += socket->read(64 * 1024 - c.head.size());
            const qsizetype end = c.head.indexOf("\r\n\r\n");
            if (end < 0) return;
            const QByteArray rest = c.head.mid(end + 4);
            startExchange(c, c.head.left(end));
            receive(socket, c, rest);
        }
        while (socket->bytesAvailable() > 0) {
            if (c.exchange->path == "/hold-upload" && c.exchange->bodyReceived > 0 && !released_)
                return;
            receive(socket, c, socket->read(64 * 1024));
        }
    }

    void startExchange(Connection& c, const QByteArray& head) {
        Exchange& e = exchanges_.emplace_back();
        c.exchange = &e;
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        e.method = requestLine.value(0);
        e.path = requestLine.value(1);
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") e.declaredLength = value.toLongLong();
            if (name == "authorization") e.authorization = value;
        }
    }

    void receive(QTcpSocket* socket, Connection& c, const QByteArray& piece) {
        Exchange& e = *c.exchange;
        e.bodyReceived += piece.size();
        if (e.declaredLength <= 1024 * 1024) e.body += piece;
        if (e.answered || e.bodyReceived < e.declaredLength) return;
        e.answered = true;
        answer(socket, e);
    }

    void answer(QTcpSocket* socket, const Exchange& e) {
        const QUrl target(QStringLiteral("http://peer") + QString::fromLatin1(e.path));
        const QString path = target.path();
        if (path == "/auth-upload") {
            const bool fresh = e.authorization == "Bearer fresh";
            respond(socket, fresh ? 200 : 401, fresh ? "stored" : "refused");
        } else if (path == "/file") {
            respond(socket, 200, pattern(QUrlQuery(target).queryItemValue("size").toLongLong()));
        } else if (path == "/halves") {
            const QByteArray bytes = pattern(QUrlQuery(target).queryItemValue("size").toLongLong());
            socket->write(headOf(200, bytes.size()) + bytes.left(bytes.size() / 2));
            halves_[socket] = bytes.mid(bytes.size() / 2);
        } else if (path == "/hold-download") {
            socket->write(headOf(200, 64 * 1024 * 1024) + pattern(256 * 1024));
        } else if (path == "/drip") {
            socket->write(headOf(200, 64));
            auto* timer = new QTimer(socket);
            connect(timer, &QTimer::timeout, socket, [socket, timer, sent = 0]() mutable {
                socket->write("x");
                if (++sent == 64) timer->stop();
            });
            timer->start(50);
        } else if (path == "/redirect") {
            const QUrlQuery query(target);
            socket->write("HTTP/1.1 " + query.queryItemValue("status").toLatin1() +
                          " X\r\nConnection: close\r\nContent-Length: 0\r\nLocation: " +
                          query.queryItemValue("to", QUrl::FullyDecoded).toLatin1() + "\r\n\r\n");
            socket->disconnectFromHost();
        } else if (path == "/busy") {
            const QUrlQuery query(target);
            int& seen = busy_[query.queryItemValue("key")];
            if (seen++ < query.queryItemValue("times").toInt()) {
                const QByteArray retry = query.queryItemValue("retry").toLatin1();
                const QByteArray body = "busy";
                socket->write("HTTP/1.1 " + query.queryItemValue("status").toLatin1() +
                              " X\r\nConnection: close\r\nContent-Length: 4\r\n" +
                              (retry.isEmpty() ? QByteArray() : "Retry-After: " + retry + "\r\n") +
                              "\r\n" + body);
                socket->disconnectFromHost();
            } else {
                respond(socket, 200, "ok");
            }
        } else if (path == "/cut-download") {
            socket->write(headOf(200, 1024 * 1024) + pattern(100 * 1024));
            socket->disconnectFromHost();
        } else {
            respond(socket, 404, "no such file");
        }
    }

    static QByteArray headOf(int status, qint64 length) {
        return "HTTP/1.1 " + QByteArray::number(status) +
               " X\r\nConnection: close\r\nContent-Length: " + QByteArray::number(length) +
               "\r\n\r\n";
    }
    static void respond(QTcpSocket* socket, int status, const QByteArray& body) {
        socket->write(headOf(status, body.size()) + body);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    std::deque<Exchange> exchanges_;
    std::map<QTcpSocket*, Connection> connections_;
    std::map<QString, int> busy_;
    std::map<QTcpSocket*, QByteArray> halves_;
    bool released_ = false;
};

struct Progress {
    std::vector<std::pair<qint64, qint64>> reports;
    HttpProgress callback() {
        return [this](qint64 done, qint64 total) { reports.emplace_back(done, total); };
    }
    bool ascending() const {
        for (std::size_t i = 1; i < reports.size(); ++i)
            if (reports[i].first < reports[i - 1].first) return false;
        return true;
    }
};

class HttpClientTest : public testing::Test {
protected:
    WirePeer peer;
    HttpClient client{std::chrono::seconds(10)};
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
    HttpRequest request(const QByteArray& method, const QString& route) const {
        HttpRequest r;
        r.method = method;
        r.url = QUrl(peer.url(route));
        return r;
    }
};

// Ends with the error the request failed with, as text, or "answered".
QCoro::Task<QString> failureOf(QCoro::Task<HttpResponse> pending) {
    try {
        co_await std::move(pending);
        co_return QStringLiteral("answered");
    } catch (const ActionException& e) {
        co_return e.isCanceled() ? QStringLiteral("canceled") : QStringLiteral("other");
    } catch (const HttpTransportError& e) {
        co_return e.networkError == QNetworkReply::TimeoutError ? QStringLiteral("timeout")
                                                                : QStringLiteral("transport");
    } catch (const InsecureAddressError&) {
        co_return QStringLiteral("insecure");
    }
}

// Token hooks that send "stale" first and get "fresh" from a refresh.
TokenRefreshHooks staleThenFresh() {
    TokenRefreshHooks hooks;
    hooks.readToken = []() -> QCoro::Task<std::optional<QString>> {
        co_return QStringLiteral("stale");
    };
    hooks.authorization = [](const QString& token) { return "Bearer " + token.toUtf8(); };
    hooks.expired = [] { return false; };
    hooks.refresh = []() -> QCoro::Task<QString> { co_return QStringLiteral("fresh"); };
    hooks.ownsAddress = [](const QUrl&) { return true; };
    return hooks;
}

}  // namespace

TEST_F(HttpClientTest, CancellingAnUploadAbortsItAtThePeer) {
    // Larger than what the socket buffers of both ends hold, so the body cannot be sent ahead.
    constexpr qint64 size = 48 * 1024 * 1024;
    {
        QFile file(path("big.bin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
    }
    struct Case {
        const char* name;
        bool cancelFirst;
    };
    for (const Case c :
         {Case{"cancelled before sending", true}, Case{"cancelled mid-body", false}}) {
        SCOPED_TRACE(c.name);
        const std::size_t before = peer.exchanges().size();
        HttpRequest upload = request("PUT", "/hold-upload");
        upload.bodyStream = StreamedBody::file(path("big.bin"));
        upload.cancelToken = std::make_shared<CorvantaCancelToken>();
        Progress progress;
        upload.onUploadProgress = progress.callback();
        if (c.cancelFirst) upload.cancelToken->cancel();
        auto token = upload.cancelToken;
        auto pending = failureOf(client.send(std::move(upload)));
        if (c.cancelFirst) {
            EXPECT_EQ(runTask(std::move(pending)), "canceled");
            EXPECT_EQ(peer.exchanges().size(), before);
            continue;
        }
        ASSERT_TRUE(waitUntil([&] {
            return peer.exchanges().size() > before && peer.exchanges().back().bodyReceived > 0;
        }));
        token->cancel();
        EXPECT_EQ(runTask(std::move(pending)), "canceled");
        peer.release();
        const WirePeer::Exchange& seen = peer.exchanges().back();
        ASSERT_TRUE(waitUntil([&] { return seen.closed; }));
        EXPECT_EQ(seen.declaredLength, size);
        EXPECT_LT(seen.bodyReceived, size);
        EXPECT_FALSE(seen.answered);
        EXPECT_TRUE(progress.ascending());
    }
}

TEST_F(HttpClientTest, DownloadWritesTheAnswerToTheFileAsItArrivesWithProgress) {
    constexpr qint64 size = 3 * 1024 * 1024 + 17;
    HttpRequest download = request("GET", QStringLiteral("/file?size=%1").arg(size));
    download.saveTo = path("report.pdf");
    Progress progress;
    download.onDownloadProgress = progress.callback();
    const HttpResponse response = runTask(client.send(std::move(download)));
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(response.body.isEmpty());
    EXPECT_EQ(test::readFile(path("report.pdf")), pattern(size));
    EXPECT_EQ(entries(), QStringList{"report.pdf"});
    ASSERT_FALSE(progress.reports.empty());
    EXPECT_EQ(progress.reports.back(), std::make_pair(size, size));
    EXPECT_TRUE(progress.ascending());
}

TEST_F(HttpClientTest, AFailedOrCancelledDownloadLeavesTheFileAsItWas) {
    struct Case {
        const char* name;
        QString route;
        bool cancelMidway;
        QString expected;
    };
    const Case cases[] = {
        {"cancelled mid-answer", "/hold-download", true, "canceled"},
        {"connection lost mid-answer", "/cut-download", false, "transport"},
        {"error status", "/missing", false, "answered"},
    };
    for (const auto& c : cases) {
        for (const std::optional<QByteArray>& existing :
             {std::optional<QByteArray>(), std::optional<QByteArray>("old contents")}) {
            SCOPED_TRACE(std::string(c.name) + (existing ? ", replacing a file" : ", new file"));
            QFile::remove(path("report.pdf"));
            if (existing) test::writeFile(path("report.pdf"), *existing);
            HttpRequest download = request("GET", c.route);
            download.saveTo = path("report.pdf");
            download.cancelToken = std::make_shared<CorvantaCancelToken>();
            Progress progress;
            download.onDownloadProgress = progress.callback();
            auto token = download.cancelToken;
            auto pending = failureOf(client.send(std::move(download)));
            if (c.cancelMidway) {
                ASSERT_TRUE(waitUntil([&] {
                    return !progress.reports.empty() && progress.reports.back().first > 0;
                }));
                token->cancel();
            }
            EXPECT_EQ(runTask(std::move(pending)), c.expected);
            EXPECT_EQ(QFile::exists(path("report.pdf")), existing.has_value());
            if (existing) {
                EXPECT_EQ(test::readFile(path("report.pdf")), *existing);
            }
            // No temporary file stays behind.
            EXPECT_EQ(entries().size(), existing ? 1 : 0) << entries().join(',').toStdString();
        }
    }
    // The error page of a file request comes back as the answer's body.
    HttpRequest missing = request("GET", "/missing");
    missing.saveTo = path("report.pdf");
    const HttpResponse response = runTask(client.send(std::move(missing)));
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, "no such file");
}

TEST_F(HttpClientTest, AFileBodyIsSentAgainAfterARefusedTokenAndASequentialOneIsNot) {
    auto interceptor = std::make_shared<RefreshingInterceptor>(staleThenFresh());
    client.addInterceptor(interceptor);

    const QByteArray content = pattern(300 * 1024);
    test::writeFile(path("scan.pdf"), content);
    HttpRequest upload = request("POST", "/auth-upload");
    upload.bodyStream = StreamedBody::file(path("scan.pdf"));
    Progress progress;
    upload.onUploadProgress = progress.callback();
    const HttpResponse response = runTask(client.send(std::move(upload)));
    EXPECT_EQ(response.status, 200);
    ASSERT_EQ(peer.exchanges().size(), 2u);
    EXPECT_EQ(peer.exchanges()[0].authorization, "Bearer stale");
    EXPECT_EQ(peer.exchanges()[1].authorization, "Bearer fresh");
    EXPECT_EQ(peer.exchanges()[0].body, content);
    EXPECT_EQ(peer.exchanges()[1].body, content);
    ASSERT_FALSE(progress.reports.empty());
    EXPECT_EQ(progress.reports.back(),
              std::make_pair(qint64(content.size()), qint64(content.size())));

    // A device that cannot go back is not sent a second time: the repeat fails clearly.
    class OneWay : public QBuffer {
    public:
        bool isSequential() const override { return true; }
    };
    interceptor->tokens().setToken(QStringLiteral("stale"));
    auto device = std::make_shared<OneWay>();
    device->setData(content);
    device->open(QIODevice::ReadOnly);
    HttpRequest once = request("POST", "/auth-upload");
    once.setHeader("Content-Length", QByteArray::number(content.size()));
    once.bodyStream = std::make_shared<StreamedBody>(device);
    EXPECT_THROW(runTask(client.send(std::move(once))), HttpBodyNotRepeatableError);
    ASSERT_EQ(peer.exchanges().size(), 3u);
    EXPECT_EQ(peer.exchanges()[2].body, content);
}

TEST_F(HttpClientTest, AFileRangeIsSentAsItsPartAndReopenedForTheReplayAfterARefusedToken) {
    client.addInterceptor(std::make_shared<RefreshingInterceptor>(staleThenFresh()));
    const QByteArray content = pattern(1000 * 1000);
    test::writeFile(path("scan.pdf"), content);

    HttpRequest upload = request("PUT", "/auth-upload");
    upload.bodyStream = StreamedBody::fileRange(path("scan.pdf"), 512000, 488000);
    EXPECT_EQ(runTask(client.send(std::move(upload))).status, 200);
    ASSERT_EQ(peer.exchanges().size(), 2u);
    for (const auto& seen : peer.exchanges()) {
        EXPECT_EQ(seen.declaredLength, 488000);
        EXPECT_EQ(seen.body, content.mid(512000));
    }
    // A part beyond the file's end is refused before anything is sent.
    EXPECT_THROW(StreamedBody::fileRange(path("scan.pdf"), 900000, 200000), HttpFileError);
    EXPECT_THROW(StreamedBody::fileRange(path("missing.pdf"), 0, 1), HttpFileError);
}

TEST_F(HttpClientTest, AnAnswerComesInPiecesWithItsTotalAndIsNotCollected) {
    constexpr qint64 size = 2 * 1024 * 1024 + 5;
    // The second half leaves the peer only once a first piece has arrived.
    HttpRequest download = request("GET", QStringLiteral("/halves?size=%1").arg(size));
    QByteArray joined;
    std::set<qint64> totals;
    int pieces = 0;
    download.onPiece = [&](const QByteArray& piece, qint64 total) {
        joined += piece;
        totals.insert(total);
        if (++pieces == 1) peer.sendRest();
    };
    const HttpResponse response = runTask(client.send(std::move(download)));
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(response.body.isEmpty());
    EXPECT_EQ(joined, pattern(size));
    EXPECT_EQ(totals, std::set<qint64>{size});
    EXPECT_GT(pieces, 1);
    // An error answer's body is still the response's, not a piece.
    HttpRequest missing = request("GET", "/missing");
    bool sawPiece = false;
    missing.onPiece = [&](const QByteArray&, qint64) { sawPiece = true; };
    EXPECT_EQ(runTask(client.send(std::move(missing))).body, "no such file");
    EXPECT_FALSE(sawPiece);
}

TEST_F(HttpClientTest, StallAndWholeRequestTimeOutsEndTheRequestAsATimeOut) {
    struct Case {
        const char* name;
        const char* route;
        std::optional<std::chrono::milliseconds> stall, whole;
        QString expected;
    };
    using std::chrono::milliseconds;
    const Case cases[] = {
        {"stalled answer", "/hold-download", milliseconds(300), std::nullopt, "timeout"},
        {"dripping answer under the stall limit", "/drip", milliseconds(1000), std::nullopt,
         "answered"},
        {"dripping answer over the whole limit", "/drip", milliseconds(1000), milliseconds(600),
         "timeout"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest r = request("GET", c.route);
        r.stallTimeout = c.stall;
        r.timeout = c.whole;
        EXPECT_EQ(runTask(failureOf(client.send(std::move(r)))), c.expected);
    }
}

TEST_F(HttpClientTest, RedirectsAreFollowedWithoutTheTokenToAnotherOrigin) {
    WirePeer other;
    struct Case {
        const char* name;
        QByteArray method;
        int status;
        QString to;
        QByteArray expectedMethod, expectedAuthorization;
    };
    const QString sameOrigin = peer.url("/file?size=10");
    const QString otherOrigin = other.url("/file?size=10");
    const Case cases[] = {
        {"same origin keeps the token", "GET", 302, sameOrigin, "GET", "Bearer t"},
        {"other origin drops it", "GET", 302, otherOrigin, "GET", ""},
        {"303 after a POST turns into a GET", "POST", 303, otherOrigin, "GET", ""},
        {"307 keeps the method", "PUT", 307, otherOrigin, "PUT", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest r =
            request(c.method, QStringLiteral("/redirect?status=%1&to=%2")
                                  .arg(c.status)
                                  .arg(QString::fromLatin1(QUrl::toPercentEncoding(c.to))));
        r.maxRedirects = 3;
        r.body = "abc";
        r.setHeader("Authorization", "Bearer t");
        const HttpResponse response = runTask(client.send(std::move(r)));
        EXPECT_EQ(response.status, 200);
        const auto& last = c.to == sameOrigin ? peer.exchanges().back() : other.exchanges().back();
        EXPECT_EQ(last.method, c.expectedMethod);
        EXPECT_EQ(last.authorization, c.expectedAuthorization);
    }
    // Without permission the redirect is the answer.
    HttpRequest plain =
        request("GET", "/redirect?status=302&to=" +
                           QString::fromLatin1(QUrl::toPercentEncoding(otherOrigin)));
    EXPECT_EQ(runTask(client.send(std::move(plain))).status, 302);
}

TEST_F(HttpClientTest, ABusyServiceIsWaitedOutOnTheClockAFewTimes) {
    struct Case {
        const char* name;
        QByteArray method;
        int status, times;
        QString retry;
        int expectedStatus, expectedRequests;
        qint64 expectedWaitSeconds;
    };
    const Case cases[] = {
        {"429 twice, then success", "GET", 429, 2, "5", 200, 3, 10},
        {"503 to a GET", "GET", 503, 1, "2", 200, 2, 2},
        {"503 to a POST is an answer", "POST", 503, 1, "2", 503, 1, 0},
        {"a long Retry-After waits at most a minute", "GET", 429, 1, "7200", 200, 2, 60},
        {"without Retry-After: 1, 2, 4 seconds", "GET", 429, 3, "", 200, 4, 7},
        {"gives up after three repeats", "GET", 429, 9, "1", 429, 4, 3},
    };
    int key = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeClock clock;
        HttpClient throttled{std::chrono::seconds(10)};
        throttled.addInterceptor(std::make_shared<ThrottleInterceptor>(clock));
        const QDateTime start = clock.now();
        const std::size_t before = peer.exchanges().size();
        HttpRequest r = request(c.method, QStringLiteral("/busy?status=%1&times=%2&key=%3&retry=%4")
                                              .arg(c.status)
                                              .arg(c.times)
                                              .arg(++key)
                                              .arg(c.retry));
        const HttpResponse response = test::runTaskDriving(clock, throttled.send(std::move(r)));
        EXPECT_EQ(response.status, c.expectedStatus);
        EXPECT_EQ(int(peer.exchanges().size() - before), c.expectedRequests);
        EXPECT_EQ(start.secsTo(clock.now()), c.expectedWaitSeconds);
    }
}

TEST_F(HttpClientTest, ThePlainClientCallsOnlyEncryptedAddresses) {
    test::FakeClock clock;
    auto plain = makePlainClient(clock);
    const std::size_t before = peer.exchanges().size();
    EXPECT_EQ(runTask(failureOf(plain->get(QUrl(peer.url("/file?size=1"))))), "insecure");
    EXPECT_EQ(peer.exchanges().size(), before);
}

TEST(PageLinkGuard, FollowsOnlyLinksOfTheServiceAndStopsOnRepeatsOrNothingNew) {
    const PageLinkGuard guard(QUrl("https://graph.test:8443/v1.0/"));
    struct Case {
        const char* link;
        bool followed;
    };
    for (const Case c :
         {Case{"https://graph.test:8443/v1.0/drives/d/items/x/children?$skiptoken=2", true},
          Case{"https://GRAPH.test:8443/v1.0/other", true},
          Case{"https://graph.test/v1.0/drives", false},
          Case{"http://graph.test:8443/v1.0/drives", false},
          Case{"https://evil.test:8443/v1.0/drives", false},
          Case{"https://graph.test:8443@evil.test:8443/x", false}, Case{"not a link", false}}) {
        SCOPED_TRACE(c.link);
        if (c.followed)
            EXPECT_EQ(guard.follow(QString::fromLatin1(c.link)), QUrl(QString::fromLatin1(c.link)));
        else
            EXPECT_THROW(guard.follow(QString::fromLatin1(c.link)), ForeignPageLinkError);
    }
    const QString a = QStringLiteral("https://graph.test:8443/a");
    const QString b = QStringLiteral("https://graph.test:8443/b");
    EXPECT_EQ(PageLinkGuard::next(a, b, true), b);
    EXPECT_EQ(PageLinkGuard::next(a, a, true), std::nullopt);
    EXPECT_EQ(PageLinkGuard::next(a, b, false), std::nullopt);
    EXPECT_EQ(PageLinkGuard::next(a, std::nullopt, true), std::nullopt);
}
