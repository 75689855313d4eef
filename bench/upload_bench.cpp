// 10,000 files of 4 KB handed to the upload queue at once (five uploads at a time) into a
// library of the local disk, against `cp -r` of the same files as the floor, measured in the same
// run; prints the ratio and how often the actions queue emitted. Also the rebuild of the transfer
// list's lines over a queue of 10,000 entries.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "features/file_manager/cubit/actions_queue/actions_queue_cubit.h"
#include "features/file_manager/cubit/actions_queue/transfer_list.h"
#include "features/file_manager/cubit/upload/upload_file_cubit.h"
#include "features/file_manager/repositories/local_repository.h"
#include "floor_ratio.h"
#include "utils/clock.h"

using namespace corvanta;

namespace {

constexpr int kFiles = 10000;
constexpr qint64 kFileSize = 4096;

SystemClock& benchClock() {
    static SystemClock clock;
    return clock;
}

struct Sources {
    QTemporaryDir dir;
    QStringList paths;
    Sources() {
        QDir().mkpath(dir.path() + "/src");
        const QByteArray block(kFileSize, 'x');
        for (int i = 0; i < kFiles; ++i) {
            const QString path = dir.path() + "/src/f" + QString::number(i);
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(block);
            paths << path;
        }
    }
};

Sources& sources() {
    static Sources s;
    return s;
}

std::shared_ptr<IFileManagerRepository> library(const QString& folder) {
    DocumentLibraryInfo info;
    info.lib.id = folder;
    info.tenantId = QStringLiteral("pc");
    RepositoryServices services;
    services.clock = &benchClock();
    services.hiddenTest = [](QString) -> QCoro::Task<bool> { co_return false; };
    TenantInfo connection;
    connection.tenantId = QStringLiteral("pc");
    connection.key = QStringLiteral("local");
    return std::make_shared<LocalRepository>(info, connection, std::move(services));
}

double cpSeconds() {
    QTemporaryDir target;
    return bench::medianSeconds(3, [&] {
        QDir(target.path() + "/c").removeRecursively();
        QProcess::execute("cp", {"-r", sources().dir.path() + "/src", target.path() + "/c"});
    });
}

void BM_UploadTenThousandFiles(benchmark::State& state) {
    const double floor = cpSeconds();
    bench::IterationTimes times;
    int emissions = 0;
    for (auto _ : state) {
        QTemporaryDir target;
        auto repo = library(target.path());
        const auto folder = QCoro::waitFor(repo->getEmptyDirectory(target.path()));
        ActionsQueueCubit queue(benchClock());
        UploadFileCubit uploads(UploadServices{queue, benchClock(), nullptr, {}, {}});
        emissions = 0;
        QObject::connect(&queue, &CubitBase::changed, [&emissions] { ++emissions; });
        int done = 0;
        times.start();
        for (const QString& path : sources().paths) {
            UploadRequest request;
            request.filename = QFileInfo(path).fileName();
            request.localPath = path;
            request.repository = repo;
            request.directory = folder;
            request.waitUntilFinished = false;
            request.onFinished = [&done](const std::optional<FileManagerFile>&) { ++done; };
            uploads.uploadFile(std::move(request));
        }
        while (done < kFiles) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        queue.flushProgress();
        times.stop(state);
        if (QDir(target.path()).entryList(QDir::Files).size() != kFiles)
            state.SkipWithError("not every file was stored");
    }
    state.counters["cp_r_seconds"] = floor;
    state.counters["queue_emissions"] = emissions;
    times.reportRatio(state, "ratio_to_cp_r", floor);
}
BENCHMARK(BM_UploadTenThousandFiles)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_TransferListRebuild(benchmark::State& state) {
    ActionsQueueState queue;
    const QDateTime start = QDateTime::currentDateTime();
    for (int i = 0; i < kFiles; ++i) {
        auto u = std::make_shared<FileUpload>();
        u->id = QString::number(i);
        u->filename = QStringLiteral("f%1").arg(i);
        u->started = start.addSecs(i % 600);
        u->progress = i % 3 == 0 ? 100 : i % 3 == 1 ? 40 : 0;
        u->isFinished = i % 3 == 0;
        if (i % 97 == 0) u->failure = ActionException(QStringLiteral("x"));
        queue.currentActions.push_back(std::move(u));
    }
    for (auto _ : state) benchmark::DoNotOptimize(transferListOf(queue));
}
BENCHMARK(BM_TransferListRebuild)->Unit(benchmark::kMillisecond);

}  // namespace
