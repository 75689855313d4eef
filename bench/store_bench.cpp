// The persisted-state store against its floor: writing and reading back the state of a
// 10,000-item listing (about 1.4 MB of JSON), against writing the same bytes to a plain file
// with fsync (x_write_fsync). Beside it, not as a floor, a store of handed trees done the plain
// way: the library's text of the tree written with fsync and the tree it replaces dropped
// (vs_library_dump_write_fsync). That does more than a store must, which writes its own text
// and frees the replaced tree beside the write. And the least a store that must not lose a
// finished write nor leave half of one can pay for the same bytes kept in a file
// (x_durable_replace): written to a new file and synced, renamed over the old one and the folder
// synced. storeWriteRead prints them, measured in the same run.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdio>
#include <thread>

#include "floor_ratio.h"
#include "utils/corvanta_hydrated_storage.h"

using corvanta::CorvantaHydratedStorage;
using corvanta::json;
using namespace corvanta::bench;

namespace {

json listingState() {
    json files = json::array();
    for (int i = 0; i < 10000; ++i) {
        files.push_back({{"id", "01ABCDEF" + std::to_string(i)},
                         {"name", "Quarterly report " + std::to_string(i) + ".pdf"},
                         {"size", 123456 + i},
                         {"modified", "2026-12-14T10:15:30.123456Z"},
                         {"mimeType", "application/pdf"}});
    }
    return json{{"files", files}, {"folders", json::array()}, {"path", "/Documents"}};
}

// The program runs threads of its own (Qt's) before it stores anything, and the allocator then
// takes its multi-threaded paths; so does this benchmark, whatever the store does itself.
void runAsAProgramWithThreads() {
    static const bool started = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)started;
}

// A handed tree stored the plain way, for comparison: the library's text of it written to a file
// with fsync, the tree kept for reads and the one it replaces dropped. Seconds, the median of
// `runs`.
double dumpWriteAndSyncSeconds(const json& value, int runs = 7) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("floor").toStdString();
    std::vector<double> times;
    auto held = std::make_unique<json>(value);
    for (int i = 0; i < runs; ++i) {
        auto fresh = std::make_unique<json>(value);
        const auto start = std::chrono::steady_clock::now();
        writeAndSync(path, fresh->dump());
        held = std::move(fresh);
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return median(std::move(times));
}

// What a store that must neither lose a finished write nor leave half of one pays at least for
// a value in a file of its own: the text written to a new file and synced, then the file put in
// the old one's place and that change synced too. Seconds, the median of `runs`.
double durableReplaceSeconds(const std::string& text, int runs = 7) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("floor").toStdString();
    const std::string fresh = path + ".new";
    const int folder = ::open(dir.path().toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY);
    const double seconds = medianSeconds(runs, [&] {
        writeAndSync(fresh, text);
        ::rename(fresh.c_str(), path.c_str());
        ::fsync(folder);
    });
    ::close(folder);
    return seconds;
}

std::shared_ptr<CorvantaHydratedStorage> openStore(const QTemporaryDir& dir) {
    runAsAProgramWithThreads();
    CorvantaHydratedStorage::forgetSingleStore();
    return CorvantaHydratedStorage::build(dir.path());
}

void storeWriteRead(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = openStore(dir);
    const json value = listingState();
    const std::string text = value.dump();
    IterationTimes times;
    for (auto _ : state) {
        // A holder hands the store a fresh record; making it is the holder's cost.
        json fresh = value;
        times.start();
        store->write("FileManagerCubittab", std::move(fresh));
        {
            // Read as a holder reads its state back; released inside the timed part.
            auto back = store->readShared("FileManagerCubittab");
            benchmark::DoNotOptimize(back);
        }
        times.stop(state);
    }
    const double floor = writeAndSyncSeconds(text);
    const double durable = durableReplaceSeconds(text);
    times.reportRatio(state, "x_write_fsync", floor);
    times.reportRatio(state, "x_durable_replace", durable);
    times.reportRatio(state, "vs_library_dump_write_fsync", dumpWriteAndSyncSeconds(value));
    std::printf(
        "store write and read: %.2f x write+fsync, %.2f x a durable replace "
        "(write+fsync %.1f ms, durable replace %.1f ms)\n",
        state.counters["x_write_fsync"].value, state.counters["x_durable_replace"].value,
        floor * 1000, durable * 1000);
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
    state.counters["state_bytes"] = double(text.size());
}

// The same bytes handed to the store as text, which it need not make: what the storing itself
// costs against the durable replace of those bytes.
void storeTextWriteRead(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = openStore(dir);
    const std::string text = listingState().dump();
    IterationTimes times;
    for (auto _ : state) {
        std::string fresh = text;
        times.start();
        store->writeText("FileManagerCubittab", std::move(fresh));
        benchmark::DoNotOptimize(store->readText("FileManagerCubittab"));
        times.stop(state);
    }
    times.reportRatio(state, "x_write_fsync", writeAndSyncSeconds(text));
    times.reportRatio(state, "x_durable_replace", durableReplaceSeconds(text));
}

// The two halves of the above, to see where the time goes.
void storeWrite(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = openStore(dir);
    const json value = listingState();
    IterationTimes times;
    for (auto _ : state) {
        json fresh = value;
        times.start();
        store->write("FileManagerCubittab", std::move(fresh));
        times.stop(state);
    }
}

// A copy of the value, for callers that change what they read.
void storeRead(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = openStore(dir);
    store->write("FileManagerCubittab", listingState());
    for (auto _ : state) {
        auto back = store->read("FileManagerCubittab");
        benchmark::DoNotOptimize(back);
    }
}

// The first read after a start: the stored text parsed.
void storeFirstRead(benchmark::State& state) {
    QTemporaryDir dir;
    openStore(dir)->write("FileManagerCubittab", listingState());
    for (auto _ : state) {
        state.PauseTiming();
        auto store = openStore(dir);
        state.ResumeTiming();
        auto back = store->read("FileManagerCubittab");
        benchmark::DoNotOptimize(back);
    }
}

// The library's JSON text of the state.
void jsonDump(benchmark::State& state) {
    const json value = listingState();
    for (auto _ : state) {
        auto text = value.dump();
        benchmark::DoNotOptimize(text);
    }
}

void plainFileFsync(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string text = listingState().dump();
    const std::string path = dir.filePath("state.json").toStdString();
    for (auto _ : state) writeAndSync(path, text);
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(storeWriteRead)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(storeTextWriteRead)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(storeWrite)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(storeRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(storeFirstRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(jsonDump)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(plainFileFsync)->Unit(benchmark::kMillisecond)->UseRealTime();
