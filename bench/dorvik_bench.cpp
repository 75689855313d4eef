// The individual-storage repository against its local peer: a listing of 100,000 items
// (`getDirectory`, then `loadMore` to the end, POSTs of 200 entries) against the same POSTs by a
// bare QNetworkAccessManager loop, and an upload as one multipart request against `curl -F` of
// the same file to the same address. Each prints its ratio to that floor, measured in the same
// run; the listing, alternated with its floor, also the heap it holds per item and its growth
// from 2,000 items against linear growth, the upload its peak memory growth.
#include <benchmark/benchmark.h>

#include "peer_floors.h"
#include "peers/dorvik/dorvik_peer.h"
#include "support/dorvik_library.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/clock.h"
#include "utils/my_http_overrides.h"

using namespace corvanta;
using namespace corvanta::bench;
using nlohmann::json;

namespace {

const QByteArray kToken = "bench-token";
const QString kLibrary = QStringLiteral("bench-lib");

struct DorvikFixture : PeerFixture<test::DorvikPeer, DorvikRepository> {
    DorvikFixture() : PeerFixture(kToken) {
        peer.addLibrary(kLibrary, QStringLiteral("Bench"));
        repository = test::dorvikRepository(peer.host(), kLibrary, QStringLiteral("Bench"),
                                            client.get(), clock);
    }
};

DorvikFixture& fixture() {
    return sharedFixture<DorvikFixture>();
}

// A folder of `count` files in the library, made once per size.
QString folderOf(int count) {
    return onceForCount(count, [](int n) {
        auto& f = fixture();
        const QString id =
            f.peer.seed(kLibrary, {{{"name", "F" + std::to_string(n)}, {"folder", true}}})[0];
        f.peer.seedMany(id, n);
        return id;
    });
}

// The floor: the listing's first POST sent again with "skip" moved on until a page is short.
double bareListingSeconds(json body, int runs) {
    auto& f = fixture();
    std::unique_ptr<QNetworkAccessManager> network(MyHttpOverrides::createHttpClient());
    QNetworkRequest request(f.peer.url(QStringLiteral("/api/DMS/ListDirectory")));
    request.setRawHeader("Authorization", "Bearer " + kToken);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const int limit = body.value("limit", 200);
    return medianSeconds(runs, [&] {
        for (int skip = 0;; skip += limit) {
            body["skip"] = skip;
            const QByteArray sent = QByteArray::fromStdString(body.dump());
            const json page =
                json::parse(fetchBody(*network, request, &sent).toStdString(), nullptr, false);
            std::size_t entries = 0;
            for (const char* list : {"direcories", "files"})
                if (page.contains(list) && page[list].is_array()) entries += page[list].size();
            if (entries < std::size_t(limit)) break;
        }
    });
}

void DorvikListing(benchmark::State& state) {
    auto& f = fixture();
    const int count = int(state.range(0));
    FileManagerDirectory folder;
    folder.id = folderOf(count);
    const std::size_t before = f.peer.requests("/api/DMS/ListDirectory").size();
    timeAlternatedListings(state, "dorvik", *f.repository, folder, count, [&] {
        const json first =
            f.peer.requests("/api/DMS/ListDirectory").at(before).value("body", json());
        return std::vector<ListingFloor>{
            {"ratio_to_bare_loop", [first] { return bareListingSeconds(first, 1); }}};
    });
}

void DorvikUpload(benchmark::State& state) {
    auto& f = fixture();
    FileManagerDirectory root;
    root.id = kLibrary;
    const QString address =
        f.peer.url(QStringLiteral("/api/DMS/UploadNewV2/%1").arg(kLibrary)).toString();
    timeUploads(
        state, [&](const QString& path) { return uploadInto(*f.repository, root, path); },
        [&](const QString& path, qint64) {
            runCurl(f.peer.caFile(),
                    {QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + kToken,
                     QStringLiteral("-F"), QStringLiteral("FileData=@%1").arg(path), address});
        });
}

}  // namespace

BENCHMARK(DorvikListing)->Apply(listingCases);
BENCHMARK(DorvikUpload)->Arg(16)->Arg(1024)->Unit(benchmark::kMillisecond)->UseManualTime();
