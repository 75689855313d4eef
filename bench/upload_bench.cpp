// 10,000 files of 4 KB handed to the upload queue at once (five uploads at a time) into a
// library of the local disk, against `cp -r` of the same files as the floor, alternated with it in
// the same run; prints the ratio and how often the actions queue emitted. Also the transfer list
// over a queue of 10,000 entries: the rebuild of its lines, and a frame of the list on the
// offscreen platform (the change reaching the view, or a scroll, plus a render of the viewport).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <vector>

#include "brief_run.h"
#include "features/storage/repositories/local_repository.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "features/transfers/cubit/actions_queue/transfer_list.h"
#include "features/transfers/cubit/download/download_file_cubit.h"
#include "features/transfers/cubit/upload/upload_file_cubit.h"
#include "features/transfers/widget/file_upload/file_upload_list.h"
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

// One `cp -r` of the sources into a new folder, in seconds.
double cpSeconds() {
    QTemporaryDir target;
    const auto start = std::chrono::steady_clock::now();
    QProcess::execute("cp", {"-r", sources().dir.path() + "/src", target.path() + "/c"});
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each upload follows a `cp -r` of its own, so that the load of the moment hits both alike;
// the ratio is of their medians.
void BM_UploadTenThousandFiles(benchmark::State& state) {
    std::vector<double> floors;
    bench::IterationTimes times;
    int emissions = 0;
    for (auto _ : state) {
        floors.push_back(cpSeconds());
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
    const double floor = bench::median(floors);
    state.counters["cp_r_seconds"] = floor;
    state.counters["queue_emissions"] = emissions;
    times.reportRatio(state, "ratio_to_cp_r", floor);
    std::printf("upload of %d files: %.1f ms against %.1f ms for cp -r, ratio %.2f\n", kFiles,
                times.medianSeconds() * 1000, floor * 1000, times.medianSeconds() / floor);
}
BENCHMARK(BM_UploadTenThousandFiles)
    ->UseManualTime()
    ->Iterations(bench::fullOrBrief(7, 2))
    ->Unit(benchmark::kMillisecond);

// Upload entries in every state: a third finished, a third running, the rest waiting, some failed.
std::vector<std::shared_ptr<FileUpload>> mixedUploads() {
    std::vector<std::shared_ptr<FileUpload>> out;
    const QDateTime start = QDateTime::currentDateTime();
    for (int i = 0; i < kFiles; ++i) {
        auto u = std::make_shared<FileUpload>();
        u->id = QString::number(i);
        u->filename = QStringLiteral("f%1.pdf").arg(i);
        u->started = start.addSecs(i % 600);
        u->progress = i % 3 == 0 ? 100 : i % 3 == 1 ? 40 : 0;
        u->isFinished = i % 3 == 0;
        if (i % 97 == 0) u->failure = ActionException(QStringLiteral("x"), QStringLiteral("y"));
        out.push_back(std::move(u));
    }
    return out;
}

void BM_TransferListRebuild(benchmark::State& state) {
    ActionsQueueState queue;
    for (auto& u : mixedUploads()) queue.currentActions.push_back(std::move(u));
    for (auto _ : state) benchmark::DoNotOptimize(transferListOf(queue));
}
BENCHMARK(BM_TransferListRebuild)->Unit(benchmark::kMillisecond);

// The list widget over the queue; `scroll`: a frame is a scroll by a page, else an entry's
// change reaching the view.
void transferListFrame(benchmark::State& state, bool scroll) {
    ActionsQueueCubit queue(benchClock());
    UploadFileCubit uploads(UploadServices{queue, benchClock(), nullptr, {}, {}});
    DownloadFileCubit downloads(queue, benchClock());
    auto entries = mixedUploads();
    for (const auto& u : entries) queue.addOrUpdateAction(u);
    FileUploadList list(TransferListActions{queue, uploads, downloads, nullptr, {}}, false);
    list.resize(320, 900);
    list.show();
    QCoreApplication::processEvents();
    QImage frame(list.view()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = list.view()->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        if (scroll) {
            bar->setValue((bar->value() + bar->pageStep()) % std::max(1, bar->maximum()));
        } else {
            auto changed =
                std::make_shared<FileUpload>(*entries[std::size_t((3 * step + 1) % kFiles)]);
            changed->progress = 41 + step % 50;
            queue.addOrUpdateAction(changed);
            list.rebuild();
        }
        ++step;
        list.view()->viewport()->render(&frame);
    }
}

void BM_TransferListChangeFrame(benchmark::State& state) {
    transferListFrame(state, false);
}
BENCHMARK(BM_TransferListChangeFrame)->Unit(benchmark::kMillisecond);

void BM_TransferListScrollFrame(benchmark::State& state) {
    transferListFrame(state, true);
}
BENCHMARK(BM_TransferListScrollFrame)->Unit(benchmark::kMillisecond);

}  // namespace
