// The local-disk repository on a real temporary tree with non-ASCII names, hidden, dot and
// lock-file entries, a broken link and a pipe.
#include "features/storage/repositories/local_repository.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "corvanta_engine/engine_messenger.h"
#include "features/storage/repositories/file_exists_question.h"
#include "features/storage/repositories/hidden_file_check.h"
#include "features/storage/repositories/local_entries.h"
#include "features/storage/repositories/repository_errors.h"
#include "support/recording_asker.h"
#include "support/test_support.h"
#include "utils/localization.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace corvanta;
using corvanta::test::readFile;
using corvanta::test::runTask;
using corvanta::test::writeFile;

namespace {

// The items' names in sorted order.
QStringList names(const auto& items) {
    QStringList out;
    for (const auto& item : items) out << item.name;
    // Sorting makes the checks independent of the order in which the repository lists, so the
    // expected lists must be written in this order too. It compares case-sensitively: "Grüße
    // 日本.txt" comes before "notes.txt" because capital letters sort ahead of small ones.
    out.sort();
    return out;
}

// GoogleTest builds a new object of this class for every test, so each test starts with its own
// temporary tree and repository and may rename, delete or overwrite entries without affecting the
// others.
class LocalRepositoryTest : public testing::Test {
protected:
    // Removes the whole tree when it is destroyed. As the first member it goes last, after the
    // repository that works on it.
    QTemporaryDir tmp;
    QString root;
    // The repository holds a plain pointer to this object. It is declared before `repo` so that it
    // is destroyed after it.
    test::RecordingAsker asker;
    std::unique_ptr<LocalRepository> repo;
    // Read through a lambda at the moment the repository asks, so a test can flip it between two
    // listings without calling rebuild().
    bool showHidden = false;
    // The bare names for which the hidden test was called, in call order. A test that checks it
    // across several listings must clear it in between.
    QStringList hiddenAsked;

    void SetUp() override {
        // The library is a sub-folder of the temporary folder, not the folder itself. This leaves
        // room beside it for files that lie outside the library but are still removed with the
        // tree.
        root = tmp.path() + "/Bibliothek Ä";
        QDir().mkpath(root + "/Reports");
        QDir().mkpath(root + "/Ordner ü/tief");
        QDir().mkpath(root + "/.git");
        // The contents double as known sizes: "pdf" is 3 bytes, "notes" 5, "unicode" 7 and the
        // text of secret.key 27. Tests add these numbers up, so changing a text here changes their
        // expected values.
        writeFile(root + "/report.pdf", "pdf");
        writeFile(root + "/notes.txt", "notes");
        writeFile(root + "/Grüße 日本.txt", "unicode");
        writeFile(root + "/~$report.docx", "lock");
        writeFile(root + "/.profile", "dot");
        writeFile(root + "/secret.key", "marked hidden by the system");
        writeFile(root + "/Ordner ü/tief/inner.txt", "inner");
#ifdef Q_OS_UNIX
        // Nothing creates "gone", so the link's target does not exist.
        QFile::link(root + "/gone", root + "/broken link");
        ::mkfifo(QFile::encodeName(root + "/pipe").constData(), 0600);
#endif
        rebuild();
    }
    // The repository of the tree with the test's services, as `change` alters them.
    void rebuild(const std::function<void(RepositoryServices&)>& change = {}) {
        // Every call starts from fresh default services and replaces the repository. A service set
        // by an earlier rebuild() is therefore gone unless the next `change` sets it again;
        // showHidden, the asker and the files on disk stay as they are.
        RepositoryServices services;
        services.showHiddenElements = [this] { return showHidden; };
        // The system's hidden test, as the plug-in answers it for this tree.
        services.hiddenTest = [this](QString path) -> QCoro::Task<bool> {
            // The outer lambda is a plain function that returns a task, so the name is recorded at
            // the call, even before the task is awaited.
            hiddenAsked << QFileInfo(path).fileName();
            // The coroutine is a lambda without captures that takes the path as a by-value
            // parameter. Parameters are copied into the coroutine's frame, while captures would
            // live in the lambda object, which is gone once this statement ends.
            return [](QString p) -> QCoro::Task<bool> { co_return p.endsWith("secret.key"); }(path);
        };
        services.asker = &asker;
        // Runs after the defaults are set and before the services are moved into the repository,
        // so a test can override any of them but cannot change them through this object
        // afterwards.
        if (change) change(services);
        DocumentLibraryInfo info;
        info.lib.id = root;
        info.lib.name = "Bibliothek Ä";
        TenantInfo connection;
        connection.tenantId = "pc1";
        connection.key = QString(ConnectionKey::local);
        repo = std::make_unique<LocalRepository>(info, connection, std::move(services));
    }
    // The record of a folder below the library, without its entries. The result is dereferenced
    // unchecked, so the folder must exist; a test that needs a missing folder takes an existing
    // record and changes its id.
    FileManagerDirectory folder(const QString& relative) {
        return *runTask(repo->getEmptyDirectory(root + "/" + relative));
    }
};

}  // namespace

// Lists the root once with hidden entries off and once with them on, then checks the fields of one
// file row and how a sub-folder is filled.
TEST_F(LocalRepositoryTest, ListsEntriesWithTheHiddenRules) {
    struct Case {
        bool showHidden;
        QStringList files;
    };
    // Only secret.key differs between the two cases. It has an ordinary name, so just the system's
    // answer can hide it, while .profile and ~$report.docx are left out by name in both cases.
    const Case cases[] = {
        {false, {"Grüße 日本.txt", "notes.txt", "report.pdf"}},
        {true, {"Grüße 日本.txt", "notes.txt", "report.pdf", "secret.key"}},
    };
    for (const Case& c : cases) {
        showHidden = c.showHidden;
        // Without this the names asked in the first round would still be there in the second,
        // where the list is expected to be empty.
        hiddenAsked.clear();
        const FileManagerDirectory listed = runTask(repo->getRoot());
        EXPECT_EQ(names(listed.files), c.files);
        // Dot entries, lock files, broken links and pipes are never listed.
        EXPECT_EQ(names(listed.directories), (QStringList{"Ordner ü", "Reports"}));
        EXPECT_TRUE(listed.isRoot);
        EXPECT_EQ(listed.id, root);
        EXPECT_EQ(listed.path, root);
        EXPECT_EQ(listed.name, "Bibliothek Ä");
        // The plug-in is asked only when hidden entries are not shown.
        EXPECT_EQ(hiddenAsked.isEmpty(), c.showHidden);
        // The name rules come first: an entry they already drop costs no question to the system.
        EXPECT_FALSE(hiddenAsked.contains(".git"));
    }

    // showHidden is still true from the last case, which makes no difference to report.pdf.
    const FileManagerDirectory listed = runTask(repo->getRoot());
    const auto report = std::find_if(listed.files.begin(), listed.files.end(),
                                     [](const auto& f) { return f.name == "report.pdf"; });
    // An ASSERT rather than an EXPECT, because the lines below dereference the iterator and must
    // not run with end().
    ASSERT_NE(report, listed.files.end());
    EXPECT_EQ(report->id, root + "/report.pdf");
    EXPECT_EQ(report->parentId, root);
    EXPECT_EQ(report->size, 3);
    // A file row carries no path of its own; its id is already the full path.
    EXPECT_FALSE(report->path);
    EXPECT_TRUE(report->canWrite);
    EXPECT_FALSE(report->isNew);
    EXPECT_FALSE(report->lastModified.isUtc());
    // Compared in whole seconds with one second of slack, since the two values may be rounded
    // differently.
    EXPECT_NEAR(report->lastModified.toQDateTime().toSecsSinceEpoch(),
                QFileInfo(root + "/report.pdf").lastModified().toSecsSinceEpoch(), 1);

    // A sub-folder keeps its own fields and gets its entries; paging gives it back unchanged.
    FileManagerDirectory sub = folder("Ordner ü");
    // A name that does not exist on the disk shows whether getDirectory() fills the record it is
    // given or builds a new one: the changed name has to survive.
    sub.name = "shown name";
    const FileManagerDirectory filled = runTask(repo->getDirectory(sub));
    EXPECT_EQ(filled.name, "shown name");
    EXPECT_EQ(names(filled.directories), QStringList{"tief"});
    // The local listing comes complete in one go, so there is no further page to add and the whole
    // record must compare equal.
    EXPECT_EQ(runTask(repo->loadMore(filled)), filled);
}

// A listed folder's size is what its own files hold (the files listed), not the 4 KB of its
// entry list on the disk; a folder known without its listing (a row, a look-up) has no size.
TEST_F(LocalRepositoryTest, AFoldersSizeIsWhatItsFilesHold) {
    struct Case {
        const char* folder;  // relative to the library; empty for its root
        bool showHidden;
        qint64 size;
    };
    // The root adds up report.pdf, notes.txt and the unicode file to 3 + 5 + 7 = 15, and
    // secret.key makes it 42 when hidden entries are shown. The 4 bytes of the lock file and the 3
    // of .profile count in neither case. "Ordner ü" holds only a folder, so it is 0 although
    // inner.txt lies deeper.
    const Case cases[] = {
        {"", false, 3 + 5 + 7}, {"", true, 3 + 5 + 7 + 27},  {"Reports", false, 0},
        {"Ordner ü", false, 0}, {"Ordner ü/tief", false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        showHidden = c.showHidden;
        // The case holds the name as UTF-8 bytes, so it is decoded explicitly before it becomes
        // part of a path.
        const QString relative = QString::fromUtf8(c.folder);
        const FileManagerDirectory listed = relative.isEmpty()
                                                ? runTask(repo->getRoot())
                                                : runTask(repo->getDirectory(folder(relative)));
        EXPECT_EQ(listed.size, c.size);
        // Sub-folder rows stay at 0 even where the folder has files, as a size would need a
        // listing of each of them.
        for (const auto& row : listed.directories) EXPECT_EQ(row.size, 0) << row.name.toStdString();
    }
    EXPECT_EQ(folder("Ordner ü/tief").size, 0);
    // Skipping empty parts drops the leading slash of a Unix path, so the look-up receives the
    // plain folder names from the top of the disk down.
    const auto byPath = runTask(repo->getDirectoryByPath(
        QDir::fromNativeSeparators(root + "/Ordner ü").split('/', Qt::SkipEmptyParts)));
    ASSERT_TRUE(byPath);
    EXPECT_EQ(byPath->size, 0);
}

// Covers the name filter and the rule that a listing which cannot be completed raises an error
// instead of returning a shorter list.
TEST_F(LocalRepositoryTest, FilterAndListingFailures) {
    // "Rep" finds both "Reports" and "report.pdf", so the filter ignores case. It does not bring
    // back ~$report.docx, which the name rules still drop.
    const FileManagerDirectory filtered = runTask(repo->getRoot(QString("Rep")));
    EXPECT_EQ(names(filtered.files), QStringList{"report.pdf"});
    EXPECT_EQ(names(filtered.directories), QStringList{"Reports"});

    // A missing folder and a failed hidden question raise to the caller.
    FileManagerDirectory missing = folder("Reports");
    // Both id and path are pointed at the missing folder, so the listing fails whichever of the
    // two it reads.
    missing.id = root + "/nowhere";
    missing.path = missing.id;
    EXPECT_THROW(runTask(repo->getDirectory(missing)), FileSystemError);
    rebuild([](RepositoryServices& s) {
        // The co_return behind the throw is never reached, but it makes the lambda a coroutine.
        // The exception is then stored in the task and raised where the task is awaited, not at
        // the call.
        s.hiddenTest = [](QString) -> QCoro::Task<bool> {
            throw std::runtime_error("no answer");
            co_return false;
        };
    });
    EXPECT_THROW(runTask(repo->getRoot()), std::runtime_error);
    // Without a test of its own the plug-in's channel is asked where the system marks entries
    // hidden apart from their names; no plug-in answers here. Elsewhere hidden means a leading
    // dot, which the name rules skip, and nothing is asked.
    QObject context;
    engine::EngineMessenger unanswered(&context);
    rebuild([&unanswered](RepositoryServices& s) {
        // Clears the test set by rebuild(), so the repository has to fall back on the messenger or
        // on the system's own rule.
        s.hiddenTest = nullptr;
        s.messenger = &unanswered;
    });
    if (kHiddenByAttribute) {
        EXPECT_THROW(runTask(repo->getRoot()), std::runtime_error);
    } else {
        // secret.key shows up here although showHidden is false: with no hidden attribute to ask
        // about and no leading dot, nothing marks it as hidden.
        EXPECT_EQ(names(runTask(repo->getRoot()).files),
                  (QStringList{"Grüße 日本.txt", "notes.txt", "report.pdf", "secret.key"}));
    }
    // The repository still has the messenger that gets no answer. The listing succeeds because
    // showing hidden entries makes the question unnecessary.
    showHidden = true;
    EXPECT_NO_THROW(runTask(repo->getRoot()));

#ifdef Q_OS_UNIX
    // The root user reads folders regardless of their mode bits, so the check would not raise
    // there.
    if (::geteuid() != 0) {
        // An unreadable folder raises rather than looking empty.
        ::chmod(QFile::encodeName(root + "/Reports").constData(), 0);
        // folder() still succeeds, because reading a folder's own record needs rights on its
        // parent only. The error comes from listing the entries. The mode is put back afterwards
        // so the temporary tree can be removed.
        EXPECT_THROW(runTask(repo->getDirectory(folder("Reports"))), FileSystemError);
        ::chmod(QFile::encodeName(root + "/Reports").constData(), 0755);
    }
#endif
}

// Look-ups answer an empty optional for a missing entry, for an entry of the wrong kind and for a
// name that is more than a plain name; they do not raise. The second half covers finding a free
// name for a copy.
TEST_F(LocalRepositoryTest, Lookups) {
    EXPECT_EQ(runTask(repo->getEmptyDirectory(root + "/Reports"))->id, root + "/Reports");
    EXPECT_EQ(runTask(repo->getEmptyDirectory(root + "/Reports"))->webUrl, QString(""));
    // A file is not a folder: the kind is checked as well as the existence.
    EXPECT_EQ(runTask(repo->getEmptyDirectory(root + "/notes.txt")), std::nullopt);
    EXPECT_EQ(runTask(repo->getEmptyDirectory(root + "/missing")), std::nullopt);
    EXPECT_EQ(runTask(repo->getFileById(root + "/notes.txt"))->name, "notes.txt");
    EXPECT_EQ(runTask(repo->getFile(root + "/Reports")), std::nullopt);
    // The size is the 7 bytes of the content "unicode", not anything taken from the name.
    EXPECT_EQ(runTask(repo->checkIfFileWithNameExists(root, "Grüße 日本.txt"))->size, 7);
    // Followed as a path, this would lead back to the existing notes.txt. It is still refused,
    // because the name must be a single entry of the given folder.
    EXPECT_EQ(runTask(repo->checkIfFileWithNameExists(root, "../Bibliothek Ä/notes.txt")),
              std::nullopt);
    // Without a parent the library's own folder is searched, as the parentId shows.
    EXPECT_EQ(runTask(repo->checkIfFolderWithNameExists(std::nullopt, "Reports"))->parentId, root);
    EXPECT_EQ(runTask(repo->checkIfFolderWithNameExists(root, "notes.txt")), std::nullopt);
    EXPECT_EQ(runTask(repo->checkIfFolderWithNameExists(root, "..")), std::nullopt);

    const QString deep = root + "/Ordner ü/tief";
    // The trailing slash must not produce an empty last component, or the look-up by path below
    // would search for a folder without a name.
    const auto components = repo->pathComponents(deep + "/", true);
    EXPECT_EQ(components.last(), "tief");
    const auto byPath = runTask(repo->getDirectoryByPath(components));
    ASSERT_TRUE(byPath);
    EXPECT_EQ(byPath->id, deep);
    // A look-up by path gives the folder's record only, even though this folder contains
    // inner.txt.
    EXPECT_TRUE(byPath->directories.empty() && byPath->files.empty());
    EXPECT_EQ(runTask(repo->getDirectoryByPath(repo->pathComponents(root + "/nope", true))),
              std::nullopt);

    writeFile(root + "/notes_1.txt", "");
    writeFile(root + "/Makefile", "");
    // notes_1.txt was just created, so the search passes over it and takes number 2. The number
    // goes before the extension.
    EXPECT_EQ(runTask(repo->getNewFilenameForExistingFile(root, "notes.txt")), "notes_2.txt");
    // Without an extension the number goes to the end of the name.
    EXPECT_EQ(runTask(repo->getNewFilenameForExistingFile(root, "Makefile")), "Makefile_1");
    // Fills the numbers 1 to 99. full.txt itself is not created, and neither it nor full_100.txt
    // is offered: the search covers the numbered names up to 99 and then gives up with an empty
    // answer.
    for (int i = 1; i <= 99; ++i) writeFile(root + "/full_" + QString::number(i) + ".txt", "");
    EXPECT_EQ(runTask(repo->getNewFilenameForExistingFile(root, "full.txt")), std::nullopt);
    // Each shared case has a name and the first free name expected for it. The file is created
    // first so that the name is really taken.
    for (const test::FreeNameCase& c : test::freeNameCases()) {
        writeFile(root + "/" + c.name, "");
        EXPECT_EQ(runTask(repo->getNewFilenameForExistingFile(root, c.name)), c.first)
            << c.name.toStdString();
    }
}

// Paths are addressed whole; shown below the library, the library's own folder is left out.
TEST_F(LocalRepositoryTest, PathComponentsShowOnlyWhatLiesInTheLibrary) {
    const QStringList rootParts = root.split(u'/', Qt::SkipEmptyParts);
    const QString inner = root + "/Ordner ü/tief/inner.txt";
    // With true the components start at the top of the disk, with false at the library's folder,
    // so the second list is the first without rootParts.
    EXPECT_EQ(repo->pathComponents(inner, true),
              rootParts + QStringList({"Ordner ü", "tief", "inner.txt"}));
    EXPECT_EQ(repo->pathComponents(inner, false), (QStringList{"Ordner ü", "tief", "inner.txt"}));
    // A folder that only begins like the library's is not inside it.
    const QString beside = root + " 2/x.txt";
    EXPECT_EQ(repo->pathComponents(beside, false), beside.split(u'/', Qt::SkipEmptyParts));
}

// The steps build on each other: report.pdf is moved before it is copied back, and the folder
// deleted at the end is the one renamed earlier. New steps have to respect that order.
TEST_F(LocalRepositoryTest, ChangesOnTheFileSystem) {
    // New folders: the record of the new path; hostile names stay inside the parent.
    const FileManagerDirectory parent = folder("Reports");
    const FileManagerDirectory made = runTask(repo->createDirectory("Neu ß", parent));
    EXPECT_EQ(made.id, root + "/Reports/Neu ß");
    EXPECT_EQ(made.path, made.id);
    EXPECT_EQ(made.parentId, parent.id);
    EXPECT_FALSE(made.isRoot);
    EXPECT_EQ(runTask(repo->createDirectory("Neu ß", parent)).id, made.id);  // existing accepted
    // The separators are removed and the dots stay, so "../../escaped" becomes "....escaped", an
    // ordinary name directly below the parent.
    EXPECT_EQ(runTask(repo->createDirectory("../../escaped", parent)).id,
              root + "/Reports/....escaped");
    // With the separators removed "/" is empty, while "." and ".." would name the parent itself or
    // the folder above it. None of these leaves a name to create, so each must raise.
    for (const QString bad : {"..", "", "/", "."})
        EXPECT_THROW(runTask(repo->createDirectory(bad, parent)), FileSystemError)
            << bad.toStdString();
    EXPECT_THROW(runTask(repo->createDirectory("x", std::nullopt)), FileSystemError);
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/escaped"));

    // Rename never replaces another entry and never leaves the folder.
    EXPECT_THROW(runTask(repo->renameItem(false, root + "/notes.txt", "report.pdf")),
                 FileSystemError);
    // The error alone is not enough; the entry that had the name must still hold its own content.
    EXPECT_EQ(readFile(root + "/report.pdf"), "pdf");
    // As with new folders, the slash is dropped and the file stays in its folder as
    // "..Notizen.txt".
    runTask(repo->renameItem(false, root + "/notes.txt", "../Notizen.txt"));
    EXPECT_EQ(readFile(root + "/..Notizen.txt"), "notes");
    runTask(repo->renameItem(true, root + "/Ordner ü", "Ordner ö"));
    EXPECT_EQ(readFile(root + "/Ordner ö/tief/inner.txt"), "inner");
    EXPECT_THROW(runTask(repo->renameItem(false, root + "/missing", "x")), FileSystemError);

    // Move replaces a file of the same name; moving onto itself loses nothing.
    writeFile(root + "/Reports/report.pdf", "old");
    const auto moved = runTask(repo->moveFile(root + "/report.pdf", root + "/Reports"));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->id, root + "/Reports/report.pdf");
    EXPECT_EQ(readFile(moved->id), "pdf");
    EXPECT_FALSE(QFileInfo::exists(root + "/report.pdf"));
    // Moving replaces a file of the same name, and here that file is the source. Removing the
    // target first would destroy the only copy, so the content is read again below.
    EXPECT_EQ(runTask(repo->moveFile(moved->id, root + "/Reports"))->id, moved->id);
    EXPECT_EQ(readFile(moved->id), "pdf");

    // Copy answers the copy; copying onto itself is refused.
    const auto copied = runTask(repo->copyFile(nullptr, *moved, root, "ignored"));
    ASSERT_TRUE(copied);
    EXPECT_EQ(readFile(root + "/report.pdf"), "pdf");
    EXPECT_EQ(readFile(moved->id), "pdf");
    // The source already lies in Reports, so source and target are the same file. Unlike a move
    // this raises, and the check below shows that the file was not emptied on the way.
    EXPECT_THROW(runTask(repo->copyFile(nullptr, *moved, root + "/Reports", "")), FileSystemError);
    EXPECT_EQ(readFile(moved->id), "pdf");

    // Delete removes a folder with its content; a missing entry raises.
    runTask(repo->deleteItem(root + "/Ordner ö", true));
    EXPECT_FALSE(QFileInfo::exists(root + "/Ordner ö"));
    EXPECT_THROW(runTask(repo->deleteItem(root + "/Ordner ö", true)), FileSystemError);
}

// Uploads report their failures through the progress callback and answer an empty optional, so
// each check looks at the result and at the reported error together.
TEST_F(LocalRepositoryTest, UploadsIntoTheFolderOnly) {
    const QString source = tmp.path() + "/outside.txt";
    writeFile(source, "uploaded");
    const FileManagerDirectory target = folder("Reports");
    std::vector<std::optional<ActionException>> errors;
    // Called once per upload with done set: a local copy reports its end, with 100 or 0, and no
    // steps in between. The collected errors give both the number of calls and the outcome.
    const UploadProgress progress = [&errors](double p, bool done,
                                              const std::optional<ActionException>& e) {
        EXPECT_TRUE(done);
        EXPECT_TRUE(p == 100 || p == 0);
        errors.push_back(e);
    };
    const auto upload = [&](const QString& name, std::optional<FileManagerDirectory> dir) {
        // Cleared for each upload, so that errors.size() counts the reports of the latest one
        // only.
        errors.clear();
        return runTask(repo->uploadLocalFile(name, source, dir, {}, progress, nullptr, {}, nullptr,
                                             QString("batch"), false));
    };

    auto stored = upload("Bericht ä.txt", target);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->id, root + "/Reports/Bericht ä.txt");
    EXPECT_EQ(readFile(stored->id), "uploaded");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_FALSE(errors[0]);

    // A name from outside cannot leave the target folder.
    stored = upload("../../../escape.txt", target);
    ASSERT_TRUE(stored);
    // Only the folder is checked, not the exact name: what matters is that the three steps upwards
    // have no effect.
    EXPECT_EQ(QFileInfo(stored->id).absolutePath(), root + "/Reports");
    // ".." leaves no usable file name, so the upload is refused and reported instead of being
    // stored under an invented name.
    EXPECT_FALSE(upload("..", target));
    ASSERT_TRUE(errors.back());

    // No target folder: reported, nothing stored.
    EXPECT_FALSE(upload("x.txt", std::nullopt));
    ASSERT_EQ(errors.size(), 1u);
    ASSERT_TRUE(errors[0]);
    EXPECT_EQ(errors[0]->title(), ActionException::unknow("").title());

    // Name conflicts: nobody answering keeps the existing file, for a small source and for one
    // large enough to be looked up before it is copied; keep-as-copy finds a free name.
    writeFile(source, QByteArray(local::kUncheckedCopyBytes + 1, 'x'));
    EXPECT_FALSE(upload("Bericht ä.txt", target));
    ASSERT_EQ(errors.size(), 1u);
    ASSERT_TRUE(errors[0]);
    EXPECT_EQ(readFile(root + "/Reports/Bericht ä.txt"), "uploaded");
    writeFile(source, "second version");
    EXPECT_FALSE(upload("Bericht ä.txt", target));
    EXPECT_EQ(readFile(root + "/Reports/Bericht ä.txt"), "uploaded");
    // This repository gets someone who answers the question. `target` stays usable, since it is a
    // record with a path and is not tied to the repository that produced it.
    rebuild([](RepositoryServices& s) {
        s.askFileExists = [](std::optional<QString> batch, QString,
                             QString folderName) -> QCoro::Task<FileExistsOption> {
            // The batch name given to the upload arrives unchanged, and the folder is named by its
            // short name, not its path.
            EXPECT_EQ(batch, QString("batch"));
            EXPECT_EQ(folderName, "Reports");
            return
                []() -> QCoro::Task<FileExistsOption> { co_return FileExistsOption::keepAsCopy; }();
        };
    });
    stored = upload("Bericht ä.txt", target);
    ASSERT_TRUE(stored);
    // Bericht ä.txt is taken and no numbered copy exists yet, so the first free name has the
    // number 1.
    EXPECT_EQ(stored->name, "Bericht ä_1.txt");
    EXPECT_EQ(readFile(root + "/Reports/Bericht ä.txt"), "uploaded");

    // The upload queue's entry point stores into the given folder.
    AutoUploadRequest request;
    request.directory = target;
    request.filename = "auto.txt";
    request.localPath = source;
    request.onProgress = progress;
    EXPECT_EQ(runTask(repo->autoUploadLocalFile(request))->id, root + "/Reports/auto.txt");
}

// A local file is already where a download would put it, so the download methods answer the file's
// own path or its bytes. The rest covers previews and which programs and addresses may be opened.
TEST_F(LocalRepositoryTest, DownloadsPreviewsAndOpening) {
    const FileManagerFile notes = *runTask(repo->getFile(root + "/notes.txt"));
    std::optional<QString> reportedPath;
    // No copy is made: the requested target is ignored, and both the return value and the callback
    // name the library's own file.
    const QString answered = runTask(repo->downloadFile(
        notes, "/ignored/target",
        [&](double p, bool done, const std::optional<ActionException>&,
            const std::optional<QString>& path) {
            EXPECT_EQ(p, 100);
            EXPECT_TRUE(done);
            reportedPath = path;
        },
        nullptr));
    EXPECT_EQ(answered, notes.id);
    EXPECT_EQ(reportedPath, notes.id);

    QByteArray streamed;
    // The callback expects the full length of 5 at each call and the collected bytes must equal
    // "notes", so the content has to arrive in a single piece.
    runTask(repo->downloadFileStream(
        notes, [&](double p, bool done, qint64 total, qint64 length, const QByteArray& bytes) {
            EXPECT_EQ(p, 100);
            EXPECT_TRUE(done);
            EXPECT_EQ(total, 5);
            EXPECT_EQ(length, 5);
            streamed += bytes;
        }));
    EXPECT_EQ(streamed, "notes");

    EXPECT_EQ(runTask(repo->loadPreviewImage(notes.id))->localFile, notes.id);
    // rebuild() sets no previewAddress by default, so there is no service to ask and the answer is
    // empty, not an error.
    EXPECT_EQ(runTask(repo->loadPreviewUri(notes.id)), std::nullopt);

    struct Case {
        const char* name;
        bool uri;
        bool png;
    };
    // The kind follows from the extension in any case: "Csv" and "HEIC" count like their
    // small-letter forms. A name without an extension supports neither preview, and ".docx" is a
    // dot file with nothing before the dot, so it has none either.
    for (const Case& c : {Case{"Letter.docx", true, false}, Case{"table.Csv", true, false},
                          Case{"photo.png", false, true}, Case{"IMG.HEIC", false, true},
                          Case{"README", false, false}, Case{".docx", false, false}}) {
        FileManagerFile f = notes;
        f.name = c.name;
        EXPECT_EQ(repo->previewUriSupported(f), c.uri) << c.name;
        EXPECT_EQ(repo->previewPngSupported(f), c.png) << c.name;
    }

    // Opening hands the file to the system; a program only after the user agreed.
    QList<QUrl> opened;
    // The user's reply to each question from here on. The asker also records what it was asked
    // about.
    asker.answer = false;
    // Kept as a function of its own because every rebuild() starts from the defaults, so the later
    // repository for browser previews has to apply it again.
    const auto openers = [&](RepositoryServices& s) {
        s.openUrl = [&opened](const QUrl& url) {
            opened << url;
            return true;
        };
    };
    rebuild(openers);
    writeFile(root + "/setup.exe", "MZ");
    writeFile(root + "/run.sh", "#!/bin/sh");
    const FileManagerFile exe = *runTask(repo->getFile(root + "/setup.exe"));
    const FileManagerFile script = *runTask(repo->getFile(root + "/run.sh"));
    runTask(repo->openFile(notes, {}, nullptr));
    runTask(repo->openFile(exe, {}, nullptr));
    // notes.txt was opened without a question and setup.exe only asked about. With the answer no,
    // the program does not reach openUrl, so `opened` holds the text file alone.
    EXPECT_EQ(asker.asked, QStringList{"setup.exe"});
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(notes.id)});
    asker.answer = true;
    runTask(repo->openFile(script, {}, nullptr));
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last(), QUrl::fromLocalFile(script.id));

    // Browser previews open only web addresses.
    opened.clear();
    rebuild([&](RepositoryServices& s) {
        openers(s);
        s.previewAddress = [](QString, QString name) {
            // The name is handed over as a parameter for the same reason as in rebuild(): the
            // coroutine's frame keeps its own copy.
            return [](QString n) -> QCoro::Task<std::optional<QString>> {
                if (n == "notes.txt") co_return QString("https://preview.invalid/view?t=1");
                co_return QString("file:///etc/passwd");
            }(name);
        };
    });
    runTask(repo->openFileInBrowser(notes));
    runTask(repo->openFileInBrowser(exe));
    // Both calls return normally, but the file: address given for setup.exe is dropped, which
    // leaves the one web address.
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://preview.invalid/view?t=1")});

    // A desktop without a browser to start: said, not swallowed.
    rebuild([&](RepositoryServices& s) {
        // Returning false is how the system says that nothing could be started. The repository
        // must turn it into an exception.
        s.openUrl = [](const QUrl&) { return false; };
        s.previewAddress = [](QString, QString) {
            return []() -> QCoro::Task<std::optional<QString>> {
                co_return QString("https://preview.invalid/view?t=2");
            }();
        };
    });
    // Written as try and catch instead of EXPECT_THROW, because the text of the exception is
    // checked as well. ADD_FAILURE is reached only if nothing was raised.
    try {
        runTask(repo->openFileInBrowser(notes));
        ADD_FAILURE() << "no browser, and nothing said";
    } catch (const ActionException& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), tr("file_manager.open_browser_failed"));
    }
    // No program opens the file: said as well; a program the user declined to start is no
    // failure.
    try {
        runTask(repo->openFile(notes, {}, nullptr));
        ADD_FAILURE() << "not opened, and nothing said";
    } catch (const ActionException& e) {
        EXPECT_EQ(e.message(), tr("notifications.open_failed"));
    }
    asker.answer = false;
    // openUrl would still return false here, but after the user's no it is not called, so there is
    // nothing to report.
    EXPECT_NO_THROW(runTask(repo->openFile(exe, {}, nullptr)));
}

#ifdef Q_OS_UNIX
namespace {

// Every entry below `folder` without following links: its path and what it is (a file's
// content, a link's target).
std::map<QString, QString> treeOf(const QString& folder) {
    namespace fs = std::filesystem;
    // A map sorts by path, so two snapshots can be compared directly whatever order the disk
    // returns the entries in. Times and permissions are not part of it.
    std::map<QString, QString> tree;
    for (const auto& entry :
         fs::recursive_directory_iterator(QFile::encodeName(folder).toStdString())) {
        const QString path = QFile::decodeName(entry.path().c_str());
        // Links must be tested first, because is_directory() and is_regular_file() look at a
        // link's target. The tree's pipe falls through to "other" and is not opened, as reading a
        // pipe without a writer would block the test.
        if (entry.is_symlink())
            tree[path] = "link to " + QFile::decodeName(fs::read_symlink(entry.path()).c_str());
        else if (entry.is_directory())
            tree[path] = "folder";
        else if (entry.is_regular_file())
            tree[path] = QString::fromUtf8(readFile(path));
        else
            tree[path] = "other";
    }
    return tree;
}

}  // namespace

// Ids from outside (a drag, a deep link, a stored tab, another connection) are checked against
// the library's folder before anything changes.
TEST_F(LocalRepositoryTest, IdsOutsideTheLibraryChangeNothing) {
    const QString outside = tmp.path() + "/Außen";
    QDir().mkpath(outside + "/tief");
    writeFile(outside + "/fremd.txt", "foreign");
    writeFile(outside + "/tief/innen.txt", "deep");
    // A sibling whose name starts with the library's name.
    writeFile(root + "2/prefix.txt", "sibling");
    // Two links inside the library lead out of it, one to a folder and one to a file. Their paths
    // look like library paths, so only resolving them shows where they end.
    QFile::link(outside, root + "/zum Außen");
    QFile::link(outside + "/fremd.txt", root + "/fremd-link.txt");
    // Built directly from the disk, because the repository's own look-up gives no record for a
    // file outside the library.
    const FileManagerFile foreign =
        local::fileRecord(outside + "/fremd.txt", *local::status(outside + "/fremd.txt"));
    // The id is spelled as a path inside the library but leads to the foreign file, so a check on
    // the text alone would accept it.
    FileManagerFile throughLink = foreign;
    throughLink.id = root + "/fremd-link.txt";
    const FileManagerDirectory outsideFolder =
        local::folderRecord(outside, *local::status(outside));
    FileManagerDirectory linkedFolder = outsideFolder;
    linkedFolder.id = root + "/zum Außen";
    linkedFolder.path = linkedFolder.id;
    const FileManagerFile notes = *runTask(repo->getFile(root + "/notes.txt"));

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    LocalRepository& r = *repo;
    // The ids leave the library in different ways: plainly, by "..", through a link, by a sibling
    // with the same beginning, or as a relative path. The library's own folder is refused as well.
    // With "/." behind it a link's path means the folder it leads to, not the link.
    const Case cases[] = {
        {"delete outside", [&] { runTask(r.deleteItem(outside + "/fremd.txt", false)); }},
        {"delete by ..", [&] { runTask(r.deleteItem(root + "/../Außen/fremd.txt", false)); }},
        {"delete through a link", [&] { runTask(r.deleteItem(root + "/zum Außen/tief", true)); }},
        {"delete in a sibling", [&] { runTask(r.deleteItem(root + "2/prefix.txt", false)); }},
        {"delete relative", [&] { runTask(r.deleteItem("Bibliothek Ä/notes.txt", false)); }},
        {"delete the library", [&] { runTask(r.deleteItem(root, true)); }},
        {"delete the library by ..", [&] { runTask(r.deleteItem(root + "/Reports/..", true)); }},
        {"delete a link's folder by .",
         [&] { runTask(r.deleteItem(root + "/zum Außen/.", true)); }},
        {"rename outside", [&] { runTask(r.renameItem(false, outside + "/fremd.txt", "x.txt")); }},
        {"rename through a link",
         [&] { runTask(r.renameItem(false, root + "/zum Außen/fremd.txt", "x.txt")); }},
        {"move out", [&] { runTask(r.moveFile(root + "/notes.txt", outside)); }},
        {"move out through a link",
         [&] { runTask(r.moveFile(root + "/notes.txt", root + "/zum Außen")); }},
        {"move in from outside",
         [&] { runTask(r.moveFile(outside + "/fremd.txt", root + "/Reports")); }},
        {"move in by ..",
         [&] { runTask(r.moveFile(root + "/../Außen/fremd.txt", root + "/Reports")); }},
        {"copy out", [&] { runTask(r.copyFile(&r, notes, outside, "")); }},
        {"copy in from outside", [&] { runTask(r.copyFile(&r, foreign, root, "")); }},
        {"copy a link to an outside file",
         [&] { runTask(r.copyFile(&r, throughLink, root + "/Reports", "")); }},
        {"new folder outside", [&] { runTask(r.createDirectory("neu", outsideFolder)); }},
        {"new folder through a link", [&] { runTask(r.createDirectory("neu", linkedFolder)); }},
    };
    // Taken from the whole temporary folder, so a change inside the library, outside it or in the
    // sibling is noticed.
    const auto before = treeOf(tmp.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.change(), ActionException);
        // Compared after every case, so that a change is reported under the case that caused it.
        EXPECT_EQ(treeOf(tmp.path()), before);
    }

    // Uploads report the refusal instead of raising.
    std::optional<ActionException> reported;
    // The source is a valid file of the library; only the target folder is wrong, so the refusal
    // has to come from checking the target.
    EXPECT_FALSE(runTask(repo->uploadLocalFile(
        "up.txt", root + "/notes.txt", linkedFolder, {},
        [&](double, bool, const auto& e) { reported = e; }, nullptr, {}, nullptr, std::nullopt,
        true)));
    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->title(), tr("file_manager.outside_library.title"));
    // The message names the path as the caller gave it, not the place the link leads to, so the
    // user can recognise it.
    EXPECT_TRUE(reported->message().contains(root + "/zum Außen"))
        << reported->message().toStdString();
    EXPECT_EQ(treeOf(tmp.path()), before);
}

// Nor is anything read, opened or sent to the preview service for an id from outside: a deep
// link or a stored tab could name any file of the computer.
TEST_F(LocalRepositoryTest, IdsOutsideTheLibraryAreNeitherReadNorOpened) {
    const QString outside = tmp.path() + "/Außen";
    writeFile(outside + "/fremd.txt", "foreign");
    QFile::link(outside + "/fremd.txt", root + "/fremd-link.txt");
    QList<QUrl> opened;
    QStringList previewed;
    // Both exits are replaced by recorders: whatever would be handed to the system or to the
    // preview service ends up in these two lists.
    rebuild([&](RepositoryServices& s) {
        s.openUrl = [&opened](const QUrl& url) {
            opened << url;
            return true;
        };
        s.previewAddress = [&previewed](QString path, QString) {
            previewed << path;
            return []() -> QCoro::Task<std::optional<QString>> {
                co_return QString("https://preview.invalid/view");
            }();
        };
    });
    const FileManagerFile notes = *runTask(repo->getFile(root + "/notes.txt"));
    for (const QString& id :
         {outside + "/fremd.txt", root + "/../Außen/fremd.txt", root + "/fremd-link.txt"}) {
        SCOPED_TRACE(id.toStdString());
        // A valid record with just the id and name exchanged, so that nothing but the id can cause
        // the refusal.
        FileManagerFile foreign = notes;
        foreign.id = id;
        foreign.name = QFileInfo(id).fileName();
        EXPECT_EQ(runTask(repo->getFile(id)), std::nullopt);
        EXPECT_EQ(runTask(repo->getFileById(id)), std::nullopt);
        EXPECT_EQ(repo->localPathOf(foreign), std::nullopt);
        // Raising is not sufficient if bytes were already passed on before, so they are collected
        // and must be empty.
        QByteArray streamed;
        EXPECT_THROW(
            runTask(repo->downloadFileStream(foreign, [&](double, bool, qint64, qint64,
                                                          const QByteArray& b) { streamed += b; })),
            ActionException);
        EXPECT_TRUE(streamed.isEmpty());
        EXPECT_THROW(runTask(repo->downloadFileTemp(foreign, {}, nullptr)), ActionException);
        EXPECT_THROW(runTask(repo->downloadFile(foreign, "/ignored", {}, nullptr)),
                     ActionException);
        EXPECT_THROW(runTask(repo->openFile(foreign, {}, nullptr)), ActionException);
        EXPECT_THROW(runTask(repo->loadPreviewImage(id)), ActionException);
        EXPECT_THROW(runTask(repo->loadPreviewUri(id)), ActionException);
        EXPECT_THROW(runTask(repo->openFileInBrowser(foreign)), ActionException);
    }
    // Checked after all three ids, since an exception could also be raised after a file was opened
    // or its path sent.
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(previewed.isEmpty());
    // A file of the library is served as before.
    EXPECT_EQ(repo->localPathOf(notes), notes.id);
    // The library's own file serves as the temporary download too, so a caller must not treat this
    // path as a throwaway copy.
    EXPECT_EQ(runTask(repo->downloadFileTemp(notes, {}, nullptr)).path, notes.id);
    runTask(repo->openFile(notes, {}, nullptr));
    EXPECT_EQ(runTask(repo->loadPreviewUri(notes.id)), QString("https://preview.invalid/view"));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(notes.id)});
    // The one entry comes from loadPreviewUri(); opening the file with the system does not contact
    // the preview service.
    EXPECT_EQ(previewed.size(), 1);
}

// The counterpart to the refusals: ids are judged by where they lead, so unusual spellings that
// end inside the library keep working.
TEST_F(LocalRepositoryTest, IdsThatResolveInsideTheLibraryAreServed) {
    const QString outside = tmp.path() + "/Außen";
    writeFile(outside + "/fremd.txt", "foreign");
    QFile::link(outside + "/fremd.txt", root + "/fremd-link.txt");
    QFile::link(root + "/Reports", root + "/zu Reports");

    // A ".." that stays inside, and a link that leads to a folder of the library.
    runTask(repo->deleteItem(root + "/Reports/../notes.txt", false));
    EXPECT_FALSE(QFileInfo::exists(root + "/notes.txt"));
    const auto moved = runTask(repo->moveFile(root + "/report.pdf", root + "/zu Reports"));
    ASSERT_TRUE(moved);
    // The answer keeps the caller's spelling through the link, while the file itself lies in
    // Reports, as the next check shows.
    EXPECT_EQ(moved->id, root + "/zu Reports/report.pdf");
    EXPECT_EQ(readFile(root + "/Reports/report.pdf"), "pdf");
    const auto made = runTask(repo->createDirectory("Neu", folder("zu Reports")));
    EXPECT_EQ(made.id, root + "/zu Reports/Neu");
    EXPECT_TRUE(QFileInfo(root + "/Reports/Neu").isDir());

    // A link inside the library is the library's entry: renamed and deleted as a link.
    runTask(repo->renameItem(false, root + "/fremd-link.txt", "umbenannt.txt"));
    EXPECT_TRUE(QFileInfo(root + "/umbenannt.txt").isSymLink());
    runTask(repo->deleteItem(root + "/umbenannt.txt", false));
    // Asks for the link itself. exists() follows a link and would say nothing about one whose
    // target is missing.
    EXPECT_FALSE(QFileInfo(root + "/umbenannt.txt").isSymLink());
    EXPECT_EQ(readFile(outside + "/fremd.txt"), "foreign");

    // A copy into another local library is checked against that library's folder.
    QDir().mkpath(tmp.path() + "/Zweite");
    DocumentLibraryInfo second;
    second.lib.id = tmp.path() + "/Zweite";
    LocalRepository other(second, TenantInfo{});
    const FileManagerFile report = *runTask(repo->getFile(root + "/Reports/report.pdf"));
    // The source is checked against the library it comes from and the target against the library
    // of the repository passed in.
    EXPECT_EQ(runTask(repo->copyFile(&other, report, second.lib.id, second.lib.id))->id,
              second.lib.id + "/report.pdf");
    // The folder `root` belongs to the first library, but the copy goes to `other`, whose bounds
    // do not include it. The next line is the reverse case.
    EXPECT_THROW(runTask(repo->copyFile(&other, report, root, second.lib.id)), ActionException);
    EXPECT_THROW(runTask(repo->copyFile(repo.get(), report, second.lib.id, "")), ActionException);
}

// "link/" makes the system follow the link: deleting it must still remove the link alone.
TEST_F(LocalRepositoryTest, DeletingALinkRemovesTheLinkWhateverItsSpelling) {
    const QString elsewhere = tmp.path() + "/anderswo";
    struct Case {
        const char* spelling;  // appended to the link's path
        const char* target;    // "out": a folder outside the library, "in": the library's Reports
    };
    // "out" and "in" are both needed: a link to the library's own Reports passes every check on
    // bounds, so only the handling of the trailing slashes protects that folder's content.
    const Case cases[] = {{"", "out"}, {"/", "out"}, {"//", "out"}, {"/", "in"}, {"//", "in"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " \"" + c.spelling + "\"");
        QDir().mkpath(elsewhere + "/unter");
        writeFile(elsewhere + "/bleibt.txt", "kept");
        writeFile(root + "/Reports/bleibt.txt", "kept");
        const QString target = std::string(c.target) == "out" ? elsewhere : root + "/Reports";
        const QString link = root + "/Ordner ü/link-to-elsewhere";
        // Each round makes the link anew under the same path, so this also fails if the round
        // before left it behind.
        ASSERT_TRUE(QFile::link(target, link));
        const auto before = treeOf(target);
        runTask(repo->deleteItem(link + c.spelling, true));
        // Both questions are needed: isSymLink() notices a link even when its target is gone, and
        // exists() notices anything else left under that path.
        EXPECT_FALSE(QFileInfo(link).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(link));
        EXPECT_EQ(treeOf(target), before) << "the linked folder keeps its content";
    }
}
#endif

// A copy appears whole under its name or not at all: a new name and a replaced file hold the
// source's bytes and permissions, and no temporary entry is left in the folder.
TEST_F(LocalRepositoryTest, CopiesAppearWholeWithTheSourcesPermissions) {
    const QString big = root + "/big.bin";
    // 3 MiB and 17 bytes, so the length is no multiple of the usual block sizes and a lost
    // remainder would show.
    QByteArray bytes(3 * 1024 * 1024 + 17, 'b');
    // Marks the start of each 4096-byte block with its number, which wraps after 256 blocks.
    // Blocks that are exchanged or left out then change the content, which identical bytes would
    // hide.
    for (int i = 0; i < bytes.size(); i += 4096) bytes[i] = char(i / 4096);
    writeFile(big, bytes);
#ifdef Q_OS_UNIX
    ::chmod(QFile::encodeName(big).constData(), 0640);
#endif
    const FileManagerFile source = *runTask(repo->getFile(big));
    const QString into = root + "/Reports";
    // Longer than the 5 bytes that replace it, so remains of the old text would show up behind
    // "notes" if the file were overwritten in place.
    writeFile(into + "/notes.txt", "old and longer than the new one");
    const FileManagerFile notes = *runTask(repo->getFile(root + "/notes.txt"));
    for (const FileManagerFile& file : {source, notes}) {
        SCOPED_TRACE(file.name.toStdString());
        const auto copied = runTask(repo->copyFile(nullptr, file, into, ""));
        ASSERT_TRUE(copied);
        EXPECT_EQ(copied->id, into + "/" + file.name);
        EXPECT_EQ(copied->size, file.size);
        EXPECT_EQ(readFile(copied->id), readFile(file.id));
        // big.bin has the mode 0640 on Unix, so permissions merely taken from the defaults for new
        // files are likely to differ.
        EXPECT_EQ(QFileInfo(copied->id).permissions(), QFileInfo(file.id).permissions());
    }
    // Hidden entries are included because a temporary file might have a name with a leading dot.
    EXPECT_EQ(QDir(into).entryList(QDir::Files | QDir::Hidden),
              QStringList({"big.bin", "notes.txt"}));

    // An upload over its own source keeps it; one under a new name copies it.
    const FileManagerDirectory reports = folder("Reports");
    const auto upload = [&](const QString& name, const QString& from) {
        return runTask(repo->uploadLocalFile(name, from, reports, {}, {}, nullptr, {}, nullptr,
                                             std::nullopt, true));
    };
    // Source and target are the same file. Opening it for writing first would empty it before a
    // byte is read, so the size and the content are both checked.
    EXPECT_EQ(upload("big.bin", into + "/big.bin")->size, bytes.size());
    EXPECT_EQ(readFile(into + "/big.bin"), bytes);
    EXPECT_EQ(upload("again.bin", into + "/big.bin")->size, bytes.size());
    EXPECT_EQ(readFile(into + "/again.bin"), bytes);
    EXPECT_EQ(QDir(into).entryList(QDir::Files | QDir::Hidden),
              QStringList({"again.bin", "big.bin", "notes.txt"}));
}

// A library whose folder is named through a link: its own ids are served under that name,
// ids of the folder beside it are not.
TEST_F(LocalRepositoryTest, ALibraryNamedThroughALinkKeepsItsBounds) {
    const QString linked = tmp.path() + "/zur Bibliothek";
    ASSERT_TRUE(QFile::link(root, linked));
    writeFile(tmp.path() + "/neben.txt", "beside");
    DocumentLibraryInfo info;
    info.lib.id = linked;
    LocalRepository through(info, TenantInfo{});
    const auto notes = runTask(through.getFile(linked + "/notes.txt"));
    ASSERT_TRUE(notes);
    const auto copied = runTask(through.copyFile(nullptr, *notes, linked + "/Reports", ""));
    ASSERT_TRUE(copied);
    // Ids keep the name of the link, not the resolved folder, so a caller can compare them with
    // the library's id.
    EXPECT_EQ(copied->id, linked + "/Reports/notes.txt");
    EXPECT_EQ(readFile(root + "/Reports/notes.txt"), "notes");
    // The link leads to the real library folder, which lies directly in the temporary folder.
    // Cutting ".." from the text and letting the system follow the link therefore both end at the
    // file beside the library.
    EXPECT_FALSE(runTask(through.getFile(linked + "/../neben.txt")));
    EXPECT_FALSE(runTask(through.getFile(tmp.path() + "/neben.txt")));
    EXPECT_THROW(runTask(through.copyFile(nullptr, *notes, tmp.path(), "")), ActionException);
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/notes.txt"));
}

#ifdef Q_OS_UNIX
namespace {

// Reads the process's own descriptor list. Reading it needs a descriptor too, so the number is
// useful only compared with another call. Where /proc does not exist the result is 0 each time and
// the comparison says nothing.
int openDescriptors() {
    return int(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

}  // namespace

// While a paste holds the folders open, files are reached by their names from the open
// folders: every answer and every bound stays that of the way by path, and the folders close
// when the hold ends.
TEST_F(LocalRepositoryTest, FoldersHeldOpenKeepTheAnswersAndTheBounds) {
    const QString outside = tmp.path() + "/Außen";
    writeFile(outside + "/fremd.txt", "foreign");
    QFile::link(outside + "/fremd.txt", root + "/fremd-link.txt");
    QFile::link(outside, root + "/zum Außen");
    // A backslash belongs to the name: "a\b" is one entry of the library folder.
    writeFile(root + "/a/b", "the wrong file");
    writeFile(root + "/a\\b", "the right file");
    // Taken before the hold begins, as the number to which the count must return.
    const int descriptorsBefore = openDescriptors();
    // The hold lasts as long as this object lives. Everything up to reset() below runs with the
    // folders held open.
    auto hold = repo->holdFolders();
    ASSERT_TRUE(hold);

    const FileManagerFile notes = *runTask(repo->getFile(root + "/notes.txt"));
    FileManagerFile link = notes;
    link.id = root + "/fremd-link.txt";
    link.name = "fremd-link.txt";
    EXPECT_FALSE(runTask(repo->getFile(root + "/Reports/frei.txt")));
    EXPECT_FALSE(runTask(repo->getFile(root + "/fremd-link.txt")));
    // notes.txt in the library folder is found by the same call, so it is the folder's link
    // leading outside that makes this one answer nothing.
    EXPECT_FALSE(runTask(repo->checkIfFileWithNameExists(root + "/zum Außen", "fremd.txt")));
    EXPECT_TRUE(runTask(repo->checkIfFileWithNameExists(root, "notes.txt")));
    EXPECT_EQ(repo->localPathOf(notes), notes.id);
    EXPECT_EQ(repo->localPathOf(link), std::nullopt);

    const auto before = treeOf(tmp.path());
    LocalRepository& r = *repo;
    EXPECT_THROW(runTask(r.copyFile(&r, link, root + "/Reports", "")), ActionException);
    EXPECT_THROW(runTask(r.copyFile(&r, notes, root + "/zum Außen", "")), ActionException);
    EXPECT_THROW(runTask(r.copyFile(&r, notes, outside, "")), ActionException);
    std::optional<ActionException> reported;
    FileManagerDirectory linked = folder("Reports");
    // Only the id is changed and the path still says Reports, so the refusal shows that the target
    // is taken from the id.
    linked.id = root + "/zum Außen";
    EXPECT_FALSE(runTask(r.uploadLocalFile(
        "up.txt", notes.id, linked, {}, [&](double, bool, const auto& e) { reported = e; }, nullptr,
        {}, nullptr, std::nullopt, false)));
    EXPECT_TRUE(reported);
    EXPECT_EQ(treeOf(tmp.path()), before);

    FileManagerFile backslash = notes;
    backslash.id = root + "/a\\b";
    backslash.name = "a\\b";
    const auto copied = runTask(r.copyFile(&r, backslash, root + "/Reports", ""));
    ASSERT_TRUE(copied);
    // Turning backslashes into separators, as on Windows, would open the file b in folder a and
    // copy "the wrong file".
    EXPECT_EQ(readFile(copied->id), "the right file");

    // The held folder swapped for a link that leads outside: nothing lands there.
    ASSERT_TRUE(runTask(r.copyFile(&r, notes, root + "/Reports", "")));
    // The folder moves to another name and a link to the outside takes its place: the path stays
    // the same but now leads out of the library.
    ASSERT_TRUE(QDir(root).rename("Reports", "Reports alt"));
    ASSERT_TRUE(QFile::link(outside, root + "/Reports"));
    const auto outsideBefore = treeOf(outside);
    const FileManagerFile report = *runTask(r.getFile(root + "/report.pdf"));
    // Two outcomes are accepted: the copy is refused, or it lands in the folder that was held, now
    // called "Reports alt". The check behind it demands only that the outside folder is unchanged.
    try {
        runTask(r.copyFile(&r, report, root + "/Reports", ""));
    } catch (const ActionException&) {
    }
    EXPECT_EQ(treeOf(outside), outsideBefore);

    // Ended by hand, because otherwise the folders would still be open when the descriptors are
    // counted.
    hold.reset();
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
}
#endif
