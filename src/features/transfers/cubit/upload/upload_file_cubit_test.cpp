#include "features/transfers/cubit/upload/upload_file_cubit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <map>

#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/storage/repositories/local_repository.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "features/transfers/cubit/actions_queue/transfer_list.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "utils/cancel_token.h"
#include "utils/localization.h"
#include "utils/temporary_downloads.h"

namespace corvanta::test {
namespace {

// What the scripted repository does with an upload once the test opens its gate.
enum class Act {
    succeed,           // progress, then done, then the stored file
    reportTwice,       // done twice
    raiseAfterReport,  // done, then raises
    doneWithoutFile,   // done, then answers no stored file
    lingers,           // ignores the cancel flag: answers nothing once opened a second time
    raise,             // raises without a report
    silent,            // answers nothing, reports nothing
    hang,              // waits for the cancel flag, then answers nothing without a report
    unreadable,        // the local file is missing: fails before the repository is called
};

// A repository whose uploads wait at a gate per call and then act as scripted by file name.
class GatedUploads : public IFileManagerRepository {
public:
    GatedUploads() : IFileManagerRepository(library()) {}

    std::map<QString, Act> acts;
    // Every call in order: file name and the local path it was handed.
    std::vector<std::pair<QString, QString>> calls;
    int inFlight = 0;
    int maxInFlight = 0;

    // Lets the oldest waiting call of that name act.
    void open(const QString& name) {
        for (auto& g : gates_)
            if (g.first == name && !g.second->isCancelled()) {
                g.second->cancel();
                return;
            }
        ADD_FAILURE() << "no call waits for " << name.toStdString();
    }
    bool waiting(const QString& name) const {
        for (const auto& g : gates_)
            if (g.first == name && !g.second->isCancelled()) return true;
        return false;
    }

    QCoro::Task<std::optional<FileManagerFile>> autoUploadLocalFile(
        AutoUploadRequest request) override {
        calls.emplace_back(request.filename, request.localPath);
        EXPECT_TRUE(QFileInfo::exists(request.localPath)) << request.localPath.toStdString();
        ++inFlight;
        maxInFlight = std::max(maxInFlight, inFlight);
        const auto gate = std::make_shared<CorvantaCancelToken>();
        gates_.emplace_back(request.filename, gate);
        co_await gate->whenCancelled();
        --inFlight;
        const auto progress = request.onProgress;
        FileManagerFile stored;
        stored.id = request.filename;
        stored.name = request.filename;
        stored.parentId = QStringLiteral("root");
        switch (acts[request.filename]) {
            case Act::succeed:
                progress(50, false, std::nullopt);
                progress(100, true, std::nullopt);
                co_return stored;
            case Act::reportTwice:
                progress(100, true, std::nullopt);
                progress(100, true, std::nullopt);
                co_return stored;
            case Act::raiseAfterReport:
                progress(100, true, std::nullopt);
                throw ActionException::unknow(QStringLiteral("late failure"));
            case Act::raise:
                throw std::runtime_error("service gone");
            case Act::doneWithoutFile:
                progress(100, true, std::nullopt);
                co_return std::nullopt;
            case Act::lingers: {
                const auto again = std::make_shared<CorvantaCancelToken>();
                gates_.emplace_back(request.filename, again);
                co_await again->whenCancelled();
                co_return std::nullopt;
            }
            case Act::silent:
            case Act::unreadable:
                co_return std::nullopt;
            case Act::hang: {
                const auto token = request.cancelToken;
                co_await token->whenCancelled();
                co_return std::nullopt;
            }
        }
        co_return std::nullopt;
    }

private:
    static DocumentLibraryInfo library() {
        DocumentLibraryInfo info;
        info.lib.id = QStringLiteral("lib1");
        info.tenantId = QStringLiteral("t1");
        return info;
    }
    std::vector<std::pair<QString, std::shared_ptr<CorvantaCancelToken>>> gates_;
};

// An upload of `path` under `name` into the repository's root, not waited for.
UploadRequest unwaited(const QString& name, const QString& path,
                       std::shared_ptr<IFileManagerRepository> repository, Clock& clock) {
    UploadRequest request;
    request.filename = name;
    request.localPath = path;
    request.repository = std::move(repository);
    request.directory = FileManagerDirectory::temp("target", "root", clock.now());
    request.waitUntilFinished = false;
    return request;
}

// One case of the slot table: seven uploads by act, then what the user does meanwhile.
struct SlotCase {
    const char* name;
    std::vector<Act> acts;
    // Cancel the upload with this index once all are queued (-1: none).
    int cancelIndex = -1;
    // Retry this upload after the queue drained (-1: none); it must run once more.
    int retryIndex = -1;
    // How each upload ends: "done", "failed", "canceled".
    std::vector<const char*> outcomes;
};

class UploadSlots : public testing::TestWithParam<SlotCase> {
protected:
    QTemporaryDir dir;
    FakeClock clock;
    ActionsQueueCubit queue{clock};
    std::shared_ptr<GatedUploads> repo = std::make_shared<GatedUploads>();
    UploadFileCubit uploads{UploadServices{queue, clock, nullptr, {}, {}}};
    int minRunning = 0;
    int maxRunning = 0;

    void SetUp() override {
        QObject::connect(&uploads, &CubitBase::changed, [this] { sample(); });
        QObject::connect(&queue, &CubitBase::changed, [this] { sample(); });
    }
    void sample() {
        minRunning = std::min(minRunning, uploads.runningUploads());
        maxRunning = std::max(maxRunning, uploads.runningUploads());
    }
    QString file(int i, Act act) {
        const QString path = dir.filePath(QStringLiteral("f%1.txt").arg(i));
        if (act != Act::unreadable) writeFile(path, "four");
        return path;
    }
    const FileUpload& entry(const QString& name) const {
        for (const auto& u : uploads.state().uploads)
            if (u->filename == name) return *u;
        throw std::runtime_error("no entry " + name.toStdString());
    }
};

TEST_P(UploadSlots, FiveRunAtMostEveryCallerIsReleasedAndTheQueueDrains) {
    const SlotCase& c = GetParam();
    std::vector<int> released(c.acts.size(), 0);
    std::vector<QString> names;
    for (std::size_t i = 0; i < c.acts.size(); ++i) {
        const QString name = QStringLiteral("f%1.txt").arg(i);
        names.push_back(name);
        repo->acts[name] = c.acts[i];
        UploadRequest request;
        request.filename = name;
        request.localPath = file(int(i), c.acts[i]);
        request.repository = repo;
        request.directory = FileManagerDirectory::temp("target", "root", clock.now());
        request.waitUntilFinished = false;
        request.onFinished = [&released, i](const std::optional<FileManagerFile>&) {
            ++released[i];
        };
        runTask(uploads.uploadFile(std::move(request)));
    }
    const int unreadable = int(std::count(c.acts.begin(), c.acts.end(), Act::unreadable));
    // Uploads that fail before the call free their slot at once.
    EXPECT_EQ(uploads.runningUploads(), 5);
    EXPECT_EQ(uploads.waitingUploads(), std::max(0, 2 - unreadable));
    if (c.cancelIndex >= 0) uploads.cancelUpload(entry(names[c.cancelIndex]).id);

    // Opens the gates, always the oldest running call first, until nothing runs.
    const auto drain = [&] {
        for (int guard = 0; guard < 50; ++guard) {
            bool any = false;
            for (const auto& n : names)
                if (repo->waiting(n)) {
                    repo->open(n);
                    any = true;
                    break;
                }
            if (!any) break;
            EXPECT_LE(uploads.runningUploads(), UploadFileCubit::kMaxRunning);
        }
    };
    drain();
    EXPECT_EQ(uploads.runningUploads(), 0);
    EXPECT_EQ(uploads.waitingUploads(), 0);
    EXPECT_EQ(uploads.waitingCallers(), 0);
    EXPECT_FALSE(uploads.state().uploading);
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(released[i], 1) << names[i].toStdString();
        const FileUpload& e = entry(names[i]);
        const std::string outcome = c.outcomes[i];
        EXPECT_TRUE(e.ended()) << names[i].toStdString();
        EXPECT_EQ(e.isCanceled, outcome == "canceled") << names[i].toStdString();
        if (outcome == "done") {
            EXPECT_FALSE(e.failure) << names[i].toStdString();
            // Done means stored: the entry holds the stored file.
            EXPECT_TRUE(e.file) << names[i].toStdString();
        }
        if (outcome == "failed") {
            EXPECT_TRUE(e.failure) << names[i].toStdString();
        }
    }
    // Started strictly in the order handed in, each once (the unreadable ones never reach it).
    QStringList started;
    for (const auto& [name, path] : repo->calls) started << name;
    QStringList expected;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (c.acts[i] != Act::unreadable &&
            !(int(i) == c.cancelIndex && c.cancelIndex >= 5 + unreadable))
            expected << names[i];
    EXPECT_EQ(started, expected);

    if (c.retryIndex >= 0) {
        const QString id = entry(names[c.retryIndex]).id;
        const auto callsOf = [&] {
            return std::count_if(repo->calls.begin(), repo->calls.end(), [&](const auto& call) {
                return call.first == names[c.retryIndex];
            });
        };
        const auto before = callsOf();
        uploads.retryUpload(id);
        // A missing source fails again at once; any other waits or runs anew from 0 %.
        EXPECT_EQ(entry(names[c.retryIndex]).ended(), c.acts[c.retryIndex] == Act::unreadable);
        EXPECT_EQ(entry(names[c.retryIndex]).percentage(), 0);
        // A retry of a waiting or running upload starts no second run.
        uploads.retryUpload(id);
        repo->acts[names[c.retryIndex]] = Act::succeed;
        drain();
        // The missing source fails before the call again; any other runs once more.
        EXPECT_EQ(callsOf(), before + (c.acts[c.retryIndex] == Act::unreadable ? 0 : 1));
        EXPECT_EQ(uploads.runningUploads(), 0);
        EXPECT_EQ(uploads.waitingCallers(), 0);
    }
    EXPECT_GE(minRunning, 0);
    EXPECT_LE(maxRunning, UploadFileCubit::kMaxRunning);
    EXPECT_TRUE(queue.state().finished);
}

using A = Act;
INSTANTIATE_TEST_SUITE_P(
    Table, UploadSlots,
    testing::Values(
        SlotCase{
            "sevenPlain",
            {A::succeed, A::succeed, A::succeed, A::succeed, A::succeed, A::succeed, A::succeed},
            -1,
            -1,
            {"done", "done", "done", "done", "done", "done", "done"}},
        SlotCase{"doubleReports",
                 {A::reportTwice, A::reportTwice, A::succeed, A::reportTwice, A::succeed,
                  A::succeed, A::succeed},
                 -1,
                 -1,
                 {"done", "done", "done", "done", "done", "done", "done"}},
        // Reported done, then raised or answered nothing: no file is known to be stored.
        SlotCase{"doneWithoutAStoredFile",
                 {A::raiseAfterReport, A::doneWithoutFile, A::succeed, A::succeed, A::succeed,
                  A::succeed, A::succeed},
                 -1,
                 1,
                 {"failed", "failed", "done", "done", "done", "done", "done"}},
        SlotCase{"raiseAndSilence",
                 {A::raise, A::silent, A::succeed, A::raise, A::succeed, A::silent, A::succeed},
                 -1,
                 0,
                 {"failed", "failed", "done", "failed", "done", "failed", "done"}},
        SlotCase{"failureBeforeTheCall",
                 {A::unreadable, A::succeed, A::unreadable, A::succeed, A::succeed, A::succeed,
                  A::succeed},
                 -1,
                 0,
                 {"failed", "done", "failed", "done", "done", "done", "done"}},
        SlotCase{
            "cancelWaiting",
            {A::succeed, A::succeed, A::succeed, A::succeed, A::succeed, A::succeed, A::succeed},
            6,
            6,
            {"done", "done", "done", "done", "done", "done", "canceled"}},
        SlotCase{"cancelRunningThatNeverReports",
                 {A::hang, A::succeed, A::succeed, A::succeed, A::succeed, A::succeed, A::succeed},
                 0,
                 0,
                 {"canceled", "done", "done", "done", "done", "done", "done"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UploadQueue, TemporaryCopiesArePrivatePerUploadAndRemovedAfterwards) {
    QTemporaryDir dir;
    FakeClock clock;
    ActionsQueueCubit queue{clock};
    auto repo = std::make_shared<GatedUploads>();
    auto uploads = std::make_unique<UploadFileCubit>(UploadServices{queue, clock, nullptr, {}, {}});
    // Queues the upload of `path` under `name`; the repository stores it when opened.
    const auto queueUpload = [&](const QString& name, const QString& path) {
        repo->acts[name] = Act::succeed;
        runTask(uploads->uploadFile(unwaited(name, path, repo, clock)));
    };
    // Two sources of one base name from different folders, uploaded side by side.
    for (const char* sub : {"a", "b"}) {
        QDir(dir.path()).mkpath(sub);
        const QString path = dir.filePath(QStringLiteral("%1/same.txt").arg(sub));
        writeFile(path, sub);
        queueUpload(QStringLiteral("same-%1.txt").arg(sub), path);
    }
    ASSERT_EQ(repo->calls.size(), 2u);
    const QString first = repo->calls[0].second;
    const QString second = repo->calls[1].second;
    EXPECT_NE(first, second);
    // In the work folder of this process, which a later start clears should it end abruptly.
    EXPECT_TRUE(first.startsWith(transferWorkFolder() + "/"));
    EXPECT_EQ(readFile(first), "a");
    EXPECT_EQ(readFile(second), "b");
    repo->open(QStringLiteral("same-a.txt"));
    repo->open(QStringLiteral("same-b.txt"));
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(second));
    // The sources stay.
    EXPECT_EQ(readFile(dir.filePath("a/same.txt")), "a");
    // A later upload reuses a folder; none is left once the queue is gone.
    writeFile(dir.filePath("c.txt"), "c");
    queueUpload(QStringLiteral("c.txt"), dir.filePath("c.txt"));
    ASSERT_EQ(repo->calls.size(), 3u);
    const QString third = repo->calls[2].second;
    EXPECT_TRUE(QFileInfo(third).absolutePath() == QFileInfo(first).absolutePath() ||
                QFileInfo(third).absolutePath() == QFileInfo(second).absolutePath());
    repo->open(QStringLiteral("c.txt"));
    EXPECT_FALSE(QFileInfo::exists(third));
    uploads.reset();
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(first).absolutePath()));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(second).absolutePath()));
}

// Uploads into a local library end at once, and the queue keeps the target folder open over the
// uploads handed to it together. A folder put in another's place once the event loop ran gets
// what is uploaded after that, not the folder that was open before. Such an upload changes the
// actions queue once, and whoever hears its outcome finds it listed there as stored.
TEST(UploadQueue, UploadsIntoALocalFolderFollowTheFolderNowAtItsPath) {
    QTemporaryDir dir;
    FakeClock clock;
    ActionsQueueCubit queue{clock};
    UploadFileCubit uploads{UploadServices{queue, clock, nullptr, {}, {}}};
    const QString root = dir.filePath("library");
    const QString target = root + "/target";
    QDir().mkpath(target);
    DocumentLibraryInfo info;
    info.lib.id = root;
    info.tenantId = QStringLiteral("pc");
    RepositoryServices services;
    services.clock = &clock;
    services.hiddenTest = [](QString) -> QCoro::Task<bool> { co_return false; };
    TenantInfo connection;
    connection.tenantId = QStringLiteral("pc");
    connection.key = QStringLiteral("local");
    auto repo = std::make_shared<LocalRepository>(info, connection, std::move(services));
    const auto folder = runTask(repo->getEmptyDirectory(target));
    ASSERT_TRUE(folder);
    int stored = 0;
    int queueChanges = 0;
    QObject::connect(&queue, &CubitBase::changed, [&queueChanges] { ++queueChanges; });
    const auto upload = [&](const QString& name) {
        const QString source = dir.filePath(name);
        writeFile(source, name.toUtf8());
        UploadRequest request;
        request.filename = name;
        request.localPath = source;
        request.repository = repo;
        request.directory = *folder;
        request.waitUntilFinished = false;
        request.onFinished = [&stored, &queue](const std::optional<FileManagerFile>& file) {
            ASSERT_TRUE(file);
            const auto listed =
                std::dynamic_pointer_cast<const FileUpload>(queue.state().currentActions.back());
            ASSERT_TRUE(listed);
            EXPECT_TRUE(listed->isFinished);
            EXPECT_EQ(listed->progress, 100);
            EXPECT_EQ(listed->file, file);
            ++stored;
        };
        runTask(uploads.uploadFile(std::move(request)));
    };
    for (int i = 0; i < 7; ++i) upload(QStringLiteral("f%1.txt").arg(i));
    ASSERT_TRUE(waitUntil([&] { return stored == 7; }));
    EXPECT_EQ(QDir(target).entryList(QDir::Files).size(), 7);
    EXPECT_EQ(queueChanges, 7);
    EXPECT_TRUE(queue.state().finished);
    QCoreApplication::processEvents();
    ASSERT_TRUE(QDir().rename(target, root + "/moved"));
    ASSERT_TRUE(QDir().mkpath(target));
    upload(QStringLiteral("later.txt"));
    ASSERT_TRUE(waitUntil([&] { return stored == 8; }));
    EXPECT_EQ(readFile(target + "/later.txt"), "later.txt");
    EXPECT_FALSE(QFileInfo::exists(root + "/moved/later.txt"));
}

// A queue over the gated repository, with a small local file x.txt to upload.
class UploadQueueTest : public testing::Test {
protected:
    QTemporaryDir dir;
    FakeClock clock;
    ActionsQueueCubit queue{clock};
    std::shared_ptr<GatedUploads> repo = std::make_shared<GatedUploads>();
    UploadFileCubit uploads{UploadServices{queue, clock, nullptr, {}, {}}};

    void SetUp() override { writeFile(dir.filePath("x.txt"), "x"); }
};

// A cancelled upload ends at once while its transfer may go on; a retry then would run the
// one upload twice under one id.
TEST_F(UploadQueueTest, ARetryWaitsUntilTheCancelledTransferHasStopped) {
    const QString name = QStringLiteral("x.txt");
    repo->acts[name] = Act::lingers;
    runTask(uploads.uploadFile(unwaited(name, dir.filePath("x.txt"), repo, clock)));
    const QString id = uploads.state().uploads.back()->id;
    repo->open(name);
    uploads.cancelUpload(id);
    EXPECT_TRUE(uploads.state().find(id)->ended());
    // Still writing: no retry, and the list offers none (it asks `stillTransferring`).
    EXPECT_FALSE(uploads.canRetry(id));
    EXPECT_TRUE(uploads.stillTransferring(id));
    uploads.retryUpload(id);
    EXPECT_EQ(repo->calls.size(), 1u);

    repo->open(name);
    ASSERT_TRUE(uploads.canRetry(id));
    EXPECT_FALSE(uploads.stillTransferring(id));
    repo->acts[name] = Act::succeed;
    uploads.retryUpload(id);
    EXPECT_EQ(repo->calls.size(), 2u);
    repo->open(name);
    EXPECT_FALSE(uploads.state().find(id)->failure);
    EXPECT_TRUE(uploads.state().find(id)->file);
    EXPECT_EQ(uploads.runningUploads(), 0);
}

// A cancel that reaches the service after it has the file: the file is stored, and the entry
// says so instead of "Canceled"; the caller hears of the stored file once the transfer ended
// (a task attaches it), not "no file" at the cancel; a retry of it starts clean.
TEST_F(UploadQueueTest, ACancelledUploadWhoseTransferStillCompletesReportsItStored) {
    const QString name = QStringLiteral("x.txt");
    repo->acts[name] = Act::succeed;
    std::vector<std::optional<FileManagerFile>> heard;
    UploadRequest request = unwaited(name, dir.filePath("x.txt"), repo, clock);
    request.onFinished = [&heard](const std::optional<FileManagerFile>& file) {
        heard.push_back(file);
    };
    runTask(uploads.uploadFile(std::move(request)));
    const QString id = uploads.state().uploads.back()->id;
    uploads.cancelUpload(id);
    EXPECT_TRUE(uploads.state().find(id)->isCanceled);
    EXPECT_TRUE(heard.empty()) << "answered before the transfer ended";
    repo->open(name);
    ASSERT_EQ(heard.size(), 1u);
    ASSERT_TRUE(heard[0].has_value()) << "the stored file went unheard";
    EXPECT_EQ(heard[0]->name, name);
    const FileUpload& ended = *uploads.state().find(id);
    EXPECT_FALSE(ended.isCanceled);
    EXPECT_TRUE(ended.isFinished);
    EXPECT_FALSE(ended.failure);
    ASSERT_TRUE(ended.file);
    EXPECT_EQ(ended.file->name, name);
    const TransferRow row = transferRowOf(ended, uploads.canRetry(id));
    EXPECT_EQ(row.status, tr("action_status.uploaded_after_cancel"));
    EXPECT_EQ(row.controls, (TransferControls{false, false, true}));
    EXPECT_FALSE(ended.reset().statusText);
}

TEST_F(UploadQueueTest, AWaitingCallerGetsTheFileOrNoneWhenCancelled) {
    const auto start = [&](const QString& name) {
        repo->acts[name] = Act::hang;
        UploadRequest request;
        request.filename = name;
        request.localPath = dir.filePath("x.txt");
        request.repository = repo;
        request.directory = FileManagerDirectory::temp("target", "root", clock.now());
        return uploads.uploadFile(std::move(request));
    };
    auto kept = start(QStringLiteral("kept.txt"));
    auto dropped = start(QStringLiteral("dropped.txt"));
    uploads.cancelUpload(uploads.state().uploads.back()->id);
    // The transfer reaches the service, which heeds the cancel and stores nothing.
    repo->open(QStringLiteral("dropped.txt"));
    EXPECT_EQ(runTask(std::move(dropped)), std::nullopt);
    repo->acts[QStringLiteral("kept.txt")] = Act::succeed;
    repo->open(QStringLiteral("kept.txt"));
    const auto stored = runTask(std::move(kept));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "kept.txt");

    // Neither a repository nor a library choice: refused, nothing queued.
    UploadRequest none;
    none.filename = QStringLiteral("n.txt");
    none.localPath = dir.filePath("x.txt");
    EXPECT_THROW(runTask(uploads.uploadFile(std::move(none))), std::invalid_argument);
    EXPECT_EQ(uploads.state().uploads.size(), 2u);
}

}  // namespace
}  // namespace corvanta::test
