// The favourites at 2,000 folders whose libraries carry 2 KB site objects: restoring them, the
// stars of 20 tabs, adding, removing and reordering (each written to the store), and the content
// hash of the workspace fingerprint. The floor is parsing and dumping the same stored text,
// which restoring and every written change must do at least; each prints its ratio to it.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "features/home/favorites/cubit/favorites_cubit.h"
#include "floor_ratio.h"

using namespace corvanta;
using namespace corvanta::bench;

namespace {

// Spread over 40 libraries, the 2,000 folders come to 50 in each, so the same site object is
// stored 50 times over.
constexpr int kFavorites = 2000;
constexpr int kLibraries = 40;
constexpr int kTabs = 20;

// Everything follows from `n`, so calling it again with the same number gives an equal library;
// the benchmarks rely on this to look up favourites they did not keep.
DocumentLibraryInfo library(int n) {
    DocumentLibraryInfo l;
    l.lib.id = QStringLiteral("b!library-%1").arg(n);
    l.lib.name = QStringLiteral("Documents %1").arg(n);
    l.lib.webUrl = QStringLiteral("https://contoso.example/sites/s%1/Shared").arg(n);
    l.site.id = QStringLiteral("contoso.example,site-%1").arg(n);
    l.site.displayName = QStringLiteral("Site %1").arg(n);
    l.site.webUrl = QStringLiteral("https://contoso.example/sites/s%1").arg(n);
    // The provider's raw site object, about 2 KB.
    json raw = json::object();
    // Forty values of 40 characters make 1,600, and the keys, quotes and separators bring the
    // dumped object to about 2,100.
    for (int i = 0; i < 40; ++i)
        raw["field" + std::to_string(i)] = std::string(40, char('a' + i % 26));
    l.site.jsonObj = raw;
    l.tenantId = QStringLiteral("tenant-1");
    return l;
}

FileManagerDirectory folder(int n) {
    FileManagerDirectory d;
    // The number is padded to eight digits: folder 7 gets "01ABCDEF00000007".
    d.id = QStringLiteral("01ABCDEF%1").arg(n, 8, 10, QLatin1Char('0'));
    d.name = QStringLiteral("Folder %1").arg(n);
    d.path = QStringLiteral("/Projects/2026/Folder %1").arg(n);
    d.webUrl = QStringLiteral("https://contoso.example/f/%1").arg(n);
    return d;
}

// The state the benchmarks share: a store in a temporary folder, a cubit restored from it, and the
// stored text as the floor's input. The text is taken once and does not follow later changes, so
// the floor stays the same for every benchmark.
struct Favorites {
    Favorites() {
        CorvantaHydratedStorage::forgetSingleStore();
        store = CorvantaHydratedStorage::build(dir.path());
        // Stored as one state: adding them one by one would write the growing state 2,000 times.
        FavoritesState stored;
        for (int n = 0; n < kFavorites; ++n) {
            FavoriteFileManager f;
            f.config = library(n % kLibraries);
            f.directory = folder(n);
            f.name = f.directory.name;
            // The folder's id followed by the library's, so folder 7 is kept under
            // "01ABCDEF00000007b!library-7". The map and the order list must hold the same ids.
            f.id = f.directory.id + f.config.lib.id;
            stored.favorites.insert(f.id, FavoriteModel::fileManager(f));
            stored.favoritesOrder << f.id;
        }
        store->write(FavoritesCubit::kStorageKey, stored.toJson());
        cubit = std::make_unique<FavoritesCubit>(*store);
        // Ends the program if the restored state differs from the one written, since the figures
        // would then describe other data.
        if (cubit->state() != stored) std::abort();
        text = *store->readText(FavoritesCubit::kStorageKey);
    }
    void floor() const { benchmark::DoNotOptimize(json::parse(text).dump()); }
    double floorSeconds() const {
        return medianSeconds(7, [&] { floor(); });
    }

    // The order of the members matters: they are destroyed from the last to the first, so the
    // cubit goes before the store it was built on, and the folder is removed last.
    QTemporaryDir dir;
    std::shared_ptr<CorvantaHydratedStorage> store;
    std::unique_ptr<FavoritesCubit> cubit;
    std::string text;
};

// Built at the first call, which the benchmarks make before their loops, and then kept for the
// whole process. A benchmark that adds or removes must therefore leave the 2,000 favourites as it
// found them.
Favorites& favorites() {
    static Favorites f;
    return f;
}

void restore(benchmark::State& state) {
    Favorites& f = favorites();
    IterationTimes times;
    for (auto _ : state) {
        times.start();
        FavoritesCubit restored(*f.store);
        benchmark::DoNotOptimize(restored.state().favorites.size());
        // Stopped while `restored` still exists, so destroying it is not counted.
        times.stop(state);
    }
    times.reportRatio(state, "ratioToParseDump", f.floorSeconds());
}

void starLookupsOfTwentyTabs(benchmark::State& state) {
    Favorites& f = favorites();
    std::vector<std::pair<DocumentLibraryInfo, FileManagerDirectory>> tabs;
    // Odd tabs take folders 97, 291 and so on up to 1,843, which are stored; even tabs take
    // numbers from 2,000 on, which are not. Hits and misses thus weigh the same.
    for (int t = 0; t < kTabs; ++t) {
        // Half of the tabs show a favourite.
        const int n = t % 2 ? t * 97 : kFavorites + t;
        // Uses the same remainder as the constructor: folder 97 must come with library 17, or its
        // id would not match the stored one.
        tabs.emplace_back(library(n % kLibraries), folder(n));
    }
    IterationTimes times;
    for (auto _ : state) {
        times.start();
        // The time is for the twenty lookups together, not for one.
        for (const auto& [lib, dir] : tabs)
            benchmark::DoNotOptimize(f.cubit->getFileManagerFavorite(lib, dir));
        times.stop(state);
    }
    times.reportRatio(state, "ratioToParseDump", f.floorSeconds());
}

void addWithWrites(benchmark::State& state) {
    Favorites& f = favorites();
    const DocumentLibraryInfo lib = library(1);
    const FileManagerDirectory dir = folder(kFavorites + 1);
    IterationTimes times;
    for (auto _ : state) {
        times.start();
        f.cubit->addFileManagerFavorite(lib, dir);
        times.stop(state);
        state.PauseTiming();
        // Takes the new favourite out again after the clock has stopped; otherwise the next pass
        // would add a folder that is already there.
        f.cubit->removeFavorite(*f.cubit->getFileManagerFavorite(lib, dir));
        state.ResumeTiming();
    }
    times.reportRatio(state, "ratioToParseDump", f.floorSeconds());
}

void removeWithWrites(benchmark::State& state) {
    Favorites& f = favorites();
    const DocumentLibraryInfo lib = library(1);
    const FileManagerDirectory dir = folder(kFavorites + 1);
    IterationTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        f.cubit->addFileManagerFavorite(lib, dir);
        // A copy, looked up before the clock starts, so that neither the lookup nor the adding
        // counts as removal.
        const FavoriteModel added = *f.cubit->getFileManagerFavorite(lib, dir);
        state.ResumeTiming();
        times.start();
        f.cubit->removeFavorite(added);
        times.stop(state);
    }
    times.reportRatio(state, "ratioToParseDump", f.floorSeconds());
}

void reorderWithWrites(benchmark::State& state) {
    Favorites& f = favorites();
    IterationTimes times;
    bool down = true;
    for (auto _ : state) {
        times.start();
        // The first folder goes to the end, given as 2,000, one past the last index; the next pass
        // brings the last one, 1,999, back to the front. An even number of passes restores the
        // order.
        if (down)
            f.cubit->reorderFavorites(0, kFavorites);
        else
            f.cubit->reorderFavorites(kFavorites - 1, 0);
        times.stop(state);
        down = !down;
    }
    times.reportRatio(state, "ratioToParseDump", f.floorSeconds());
}

// Writes nothing and changes nothing; it is set against the same floor so that its ratio compares
// directly with those of the writing benchmarks.
void contentHash(benchmark::State& state) {
    Favorites& f = favorites();
    IterationTimes times;
    for (auto _ : state) {
        times.start();
        benchmark::DoNotOptimize(f.cubit->state().hash());
        times.stop(state);
    }
    times.reportRatio(state, "ratioToParseDump", f.floorSeconds());
}

// Timed by the library itself, unlike the others, so it is registered without manual time.
void parseAndDumpFloor(benchmark::State& state) {
    Favorites& f = favorites();
    for (auto _ : state) f.floor();
    state.counters["storedBytes"] = double(f.text.size());
}

}  // namespace

// With manual time the library reports the spans handed to it, which leaves out the preparation
// done inside the loops.
BENCHMARK(restore)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(starLookupsOfTwentyTabs)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(addWithWrites)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(removeWithWrites)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(reorderWithWrites)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(contentHash)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(parseAndDumpFloor)->Unit(benchmark::kMillisecond);
