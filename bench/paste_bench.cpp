// Pastes through runPasteAction between two temporary folders, within the local connection
// (two libraries of one connection) and across (a library under a second connection id), with
// `cp` and `cp -r` of the same data between the same folders as the floor. The data is written
// once and read from the page cache by every copy alike. Prints the times, the ratios, the
// queue's emissions and TransferProgress samples of a large file's transfer.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

#include "brief_run.h"
#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/storage/repositories/local_repository.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "features/transfers/cubit/copy_action/copy_action_cubit.h"
#include "features/transfers/cubit/file_exists/file_exists_cubit.h"
#include "support/fake_remote_storage.h"
#include "utils/clock.h"

using namespace corvanta;

namespace {

// The first value of `fullOrBrief` is for a full run, the second for a brief one: 1024 MiB
// (1,073,741,824 bytes) or 32 MiB here. The case names at the end of the file keep saying one
// gigabyte and ten thousand files in a brief run too.
const qint64 kBigFile = bench::fullOrBrief(1024LL, 32LL) * 1024 * 1024;
const int kSmallFiles = bench::fullOrBrief(10000, 500);
constexpr qint64 kSmallFile = 4096;

// Blocks the caller until the coroutine is done, while `waitFor` keeps an event loop turning so
// that queued signals and timers are still handled. The plain overload below is preferred for
// `Task<void>`, as a non-template wins over an equally good template.
template <class T>
T await(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}
void await(QCoro::Task<void>&& task) {
    QCoro::waitFor(std::move(task));
}

// Shared by the repositories, the tabs and the queue, which keep to one time source. `World` calls
// this while it is being built, so the clock is finished first and, as statics go in reverse
// order, outlives it.
SystemClock& benchClock() {
    static SystemClock clock;
    return clock;
}

// The key is "local" for every library, so `tenant` alone decides whether two libraries belong to
// one connection. The folder is created when absent, which lets `paste` delete its target
// beforehand.
std::shared_ptr<IFileManagerRepository> library(const QString& folder, const QString& tenant,
                                                FileExistsCubit& fileExists) {
    QDir().mkpath(folder);
    DocumentLibraryInfo info;
    info.lib.id = folder;
    info.tenantId = tenant;
    RepositoryServices services;
    services.clock = &benchClock();
    services.askFileExists = fileExists.asker();
    // Answers at once that nothing is hidden, so no time goes into asking the system about
    // entries.
    services.hiddenTest = [](QString) -> QCoro::Task<bool> { co_return false; };
    TenantInfo connection;
    connection.tenantId = tenant;
    connection.key = QStringLiteral("local");
    return std::make_shared<LocalRepository>(info, connection, std::move(services));
}

// Returns only when the navigation has finished, because callers read `state().dir()` right away.
std::shared_ptr<FileManagerCubit> tab(std::shared_ptr<IFileManagerRepository> repo,
                                      const QString& folderId) {
    static test::FakeServices listing;
    auto t = std::make_shared<FileManagerCubit>(
        repo, QString(), ListingEnvironment{listing, benchClock(), nullptr}, false);
    // The directory returned by the inner wait is a temporary that lives to the end of this
    // statement, thus through the whole navigation.
    await(t->navigateTo(*await(repo->getEmptyDirectory(folderId))));
    return t;
}

// Writes in blocks of 1 MiB, the last one cut to what is left: for 4096 bytes the only write is
// min(1048576, 4096) = 4096. Opening truncates, so an existing file is replaced, and a size of 0
// leaves an empty file.
void writeBytes(const QString& path, qint64 size) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray block(1 << 20, 'x');
    for (qint64 done = 0; done < size; done += block.size())
        f.write(block.constData(), std::min<qint64>(block.size(), size - done));
}

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Member order matters: `clipboard` is built from `queue` and `fileExists`, so they are declared
// before it and destroyed after it. The temporary folder comes first and is removed last.
struct World {
    QTemporaryDir dir;
    ActionsQueueCubit queue{benchClock()};
    FileExistsCubit fileExists{nullptr};
    CopyActionCubit clipboard{
        CopyActionServices{queue, fileExists, benchClock(), nullptr,
                           [](const QString&) { return QStringLiteral("local"); }}};
    int emissions = 0;
    World() {
        QObject::connect(&queue, &CubitBase::changed, [this] { ++emissions; });
    }

    // Pastes the entry `name` of `from`/src into a fresh `into` folder; answers the seconds.
    // With `itsFiles` the folder `name` is opened and all its files are pasted instead.
    double paste(const QString& name, const QString& tenant, bool itsFiles = false) {
        const QString source = dir.path() + "/A";
        const QString target = dir.path() + "/T" + tenant;
        // Each paste has to start with an empty target, or names left from an earlier one would
        // collide with the new files. `library` creates the folder again.
        QDir(target).removeRecursively();
        auto from = library(source, "pc1", fileExists);
        auto into = library(target, tenant, fileExists);
        auto sourceTab = tab(from, source + "/src" + (itsFiles ? "/" + name : QString()));
        auto targetTab = tab(into, target);
        IdList folders, files;
        // With `itsFiles` the tab already shows the inside of the folder, so every file listed is
        // taken. Otherwise one entry matches by name, either a folder or a file.
        for (const auto& d : sourceTab->state().dir()->directories)
            if (d.name == name) folders.push_back(d.id);
        for (const auto& f : sourceTab->state().dir()->files)
            if (itsFiles || f.name == name) files.push_back(f.id);
        sourceTab->setSelected(folders, files);
        clipboard.copyToClipboardFromFileManager(
            CopyActionType::copy, file_manager::DisplayMode::multiple, std::nullopt, sourceTab);
        // Reset after the tabs and the clipboard are ready, so that just the changes emitted
        // during the paste are counted.
        emissions = 0;
        const double s = seconds([&] { await(clipboard.runPasteAction(targetTab)); });
        QDir(target).removeRecursively();
        return s;
    }
    double cp(const QString& name, bool recursive) {
        const QString target = dir.path() + "/Tcp";
        QDir(target).removeRecursively();
        // The target must exist before `cp -r` runs: the folder then lands inside it, whereas with
        // no target `cp` would make the target itself the copy.
        QDir().mkpath(target);
        const QStringList args = recursive
                                     ? QStringList{"-r", dir.path() + "/A/src/" + name, target}
                                     : QStringList{dir.path() + "/A/src/" + name, target};
        // The time includes starting the process, which weighs more the smaller the data is.
        const double s = seconds([&] { QProcess::execute("cp", args); });
        QDir(target).removeRecursively();
        return s;
    }
};

// The data is made on the first call, which the benchmarks reach before any stopwatch runs, so
// writing it is in no measured time.
World& world() {
    static World w;
    static bool made = false;
    if (!made) {
        made = true;
        QDir().mkpath(w.dir.path() + "/A/src/many");
        writeBytes(w.dir.path() + "/A/src/big.bin", kBigFile);
        for (int i = 0; i < kSmallFiles; ++i)
            writeBytes(w.dir.path() + "/A/src/many/f" + QString::number(i), kSmallFile);
    }
    return w;
}

// The manual time is the paste alone, leaving out preparation and floor. A paste of 3 s against a
// floor of 2 s gives a ratio of 1.5; a floor of 0 gives 0 instead of a division by zero. Counters
// are overwritten by each iteration.
void report(benchmark::State& state, double pasteSeconds, double floorSeconds, int emissions) {
    state.SetIterationTime(pasteSeconds);
    state.counters["floor_s"] = floorSeconds;
    state.counters["ratio"] = floorSeconds > 0 ? pasteSeconds / floorSeconds : 0;
    state.counters["queue_emissions"] = emissions;
}

// Pastes the entry `name` into a library of connection `tenant` ("pc1": the source's own).
void Paste(benchmark::State& state, const char* name, bool folder, const char* tenant) {
    for (auto _ : state) {
        // `folder` doubles as the recursive switch, since `cp` needs `-r` for a folder.
        const double floor = world().cp(QString::fromLatin1(name), folder);
        const double s = world().paste(QString::fromLatin1(name), QString::fromLatin1(tenant));
        report(state, s, floor, world().emissions);
    }
}

// All 10,000 files of the folder selected and pasted, against `cp -r` of the folder.
void PasteSelection(benchmark::State& state, const char* tenant) {
    for (auto _ : state) {
        const double floor = world().cp(QStringLiteral("many"), true);
        // The last argument opens "many" and selects its files one by one, so the queue gets
        // thousands of entries where `Paste` hands it a single folder.
        const double s = world().paste(QStringLiteral("many"), QString::fromLatin1(tenant), true);
        report(state, s, floor, world().emissions);
    }
}

// A file of 64 MB uploaded to the fake remote service in chunks: the TransferProgress samples
// the queue shows while it runs (a local copy reports only its start and end).
void ProgressSamplesOfAChunkedUpload(benchmark::State& state) {
    for (auto _ : state) {
        test::FakeRemoteServer server;
        DocumentLibraryInfo info;
        info.lib.id = "remote";
        info.tenantId = "remote";
        auto remote = std::make_shared<test::FakeRemoteRepository>(
            info, server.baseUrl(), std::chrono::seconds(60), 1 << 20);
        const QString source = world().dir.path() + "/A/src/mid.bin";
        // Must be written before the tab below lists the folder, or the file would not be found
        // for the selection.
        writeBytes(source, 64LL << 20);
        auto from = library(world().dir.path() + "/A", "pc1", world().fileExists);
        auto sourceTab = tab(from, world().dir.path() + "/A/src");
        IdList files;
        for (const auto& f : sourceTab->state().dir()->files)
            if (f.name == "mid.bin") files.push_back(f.id);
        sourceTab->setSelected({}, files);
        world().clipboard.copyToClipboardFromFileManager(
            CopyActionType::copy, file_manager::DisplayMode::multiple, std::nullopt, sourceTab);
        auto targetTab = tab(remote, "root");
        int samples = 0;
        // The handler captures locals by reference while the queue outlives this function, hence
        // the disconnect as soon as the paste is over.
        auto connection = QObject::connect(&world().queue, &CubitBase::changed, [&] {
            const auto& all = world().queue.state().currentActions;
            if (all.empty()) return;
            const auto* a = dynamic_cast<const PasteAction*>(all.back().get());
            // Skips changes whose last action is not a paste or has no byte total yet, as there is
            // no percentage to show.
            if (!a || a->progress.bytesTotal() == 0) return;
            const auto left = a->progress.remaining();
            // The rate is in decimal megabytes: 5,000,000 bytes per second prints as 5.0. An
            // estimate that is not available yet prints as "unknown".
            std::printf("  sample %2d: %5.1f %%  %7.1f MB/s  remaining %s\n", ++samples,
                        a->progress.percentage(), a->progress.bytesPerSecond() / 1e6,
                        left ? qPrintable(QString::number(left->count()) + " ms") : "unknown");
        });
        const double s = seconds([&] { await(world().clipboard.runPasteAction(targetTab)); });
        QObject::disconnect(connection);
        QFile::remove(source);
        state.SetIterationTime(s);
        state.counters["samples"] = samples;
    }
}

}  // namespace

// One fixed iteration keeps the framework from repeating a long copy to steady its figures, and
// lets the counters describe exactly that run.
BENCHMARK_CAPTURE(Paste, OneGigabyteWithin, "big.bin", false, "pc1")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
// "pc2" differs from the "pc1" that `paste` gives its source, which makes this the case across
// connections.
BENCHMARK_CAPTURE(Paste, OneGigabyteAcross, "big.bin", false, "pc2")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(Paste, TenThousandFilesWithin, "many", true, "pc1")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(Paste, TenThousandFilesAcross, "many", true, "pc2")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
// Only the tenant is captured, as `PasteSelection` always works on the folder "many".
BENCHMARK_CAPTURE(PasteSelection, TenThousandSelectedFilesWithin, "pc1")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(PasteSelection, TenThousandSelectedFilesAcross, "pc2")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(ProgressSamplesOfAChunkedUpload)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
