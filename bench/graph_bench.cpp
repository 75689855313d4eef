// The Microsoft Graph repository against the local Graph peer: a listing paged 200 items at a
// time (`getDirectory`, then `loadMore` to the end) against the same GETs by a bare
// QNetworkAccessManager loop, and an upload session against `curl -T` of the same file to the
// storage origin. Each prints its ratio to that floor, measured in the same run (the listing,
// alternated with its floors, also its ratio to that loop parsing each page, the heap it holds
// per item and, at 100,000 items, its growth from 2,000 against linear growth), and the upload
// its peak memory growth (about one chunk is expected).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "bench_memory.h"
#include "brief_run.h"
#include "features/storage/repositories/sharepoint_repository.h"
#include "floor_ratio.h"
#include "peer_floors.h"
#include "peers/graph/graph_peer.h"
#include "support/test_support.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/clock.h"
#include "utils/my_http_overrides.h"

using namespace corvanta;
using corvanta::bench::awaitReply;
using corvanta::bench::IterationTimes;
using corvanta::bench::medianSeconds;
using corvanta::bench::PeakGrowth;
using corvanta::bench::writeFileOf;

namespace {

const QString kDrive = QStringLiteral("bench-drive");
const QByteArray kToken = "bench-token";

// The peer, a connection's client as the program builds it (throttle step, token), and the
// repository of one library.
struct GraphFixture : bench::PeerFixture<test::GraphPeer, SharePointRepository> {
    GraphFixture() : PeerFixture(kToken) {
        DocumentLibraryInfo info;
        info.lib.id = kDrive;
        info.lib.name = QStringLiteral("Bench");
        info.tenantId = QStringLiteral("t");
        RepositoryServices services;
        HttpClient* raw = client.get();
        services.connectionClient = [raw](const QString&) { return raw; };
        services.plainClient = makePlainClient(clock, std::chrono::seconds(60));
        services.clock = &clock;
        services.graphBaseUrl = QUrl(peer.base());
        repository =
            std::make_unique<SharePointRepository>(info, QStringLiteral("SP"), std::move(services));
    }
};

GraphFixture& fixture() {
    return bench::sharedFixture<GraphFixture>();
}

// A folder of `count` files, made once per size.
QString folderOf(int count) {
    return bench::onceForCount(count, [](int n) {
        auto& f = fixture();
        const QString id = f.peer.seed(
            kDrive, json::array({{{"name", "F" + std::to_string(n)}, {"folder", true}}}))[0];
        f.peer.seedMany(kDrive, n, id);
        return id;
    });
}

// The floor: the same pages fetched by a bare client that only finds the next link. With
// `parse`, each page's answer is also parsed, which any program showing its items must do.
double bareListingSeconds(const QUrl& first, int runs, bool parse = false) {
    QNetworkAccessManager* network = MyHttpOverrides::createHttpClient();
    const double seconds = medianSeconds(runs, [&] {
        QUrl url = first;
        int pages = 0;
        while (url.isValid()) {
            QNetworkRequest request(url);
            request.setRawHeader("Authorization", "Bearer " + kToken);
            QNetworkReply* reply = network->get(request);
            awaitReply(reply);
            const QByteArray body = reply->readAll();
            reply->deleteLater();
            ++pages;
            if (parse) benchmark::DoNotOptimize(json::parse(body.begin(), body.end()));
            const QByteArray key = "\"@odata.nextLink\":\"";
            const qsizetype at = body.indexOf(key);
            url = at < 0
                      ? QUrl()
                      : QUrl::fromEncoded(body.mid(
                            at + key.size(), body.indexOf('"', at + key.size()) - at - key.size()));
        }
        benchmark::DoNotOptimize(pages);
    });
    delete network;
    return seconds;
}

void GraphListing(benchmark::State& state) {
    auto& f = fixture();
    const int count = int(state.range(0));
    FileManagerDirectory folder;
    folder.id = folderOf(count);
    const QUrl first(f.peer.base() + QStringLiteral("v1.0/drives/%1/items/%2/children?select=id,"
                                                    "createdDateTime,lastModifiedDateTime,name,"
                                                    "size,folder,parentReference,createdBy,"
                                                    "lastModifiedBy,webUrl")
                                         .arg(kDrive, folder.id));
    bench::timeAlternatedListings(state, "graph", *f.repository, folder, count, [&] {
        return std::vector<bench::ListingFloor>{
            {"ratio_to_bare_loop", [first] { return bareListingSeconds(first, 1); }},
            {"x_ratio_to_parsing_loop", [first] { return bareListingSeconds(first, 1, true); }}};
    });
}

// The floor: curl puts the whole file to a new upload session in one request.
double curlUploadSeconds(const QString& path, qint64 size, int runs) {
    auto& f = fixture();
    return medianSeconds(runs, [&] {
        HttpRequest open;
        open.method = "POST";
        open.url = QUrl(f.peer.base() + QStringLiteral("v1.0/drives/%1/items/root:/curl.bin:/"
                                                       "createUploadSession")
                                            .arg(kDrive));
        const HttpResponse session = test::runTask(f.client->send(open));
        const QString url = QString::fromStdString(
            json::parse(session.body.toStdString()).value("uploadUrl", std::string()));
        QProcess curl;
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-sS"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                    QStringLiteral("--cacert"), f.peer.caFile(), QStringLiteral("-H"),
                    QStringLiteral("Content-Range: bytes 0-%1/%2").arg(size - 1).arg(size),
                    QStringLiteral("-T"), path, url});
        curl.waitForFinished(-1);
    });
}

void GraphUpload(benchmark::State& state) {
    auto& f = fixture();
    const qint64 size = state.range(0) * 1024 * 1024;
    QTemporaryDir dir;
    const QString path = writeFileOf(dir.filePath(QStringLiteral("upload.bin")), size);
    FileManagerDirectory root;
    root.id = QStringLiteral("root");
    root.isRoot = true;
    IterationTimes times;
    PeakGrowth peak;
    for (auto _ : state) {
        peak.start();
        times.start();
        const auto file = test::runTask(
            f.repository->uploadLocalFile(QStringLiteral("upload.bin"), path, root, {}, nullptr,
                                          nullptr, {}, nullptr, std::nullopt, true));
        times.stop(state);
        peak.stop();
        if (!file || file->size != size) state.SkipWithError("the upload failed");
    }
    times.reportRatio(state, "ratio_to_curl",
                      curlUploadSeconds(path, size, size > 256 * 1024 * 1024 ? 1 : 3));
    state.counters["peak_growth_MiB"] = peak.mebibytes();
    state.counters["chunk_MiB"] = double(SharePointRepository::chunkSize(size)) / 1024.0 / 1024.0;
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

}  // namespace

BENCHMARK(GraphListing)->Apply(bench::listingCases);
BENCHMARK(GraphUpload)
    ->Arg(16)
    ->Arg(bench::fullOrBrief(1024, 64))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
