// What dropped paths become, and dropped items without a file location.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>

#include "features/smart_upload/utils/smart_upload_intake.h"

using namespace corvanta;

namespace {

// Gives each test its own temporary folder with two empty files and one subfolder, deleted with
// the fixture.
class DropIntakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Opening for writing is what creates the file; it stays empty, as the checks never look
        // at content.
        QFile a(dir.filePath("a.pdf"));
        ASSERT_TRUE(a.open(QIODevice::WriteOnly));
        QFile b(dir.filePath("b.pdf"));
        ASSERT_TRUE(b.open(QIODevice::WriteOnly));
        ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    }
    // Only builds the path and does not ask whether it exists, so it also serves for the missing
    // "gone.pdf".
    QString at(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(DropIntakeTest, FoldersGoToThePlainUploadOnlyWithATab) {
    struct Case {
        const char* name;
        QStringList paths;
        bool tab;
        // The braces in the table follow the member order: plain upload, smart upload, whether the
        // plain one is offered, skipped names.
        DropPlan expected;
    };
    const QString a = at("a.pdf"), b = at("b.pdf"), folder = at("folder"), gone = at("gone.pdf");
    // The same paths appear with and without a tab where the tab decides, so a row pair shows its
    // effect: folder and file go whole to the plain upload with it, while without it the folder is
    // skipped.
    const std::vector<Case> cases{
        {"one file, tab: smart upload offering the plain one", {a}, true, {{}, {a}, true, {}}},
        {"one file, no tab: no plain upload offered", {a}, false, {{}, {a}, false, {}}},
        {"folder and file, tab: plain upload of both",
         {folder, a},
         true,
         {{folder, a}, {}, false, {}}},
        {"folder and file, no tab: the folder skipped",
         {folder, a},
         false,
         {{}, {a}, false, {"folder"}}},
        {"only a folder, no tab: nothing to upload", {folder}, false, {{}, {}, false, {"folder"}}},
        {"a missing file is named, the rest goes on",
         {a, gone, b},
         true,
         {{}, {a, b}, true, {"gone.pdf"}}},
        {"a relative path is refused", {"a.pdf"}, true, {{}, {}, false, {"a.pdf"}}},
        {"control characters are refused", {a + "\n"}, false, {{}, {}, false, {"a.pdf\n"}}},
        {"a missing path beside a folder does not reach the plain upload",
         {folder, gone},
         true,
         {{folder}, {}, false, {"gone.pdf"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares whole plans, so the order inside the lists counts and no path may turn up in a
        // second list.
        EXPECT_EQ(planDroppedPaths(c.paths, c.tab), c.expected);
    }
}

TEST_F(DropIntakeTest, AVirtualFileIsCopiedIntoAFolderOfItsOwnUnderItsBaseName) {
    QMimeData attachment;
    attachment.setData("application/pdf", "%PDF-1.4 body");
    attachment.setText("..\\..\\invoice.pdf");  // the sender's name, with a path in it
    const auto first = virtualFileOf(attachment);
    // The same data a second time, to show that equal names do not meet in one folder.
    const auto second = virtualFileOf(attachment);
    ASSERT_TRUE(first && second);
    // Backslashes are cut on every platform, also where the file system allows them in names.
    EXPECT_EQ(QFileInfo(*first).fileName(), "invoice.pdf");
    EXPECT_NE(QFileInfo(*first).path(), QFileInfo(*second).path()) << "a fresh folder per drop";
    EXPECT_NE(QFileInfo(*first).path(), QDir::tempPath());
    QFile copy(*first);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "%PDF-1.4 body");

    QMimeData unnamed;
    // No text means no name to take over. Only the start is checked below, because the suffix
    // comes from the MIME database.
    unnamed.setData("message/rfc822", "Subject: x\r\n\r\nbody");
    const auto mail = virtualFileOf(unnamed);
    ASSERT_TRUE(mail);
    EXPECT_TRUE(QFileInfo(*mail).fileName().startsWith("dropped file"));

    QMimeData text;
    text.setText("just a line of text");
    EXPECT_FALSE(virtualFileOf(text)) << "dragged text is no file";
    QMimeData files;
    // Holds a location and content at once; the location wins and no copy is made.
    files.setUrls({QUrl::fromLocalFile(at("a.pdf"))});
    files.setData("application/pdf", "x");
    EXPECT_FALSE(virtualFileOf(files)) << "file locations are taken as paths";
    // The copies lie outside the fixture's folder and nothing else deletes them, so the test does.
    for (const auto& p : {first, second, mail}) QDir(QFileInfo(*p).path()).removeRecursively();
}
