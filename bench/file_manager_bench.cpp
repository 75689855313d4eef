// The listing state at 10,000 and 100,000 items: each sort, paging in pages of 1,000 with
// de-duplication and tag merge, addFile into the large folder, select-all with the toolbar
// classification, and the persisted write and read of the state.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <memory>

#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/file_manager/cubit/toolbar_state.h"
#include "support/fake_clock.h"
#include "support/temp_hydrated_store.h"
#include "utils/clock.h"
#include "support/test_support.h"

using namespace corvanta;
using namespace corvanta::test;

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

void sortFiles(benchmark::State& state, const char* column, SortDirection direction) {
    const Frozen<FileManagerDirectory> folder(bigFolder(int(state.range(0))));
    for (auto _ : state) {
        FileManagerState s;  // a new record: nothing cached
        s.directory = folder;
        s.sortColumnDetails = SortColumnDetails{column, direction};
        benchmark::DoNotOptimize(s.sortedFiles().position(0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// 100 pages of 1,000 appended to a folder of n files; each page brings tags for its files and
// repeats one file added locally, which the de-duplication removes; the sorted order is read
// after each page. The store's writes are measured on their own below (a fake clock holds them
// back here).
void pagingWithTags(benchmark::State& state) {
    TempHydratedStore store;
    FakeClock clock;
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
    TempHydratedStore store;
    FakeServices services;
    FakeClock clock;  // the store's write is measured on its own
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
    for (auto _ : state) {
        cubit.setSelected({}, all);
        toolbar.setSelectedFileManager(&cubit, "t1");
        benchmark::DoNotOptimize(cubit.state().selectedFileManagerFiles()->size());
        cubit.setSelected({}, {});
        QCoreApplication::processEvents();  // a pending write would run here
    }
    if (toolbar.state().currentMode != file_manager::DisplayMode::multipleFiles)
        state.SkipWithError("mode");
}

// The holder's own path: the state written as text, handed to the store.
void persistedWrite(benchmark::State& state) {
    TempHydratedStore store;
    FileManagerState s = FileManagerState::initial();
    s.directory = bigFolder(int(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = s.toStoreText();
        bytes = text.size();
        store.store->writeText("FileManagerCubittab", std::move(text));
    }
    state.counters["state_bytes"] = double(bytes);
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
LISTING_BENCH(persistedWrite);
LISTING_BENCH(persistedRead);
