/*
 * Runs the download helpers on the real file system, with the system's temporary folder redirected
 * into a folder that vanishes with the test. The checks cover the folder's rights, the separation
 * of downloads, refusal of a planted link and the content digest.
 */
#include "utils/temporary_downloads.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "support/test_support.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace corvanta;
using corvanta::test::readFile;
using corvanta::test::writeFile;

namespace {

// Points the system's temporary folder at a folder of the test.
class TemporaryDownloadsTest : public testing::Test {
protected:
    QTemporaryDir tmp;
    // Read while the fixture is constructed, before `SetUp` replaces the variable.
    QByteArray oldTmp = qgetenv("TMPDIR");
    void SetUp() override { qputenv("TMPDIR", tmp.path().toUtf8()); }
    void TearDown() override { qputenv("TMPDIR", oldTmp); }
};

}  // namespace

TEST_F(TemporaryDownloadsTest, FolderIsPrivateAndEveryDownloadGetsItsOwnPath) {
    const QString folder = temporaryDownloadFolder();
    EXPECT_TRUE(folder.startsWith(tmp.path()));
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith("Corvanta"));
#ifdef Q_OS_UNIX
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    // The mask drops the file type bits that `st_mode` also carries.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
#endif

    const QString first = createTemporaryDownloadFile("Report: Q1?.pdf");
    const QString second = createTemporaryDownloadFile("Report: Q1?.pdf");
    EXPECT_NE(first, second);
    // The colon and the question mark are dropped, and both files keep the same name. Their paths
    // differ because each lies in its own sub-folder, not because a number was added.
    EXPECT_EQ(QFileInfo(first).fileName(), "Report Q1.pdf");
    EXPECT_EQ(QFileInfo(second).fileName(), "Report Q1.pdf");
    EXPECT_TRUE(QFileInfo(first).absolutePath().startsWith(folder + "/"));

    // A hostile name stays inside the download folder.
    for (const QString name : {"../../escape.txt", "..", "", "/etc/passwd"}) {
        const QString path = createTemporaryDownloadFile(name);
        // The slash at the end matters: without it, a sibling folder whose name merely begins with
        // the same text would pass.
        EXPECT_TRUE(QFileInfo(path).absoluteFilePath().startsWith(folder + "/"))
            << path.toStdString();
        EXPECT_FALSE(QFileInfo(path).fileName().isEmpty());
    }

    // Writing one download leaves the other one alone, and discarding removes its folder.
    writeFile(first, "one");
    writeFile(second, "two");
    EXPECT_EQ(readFile(first), "one");
    discardTemporaryDownloadFile(second);
    EXPECT_FALSE(QFileInfo::exists(second));
    // The sub-folder goes too because the file was the only thing in it; `rmdir` removes empty
    // folders only.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(second).absolutePath()));
    EXPECT_EQ(readFile(first), "one");
}

#ifdef Q_OS_UNIX
TEST_F(TemporaryDownloadsTest, RefusesAFolderThatIsNotPrivate) {
    // Another user's (or an attacker's) link in the shared temporary folder is never followed.
    const QString folder = tmp.path() + "/Corvanta-" + QString::number(::geteuid());
    QTemporaryDir elsewhere;
    // The link occupies the exact path the helper wants. `mkdir` then reports that it exists, and
    // `lstat` looks at the link itself instead of its target, so it does not count as a folder.
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder));
    EXPECT_THROW(temporaryDownloadFolder(), std::runtime_error);
    EXPECT_THROW(createTemporaryDownloadFile("a.txt"), std::runtime_error);
    // Shows that nothing was written through the link before the refusal.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());

    // Our own folder with loose rights is tightened.
    QFile::remove(folder);
    ASSERT_TRUE(QDir().mkdir(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    // The folder exists and is ours, so it is accepted, and its 0777 is cut to 0700 instead of
    // being refused.
    EXPECT_EQ(temporaryDownloadFolder(), folder);
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}
#endif

TEST_F(TemporaryDownloadsTest, ContentHashIsBase64OfMd5) {
    const QString path = tmp.filePath("content.txt");
    writeFile(path, "hello");
    EXPECT_EQ(fileContentHash(path), QString("XUFAKrxLKna5cZ2REBfFkg=="));
    writeFile(path, "");
    // An empty file still has a digest, which keeps it distinct from the nullopt of a file that
    // cannot be opened.
    EXPECT_EQ(fileContentHash(path), QString("1B2M2Y8AsgTpgAmY7PhCfg=="));
    EXPECT_EQ(fileContentHash(tmp.filePath("missing")), std::nullopt);
}
