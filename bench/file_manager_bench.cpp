// The listing state at 10,000 and 100,000 items: each sort, paging in pages of 1,000 with
// de-duplication and tag merge, addFile into the large folder, select-all with the toolbar
// classification, and the persisted write and read of the state. The sorts and select-all also
// time their floor in the same run (std::sort of the same keys made beforehand; a copy of the id
// list and a hash set built from it) and print the median against it as "x_floor".
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>

#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/file_manager/cubit/toolbar_state.h"
#include "floor_ratio.h"
#include "support/fake_clock.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "utils/clock.h"
#include "utils/json_text_writer.h"

using namespace corvanta;
using namespace corvanta::test;
using namespace corvanta::bench;

namespace {

FileManagerFile benchFile(int i, const QString& parent = "big") {
    FileManagerFile f = makeFile(QStringLiteral("01ABCDEF%1").arg(i), parent);
    f.name = QStringLiteral("Quarterly report %1.pdf").arg((i * 7919) % 100003);
    f.size = (i * 104729) % 1000003;
    f.lastModified =
        DateTime::fromMicroseconds(1700000000000000LL + (i * 15485863LL) % 100000000000LL, true);
    f.creatad = f.lastModified;
    f.createdBy = FileUser{QStringLiteral("user%1@example.com").arg(i % 97), "u", "U", {}, {}};
    f.lastModifiedBy = FileUser{QStringLiteral("user%1@example.com").arg(i % 89), "u", "U", {}, {}};
    return f;
}

FileManagerDirectory bigFolder(int n) {
    FileManagerDirectory d = makeFolder("big");
    for (int i = 0; i < n; ++i) d.files.push_back(benchFile(i));
    return d;
}

using Clock = std::chrono::steady_clock;

// The median of a set of timings, in seconds.
class Timings {
public:
    void add(Clock::duration d) { seconds_.push_back(std::chrono::duration<double>(d).count()); }
    double median() {
        std::sort(seconds_.begin(), seconds_.end());
        return seconds_.empty() ? 0 : seconds_[seconds_.size() / 2];
    }

private:
    std::vector<double> seconds_;
};

// The median of `runs` timed runs of `work`, each on a fresh copy of `input` made untimed.
template <class Input, class Work>
double floorSeconds(const Input& input, Work work, int runs = 15) {
    Timings timings;
    for (int i = 0; i < runs; ++i) {
        Input copy = input;
        const auto start = Clock::now();
        work(copy);
        timings.add(Clock::now() - start);
        benchmark::DoNotOptimize(copy.data());
    }
    return timings.median();
}

// The benchmark's median set against its floor; the growth from 10,000 items as well, when that
// size ran before in this process.
void reportAgainstFloor(benchmark::State& state, const std::string& name, double median,
                        double floor) {
    static std::map<std::string, std::pair<double, double>> at10k;
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["x_floor"] = median / floor;
    if (state.range(0) == 10000) at10k[name] = {median, floor};
    if (auto it = at10k.find(name); state.range(0) == 100000 && it != at10k.end()) {
        state.counters["growth"] = median / it->second.first;
        state.counters["floor_growth"] = floor / it->second.second;
    }
}

// std::sort of the column's keys, taken from the items beforehand (names lower-cased for an
// ascending name sort, as the listing compares them).
double sortFloor(const FileManagerDirectory& folder, const QString& column,
                 SortDirection direction) {
    const bool descending = direction == SortDirection::descending;
    const auto sortTexts = [&](std::vector<QString>& keys) {
        if (descending)
            std::sort(keys.begin(), keys.end(), std::greater<>());
        else
            std::sort(keys.begin(), keys.end());
    };
    const auto sortNumbers = [&](std::vector<qint64>& keys) {
        if (descending)
            std::sort(keys.begin(), keys.end(), std::greater<>());
        else
            std::sort(keys.begin(), keys.end());
    };
    std::vector<QString> texts;
    std::vector<qint64> numbers;
    for (const auto& f : folder.files) {
        if (column == "name") texts.push_back(descending ? f.name : f.name.toLower());
        if (column == "size") numbers.push_back(f.size);
        if (column == "lastModified") numbers.push_back(f.lastModified.microsecondsSinceEpoch());
        if (column == "createdBy") texts.push_back(*f.createdBy->email);
        if (column == "modifiedBy") texts.push_back(*f.lastModifiedBy->email);
    }
    return texts.empty() ? floorSeconds(numbers, sortNumbers) : floorSeconds(texts, sortTexts);
}

void sortFiles(benchmark::State& state, const char* column, SortDirection direction) {
    const Frozen<FileManagerDirectory> folder(bigFolder(int(state.range(0))));
    Timings timings;
    for (auto _ : state) {
        const auto start = Clock::now();
        {
            FileManagerState s;  // a new record: nothing cached
            s.directory = folder;
            s.sortColumnDetails = SortColumnDetails{column, direction};
            benchmark::DoNotOptimize(s.sortedFiles().position(0));
        }
        timings.add(Clock::now() - start);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    reportAgainstFloor(state,
                       std::string("sort ") + column +
                           (direction == SortDirection::descending ? " descending" : ""),
                       timings.median(),
                       sortFloor(folder.get(), QString::fromLatin1(column), direction));
}

// 100 pages of 1,000 appended to a folder of n files; each page brings tags for its files and
// repeats one file added locally, which the de-duplication removes; the sorted order is read
// after each page. The store's writes are measured on their own below (a fake clock holds them
// back here).
void pagingWithTags(benchmark::State& state) {
    // The clock first: the store's timers are the clock's and go before it.
    FakeClock clock;
    TempHydratedStore store;
    FakeServices services;
    const int n = int(state.range(0));
    constexpr int kPages = 100, kPageSize = 1000;
    for (int i = n; i < n + kPages * kPageSize; ++i)
        services.tags.insert(benchFile(i).id, {tag("Invoice")});
    for (auto _ : state) {
        state.PauseTiming();
        auto repo = std::make_shared<FakeRepository>();
        FileManagerDirectory first = bigFolder(n);
        first.files.edit(0).isNew = true;
        const FileManagerFile local = first.files.front();
        repo->folders["big"] = std::move(first);
        for (int p = 0; p < kPages; ++p) {
            std::vector<FileManagerFile> page;
            for (int i = 0; i < kPageSize; ++i) page.push_back(benchFile(n + p * kPageSize + i));
            if (p == 0) {
                page.back() = local;
                page.back().isNew = false;
            }
            repo->pages.push_back(std::move(page));
        }
        auto cubit = std::make_unique<FileManagerCubit>(
            repo, "tab", ListingEnvironment{services, clock, store.store.get()});
        runTask(cubit->navigateTo(makeFolder("big")));
        state.ResumeTiming();
        for (int p = 0; p < kPages; ++p) {
            runTask(cubit->handleLoadMoreRows());
            // A screen reads the shown order after each page (sorted by name).
            benchmark::DoNotOptimize(cubit->state().sortedFiles().size());
        }
        state.PauseTiming();
        const auto& files = cubit->state().dir()->files;
        if (files.size() != std::size_t(n - 1 + kPages * kPageSize) || !files.back().hasAnyTag())
            state.SkipWithError("paging");
        cubit.reset();  // its final write is measured on its own below
        state.ResumeTiming();
    }
}

void addFileToLargeFolder(benchmark::State& state) {
    FakeClock clock;  // the store's write is measured on its own; its timers go before it
    TempHydratedStore store;
    FakeServices services;
    auto repo = std::make_shared<FakeRepository>();
    repo->folders["big"] = bigFolder(int(state.range(0)));
    FileManagerCubit cubit(repo, "tab", ListingEnvironment{services, clock, store.store.get()});
    runTask(cubit.navigateTo(makeFolder("big")));
    int i = 0;
    for (auto _ : state) {
        cubit.addFile(benchFile(1000000 + (i++ % 10)), false);
        QCoreApplication::processEvents();
    }
}

void selectAllAndClassify(benchmark::State& state) {
    TempHydratedStore store;
    FakeServices services;
    SystemClock clock;
    auto repo = std::make_shared<FakeRepository>();
    repo->folders["big"] = bigFolder(int(state.range(0)));
    FileManagerCubit cubit(repo, "tab", ListingEnvironment{services, clock, store.store.get()});
    runTask(cubit.navigateTo(makeFolder("big")));
    cubit.flush();
    file_manager::ToolbarCubit toolbar;
    IdList all;
    for (const auto& f : cubit.state().dir()->files) all.push_back(f.id);
    Timings timings;
    for (auto _ : state) {
        const auto start = Clock::now();
        cubit.setSelected({}, all);
        toolbar.setSelectedFileManager(&cubit, "t1");
        benchmark::DoNotOptimize(cubit.state().selectedFileManagerFiles()->size());
        cubit.setSelected({}, {});
        QCoreApplication::processEvents();  // a pending write would run here
        timings.add(Clock::now() - start);
    }
    if (toolbar.state().currentMode != file_manager::DisplayMode::multipleFiles)
        state.SkipWithError("mode");
    // The least any select-all does: take the list of ids and build a set to look rows up in.
    const double floor = floorSeconds(all, [](IdList& ids) {
        IdList taken = ids;
        const QSet<QString> set(taken.begin(), taken.end());
        benchmark::DoNotOptimize(set.size());
    });
    reportAgainstFloor(state, "select all", timings.median(), floor);
}

// The holder's own path: the state written as text, handed to the store; its ratio to writing
// the same bytes to a plain file with fsync is the same at both sizes when it grows linearly.
void persistedWrite(benchmark::State& state) {
    TempHydratedStore store;
    FileManagerState s = FileManagerState::initial();
    s.directory = bigFolder(int(state.range(0)));
    const std::string sample = s.toStoreText();
    IterationTimes times;
    for (auto _ : state) {
        times.start();
        store.store->writeWith("FileManagerCubittab",
                               [&s](JsonTextWriter& w) { s.writeStoreText(w); });
        times.stop(state);
    }
    times.reportRatio(state, "x_write_fsync", writeAndSyncSeconds(sample));
    state.counters["state_bytes"] = double(sample.size());
}

void persistedRead(benchmark::State& state) {
    TempHydratedStore store;
    FileManagerState s = FileManagerState::initial();
    s.directory = bigFolder(int(state.range(0)));
    store.store->writeText("FileManagerCubittab", s.toStoreText());
    for (auto _ : state) {
        auto restored =
            FileManagerCubit::fromStoreText(*store.store->readText("FileManagerCubittab"));
        if (!restored || restored->dir()->files.size() != std::size_t(state.range(0)))
            state.SkipWithError("read");
    }
}

}  // namespace

#define LISTING_BENCH(fn) BENCHMARK(fn)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)
#define SORT_BENCH(label, column, direction)               \
    BENCHMARK_CAPTURE(sortFiles, label, column, direction) \
        ->Arg(10000)                                       \
        ->Arg(100000)                                      \
        ->Unit(benchmark::kMillisecond)
SORT_BENCH(nameAscending, "name", SortDirection::ascending);
SORT_BENCH(nameDescending, "name", SortDirection::descending);
SORT_BENCH(size, "size", SortDirection::ascending);
SORT_BENCH(lastModified, "lastModified", SortDirection::descending);
SORT_BENCH(createdBy, "createdBy", SortDirection::ascending);
SORT_BENCH(modifiedBy, "modifiedBy", SortDirection::ascending);
LISTING_BENCH(pagingWithTags)->Iterations(1);
LISTING_BENCH(addFileToLargeFolder);
LISTING_BENCH(selectAllAndClassify);
LISTING_BENCH(persistedWrite)->UseManualTime();
LISTING_BENCH(persistedRead);
