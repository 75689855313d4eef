// Listing a local folder of 100,000 files into item records, against its floor: reading the
// folder's entries and one stat per entry (what `ls -f` plus one `stat` per entry do).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <qcoro/qcorotask.h>
#include <QFile>
#include <QTemporaryDir>

#include "features/file_manager/repositories/local_repository.h"

using namespace corvanta;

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

template <class T>
T wait(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

void listing(benchmark::State& state, bool showHidden) {
    DocumentLibraryInfo info;
    info.lib.id = folder();
    RepositoryServices services;
    services.showHiddenElements = [showHidden] { return showHidden; };
    // The per-entry hidden question answered in-process as the plug-in does on Linux.
    services.hiddenTest = [](QString path) -> QCoro::Task<bool> {
        return [](QString p) -> QCoro::Task<bool> {
            struct stat info;
            co_return ::lstat(QFile::encodeName(p).constData(), &info) != 0;
        }(std::move(path));
    };
    TenantInfo connection;
    connection.key = QString(ConnectionKey::local);
    LocalRepository repo(info, connection, std::move(services));
    for (auto _ : state) {
        FileManagerDirectory root = wait(repo.getRoot());
        if (root.files.size() != size_t(kFiles)) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(root);
    }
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
        DIR* dir = ::opendir(path.constData());
        size_t count = 0;
        while (const dirent* entry = ::readdir(dir)) {
            struct stat info;
            if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode))
                ++count;
        }
        ::closedir(dir);
        if (count != size_t(kFiles)) state.SkipWithError("wrong count");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFiles);
}

}  // namespace

BENCHMARK(FloorReaddirPlusStat)->Unit(benchmark::kMillisecond);
BENCHMARK(LocalListingShowHidden)->Unit(benchmark::kMillisecond);
BENCHMARK(LocalListingWithHiddenQuestion)->Unit(benchmark::kMillisecond);
