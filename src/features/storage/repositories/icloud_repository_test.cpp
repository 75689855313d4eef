// The iCloud folder repository on a real temporary tree: what it lists differently from the local
// library, its root, paths and previews, and the access it asks for before each listing.
#include "features/storage/repositories/icloud_repository.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>
#include <stdexcept>

#include "features/storage/repositories/repository_errors.h"
#include "support/test_support.h"

using namespace corvanta;
using corvanta::test::runTask;
using corvanta::test::writeFile;

namespace {

// Stands in for the platform: both methods write to one list, so a test can check their order as
// well as their arguments.
class RecordingAccess : public IICloudFolderAccess {
public:
    QStringList calls;
    // When set, loadBookmark still records its call and then raises, so startAccess is not
    // reached.
    bool failBookmark = false;
    QCoro::Task<void> loadBookmark() override {
        calls << QStringLiteral("bookmark");
        if (failBookmark) throw std::runtime_error("no bookmark");
        co_return;
    }
    QCoro::Task<bool> startAccess(QString folderPath) override {
        calls << QStringLiteral("access ") + folderPath;
        co_return false;  // refused access is no error
    }
};

// Sorted, because the order of a listing is not what these tests check.
QStringList namesOf(const auto& items) {
    QStringList out;
    for (const auto& item : items) out << item.name;
    out.sort();
    return out;
}

// Each test gets a fresh tree and a repository on it. tmp is declared first and so destroyed last:
// the repository is gone before the tree is removed.
class ICloudRepositoryTest : public testing::Test {
protected:
    QTemporaryDir tmp;
    QString root;
    std::shared_ptr<RecordingAccess> access = std::make_shared<RecordingAccess>();
    std::unique_ptr<ICloudRepository> repo;

    void SetUp() override {
        root = tmp.path() + "/iCloud Drive";
        QDir().mkpath(root + "/Photos/Urlaub");
        // Present on the disk but absent from the names the first test expects, so a listing that
        // shows it fails.
        writeFile(root + "/.DS_Store", "x");
        writeFile(root + "/notes.txt", "notes");
        writeFile(root + "/~$draft.docx", "lock");
        writeFile(root + "/Photos/beach.jpg", "jpg");
        DocumentLibraryInfo info;
        info.lib.id = root;
        TenantInfo connection;
        connection.key = QString(ConnectionKey::iCloud);
        connection.tenantId = "iCloud/pc1";
        repo = std::make_unique<ICloudRepository>(info, connection, RepositoryServices{}, access);
    }
};

}  // namespace

TEST_F(ICloudRepositoryTest, ListsLikeALocalFolderButKeepsLockFilesAndAsksForAccessFirst) {
    const FileManagerDirectory rootFolder = runTask(repo->getRoot());
    EXPECT_EQ(rootFolder.name, "My Drive");
    EXPECT_TRUE(rootFolder.isRoot);
    EXPECT_EQ(rootFolder.id, root);
    EXPECT_EQ(namesOf(rootFolder.files), (QStringList{"notes.txt", "~$draft.docx"}));
    EXPECT_EQ(namesOf(rootFolder.directories), QStringList{"Photos"});
    // getRoot asks for access before it checks the folder, then fillFolder loads the bookmark and
    // asks again: three calls in all.
    EXPECT_EQ(access->calls, (QStringList{"access " + root, "bookmark", "access " + root}));

    access->calls.clear();
    const FileManagerDirectory photos = rootFolder.directories.at(0);
    // BEA finds beach.jpg, so case does not count, and Urlaub, the one subfolder, drops out.
    const FileManagerDirectory filled = runTask(repo->getDirectory(photos, {}, QString("BEA")));
    EXPECT_EQ(namesOf(filled.files), QStringList{"beach.jpg"});
    EXPECT_TRUE(filled.directories.empty()) << "the filter applies to folders too";
    // Listing a subfolder asks once, for that subfolder's path and not the library's.
    EXPECT_EQ(access->calls, (QStringList{"bookmark", "access " + root + "/Photos"}));

    // The bookmark's error must reach the caller, not end in an empty or partial folder.
    access->failBookmark = true;
    EXPECT_THROW(runTask(repo->getDirectory(photos)), std::runtime_error);
}

TEST_F(ICloudRepositoryTest, PathsPreviewsAndWhatItDoesNotOffer) {
    EXPECT_EQ(repo->pathComponents(root + "/A/B", false), (QStringList{"A", "B"}));
    // The library's path deeper down is a folder's own name, not the library.
    EXPECT_EQ(repo->pathComponents(root + "/x" + root, false),
              QStringList{"x"} + root.split('/', Qt::SkipEmptyParts));

    const auto byPath = runTask(repo->getDirectoryByPath({"Photos", "Urlaub"}));
    ASSERT_TRUE(byPath);
    EXPECT_EQ(byPath->id, root + "/Photos/Urlaub");
    EXPECT_FALSE(byPath->isRoot);
    EXPECT_FALSE(runTask(repo->getDirectoryByPath({"missing"})));

    // The parent passed in is the root, but the new folder must not carry its isRoot mark.
    const auto made = runTask(repo->createDirectory("Neu", runTask(repo->getRoot())));
    EXPECT_EQ(made.id, root + "/Neu");
    EXPECT_FALSE(made.isRoot);

    // The library folder's name holds a space, so comparing the parsed path shows that the address
    // leads back to the same file.
    const QUrl preview(*runTask(repo->loadPreviewUri(root + "/notes.txt")));
    EXPECT_EQ(preview.scheme(), "file");
    EXPECT_TRUE(preview.host().isEmpty());
    EXPECT_EQ(preview.path(), root + "/notes.txt");
    FileManagerFile notes;
    notes.id = root + "/notes.txt";
    notes.name = "notes.txt";
    EXPECT_FALSE(repo->previewUriSupported(notes));

    EXPECT_THROW(runTask(repo->moveFile(notes.id, root + "/Photos")), UnsupportedOperationError);
    EXPECT_THROW(runTask(repo->getRecycleBin(root)), UnsupportedOperationError);
    // Unlike the two calls above, this one must complete quietly.
    EXPECT_NO_THROW(runTask(repo->deleteSharingLink("link", notes.id)));
}
