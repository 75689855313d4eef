// The shared operations of every repository kind, on an in-memory repository: the name-conflict
// step, smart-upload folder chains under the lock, temporary downloads and the watch of opened
// local copies on the fake clock.
#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include "features/storage/repositories/dispose_repository.h"
#include "features/storage/repositories/file_exists_question.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/storage/repositories/repository_errors.h"
#include "models/document_libraries_state.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "utils/temporary_downloads.h"

using namespace corvanta;
using namespace std::chrono_literals;
using corvanta::test::readFile;
using corvanta::test::runTask;
using corvanta::test::waitUntil;
using corvanta::test::writeFile;

namespace {

FileManagerFile fileNamed(const QString& id, const QString& name, const QString& parent = "root") {
    FileManagerFile f;
    f.id = id;
    f.name = name;
    f.parentId = parent;
    return f;
}

FileManagerDirectory folderNamed(const QString& id, const QString& name) {
    FileManagerDirectory d;
    d.id = id;
    d.name = name;
    return d;
}

// A library held in memory: folders by id with their names, files by (parent, name), uploads
// recorded with the content they read.
class MemoryRepository : public IFileManagerRepository {
public:
    explicit MemoryRepository(RepositoryServices services = {})
        : IFileManagerRepository(DocumentLibraryInfo{}, std::move(services)) {}

    struct Upload {
        QString name;
        QString parentId;
        QByteArray content;
    };
    std::vector<Upload> uploads;
    // The parent part is the parent's id, not its name: after creating "A" and then "B" inside it
    // the map holds f1 -> "root/A" and f2 -> "f1/B".
    std::map<QString, QString> folders;  // id -> "parent/name"
    std::set<QString> existingFiles;     // "parent/name"
    // Holds the original names for which no free copy name can be found, not the names of the
    // copies.
    std::set<QString> takenCopies;
    bool failExistenceCheck = false;
    bool failUploads = false;
    int createCalls = 0;
    std::map<QString, QByteArray> remoteContent;  // file id -> bytes served by downloadFile

    // A missing parent id counts as "root". The found file gets its key, such as "docs/a.txt", as
    // id; a failing check throws inside the coroutine, so the caller meets the exception when it
    // awaits the task.
    QCoro::Task<std::optional<FileManagerFile>> checkIfFileWithNameExists(
        std::optional<QString> parentId, QString name) override {
        if (failExistenceCheck) throw std::runtime_error("service unreachable");
        const QString key = parentId.value_or("root") + "/" + name;
        if (!existingFiles.count(key)) co_return std::nullopt;
        co_return fileNamed(key, name, parentId.value_or("root"));
    }
    QCoro::Task<std::optional<QString>> getNewFilenameForExistingFile(QString,
                                                                      QString name) override {
        if (takenCopies.count(name)) co_return std::nullopt;
        co_return "copy of " + name;
    }
    QCoro::Task<std::optional<FileManagerDirectory>> checkIfFolderWithNameExists(
        std::optional<QString> parentId, QString name) override {
        // A slow service: the answer comes later, so concurrent chains would interleave here.
        co_await QCoro::sleepFor(5ms);
        const QString key = parentId.value_or("root") + "/" + name;
        for (const auto& [id, path] : folders)
            if (path == key) co_return folderNamed(id, name);
        co_return std::nullopt;
    }
    // Ids follow the number of calls, f1, f2 and so on, so a test can tell from an id in which
    // order folders were made, and from createCalls whether one was made twice.
    QCoro::Task<FileManagerDirectory> createDirectory(
        QString name, std::optional<FileManagerDirectory> parent) override {
        ++createCalls;
        const QString id = "f" + QString::number(createCalls);
        folders[id] = (parent ? parent->id : QString("root")) + "/" + name;
        co_return folderNamed(id, name);
    }
    // In these tests only the watch uploads, and it must pass skipExists, since it replaces the
    // very file the copy came from and has no name conflict to ask about.
    QCoro::Task<std::optional<FileManagerFile>> uploadLocalFile(
        QString name, QString localPath, std::optional<FileManagerDirectory> directory, QStringList,
        UploadProgress onProgress, std::shared_ptr<CorvantaCancelToken>, QMap<int, QString>,
        std::shared_ptr<const BackEndDocumentTypeResult>, std::optional<QString>,
        bool skipExists) override {
        EXPECT_TRUE(skipExists);
        // Suspends the upload, so that a pass of the watch really has to wait on the event loop
        // before it can record the result.
        co_await QCoro::sleepFor(1ms);
        // Fails the way a service error does that is reported through the progress callback: no
        // exception, an error with done set, and no file. The watch has to recognise this as a
        // failure.
        if (failUploads) {
            onProgress(0, true, ActionException::unknow("quota exceeded"));
            co_return std::nullopt;
        }
        // The content is read at the moment of the upload, so a test can check which edit of the
        // local copy went up.
        uploads.push_back({name, directory ? directory->id : QString(), readFile(localPath)});
        onProgress(100, true, std::nullopt);
        co_return fileNamed(directory->id + "/" + name, name, directory->id);
    }
    // Writes the bytes registered for the file id to the path the caller chose; an id without an
    // entry yields an empty file, because the map creates one on access.
    QCoro::Task<QString> downloadFile(FileManagerFile file, QString targetPath, DownloadProgress,
                                      std::shared_ptr<CorvantaCancelToken>) override {
        writeFile(targetPath, remoteContent[file.id]);
        co_return targetPath;
    }
};

struct Reports {
    std::vector<std::optional<ActionException>> errors;
    // The callback keeps a pointer to this object, so the Reports must outlive the operation it is
    // passed to. Each report is expected to be a final one, with done set.
    UploadProgress callback() {
        return [this](double, bool done, const std::optional<ActionException>& e) {
            EXPECT_TRUE(done);
            errors.push_back(e);
        };
    }
};

class SharedOperationsTest : public testing::Test {
protected:
    QTemporaryDir tmp;
    // Read while the fixture is constructed, before SetUp points the variable at the test's own
    // folder, so that TearDown can put the earlier value back.
    QByteArray oldTmp = qgetenv("TMPDIR");
    void SetUp() override { qputenv("TMPDIR", tmp.path().toUtf8()); }
    void TearDown() override { qputenv("TMPDIR", oldTmp); }
    // Repository services whose asker always answers `option`.
    static RepositoryServices answering(FileExistsOption option) {
        RepositoryServices services;
        services.askFileExists = [option](std::optional<QString>, QString, QString) {
            // The option is passed as a parameter because a coroutine copies its parameters into
            // its frame, while captures stay in the lambda object, here a temporary that is gone
            // once the call returns.
            return [](FileExistsOption o) -> QCoro::Task<FileExistsOption> { co_return o; }(option);
        };
        return services;
    }
};

}  // namespace

// Each case sets up a fresh repository and runs the conflict step for "a.txt" once. The step must
// either let the upload go on, perhaps under a new name, or skip it and report exactly one error;
// the expected title is empty where nothing may be reported.
TEST_F(SharedOperationsTest, NameConflictStepAnswersSkipAndNewName) {
    struct Case {
        const char* name;
        bool withFolder;
        bool exists;
        std::optional<FileExistsOption> answer;  // none: nobody installed an asker
        bool noFreeName;
        bool checkFails;
        bool skip;
        std::optional<QString> newName;
        std::optional<QString> errorTitle;
    };
    // Errors are compared by title only, so the "x" given to unknow merely serves to obtain that
    // title and need not match the text of the failed check.
    const QString canceled = ActionException::canceled().title();
    const QString copyError = ActionException::createCopyError("a.txt").title();
    const QString unknown = ActionException::unknow("x").title();
    const Case cases[] = {
        {"no folder", false, true, FileExistsOption::overwrite, false, false, false, {}, {}},
        {"free name", true, false, FileExistsOption::cancel, false, false, false, {}, {}},
        {"cancel", true, true, FileExistsOption::cancel, false, false, true, {}, canceled},
        {"keep as copy",
         true,
         true,
         FileExistsOption::keepAsCopy,
         false,
         false,
         false,
         QString("copy of a.txt"),
         {}},
        {"copy without free name",
         true,
         true,
         FileExistsOption::keepAsCopy,
         true,
         false,
         true,
         {},
         copyError},
        {"overwrite", true, true, FileExistsOption::overwrite, false, false, false, {}, {}},
        {"nobody answers", true, true, std::nullopt, false, false, true, {}, canceled},
        // A check that fails never means "overwrite without asking".
        {"check fails", true, true, FileExistsOption::overwrite, false, true, true, {}, unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without an answer nobody is asked.
        MemoryRepository repo(c.answer ? answering(*c.answer) : RepositoryServices{});
        // The key is built from the id of the folder used below, "docs", as
        // checkIfFileWithNameExists builds it; any other spelling would make the file look free.
        if (c.exists) repo.existingFiles.insert("docs/a.txt");
        // With the requested name registered here getNewFilenameForExistingFile finds no name, so
        // keeping both files is impossible and the upload must be skipped instead of overwriting.
        if (c.noFreeName) repo.takenCopies.insert("a.txt");
        repo.failExistenceCheck = c.checkFails;
        Reports reports;
        std::optional<FileManagerDirectory> folder;
        if (c.withFolder) folder = folderNamed("docs", "Docs");
        const auto [skip, newName] =
            runTask(repo.handleFileExists(folder, "a.txt", QString("batch"), reports.callback()));
        EXPECT_EQ(skip, c.skip);
        EXPECT_EQ(newName, c.newName);
        if (c.errorTitle) {
            // Stops the test unless there is exactly one report, since the next lines index into
            // the list.
            ASSERT_EQ(reports.errors.size(), 1u);
            ASSERT_TRUE(reports.errors[0]);
            EXPECT_EQ(reports.errors[0]->title(), *c.errorTitle);
        } else {
            EXPECT_TRUE(reports.errors.empty());
        }
    }
}

// An upload holds its name in its folder until it ends: another upload of that name into that
// folder waits for it. The top folder is one folder whether an alias names it ("root": a smart
// upload without path) or its item's id (a plain upload into the listed top folder).
TEST_F(SharedOperationsTest, AnUploadsNameIsHeldInItsFolderWhicheverIdNamesIt) {
    // Builds the library's top folder under a given id. Two such folders differ in their id but
    // share isRoot, so the hold cannot go by the id alone.
    const auto top = [](const char* id) {
        FileManagerDirectory d = folderNamed(id, "Library");
        d.isRoot = true;
        return d;
    };
    struct Case {
        const char* name;
        FileManagerDirectory first;
        FileManagerDirectory second;
        bool waits;
    };
    const Case cases[] = {
        {"the top folder by its alias and by its id", top("root"), top("item-0001"), true},
        {"one folder", folderNamed("docs", "Docs"), folderNamed("docs", "Docs"), true},
        {"two folders", folderNamed("docs", "Docs"), folderNamed("other", "Other"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryRepository repo(answering(FileExistsOption::overwrite));
        // The hold is an opaque handle: the name stays taken while this pointer lives, and
        // resetting it is what ends the first upload as far as the second one can tell.
        std::shared_ptr<void> firstHold;
        const auto first =
            runTask(repo.handleFileExists(c.first, "a.txt", std::nullopt, {}, &firstHold));
        ASSERT_FALSE(first.first);
        ASSERT_TRUE(firstHold);
        std::shared_ptr<void> secondHold;
        auto second = repo.handleFileExists(c.second, "a.txt", std::nullopt, {}, &secondHold);
        // The task starts running when it is called, and neither the existence check nor the asker
        // suspends here. It is therefore ready at once unless it has to wait for the first hold,
        // as the rows with the same folder must.
        EXPECT_EQ(second.isReady(), !c.waits);
        // Must come before the second task is run to its end; with the first hold still alive the
        // waiting cases would never finish.
        firstHold.reset();
        const auto answer = runTask(std::move(second));
        EXPECT_FALSE(answer.first);
        EXPECT_TRUE(secondHold);
    }
}

TEST_F(SharedOperationsTest, SmartUploadFolderChainsAreCreatedOnceUnderTheLock) {
    MemoryRepository repo;
    int notices = 0;
    const auto notice = [&notices] { ++notices; };

    // Nothing to do for no names.
    EXPECT_EQ(runTask(repo.getParentDirectoryForSmartUploadByPathComponents(std::nullopt, notice)),
              std::nullopt);
    EXPECT_EQ(runTask(repo.getParentDirectoryForSmartUploadByPathComponents(QStringList{}, notice)),
              std::nullopt);
    EXPECT_EQ(repo.createCalls, 0);

    // Two uploads into the same new path at once: each folder is made once.
    auto first = repo.getParentDirectoryForSmartUploadByPathComponents(
        QStringList{"  Invoices #2024 ", "ACME\r\n"}, notice);
    // Started before the first chain has finished, while that one sleeps in its folder lookup.
    // Both spellings have to clean up to the same names: outer blanks and line breaks go and "#"
    // becomes "-", so "  Invoices #2024 " meets "Invoices -2024".
    auto second = repo.getParentDirectoryForSmartUploadByPathComponents(
        QStringList{"Invoices -2024", "ACME"}, notice);
    const auto a = runTask(std::move(first));
    const auto b = runTask(std::move(second));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->id, b->id);
    // One call for "Invoices -2024" and one for "ACME". Without the lock both chains could miss
    // the folders during the slow lookup and create them twice, up to four calls.
    EXPECT_EQ(repo.createCalls, 2);
    // The returned folder is the last of the chain; its parent is f1, the first folder made, which
    // itself lies in the root.
    EXPECT_EQ(repo.folders[a->id], "f1/ACME");
    EXPECT_EQ(repo.folders["f1"], "root/Invoices -2024");
    EXPECT_EQ(notices, 1);  // the second chain found every folder

    // Failures of the kind reach the caller and free the lock.
    class Failing : public MemoryRepository {
        QCoro::Task<FileManagerDirectory> createDirectory(
            QString, std::optional<FileManagerDirectory>) override {
            throw std::runtime_error("denied");
            // Never reached, but its co_return makes the function a coroutine, so the exception is
            // kept in the task and thrown where it is awaited rather than at the call.
            co_return FileManagerDirectory();
        }
    } failing;
    EXPECT_THROW(
        runTask(failing.getParentDirectoryForSmartUploadByPathComponents(QStringList{"x"}, notice)),
        std::runtime_error);
    // The lookup now finds "x", so createDirectory is not called and the chain can succeed. If the
    // failure above had left the lock held, this second call would not come back.
    failing.folders["known"] = "root/x";
    EXPECT_EQ(
        runTask(failing.getParentDirectoryForSmartUploadByPathComponents(QStringList{"x"}, notice))
            ->id,
        "known");
}

TEST_F(SharedOperationsTest, TemporaryDownloadsOfSameNamedFilesDoNotShareAPath) {
    MemoryRepository repo;
    repo.remoteContent["id-1"] = "first";
    repo.remoteContent["id-2"] = "second";
    const auto one = runTask(repo.downloadFileTemp(fileNamed("id-1", "Q1: plan?.docx"), {}, {}));
    const auto two = runTask(repo.downloadFileTemp(fileNamed("id-2", "Q1: plan?.docx"), {}, {}));
    // Both files have the same name and differ only in their id; a shared path would let the
    // second download overwrite the first, and the watch could not tell the copies apart.
    EXPECT_NE(one.path, two.path);
    // The colon and the question mark are dropped from the name, while the blank and the extension
    // stay, so the copy still opens with the right program.
    EXPECT_EQ(QFileInfo(one.path).fileName(), "Q1 plan.docx");
    EXPECT_EQ(readFile(one.path), "first");
    EXPECT_EQ(readFile(two.path), "second");
    EXPECT_TRUE(one.path.startsWith(temporaryDownloadFolder() + "/"));

    // A name from the server cannot leave the temporary folder.
    repo.remoteContent["evil"] = "x";
    const auto evil =
        runTask(repo.downloadFileTemp(fileNamed("evil", "../../../.profile"), {}, {}));
    EXPECT_TRUE(
        QFileInfo(evil.path).absoluteFilePath().startsWith(temporaryDownloadFolder() + "/"));
}

TEST_F(SharedOperationsTest, WatchUploadsChangedCopiesAndKeepsFailedEditsPending) {
    // Declared before the repository, which keeps a pointer to it and stops its timer on
    // destruction, so the clock has to live longer.
    test::FakeClock clock;
    std::vector<QString> failures;
    RepositoryServices services;
    services.clock = &clock;
    services.onWatchFailure = [&failures](const FileManagerFile& f, const QString& e) {
        failures.push_back(f.id + ": " + e);
    };
    auto repo = std::make_unique<MemoryRepository>(services);

    // Two library files with the same name, opened at once.
    repo->remoteContent["id-1"] = "one";
    repo->remoteContent["id-2"] = "two";
    const FileManagerFile first = fileNamed("id-1", "notes.txt", "folder-a");
    // The different parent folders show in the recorded uploads which of the two equally named
    // files was written.
    const FileManagerFile second = fileNamed("id-2", "notes.txt", "folder-b");
    const auto copyOne = runTask(repo->downloadFileTemp(first, {}, {}));
    const auto copyTwo = runTask(repo->downloadFileTemp(second, {}, {}));
    // Adding the copy hashes it as it was downloaded; that hash is the reference the first pass
    // compares with.
    repo->addFileToWatch(copyOne, first);
    repo->addFileToWatch(copyTwo, second);
    const auto pass = [&] {
        clock.advance(RepositoryFileWatch::interval);
        // Let the pass finish its uploads on the loop.
        QCoreApplication::processEvents();
        // The condition is never true, so this runs the event loop until the limit is used up,
        // which gives the suspended uploads time to finish and the watch time to arm its timer
        // again.
        waitUntil([&] { return false; }, 30);
    };

    // Saved without change: nothing goes up.
    pass();
    EXPECT_TRUE(repo->uploads.empty());

    // Editing the second copy uploads its content over the second file only.
    writeFile(copyTwo.path, "two, edited");
    pass();
    ASSERT_EQ(repo->uploads.size(), 1u);
    EXPECT_EQ(repo->uploads[0].parentId, "folder-b");
    EXPECT_EQ(repo->uploads[0].content, "two, edited");
    pass();
    EXPECT_EQ(repo->uploads.size(), 1u);  // the new content is the reference now

    // A failed upload is reported once and tried again until it succeeds.
    repo->failUploads = true;
    // The first pass reports the failure; the second tries again but finds the same hash already
    // reported, hence two attempts and a single entry in failures.
    writeFile(copyOne.path, "one, edited");
    pass();
    pass();
    EXPECT_EQ(repo->uploads.size(), 1u);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(failures[0].startsWith("id-1: ")) << failures[0].toStdString();
    repo->failUploads = false;
    // No new edit is needed: the reference still belongs to the content "one", so the pending
    // change differs from it and goes up now.
    pass();
    ASSERT_EQ(repo->uploads.size(), 2u);
    EXPECT_EQ(repo->uploads[1].content, "one, edited");
    EXPECT_EQ(repo->uploads[1].parentId, "folder-a");

    // Deleting a local copy ends its watch.
    QFile::remove(copyOne.path);
    // The pass finds the file gone and drops the entry without an upload; the library file stays
    // as it is and the other copy remains watched.
    pass();
    EXPECT_EQ(repo->fileWatch().entries().count("id-1"), 0u);
    EXPECT_EQ(repo->fileWatch().entries().count("id-2"), 1u);

    // The watch ends with its repository: no pass runs for a repository that is gone.
    writeFile(copyTwo.path, "two, again");
    // Leaves a changed copy behind on purpose, so a surviving timer would have something to
    // upload. The list of failures belongs to the test and can still be read after the repository
    // is destroyed.
    repo.reset();
    pass();
    pass();
    EXPECT_EQ(failures.size(), 1u);
}

TEST(DisposeRepositoryTest, OffersNothingAndRaisesForEveryOperation) {
    DisposeRepository repo;
    EXPECT_FALSE(repo.supportsRecycleBin() || repo.supportsHistory() ||
                 repo.supportsFileSharing() || repo.supportsFolderSharing() ||
                 repo.searchPathIncludesItem() || repo.firstPathComponentIsLibraryId());
    EXPECT_TRUE(repo.tenantId().isEmpty());
    // These operations return tasks, so they are run to bring out the exception; pathComponents
    // below returns its result directly and raises at the call itself.
    EXPECT_THROW(runTask(repo.getRoot()), UnsupportedOperationError);
    EXPECT_THROW(runTask(repo.getDirectory(FileManagerDirectory())), UnsupportedOperationError);
    EXPECT_THROW(runTask(repo.deleteItem("x", false)), UnsupportedOperationError);
    EXPECT_THROW(runTask(repo.loadHistory("x")), UnsupportedOperationError);
    EXPECT_THROW(repo.pathComponents("/a", true), UnsupportedOperationError);
    EXPECT_TRUE(repo.fileWatch().entries().empty());
}

TEST(RepositoryFactoryTest, ALibraryWithoutARegisteredConnectionGetsNoRepository) {
    DocumentLibraryInfo library;
    library.lib.id = "/home";
    library.tenantId = QString("nobody");
    const DocumentLibrariesState registry;
    // The registry is empty, so no connection belongs to "nobody". The whole expression is
    // covered, so it does not matter whether the lookup or the factory raises.
    EXPECT_ANY_THROW(IFileManagerRepository::fromConfig(library, registry.tenantOf(library)));
    // The kind decides: the local disk has a repository in this build, SharePoint not yet.
    TenantInfo connection;
    connection.tenantId = "nobody";
    connection.key = QString(ConnectionKey::local);
    // The local branch of the factory comes first and needs no client, so it succeeds although no
    // services are given.
    EXPECT_NE(IFileManagerRepository::fromConfig(library, connection), nullptr);
    // This key reaches the factory's last branch, which requires connectionClient; the call passes
    // no services, so the factory throws before it builds a repository.
    connection.key = QString(ConnectionKey::sharePoint);
    EXPECT_THROW(IFileManagerRepository::fromConfig(library, connection),
                 UnsupportedConnectionError);
}
