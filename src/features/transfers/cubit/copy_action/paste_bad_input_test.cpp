// Pastes of items that a service or the disk could hand over: hostile names, repeated ids, deep
// trees, empty files, a source tab closed while the paste runs.
#include <gtest/gtest.h>

#include "features/transfers/cubit/copy_action/paste_test_fixture.h"
#include "support/fake_remote_storage.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

class PasteBadInputTest : public PasteFixture {
protected:
    FakeRemoteServer server;

    std::shared_ptr<FakeRemoteRepository> remote() {
        DocumentLibraryInfo info;
        info.lib.id = "remote-library";
        info.lib.name = "Remote";
        info.tenantId = "remote";
        return std::make_shared<FakeRemoteRepository>(info, server.baseUrl(),
                                                      std::chrono::seconds(5), 4);
    }
    // Every file below `root` outside the folder `except` (relative to root).
    static Tree outside(const QString& root, const QString& except) {
        Tree all = readTree(root);
        for (auto it = all.begin(); it != all.end();)
            it = it->first.startsWith(except + "/") ? all.erase(it) : std::next(it);
        return all;
    }
};

}  // namespace

// Names a service may answer never pick a local path: what is stored lands inside the target
// folder or the item fails with a message, and the paste goes on with the next item. The same
// file handed over twice is stored once per name, never lost.
TEST_F(PasteBadInputTest, HostileNamesAndRepeatedIdsStayInsideTheTarget) {
    const QStringList names = {"..",
                               "a/b",
                               "C:\\x",
                               "../../escape.txt",
                               QString("ctl") + QChar(1) + QChar(0x1f) + ".txt",
                               QString(300, 'n'),
                               "plain.txt"};
    for (const bool across : {false, true}) {
        SCOPED_TRACE(across ? "across" : "within");
        QTemporaryDir dir;
        const QString a = dir.path() + "/A", c = dir.path() + "/C";
        writeTree(a, {{"src/plain.txt", "bytes"}});
        QDir().mkpath(c + "/in");
        auto libA = localLibrary(a, "pc1");
        auto libC = localLibrary(c, across ? "pc2" : "pc1");
        auto sourceTab = tabShowing(libA, a + "/src");
        const FileManagerFile real = sourceTab->state().dir()->files.at(0);
        std::vector<FileManagerFile> files;
        for (const QString& name : names) {
            FileManagerFile f = real;
            f.name = name;
            files.push_back(f);
        }
        clipboard->copyToClipboard(CopyActionType::copy, files, sourceTab);
        auto targetTab = tabShowing(libC, c + "/in");
        runTask(clipboard->runPasteAction(targetTab));

        // Nothing outside the target folder changed, the source included.
        EXPECT_EQ(treeText(outside(dir.path(), "C/in")), treeText({{"A/src/plain.txt", "bytes"}}));
        const Tree stored = readTree(c + "/in");
        EXPECT_EQ(stored.count("plain.txt"), 1u);
        for (const auto& [path, bytes] : stored) {
            EXPECT_FALSE(path.contains('/')) << path.toStdString();
            EXPECT_EQ(bytes, "bytes");
        }
        const PasteAction entry = lastPaste();
        EXPECT_TRUE(entry.finished());
        for (const auto& f : entry.failedOperations)
            EXPECT_FALSE(f.error.message().isEmpty()) << f.name.toStdString();
        EXPECT_TRUE(queue.state().finished);
    }
}

// A tree 200 levels deep is copied whole, within the connection and across.
TEST_F(PasteBadInputTest, ATreeTwoHundredLevelsDeepIsCopiedWhole) {
    for (const bool across : {false, true}) {
        SCOPED_TRACE(across ? "across" : "within");
        QTemporaryDir dir;
        const QString a = dir.path() + "/A", c = dir.path() + "/C";
        QString deep = "src/top";
        for (int i = 0; i < 199; ++i) deep += "/d";
        writeTree(a, {{deep + "/bottom.txt", "deep"}, {"src/top/first.txt", "first"}});
        QDir().mkpath(c);
        auto libA = localLibrary(a, "pc1");
        auto libC = localLibrary(c, across ? "pc2" : "pc1");
        auto sourceTab = tabShowing(libA, a + "/src");
        take(sourceTab, CopyActionType::cut, {"top"});
        auto targetTab = tabShowing(libC, c);
        runTask(clipboard->runPasteAction(targetTab));

        EXPECT_EQ(treeText(readTree(c)),
                  treeText({{deep.mid(4) + "/bottom.txt", "deep"}, {"top/first.txt", "first"}}));
        EXPECT_FALSE(QFileInfo::exists(a + "/src/top"));
        EXPECT_TRUE(lastPaste().failedOperations.empty());
    }
}

// An empty file streams no bytes either way and is stored empty, not failed.
TEST_F(PasteBadInputTest, AnEmptyFileIsStoredEmptyBothWays) {
    QTemporaryDir dir;
    const QString local = dir.path() + "/L";
    writeTree(local, {{"empty.txt", ""}});
    auto localLib = localLibrary(local, "pc1");
    auto remoteLib = remote();
    runTask(remoteLib->createDirectory("in", std::nullopt));

    take(tabShowing(localLib, local), CopyActionType::cut, {"empty.txt"});
    runTask(clipboard->runPasteAction(tabShowing(remoteLib, "in")));
    EXPECT_EQ(treeText(readTree(server.storageRoot())), treeText({{"in/empty.txt", ""}}));
    EXPECT_TRUE(lastPaste().failedOperations.empty());
    EXPECT_FALSE(QFile::exists(local + "/empty.txt"));

    QDir().mkpath(local + "/back");
    take(tabShowing(remoteLib, "in"), CopyActionType::copy, {"empty.txt"});
    runTask(clipboard->runPasteAction(tabShowing(localLib, local + "/back")));
    EXPECT_EQ(treeText(readTree(local)), treeText({{"back/empty.txt", ""}}));
    EXPECT_TRUE(lastPaste().failedOperations.empty());
}

// The source tab closes while its files travel: every file arrives, the cut's sources go only
// once stored, and the closed tab is left alone.
TEST_F(PasteBadInputTest, ASourceTabClosedMidPasteLosesNothing) {
    QTemporaryDir dir;
    const QString local = dir.path() + "/L";
    const Tree files = {{"1.txt", "one"}, {"2.txt", "two"}, {"3.txt", "three"}};
    writeTree(local, files);
    auto localLib = localLibrary(local, "pc1");
    auto remoteLib = remote();
    runTask(remoteLib->createDirectory("in", std::nullopt));
    auto sourceTab = tabShowing(localLib, local);
    take(sourceTab, CopyActionType::cut, {"1.txt", "2.txt", "3.txt"});
    auto targetTab = tabShowing(remoteLib, "in");

    auto paste = clipboard->runPasteAction(targetTab);
    // The first upload is under way; the tab goes.
    sourceTab->close();
    sourceTab.reset();
    runTask(std::move(paste));

    Tree expected;
    for (const auto& [name, bytes] : files) expected["in/" + name] = bytes;
    EXPECT_EQ(treeText(readTree(server.storageRoot())), treeText(expected));
    EXPECT_TRUE(readTree(local).empty());
    EXPECT_TRUE(lastPaste().failedOperations.empty());
    EXPECT_TRUE(lastPaste().finished());
}
