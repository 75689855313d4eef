#include "features/transfers/cubit/download/download_file_cubit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <map>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "features/file_manager/utils/file_manager_extensions.h"
#include "features/storage/repositories/local_repository.h"
#include "features/storage/transfer_engine/download_writer.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "support/fake_clock.h"
#include "support/fake_remote_storage.h"
#include "support/scripted_picker.h"
#include "support/test_support.h"
#include "utils/localization.h"

namespace corvanta::test {
namespace {

class Downloads : public testing::Test {
protected:
    FakeRemoteServer server;
    QTemporaryDir target;
    FakeClock clock;
    ActionsQueueCubit queue{clock};
    DownloadFileCubit downloads{queue, clock};
    std::shared_ptr<FakeRemoteRepository> repo;

    void SetUp() override {
        DocumentLibraryInfo info;
        info.lib.id = QStringLiteral("remote");
        info.tenantId = QStringLiteral("t1");
        repo = std::make_shared<FakeRemoteRepository>(info, server.baseUrl());
    }
    // A file of the service with `size` bytes of a repeating pattern.
    FileManagerFile stored(const QString& name, int size = 1 << 20) {
        QByteArray bytes(size, '\0');
        for (int i = 0; i < size; ++i) bytes[i] = char('a' + i % 26);
        writeFile(server.storageRoot() + QLatin1Char('/') + name, bytes);
        FileManagerFile f;
        f.id = name;
        f.name = name;
        f.parentId = QStringLiteral("root");
        return f;
    }
    QByteArray content(const QString& name) const {
        return readFile(server.storageRoot() + QLatin1Char('/') + name);
    }
    // Every entry of the target folder, hidden ones (part files) included.
    QStringList targetEntries() const {
        return QDir(target.path())
            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    const FileDownload& only() const { return *downloads.state().downloads.back(); }
};

struct OutcomeCase {
    const char* name;
    std::function<void(RemoteFaults&)> fault;
    bool succeeds;
};

class DownloadOutcomes : public Downloads, public testing::WithParamInterface<OutcomeCase> {};

TEST_P(DownloadOutcomes, TheRowTellsTheOutcomeAndNoPartialFileStays) {
    const OutcomeCase& c = GetParam();
    const FileManagerFile file = stored(QStringLiteral("report.bin"));
    if (c.fault) c.fault(server.faults);
    const QString path = target.filePath("report.bin");
    const auto written =
        runTask(downloads.downloadFile(DownloadFileAction::downloadClient, file, path, repo));
    const FileDownload& row = only();
    EXPECT_TRUE(row.isFinished);
    EXPECT_FALSE(row.isCanceled);
    EXPECT_FALSE(downloads.state().uploading);
    EXPECT_TRUE(queue.state().finished);
    if (c.succeeds) {
        EXPECT_EQ(written, path);
        EXPECT_FALSE(row.failure);
        EXPECT_EQ(row.progress, 100);
        EXPECT_EQ(readFile(path), content(QStringLiteral("report.bin")));
        EXPECT_EQ(targetEntries(), QStringList{"report.bin"});
    } else {
        EXPECT_EQ(written, std::nullopt);
        ASSERT_TRUE(row.failure);
        // Listed among the failures of the queue, not as downloaded.
        EXPECT_EQ(queue.state().errorActions().size(), 1u);
        EXPECT_TRUE(targetEntries().isEmpty()) << targetEntries().join(",").toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DownloadOutcomes,
    testing::Values(
        OutcomeCase{"success", {}, true},
        OutcomeCase{"status500", [](RemoteFaults& f) { f.failDownloads = true; }, false},
        OutcomeCase{"droppedHalfway", [](RemoteFaults& f) { f.dropDownloads = true; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

#ifdef Q_OS_UNIX
// A downloaded file is the user's like any other they make: it takes the permissions their
// umask gives, not owner-only ones.
TEST_F(Downloads, ADownloadedFileTakesThePermissionsOfTheUmask) {
    using P = QFileDevice;
    const struct {
        mode_t umask;
        QFileDevice::Permissions expected;
    } cases[] = {
        {022, P::ReadOwner | P::WriteOwner | P::ReadGroup | P::ReadOther},
        {002, P::ReadOwner | P::WriteOwner | P::ReadGroup | P::WriteGroup | P::ReadOther},
        {077, P::ReadOwner | P::WriteOwner},
    };
    const FileManagerFile file = stored(QStringLiteral("letter.txt"), 64);
    // The test's umask goes back however the test ends.
    const std::unique_ptr<const mode_t, void (*)(const mode_t*)> restore(new mode_t(::umask(022)),
                                                                         [](const mode_t* before) {
                                                                             ::umask(*before);
                                                                             delete before;
                                                                         });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.umask);
        ::umask(c.umask);
        const QString path = target.filePath(QStringLiteral("letter-%1.txt").arg(c.umask, 3, 8));
        const auto written =
            runTask(downloads.downloadFile(DownloadFileAction::downloadClient, file, path, repo));
        ASSERT_EQ(written, path);
        // Owner, group and others (the "user" bits repeat the owner's).
        const QFileDevice::Permissions mask = P::ReadOwner | P::WriteOwner | P::ExeOwner |
                                              P::ReadGroup | P::WriteGroup | P::ExeGroup |
                                              P::ReadOther | P::WriteOther | P::ExeOther;
        EXPECT_EQ(QFileInfo(path).permissions() & mask, c.expected);
    }
}
#endif

TEST_F(Downloads, CancelAtThirtyPercentEndsCancelledAndARetryStartsOverUnderTheSameId) {
    const FileManagerFile file = stored(QStringLiteral("big.bin"), 4 << 20);
    server.faults.stallDownloadsAt = 0.3;
    const QString path = target.filePath("big.bin");
    auto task = downloads.downloadFile(DownloadFileAction::downloadClient, file, path, repo);
    ASSERT_TRUE(waitUntil([&] { return only().progress >= 29; }, 10000));
    const QString id = only().id;
    // Not retried while it runs.
    EXPECT_FALSE(downloads.canRetry(id));
    downloads.cancelDownload(id);
    EXPECT_TRUE(only().isCanceled);
    EXPECT_EQ(runTask(std::move(task)), std::nullopt);
    EXPECT_TRUE(only().isFinished);
    EXPECT_TRUE(only().isCanceled);
    EXPECT_FALSE(only().failure);
    EXPECT_FALSE(downloads.state().uploading);
    EXPECT_TRUE(targetEntries().isEmpty());
    // Cancelled is ended: it counts as finished in the queue and can be retried.
    EXPECT_EQ(queue.state().finishedActions().size(), 1u);
    ASSERT_TRUE(downloads.canRetry(id));

    server.resetFaults();
    EXPECT_EQ(runTask(downloads.retryDownload(id)), path);
    EXPECT_EQ(downloads.state().downloads.size(), 1u);
    EXPECT_EQ(only().id, id);
    EXPECT_FALSE(only().isCanceled);
    EXPECT_EQ(only().progress, 100);
    EXPECT_EQ(readFile(path), content(QStringLiteral("big.bin")));
    EXPECT_EQ(targetEntries(), QStringList{"big.bin"});
}

TEST_F(Downloads, SeveralFilesLandInsideTheFolderUnderSafeFreeNames) {
    // Names a server may send: a climb out of the folder, a sub-path, a duplicate and a name
    // that a file in the folder already has.
    std::vector<FileManagerFile> files;
    for (const char* id : {"one.txt", "two.txt", "three.txt", "four.txt"})
        files.push_back(stored(QString::fromLatin1(id), 64));
    files[0].name = QStringLiteral("../x");
    files[1].name = QStringLiteral("a/b");
    files[2].name = QStringLiteral("b");
    files[3].name = QStringLiteral("kept.txt");
    writeFile(target.filePath("kept.txt"), "mine");
    ScriptedPicker picker;
    picker.answers.push_back(target.path());
    runTask(downloadFiles(DownloadCommands{downloads, picker, nullptr}, files, repo));
    EXPECT_EQ(picker.asked, QStringList{"folder"});
    ASSERT_TRUE(waitUntil([&] { return !downloads.state().uploading; }, 10000));
    ASSERT_EQ(downloads.state().downloads.size(), 4u);
    QStringList shown;
    for (const auto& d : downloads.state().downloads) {
        EXPECT_FALSE(d->failure) << d->file.name.toStdString();
        ASSERT_TRUE(d->path);
        EXPECT_EQ(QFileInfo(*d->path).absolutePath(), QFileInfo(target.path()).absoluteFilePath());
        shown << d->shownName();
    }
    EXPECT_EQ(shown, (QStringList{"..x", "ab", "b", "kept_1.txt"}));
    EXPECT_EQ(targetEntries(), (QStringList{"..x", "ab", "b", "kept.txt", "kept_1.txt"}));
    // Nothing replaced.
    EXPECT_EQ(readFile(target.filePath("kept.txt")), "mine");
}

// A taken name holding QString::arg's markers keeps them: "Invoice %1.pdf" twice gives
// "Invoice %1.pdf" and "Invoice %1_1.pdf", through the save of several files at once and through
// the reservation of one download, whose part file beside it bears the name as well.
TEST_F(Downloads, NamesWithMarkersKeepThemInTheirFreeNames) {
    std::vector<FileManagerFile> files;
    QStringList expected;
    for (const FreeNameCase& c : freeNameCases()) {
        FileManagerFile f = stored(QStringLiteral("f%1.bin").arg(files.size()), 16);
        f.name = c.name;
        files.push_back(f);
        files.push_back(f);
        expected << c.name << c.first;
    }
    ScriptedPicker picker;
    picker.answers.push_back(target.path());
    runTask(downloadFiles(DownloadCommands{downloads, picker, nullptr}, files, repo));
    ASSERT_TRUE(waitUntil([&] { return !downloads.state().uploading; }, 10000));
    QStringList shown;
    for (const auto& d : downloads.state().downloads) {
        EXPECT_FALSE(d->failure) << d->file.name.toStdString();
        shown << d->shownName();
    }
    EXPECT_EQ(shown, expected);
    expected.sort();
    EXPECT_EQ(targetEntries(), expected);

    QTemporaryDir other;
    for (const FreeNameCase& c : freeNameCases()) {
        const QString path = QDir(other.path()).filePath(c.name);
        DownloadTarget first = DownloadTarget::reserve(path, false);
        DownloadTarget second = DownloadTarget::reserve(path, false);
        EXPECT_EQ(QFileInfo(first.path()).fileName(), c.name);
        EXPECT_EQ(QFileInfo(second.path()).fileName(), c.first);
        const QString part = QFileInfo(second.part()).fileName();
        EXPECT_TRUE(part.startsWith("." + c.first + ".") && part.endsWith(".part"))
            << part.toStdString();
        EXPECT_EQ(part.size(), c.first.size() + 15) << part.toStdString();
    }
}

// Two downloads into one folder that start before either ends: each reserves its name at the
// start, so neither picks the other's, and the last step never replaces a file.
TEST_F(Downloads, OverlappingDownloadsOfOneNameIntoOneFolderBothArrive) {
    FileManagerFile first = stored(QStringLiteral("one.bin"), 2 << 20);
    FileManagerFile second = stored(QStringLiteral("two.bin"), 3 << 20);
    first.name = second.name = QStringLiteral("report.txt");
    ScriptedPicker picker;
    picker.answers = {target.path(), target.path()};
    // Each a download of several files, as two selections downloaded one after the other.
    runTask(downloadFiles(DownloadCommands{downloads, picker, nullptr}, {first, first}, repo));
    runTask(downloadFiles(DownloadCommands{downloads, picker, nullptr}, {second, second}, repo));
    ASSERT_TRUE(waitUntil([&] { return !downloads.state().uploading; }, 20000));
    for (const auto& d : downloads.state().downloads) EXPECT_FALSE(d->failure);
    EXPECT_EQ(targetEntries(),
              (QStringList{"report.txt", "report_1.txt", "report_2.txt", "report_3.txt"}));
    // Each file once per download, under the name its row shows.
    std::map<QByteArray, int> contents;
    for (const auto& d : downloads.state().downloads) {
        ASSERT_TRUE(d->path);
        ++contents[readFile(*d->path)];
    }
    EXPECT_EQ(contents[content("one.bin")], 2);
    EXPECT_EQ(contents[content("two.bin")], 2);
}

// A name from a service proposed in the save dialog stays a plain name in the dialog's folder;
// the path the dialog answers is checked before anything is written.
TEST_F(Downloads, TheSaveDialogGetsASafeNameAndItsAnswerIsChecked) {
    struct Case {
        const char* serviceName;
        const char* proposed;
        // The dialog's answer, relative to the target folder unless it is empty or absolute.
        QString answer;
        // The file written, relative to the target folder; empty: nothing.
        QString written;
    };
    writeFile(target.filePath("kept.txt"), "mine");
    const Case cases[] = {
        {"../../up.txt", "....up.txt", "up.txt", "up.txt"},
        {"~/home.txt", "_home.txt", "home.txt", "home.txt"},
        {"/etc/passwd", "etcpasswd", "passwd", "passwd"},
        {"C:\\Windows\\win.ini", "CWindowswin.ini", "win.ini", "win.ini"},
        // The user typed a device name: it is written under the download's safe form.
        {"con.txt", "con_.txt", "CON", "CON_"},
        // Chosen over an existing file: the user agreed to replace it.
        {"kept.txt", "kept.txt", "kept.txt", "kept.txt"},
        {"rel.txt", "rel.txt", "relative/rel.txt", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serviceName);
        FileManagerFile file = stored(QStringLiteral("content.bin"), 64);
        file.name = QString::fromUtf8(c.serviceName);
        const std::size_t before = downloads.state().downloads.size();
        ScriptedPicker picker;
        picker.answers.push_back(c.answer.startsWith("relative/") ? c.answer.mid(9)
                                                                  : target.filePath(c.answer));
        runTask(downloadFiles(DownloadCommands{downloads, picker, nullptr}, {file}, repo));
        ASSERT_EQ(picker.asked.size(), 1);
        EXPECT_TRUE(picker.asked[0].startsWith(QStringLiteral("save %1 ").arg(c.proposed)))
            << picker.asked[0].toStdString();
        ASSERT_TRUE(waitUntil([&] { return !downloads.state().uploading; }, 10000));
        if (c.written.isEmpty()) {
            EXPECT_EQ(downloads.state().downloads.size(), before);
            continue;
        }
        ASSERT_EQ(downloads.state().downloads.size(), before + 1);
        EXPECT_EQ(only().path, target.filePath(c.written));
        EXPECT_EQ(readFile(target.filePath(c.written)), content("content.bin"));
        QFile::remove(target.filePath(c.written));
    }
}

TEST_F(Downloads, ACancelledDialogDownloadsNothingAndOneFileAsksForAPath) {
    const FileManagerFile file = stored(QStringLiteral("report.final.pdf"), 64);
    ScriptedPicker picker;
    picker.answers.push_back(std::nullopt);
    runTask(downloadFiles(DownloadCommands{downloads, picker, nullptr}, {file, file}, repo));
    runTask(downloadFiles(DownloadCommands{downloads, picker, nullptr}, {file}, repo));
    EXPECT_EQ(picker.asked, (QStringList{"folder", "save report.final.pdf .pdf"}));
    EXPECT_TRUE(downloads.state().downloads.empty());
    EXPECT_TRUE(queue.state().currentActions.empty());
}

TEST_F(Downloads, EveryRunHasItsOwnIdAndThePreviewFindsItsRunByFileId) {
    const FileManagerFile file = stored(QStringLiteral("p.pdf"), 64);
    const auto first =
        runTask(downloads.downloadFile(DownloadFileAction::downloadInApp, file, {}, repo));
    const auto second =
        runTask(downloads.downloadFile(DownloadFileAction::downloadInApp, file, {}, repo));
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    ASSERT_EQ(downloads.state().downloads.size(), 2u);
    EXPECT_NE(downloads.state().downloads[0]->id, downloads.state().downloads[1]->id);
    EXPECT_EQ(downloads.state().inAppOf(file.id), downloads.state().downloads[1].get());
    EXPECT_EQ(readFile(*second), content(QStringLiteral("p.pdf")));
}

// "Open in application": a file no program opens ends its run failed and is reported with the
// reason, for the user is waiting for it; one that opens is not reported.
TEST_F(Downloads, AFileNoProgramOpensIsReportedNotOpened) {
    QTemporaryDir folder;
    writeFile(folder.filePath("a.txt"), "alpha");
    std::vector<QStringList> reported;
    QObject::connect(&downloads, &DownloadFileCubit::openFailed,
                     [&reported](const QString& name, const QString& message) {
                         reported.push_back({name, message});
                     });
    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens ? "opened" : "not opened");
        reported.clear();
        DocumentLibraryInfo info;
        info.lib.id = folder.path();
        info.tenantId = QStringLiteral("pc1");
        RepositoryServices services;
        services.clock = &clock;
        services.hiddenTest = [](QString) -> QCoro::Task<bool> { co_return false; };
        services.openUrl = [opens](const QUrl&) { return opens; };
        TenantInfo connection;
        connection.tenantId = QStringLiteral("pc1");
        connection.key = QStringLiteral("local");
        auto local = std::make_shared<LocalRepository>(info, connection, std::move(services));
        const auto file = runTask(local->getFile(folder.filePath("a.txt")));
        ASSERT_TRUE(file);
        runTask(downloads.downloadFile(DownloadFileAction::open, *file, std::nullopt, local));
        EXPECT_EQ(only().failure.has_value(), !opens);
        if (opens)
            EXPECT_TRUE(reported.empty());
        else
            EXPECT_EQ(reported,
                      (std::vector<QStringList>{{"a.txt", tr("notifications.open_failed")}}));
    }
}

}  // namespace
}  // namespace corvanta::test
