// Listing a local folder of 100,000 files into item records, against its floor: reading the
// folder's entries and one stat per entry (what `ls -f` plus one `stat` per entry do). Each
// listing prints its ratio to that floor, measured in the same run.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <qcoro/qcorotask.h>
#include <QFile>
#include <QTemporaryDir>

#include "features/storage/repositories/local_repository.h"
#include "floor_ratio.h"

using namespace corvanta;
using namespace corvanta::bench;

namespace {

constexpr int kFiles = 100000;

const QString& folder() {
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        for (int i = 0; i < kFiles; ++i) {
            const std::string path = dir.filePath(QStringLiteral("Bericht %1 Übersicht.pdf").arg(i))
                                         .toUtf8()
                                         .toStdString();
            ::close(::open(path.c_str(), O_WRONLY | O_CREAT, 0644));
        }
        made = true;
    }
    static const QString path = dir.path();
    return path;
}

// The floor: every entry read and stat-ed, counting the files.
size_t readdirPlusStat(const QByteArray& path) {
    DIR* dir = ::opendir(path.constData());
    size_t count = 0;
    while (const dirent* entry = ::readdir(dir)) {
        struct stat info;
        if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode)) ++count;
    }
    ::closedir(dir);
    return count;
}

double floorSeconds() {
    static const double seconds =
        medianSeconds(7, [] { readdirPlusStat(QFile::encodeName(folder())); });
    return seconds;
}

// The listing as the program runs it: with hidden entries shown, and without, when each entry
// is asked about where the system marks entries hidden (not here: hidden means a leading dot).
void listing(benchmark::State& state, bool showHidden) {
    DocumentLibraryInfo info;
    info.lib.id = folder();
    RepositoryServices services;
    services.showHiddenElements = [showHidden] { return showHidden; };
    TenantInfo connection;
    connection.key = QString(ConnectionKey::local);
    LocalRepository repo(info, connection, std::move(services));
    IterationTimes times;
    for (auto _ : state) {
        times.start();
        {
            FileManagerDirectory root = QCoro::waitFor(repo.getRoot());
            if (root.files.size() != size_t(kFiles)) state.SkipWithError("wrong count");
            benchmark::DoNotOptimize(root);
        }
        times.stop(state);
    }
    times.reportRatio(state, "x_readdir_fstatat", floorSeconds());
    state.SetItemsProcessed(int64_t(state.iterations()) * kFiles);
}

void LocalListingShowHidden(benchmark::State& state) {
    listing(state, true);
}
void LocalListingWithHiddenQuestion(benchmark::State& state) {
    listing(state, false);
}

void FloorReaddirPlusStat(benchmark::State& state) {
    const QByteArray path = QFile::encodeName(folder());
    for (auto _ : state) {
        if (readdirPlusStat(path) != size_t(kFiles)) state.SkipWithError("wrong count");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFiles);
}

}  // namespace

BENCHMARK(FloorReaddirPlusStat)->Unit(benchmark::kMillisecond);
BENCHMARK(LocalListingShowHidden)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(LocalListingWithHiddenQuestion)->Unit(benchmark::kMillisecond)->UseManualTime();
