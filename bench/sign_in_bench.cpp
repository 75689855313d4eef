// A first run's sign-in page: from "Sign in with Microsoft" until the page has loaded (as the
// sign-in window's loading bar tells), against a bare Qt WebEngine view in a process of its
// own loading the same address from the same peer until its page has loaded (the floor). Both
// start the web engine for their first page; both run on xcb on a virtual screen of the
// benchmark's own, the program watched through the accessibility bus as the end-to-end tests
// watch it. Program and floor alternate; the ratio is of their medians.
#include <benchmark/benchmark.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrlQuery>
#include <vector>

#include "brief_run.h"
#include "demo_bench.h"
#include "floor_ratio.h"
#include "request_replay.h"
#include "support/atspi_client.h"
#include "support/demo_peers.h"
#include "support/demo_program.h"
#include "support/xvfb_display.h"

namespace {

using namespace std::chrono_literals;
using corvanta::test::AtSpiClient;
using corvanta::test::DemoProgram;

// True once `done` holds, looked at every 20 ms until the deadline.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    const QDeadlineTimer until(deadline);
    while (!done()) {
        if (until.hasExpired()) return false;
        QThread::msleep(20);
    }
    return true;
}

// Milliseconds from the press of "Sign in with Microsoft" in a first run until the sign-in page
// has loaded; negative when it never did.
double programPageMs(DemoProgram& program, const AtSpiClient& client) {
    if (!program.start(60s) || !program.press(QStringLiteral("Start now"), 60s) ||
        !program.press(QStringLiteral("Microsoft SharePoint"), 30s))
        return -1;
    const auto button = program.find({}, QStringLiteral("Sign in with Microsoft"), 30s);
    if (!button) return -1;
    QElapsedTimer timer;
    timer.start();
    if (!client.press(*button)) return -1;
    // The loading bar is made with the page's view and tells when the page has loaded. It is
    // looked for now and then (a walk of the whole tree keeps the program busy), then only what
    // it tells is asked.
    std::optional<AtSpiClient::Node> bar;
    if (!waitUntil(
            [&] {
                bar = client.find(program.app(), QStringLiteral("progress bar"),
                                  QStringLiteral("Loading"), 0ms);
                if (!bar) QThread::msleep(200);
                return bar.has_value();
            },
            60s))
        return -1;
    if (!waitUntil([&] { return client.description(*bar) == QLatin1String("loaded"); }, 60s))
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

// Milliseconds from the start of the bare view until it has loaded `address`; negative when it
// never did.
double barePageMs(const corvanta::test::XvfbDisplay& screen, const QString& home,
                  const QString& address) {
    QProcess bare;
    QProcessEnvironment env = screen.environment();
    // Its engine's certificate store stays in the benchmark's folder.
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    // As the program runs in the tests' harness (freed memory filled with a pattern).
    env.insert(QStringLiteral("MALLOC_PERTURB_"), QStringLiteral("165"));
    bare.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    bare.start(QStringLiteral(CORVANTA_BARE_WEB_PAGE), {address});
    QByteArray out;
    const bool loaded = waitUntil(
        [&] {
            bare.waitForReadyRead(20);
            out += bare.readAllStandardOutput();
            return out.contains("loaded") || bare.state() == QProcess::NotRunning;
        },
        60s);
    const double ms = loaded && out.contains("loaded 1") ? double(timer.nsecsElapsed()) / 1e6 : -1;
    bare.kill();
    bare.waitForFinished(5000);
    return ms;
}

// The last sign-in address the program asked the OpenID peer for.
QString lastAuthorizeAddress(corvanta::test::DemoPeers& peers) {
    const nlohmann::json seen = peers.call(peers.text("issuer") + QStringLiteral("/test/requests"));
    QString address;
    const nlohmann::json requests = seen.value("requests", nlohmann::json::array());
    for (const auto& entry : requests) {
        const std::string path = entry.value("path", "");
        if (path.find("/authorize") == std::string::npos) continue;
        QUrlQuery query;
        const nlohmann::json asked = entry.value("query", nlohmann::json::object());
        for (const auto& [key, value] : asked.items())
            query.addQueryItem(QString::fromStdString(key),
                               QString::fromStdString(value.get<std::string>()));
        QUrl url(peers.text("issuer") + QString::fromStdString(path));
        url.setQuery(query);
        address = url.toString();
    }
    return address;
}

using corvanta::bench::skip;

void FirstSignInPageShown(benchmark::State& state) {
    corvanta::bench::useThisCheckout();
    QTemporaryDir home;
    corvanta::test::XvfbDisplay screen;
    AtSpiClient client;
    if (!client.connected()) return skip(state, "no accessibility bus (run it in a D-Bus session)");
    // The login form is shown: no account is signed in by the peer itself.
    corvanta::test::DemoPeers peers(home.path());
    std::vector<double> program, floor;
    int run = 0;
    for (auto _ : state) {
        const QString profile = home.filePath(QStringLiteral("profile-%1").arg(run));
        double full = -1;
        {
            DemoProgram first(screen, client, profile, peers.text("settingsFile"));
            full = programPageMs(first, client);
        }
        const QString address = lastAuthorizeAddress(peers);
        const QString bareHome = home.filePath(QStringLiteral("bare-%1").arg(run++));
        QDir().mkpath(bareHome);
        const double bare = address.isEmpty() ? -1 : barePageMs(screen, bareHome, address);
        if (full < 0 || bare < 0) {
            state.SkipWithError("a sign-in page never loaded");
            return;
        }
        program.push_back(full / 1000);
        floor.push_back(bare / 1000);
        state.SetIterationTime(full / 1000);
    }
    corvanta::bench::reportAgainstFloor(state, corvanta::bench::median(program),
                                        corvanta::bench::median(floor),
                                        "first sign-in page shown, against a bare web view");
}
BENCHMARK(FirstSignInPageShown)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The peers' request logs: the Graph fake's (both its origins) and the backend's.
struct PeerLogs {
    nlohmann::json graph;
    nlohmann::json backend;

    explicit PeerLogs(corvanta::test::DemoPeers& peers)
        : graph(peers.call(peers.text("graph") + QStringLiteral("/_control/log"))),
          backend(peers.call(peers.text("backend") + QStringLiteral("/requests"))) {}
    std::size_t graphSize() const { return graph.is_array() ? graph.size() : 0; }
    std::size_t backendSize() const { return backend.is_array() ? backend.size() : 0; }
    // The Graph fake's API requests from entry `from` on.
    std::size_t graphApiRequests(std::size_t from) const {
        std::size_t api = 0;
        for (std::size_t i = from; i < graphSize(); ++i)
            if (graph[i].value("origin", "") == "api") ++api;
        return api;
    }
};

// How many token requests the OpenID peer has held back so far.
std::size_t heldTokenRequests(corvanta::test::DemoPeers& peers) {
    const nlohmann::json seen = peers.call(peers.text("issuer") + QStringLiteral("/test/requests"));
    std::size_t held = 0;
    for (const auto& entry : seen.value("requests", nlohmann::json::array()))
        if (entry.value("held", false)) ++held;
    return held;
}

// The floor of one sign-in: the distinct requests the program sent to the Graph fake and the
// backend after the token answer (the logs from `before` on, up to `after`), sent bare with a
// token the benchmark signs in for itself at the same OpenID peer. Seconds; negative when a
// step failed. `shape` receives how many distinct requests there were and how many answers
// the longest chain of them waits for.
double replayedSignInSeconds(corvanta::test::DemoPeers& peers, const PeerLogs& before,
                             const PeerLogs& after, std::pair<std::size_t, std::size_t>& shape) {
    std::vector<corvanta::bench::TimedRequest> timed;
    corvanta::bench::addGraphRequests(timed, after.graph, before.graphSize(), peers.text("graph"));
    corvanta::bench::addBackendRequests(timed, after.backend, before.backendSize(),
                                        peers.text("backend"));
    std::vector<corvanta::bench::LoggedRequest> requests =
        corvanta::bench::distinctInOrder(std::move(timed));
    const QUrl authorize(lastAuthorizeAddress(peers));
    QUrl tokenEndpoint = authorize;
    tokenEndpoint.setPath(
        authorize.path().replace(QStringLiteral("/authorize"), QStringLiteral("/token")));
    tokenEndpoint.setQuery(QString());
    const QByteArray token = corvanta::bench::signInForToken(authorize, tokenEndpoint.toString());
    const QString ca = peers.text("ca");
    if (requests.empty() || token.isEmpty() || !corvanta::bench::learnNeeds(requests, token, ca))
        return -1;
    shape = {requests.size(), corvanta::bench::roundTrips(requests)};
    return corvanta::bench::replaySeconds(requests, token, ca);
}

// A first run's sign-in from the OpenID peer's token answer (held back until the program waits
// for it) until the home page lists the connection's libraries, with the number of requests to
// the Graph fake and the backend that it took; against the same requests sent bare (above), one
// after each run of the program.
void FirstSignInTokenToLibraries(benchmark::State& state) {
    corvanta::bench::useThisCheckout();
    QTemporaryDir home;
    corvanta::test::XvfbDisplay screen;
    AtSpiClient client;
    if (!client.connected()) return skip(state, "no accessibility bus (run it in a D-Bus session)");
    corvanta::test::DemoPeers peers(home.path(), QStringLiteral("anna.berger@demo.test"));
    const QString issuer = peers.text("issuer");
    std::vector<double> times, floors, graphRequests, backendRequests;
    std::pair<std::size_t, std::size_t> floorShape;
    int run = 0;
    for (auto _ : state) {
        DemoProgram first(screen, client, home.filePath(QStringLiteral("profile-%1").arg(run++)),
                          peers.text("settingsFile"));
        if (!first.start(60s) || !first.press(QStringLiteral("Start now"), 60s) ||
            !first.press(QStringLiteral("Microsoft SharePoint"), 30s)) {
            state.SkipWithError("the sign-in list never came");
            return;
        }
        peers.call(issuer + QStringLiteral("/test/token-hold"), nlohmann::json::object());
        // The peer keeps every request: only one held in this run counts.
        const std::size_t heldBefore = heldTokenRequests(peers);
        const auto held = [&] { return heldTokenRequests(peers) > heldBefore; };
        if (!first.press(QStringLiteral("Sign in with Microsoft"), 30s) || !waitUntil(held, 60s)) {
            state.SkipWithError("the token was never asked for");
            return;
        }
        const PeerLogs before(peers);
        QElapsedTimer timer;
        timer.start();
        peers.call(issuer + QStringLiteral("/test/token-release"), nlohmann::json::object());
        const bool listed = waitUntil(
            [&] {
                if (client.find(first.app(), QStringLiteral("list item"),
                                QStringLiteral("Finance | Invoices"), 0ms))
                    return true;
                QThread::msleep(100);
                return false;
            },
            120s);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (!listed) {
            state.SkipWithError("the libraries were never listed");
            return;
        }
        const PeerLogs after(peers);
        first.kill();
        const double floor = replayedSignInSeconds(peers, before, after, floorShape);
        if (floor < 0) {
            state.SkipWithError("the sign-in's requests could not be sent again");
            return;
        }
        times.push_back(seconds);
        floors.push_back(floor);
        graphRequests.push_back(double(after.graphApiRequests(before.graphSize())));
        backendRequests.push_back(double(after.backendSize() - before.backendSize()));
        state.SetIterationTime(seconds);
    }
    state.counters["graph_requests"] = corvanta::bench::median(graphRequests);
    state.counters["backend_requests"] = corvanta::bench::median(backendRequests);
    std::printf(
        "first sign-in: %.0f Graph and %.0f backend requests; the floor sends the %zu distinct "
        "ones, %zu answers deep\n",
        corvanta::bench::median(graphRequests), corvanta::bench::median(backendRequests),
        floorShape.first, floorShape.second);
    corvanta::bench::reportAgainstFloor(
        state, corvanta::bench::median(times), corvanta::bench::median(floors),
        "first sign-in from the token answer to the libraries, against its requests sent bare");
}
BENCHMARK(FirstSignInTokenToLibraries)
    ->Iterations(corvanta::bench::fullOrBrief(5, 1))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
