// The Google Drive and DRACOON repositories against their local peers: a listing of 100,000
// items (Drive in pages of 1000 through `getDirectory` and `loadMore`, DRACOON in pages of 500
// inside `getDirectory`) against the same GETs by a bare QNetworkAccessManager loop, and an
// upload (Drive in chunks of a resumable session, growing from 256 KiB to 16 MiB; DRACOON in
// one pre-signed PUT) against `curl -T` of the same file to the same storage origin. Each prints
// its ratio to that floor, measured in the same run (the listings, alternated with their floors,
// also the heap they hold per item and their growth from 2,000 items against linear growth, the
// DRACOON listing its ratio to that loop parsing each page); the uploads also their peak memory
// growth, and the Drive upload its ratio to one PUT of the file by a bare QNetworkAccessManager.
#include <benchmark/benchmark.h>

#include <QUrlQuery>

#include "features/storage/repositories/dracoon_repository.h"
#include "features/storage/repositories/google_drive_repository.h"
#include "models/tenant_info.h"
#include "peer_floors.h"
#include "peers/dracoon/dracoon_peer.h"
#include "peers/gdrive/gdrive_peer.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/clock.h"
#include "utils/my_http_overrides.h"

using namespace corvanta;
using namespace corvanta::bench;
using nlohmann::json;

namespace {

const QByteArray kBenchToken = "bench-token";

RepositoryServices servicesOf(Clock& clock, HttpClient* client) {
    RepositoryServices services;
    services.connectionClient = [client](const QString&) { return client; };
    services.plainClient = makePlainClient(clock, std::chrono::seconds(120));
    services.clock = &clock;
    return services;
}

// The first request of `origin` logged at or after `from`, as an address on `base`.
QUrl firstLogged(const json& log, std::size_t from, const char* origin, const QString& base) {
    for (std::size_t i = from; i < log.size(); ++i)
        if (log[i].value("origin", "") == origin && log[i].value("method", "") == "GET")
            return QUrl(base + QString::fromStdString(log[i].value("url", "")));
    return {};
}

QByteArray headerOf(const HttpResponse& response, const QByteArray& name) {
    for (const auto& [key, value] : response.headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

QNetworkRequest bareRequest(const QUrl& url) {
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + kBenchToken);
    return request;
}

struct DriveFixture : PeerFixture<test::GDrivePeer, GoogleDriveRepository> {
    DriveFixture() : PeerFixture(kBenchToken) {
        DocumentLibraryInfo info;
        info.lib.id = QStringLiteral("1098765432101");
        info.lib.name = QStringLiteral("My Drive");
        info.tenantId = info.lib.id;
        TenantInfo connection;
        connection.tenantId = info.lib.id;
        connection.key = QString::fromLatin1(ConnectionKey::googleDrive);
        RepositoryServices services = servicesOf(clock, client.get());
        services.googleDriveApiUrl = QUrl(peer.base());
        services.googleDriveWebUrl = QUrl(QStringLiteral("https://drive.test/"));
        repository = std::make_unique<GoogleDriveRepository>(info, connection, services);
    }
};

struct DracoonFixture : PeerFixture<test::DracoonPeer, DracoonRepository> {
    long long room = 0;

    DracoonFixture() : PeerFixture(kBenchToken) {
        room = peer.seed(0, json::array({{{"name", "Room"}, {"type", "room"}}}))[0];
        DocumentLibraryInfo info;
        info.lib.id = peer.host() + QString::number(room);
        info.lib.name = QStringLiteral("Room");
        info.tenantId = peer.host();
        RepositoryServices services = servicesOf(clock, client.get());
        services.backendRestBase = QUrl(peer.storageOrigin());
        repository = std::make_unique<DracoonRepository>(info, peer.host(), services);
    }
    QString id(long long node) const { return peer.host() + QString::number(node); }
};

// A folder of `count` files under the Drive root, made once per size.
QString driveFolderOf(int count) {
    return onceForCount(count, [](int n) {
        auto& f = sharedFixture<DriveFixture>();
        const QString id =
            f.peer.seed(json::array({{{"name", "F" + std::to_string(n)}, {"folder", true}}}))[0];
        f.peer.seedMany(n, id);
        return id;
    });
}

long long dracoonFolderOf(int count) {
    return onceForCount(count, [](int n) {
        auto& f = sharedFixture<DracoonFixture>();
        const long long id = f.peer.seed(
            f.room, json::array({{{"name", "F" + std::to_string(n)}, {"type", "folder"}}}))[0];
        f.peer.seedMany(id, n);
        return id;
    });
}

// The floor of a Drive listing: the same GETs, each page's token put into the next.
double bareDriveSeconds(const QUrl& first, int runs) {
    std::unique_ptr<QNetworkAccessManager> network(MyHttpOverrides::createHttpClient());
    return medianSeconds(runs, [&] {
        QUrl url = first;
        for (;;) {
            const QByteArray token =
                jsonTextField(fetchBody(*network, bareRequest(url)), "nextPageToken");
            if (token.isEmpty()) break;
            QUrlQuery query(first);
            query.removeAllQueryItems(QStringLiteral("pageToken"));
            query.addQueryItem(QStringLiteral("pageToken"), QString::fromLatin1(token));
            url.setQuery(query);
        }
    });
}

// The floor of a DRACOON listing: the same GETs with the offset moved on to the total. With
// `parse`, each page's answer is also parsed, which any program showing its items must do.
double bareDracoonSeconds(const QUrl& first, int runs, bool parse = false) {
    std::unique_ptr<QNetworkAccessManager> network(MyHttpOverrides::createHttpClient());
    return medianSeconds(runs, [&] {
        long long offset = 0;
        long long total = 1;
        while (offset < total) {
            QUrl url = first;
            QUrlQuery query(first);
            query.removeAllQueryItems(QStringLiteral("offset"));
            query.addQueryItem(QStringLiteral("offset"), QString::number(offset));
            url.setQuery(query);
            const QByteArray body = fetchBody(*network, bareRequest(url));
            if (parse) benchmark::DoNotOptimize(json::parse(body.begin(), body.end()));
            const qsizetype at = body.indexOf("\"total\":");
            if (at < 0) break;
            total = body.mid(at + 8, 20).split(',').value(0).split('}').value(0).toLongLong();
            offset += 500;
        }
    });
}

void DriveListing(benchmark::State& state) {
    auto& f = sharedFixture<DriveFixture>();
    const int count = int(state.range(0));
    FileManagerDirectory folder;
    folder.id = driveFolderOf(count);
    const std::size_t from = f.peer.log().size();
    timeAlternatedListings(state, "drive", *f.repository, folder, count, [&] {
        const QUrl first = firstLogged(f.peer.log(), from, "api", f.peer.base());
        return std::vector<ListingFloor>{
            {"ratio_to_bare_loop", [first] { return bareDriveSeconds(first, 1); }}};
    });
}

void DracoonListing(benchmark::State& state) {
    auto& f = sharedFixture<DracoonFixture>();
    const int count = int(state.range(0));
    FileManagerDirectory folder;
    folder.id = f.id(dracoonFolderOf(count));
    const std::size_t from = f.peer.log().size();
    timeAlternatedListings(state, "dracoon", *f.repository, folder, count, [&] {
        const QUrl first = firstLogged(f.peer.log(), from, "api", f.peer.url({}).toString());
        // Beside the bare loop: half of the listing's own time is parsing the answers, which the
        // bare loop skips.
        return std::vector<ListingFloor>{
            {"ratio_to_bare_loop", [first] { return bareDracoonSeconds(first, 1); }},
            {"x_ratio_to_parsing_loop", [first] { return bareDracoonSeconds(first, 1, true); }}};
    });
}

// A new resumable session of the Drive peer for a file of `size` bytes: its address and the
// header that sends the whole file in one request.
std::pair<QString, QString> driveSessionFor(DriveFixture& f, qint64 size) {
    HttpRequest open;
    open.method = "POST";
    open.url = QUrl(f.peer.base() + QStringLiteral("/upload/drive/v3/files?uploadType=resumable"));
    open.setHeader("Content-Type", "application/json");
    open.body = R"({"name":"floor.bin"})";
    const HttpResponse session = test::runTask(f.client->send(open));
    return {QString::fromUtf8(headerOf(session, "location")),
            QStringLiteral("bytes 0-%1/%2").arg(size - 1).arg(size)};
}

// Besides curl, the same single request from a bare QNetworkAccessManager: what Qt's HTTP stack
// costs for the bytes, which the repository's chunks can at best reach.
void DriveUpload(benchmark::State& state) {
    auto& f = sharedFixture<DriveFixture>();
    f.peer.setSwitches({{"digestOnly", true}});
    FileManagerDirectory root;
    root.id = QString::fromLatin1(test::GDrivePeer::kRootId);
    root.isRoot = true;
    std::unique_ptr<QNetworkAccessManager> network(MyHttpOverrides::createHttpClient());
    const UploadFloor bare{"ratio_to_bare_put", [&](const QString& path, qint64 size) {
                               const auto [address, range] = driveSessionFor(f, size);
                               QNetworkRequest put(QUrl::fromEncoded(address.toUtf8()));
                               put.setRawHeader("Content-Range", range.toLatin1());
                               const int status = putFile(*network, put, path);
                               if (status != 200 && status != 201)
                                   state.SkipWithError("the bare upload failed");
                           }};
    timeUploads(
        state, [&](const QString& path) { return uploadInto(*f.repository, root, path); },
        [&](const QString& path, qint64 size) {
            const auto [address, range] = driveSessionFor(f, size);
            runCurl(f.peer.caFile(),
                    {QStringLiteral("-H"), QStringLiteral("Content-Range: ") + range,
                     QStringLiteral("-T"), path, address});
        },
        {bare});
}

void DracoonUpload(benchmark::State& state) {
    auto& f = sharedFixture<DracoonFixture>();
    f.peer.setSwitches({{"digestOnly", true}});
    FileManagerDirectory room;
    room.id = f.id(f.room);
    timeUploads(
        state, [&](const QString& path) { return uploadInto(*f.repository, room, path); },
        [&](const QString& path, qint64 size) {
            HttpRequest open;
            open.method = "POST";
            open.url = f.peer.url(QStringLiteral("/api/v4/nodes/files/uploads"));
            open.setHeader("Content-Type", "application/json");
            open.body = QByteArray::fromStdString(json{
                {"parentId", f.room},
                {"name", "curl.bin"},
                {"size", size},
                {"directS3Upload", true}}.dump());
            const json channel =
                json::parse(test::runTask(f.client->send(open)).body.toStdString());
            HttpRequest urls;
            urls.method = "POST";
            urls.url = f.peer.url(
                QStringLiteral("/api/v4/nodes/files/uploads/%1/s3_urls")
                    .arg(QString::fromStdString(channel.value("uploadId", std::string()))));
            urls.setHeader("Content-Type", "application/json");
            urls.body = QByteArray::fromStdString(
                json{{"firstPartNumber", 1}, {"lastPartNumber", 1}, {"size", size}}.dump());
            const json parts = json::parse(test::runTask(f.client->send(urls)).body.toStdString());
            runCurl(f.peer.caFile(),
                    {QStringLiteral("-T"), path,
                     QString::fromStdString(parts["urls"][0].value("url", std::string()))});
        });
}

}  // namespace

BENCHMARK(DriveListing)->Apply(listingCases);
BENCHMARK(DracoonListing)->Apply(listingCases);
BENCHMARK(DriveUpload)->Arg(16)->Arg(1024)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(DracoonUpload)->Arg(16)->Arg(1024)->Unit(benchmark::kMillisecond)->UseManualTime();
