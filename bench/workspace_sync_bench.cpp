// The workspace synchronisation over a large store: 200 tabs and five cached listings of
// 100,000 items. The local-change check must not read the listings, so it costs a small part of
// one parse; building the upload empties the listings, so its floor is parsing and dumping the
// same texts. Each prints its ratio to that floor, measured in the same run.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "brief_run.h"
#include "features/workspace_sync/workspace_sync.h"
#include "floor_ratio.h"
#include "models/document_libraries_state.h"

using namespace corvanta;
using namespace corvanta::bench;

namespace {

// Has no stored copy and accepts every change; neither coroutine awaits anything, so a load waits
// on no network.
class NoBackend : public IWorkspaceBackend {
public:
    QCoro::Task<std::optional<QString>> getWorkspace() override { co_return std::nullopt; }
    QCoro::Task<bool> changeWorkspace(QString) override { co_return true; }
};

class FixedHolders : public IWorkspaceHolders {
public:
    const DocumentLibrariesState* connectionRegistry() const override { return &state; }
    bool allTenantsAuthenticated() const override { return true; }
    void closeReplacedHolders() override {}
    void restoreReplacedHolders() override {}
    void reInitRegistry() override {}
    DocumentLibrariesState state;
};

class NoAdoption : public IWorkspaceAdoption {
public:
    QCoro::Task<std::optional<bool>> askAdoptOtherWorkspace() override { co_return false; }
    void resetAndRestart() override {}
};

// The device check's timer never fires here.
class InertTimer : public Timer {
public:
    void start(std::chrono::milliseconds, bool, std::function<void()>) override {}
    void stop() override {}
    bool isActive() const override { return false; }
};
class NoTimersClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    std::unique_ptr<Timer> createTimer() override { return std::make_unique<InertTimer>(); }
};

// Builds a root folder with no subfolders and `items` files. listing(2) gives the ids 01ABCDEF0
// and 01ABCDEF1 with the sizes 123456 and 123457.
json listing(int items) {
    json files = json::array();
    for (int i = 0; i < items; ++i)
        files.push_back({{"id", "01ABCDEF" + std::to_string(i)},
                         {"name", "Quarterly report " + std::to_string(i) + ".pdf"},
                         {"size", 123456 + i}});
    return {{"directory", {{"id", "root"}, {"directories", json::array()}, {"files", files}}}};
}

// Fills a temporary store, then loads the sync over it once, so that the benchmarks start with a
// fingerprint already taken. The constructor writes 205 entries: the registry, 200 listings and
// four tab lists.
struct BigStore {
    BigStore() {
        CorvantaHydratedStorage::forgetSingleStore();
        store = CorvantaHydratedStorage::build(dir.path());
        json connections = json::array();
        for (int c = 0; c < 4; ++c)
            connections.push_back({{"tenantId", "T" + std::to_string(c)},
                                   {"displayName", "C"},
                                   {"login", "l"},
                                   {"key", "SP"},
                                   {"isPrimary", c == 0}});
        // The store and the holders both get this JSON, so they agree on the same four
        // connections, T0 to T3, with T0 as the primary one.
        const json registry = {{"myLibraries", json::array()}, {"connections", connections}};
        store->write("DocumentLibrariesCubit", registry);
        holders.state = DocumentLibrariesState::fromJson(registry);
        for (int c = 0; c < 4; ++c) {
            json pane = json::array();
            for (int t = 0; t < 50; ++t) {
                const std::string id = "tab-" + std::to_string(c) + "-" + std::to_string(t);
                pane.push_back({{"id", id}, {"name", "Tab " + std::to_string(t)}});
                // Just the first five tabs of connection 0, tab-0-0 to tab-0-4, get a large
                // listing; the other 195 hold ten items each, so those five make up most of the
                // bytes.
                store->write("FileManagerCubit" + id,
                             listing(t < 5 && c == 0 ? bench::fullOrBrief(100000, 5000) : 10));
            }
            store->write("TabsManagerCubitT" + std::to_string(c),
                         json{{"tabViews", json::array({pane})}, {"openTabs", {{"0", "x"}}}});
        }
        // Taken before the sync exists, so the floor covers what was written above and nothing
        // that a load may add.
        for (const auto& key : store->keys()) texts.push_back(*store->readText(key));
        sync = std::make_unique<WorkspaceSync>(
            WorkspaceSyncServices{*store, clock, backend, holders, adoption,
                                  [] { return std::optional<QString>("pc"); }});
        // A load without a backend copy takes the first fingerprint, which the check compares.
        QCoro::waitFor(sync->loadWorkspace());
        // Without a last workspace the check would have nothing to compare and its time would mean
        // nothing, so the run stops here, in release builds too.
        if (!sync->lastWorkspace()) std::abort();
    }
    // Parsing and dumping every stored text.
    void floor() const {
        for (const auto& text : texts) benchmark::DoNotOptimize(json::parse(text).dump());
    }

    // Members are destroyed from the bottom up: the sync goes before the services it was built
    // from, and the folder goes last, after the store pointer is released.
    QTemporaryDir dir;
    std::shared_ptr<CorvantaHydratedStorage> store;
    NoTimersClock clock;
    NoBackend backend;
    FixedHolders holders;
    NoAdoption adoption;
    std::unique_ptr<WorkspaceSync> sync;
    std::vector<std::string> texts;
};

// Built on the first call and shared by the three benchmarks, whose functions the library may call
// several times. They fetch it before their timed loop, so filling the store is not counted.
BigStore& bigStore() {
    static BigStore store;
    return store;
}

void checkForWorkspaceChanged(benchmark::State& state) {
    BigStore& s = bigStore();
    for (auto _ : state) benchmark::DoNotOptimize(s.sync->checkForWorkspaceChangedNow());
    // Measured after the timed loop, so these runs do not add to the reported time. A check of
    // 0.002 s against a floor of 0.4 s gives 0.005.
    const double check = medianSeconds(5, [&] { s.sync->checkForWorkspaceChangedNow(); });
    const double floor = medianSeconds(3, [&] { s.floor(); });
    state.counters["ratioToParseDump"] = check / floor;
}

void buildUpload(benchmark::State& state) {
    BigStore& s = bigStore();
    for (auto _ : state) benchmark::DoNotOptimize(s.sync->buildUpload());
    const double upload = medianSeconds(3, [&] { s.sync->buildUpload(); });
    const double floor = medianSeconds(3, [&] { s.floor(); });
    state.counters["ratioToParseDump"] = upload / floor;
}

// Reports the denominator of both ratios as a time of its own.
void parseAndDumpFloor(benchmark::State& state) {
    BigStore& s = bigStore();
    for (auto _ : state) s.floor();
}

}  // namespace

BENCHMARK(checkForWorkspaceChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(buildUpload)->Unit(benchmark::kMillisecond);
BENCHMARK(parseAndDumpFloor)->Unit(benchmark::kMillisecond);
