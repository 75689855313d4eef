// The persisted-state store against its floor: writing and reading back the state of a
// 10,000-item listing (about 1 MB of JSON), and writing the same bytes to a plain file with
// fsync.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QTemporaryDir>

#include "utils/corvanta_hydrated_storage.h"

using corvanta::CorvantaHydratedStorage;
using corvanta::json;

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

void storeWriteRead(benchmark::State& state) {
    QTemporaryDir dir;
    CorvantaHydratedStorage::forgetSingleStore();
    auto store = CorvantaHydratedStorage::build(dir.path());
    const json value = listingState();
    const size_t bytes = value.dump().size();
    for (auto _ : state) {
        // A holder hands the store a fresh record; making it is the holder's cost.
        state.PauseTiming();
        json fresh = value;
        state.ResumeTiming();
        store->write("FileManagerCubittab", std::move(fresh));
        auto back = store->read("FileManagerCubittab");
        benchmark::DoNotOptimize(back);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
    state.counters["state_bytes"] = double(bytes);
}

// The two halves of the above, to see where the time goes.
void storeWrite(benchmark::State& state) {
    QTemporaryDir dir;
    CorvantaHydratedStorage::forgetSingleStore();
    auto store = CorvantaHydratedStorage::build(dir.path());
    const json value = listingState();
    for (auto _ : state) {
        state.PauseTiming();
        json fresh = value;
        state.ResumeTiming();
        store->write("FileManagerCubittab", std::move(fresh));
    }
}

void storeRead(benchmark::State& state) {
    QTemporaryDir dir;
    CorvantaHydratedStorage::forgetSingleStore();
    auto store = CorvantaHydratedStorage::build(dir.path());
    store->write("FileManagerCubittab", listingState());
    for (auto _ : state) {
        auto back = store->read("FileManagerCubittab");
        benchmark::DoNotOptimize(back);
    }
}

// The JSON text of the state alone: the part of a write that any JSON store pays.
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
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        ::fsync(fd);
        ::close(fd);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(storeWriteRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(storeWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(storeRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(jsonDump)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(plainFileFsync)->Unit(benchmark::kMillisecond)->UseRealTime();
