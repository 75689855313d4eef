#pragma once

// What the connector benchmarks measure their repositories against: the same requests sent by a
// bare QNetworkAccessManager, and curl putting or posting a file to the same peer.
#include <malloc.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "bench_memory.h"
#include "brief_run.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "floor_ratio.h"
#include "support/test_support.h"
#include "utils/auth/client/http_client.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/clock.h"

namespace corvanta::bench {

// The token step of a benchmark's connection: one fixed bearer token.
struct FixedBearerStep : HttpInterceptor {
    explicit FixedBearerStep(QByteArray token) : token_(std::move(token)) {}
    QCoro::Task<HttpResponse> intercept(HttpRequest request, Next next) override {
        request.setHeader("Authorization", "Bearer " + token_);
        co_return co_await next(std::move(request));
    }

private:
    QByteArray token_;
};

// A connection's client as the program builds it: the throttle step, then the token.
inline std::unique_ptr<HttpClient> connectionClient(Clock& clock, const QByteArray& token) {
    auto client = std::make_unique<HttpClient>(std::chrono::seconds(120));
    client->addInterceptor(std::make_shared<ThrottleInterceptor>(clock));
    client->addInterceptor(std::make_shared<FixedBearerStep>(token));
    return client;
}

// A peer started and reset for a benchmark, taking `token`, and the client and repository of
// one of its libraries (made by the derived fixture).
template <class Peer, class Repository>
struct PeerFixture {
    Peer& peer = Peer::shared();
    SystemClock clock;
    std::unique_ptr<HttpClient> client;
    std::unique_ptr<Repository> repository;

    explicit PeerFixture(const QByteArray& token) {
        peer.trust();
        peer.reset();
        peer.acceptToken(QString::fromLatin1(token));
        client = connectionClient(clock, token);
    }
};

// Runs an event loop until `reply` finishes. The loop wakes as the reply moves, as the
// program's does; a loop that polls with pauses would add a pause to every request of a floor.
inline void awaitReply(QNetworkReply* reply) {
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
}

// Sends one request on `network` (a GET without `body`, else a POST of it) and answers the
// whole body.
inline QByteArray fetchBody(QNetworkAccessManager& network, const QNetworkRequest& request,
                            const QByteArray* body = nullptr) {
    QNetworkReply* reply = body ? network.post(request, *body) : network.get(request);
    awaitReply(reply);
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    return answer;
}

// The text value of `"key":"…"` in a compact JSON body; empty when absent.
inline QByteArray jsonTextField(const QByteArray& body, const QByteArray& key) {
    const QByteArray start = '"' + key + "\":\"";
    const qsizetype at = body.indexOf(start);
    if (at < 0) return {};
    const qsizetype from = at + start.size();
    return body.mid(from, body.indexOf('"', from) - from);
}

// Runs curl quietly with `args`, trusting the peer's authority `caFile`.
inline void runCurl(const QString& caFile, QStringList args) {
    QProcess curl;
    args = QStringList{QStringLiteral("-sS"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                       QStringLiteral("--cacert"), caFile} +
           args;
    curl.start(QStringLiteral("curl"), args);
    curl.waitForFinished(-1);
}

// One fixture of a kind for the whole run, made on first use; it goes while the application
// object still lives (its clients need it).
template <class Fixture>
Fixture& sharedFixture() {
    static std::unique_ptr<Fixture> f;
    if (!f) {
        f = std::make_unique<Fixture>();
        qAddPostRoutine([] { f.reset(); });
    }
    return *f;
}

// What `make` answers for `count`, made once per count (a seeded folder of that size).
template <class Make>
auto onceForCount(int count, Make make) -> decltype(make(count)) {
    static std::map<int, decltype(make(count))> made;
    auto it = made.find(count);
    if (it == made.end()) it = made.emplace(count, make(count)).first;
    return it->second;
}

// One run of a listing's floor, in seconds, and the counter that prints the listing's ratio to it.
struct ListingFloor {
    const char* counter;
    std::function<double()> seconds;
};

// The heap the program has in use, every arena and mapped block counted.
inline double heapBytesInUse() {
    const struct mallinfo2 info = ::mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

// The cases of a listing benchmark: 2,000 items and 100,000, seven runs each for their medians
// (one in a brief run).
inline void listingCases(benchmark::internal::Benchmark* cases) {
    cases->Arg(2000)
        ->Arg(100000)
        ->Iterations(fullOrBrief(7, 1))
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
}

// One listing of `folder` to its end: `getDirectory`, then `loadMore` while there is more.
inline FileManagerDirectory listWhole(IFileManagerRepository& repository,
                                      const FileManagerDirectory& folder) {
    FileManagerDirectory listed = test::runTask(repository.getDirectory(folder));
    while (listed.repositoryNextLink) listed = test::runTask(repository.loadMore(listed));
    return listed;
}

// Times listings of `folder` to their end, which must find `count` files, alternated with the
// floors: one run of each per iteration, so that a change of the machine's load meanwhile hits
// all alike. A first listing, not timed, comes before `makeFloors` is asked for the floors (the
// peer's log then tells them the listing's first address). Prints the ratio of the listing's
// median to each floor's median and the heap the finished listing holds per item. The first
// case of a `series` is its base: a later case (more items) prints how much faster than its
// items the listing grew from there ("growth_to_linear", 1 for linear growth), and the first
// floor beside it.
inline void timeAlternatedListings(benchmark::State& state, const std::string& series,
                                   IFileManagerRepository& repository,
                                   const FileManagerDirectory& folder, int count,
                                   const std::function<std::vector<ListingFloor>()>& makeFloors) {
    listWhole(repository, folder);
    const std::vector<ListingFloor> floors = makeFloors();
    IterationTimes times;
    std::vector<std::vector<double>> floorTimes(floors.size());
    double heldPerItem = -1;
    for (auto _ : state) {
        const double heapBefore = heapBytesInUse();
        times.start();
        const FileManagerDirectory listed = listWhole(repository, folder);
        times.stop(state);
        if (heldPerItem < 0) heldPerItem = (heapBytesInUse() - heapBefore) / count;
        if (listed.files.size() != std::size_t(count))
            state.SkipWithError("the listing is incomplete");
        for (std::size_t i = 0; i < floors.size(); ++i)
            floorTimes[i].push_back(floors[i].seconds());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    for (std::size_t i = 0; i < floors.size(); ++i)
        times.reportRatio(state, floors[i].counter, median(floorTimes[i]));
    state.counters["held_bytes_per_item"] = heldPerItem;
    struct Base {
        int count;
        double listing, floor;
    };
    static std::map<std::string, Base> bases;
    const double floor = floors.empty() ? 0 : median(floorTimes.front());
    const auto base = bases.find(series);
    if (base == bases.end()) {
        bases.emplace(series, Base{count, times.medianSeconds(), floor});
    } else if (count > base->second.count) {
        const double items = double(count) / base->second.count;
        state.counters["growth_to_linear"] = times.medianSeconds() / base->second.listing / items;
        if (base->second.floor > 0)
            state.counters["x_floor_growth_to_linear"] = floor / base->second.floor / items;
    }
}

// The upload of a local file into `folder` as the upload queue starts it.
inline std::optional<FileManagerFile> uploadInto(IFileManagerRepository& repository,
                                                 const FileManagerDirectory& folder,
                                                 const QString& path) {
    return test::runTask(repository.uploadLocalFile(QStringLiteral("upload.bin"), path, folder, {},
                                                    nullptr, nullptr, {}, nullptr, std::nullopt,
                                                    true));
}

// Sends the file at `path` as the body of one PUT of `request` on `network`, read as it goes
// (as the program streams its uploads), and answers the answer's status (0: none).
inline int putFile(QNetworkAccessManager& network, QNetworkRequest request, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    request.setHeader(QNetworkRequest::ContentLengthHeader, file.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    QNetworkReply* reply = network.put(request, &file);
    awaitReply(reply);
    reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    return status;
}

// A floor besides curl's: the same file sent another way, named by its counter.
struct UploadFloor {
    const char* counter;
    std::function<void(const QString& path, qint64 size)> send;
};

// Times `upload` of a file of `state.range(0)` MiB and its peak memory growth, and prints the
// ratio to `floor`, the same file sent by curl, and to each of `others`.
template <class Upload, class Floor>
void timeUploads(benchmark::State& state, Upload&& upload, Floor&& floor,
                 const std::vector<UploadFloor>& others = {}) {
    const qint64 size = state.range(0) * 1024 * 1024;
    QTemporaryDir dir;
    const QString path = writeFileOf(dir.filePath(QStringLiteral("upload.bin")), size);
    IterationTimes times;
    PeakGrowth peak;
    for (auto _ : state) {
        peak.start();
        times.start();
        const std::optional<FileManagerFile> file = upload(path);
        times.stop(state);
        peak.stop();
        if (!file || file->size != size) state.SkipWithError("the upload failed");
    }
    const int runs = size > 256 * 1024 * 1024 ? 1 : 3;
    times.reportRatio(state, "ratio_to_curl", medianSeconds(runs, [&] { floor(path, size); }));
    for (const UploadFloor& other : others)
        times.reportRatio(state, other.counter,
                          medianSeconds(runs, [&] { other.send(path, size); }));
    state.counters["peak_growth_MiB"] = peak.mebibytes();
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

}  // namespace corvanta::bench
