// Cuts between real folders and the fake remote storage while the service misbehaves: every
// fault fails its item with the service's message, keeps the source and ends the paste.
#include <gtest/gtest.h>

#include "features/transfers/cubit/copy_action/paste_test_fixture.h"
#include "support/fake_remote_storage.h"
#include "utils/temporary_downloads.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

class PasteFaultTest : public PasteFixture {
protected:
    FakeRemoteServer server;

    // Empties the service and makes it behave; answers the case's local library folder.
    QString freshStorage(const QTemporaryDir& dir) {
        QDir(server.storageRoot()).removeRecursively();
        QDir().mkpath(server.storageRoot());
        server.resetFaults();
        return dir.path() + "/L";
    }

    // Every file in this process's work folder of transfers.
    static QStringList workFiles() {
        QStringList out;
        QDirIterator it(transferWorkFolder(), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) out << it.next();
        out.sort();
        return out;
    }

    std::shared_ptr<FakeRemoteRepository> remote(
        std::chrono::milliseconds timeout = std::chrono::seconds(5),
        bool storesBytesUnchanged = true) {
        DocumentLibraryInfo info;
        info.lib.id = "remote-library";
        info.lib.name = "Remote";
        info.tenantId = "remote";
        // Chunks of 4 bytes: every test file takes a few.
        return std::make_shared<FakeRemoteRepository>(info, server.baseUrl(), timeout, 4,
                                                      storesBytesUnchanged);
    }
};

const Tree kFiles = {
    {"a.txt", "alpha"},  {"Folder/x.txt", "x-ray"}, {"Folder/deep/y.txt", "yankee"},
    {"Many/1.txt", "1"}, {"Many/2.txt", "2"},       {"Many/3.txt", "3"},
    {"Many/4.txt", "4"}, {"Many/5.txt", "5"}};

}  // namespace

TEST_F(PasteFaultTest, EveryFaultKeepsTheCutsSourceListsTheFailureAndEndsThePaste) {
    struct Case {
        const char* name;
        std::function<void(RemoteFaults&)> fault;
        // The remote side is the source (else the target).
        bool fromRemote;
        QStringList items;
        // What is left of the source afterwards.
        Tree source;
        // The failed items and a part of each one's message.
        std::vector<std::pair<QString, QString>> failed;
        std::chrono::milliseconds timeout = std::chrono::seconds(5);
    };
    const Case cases[] = {
        {"500 on a chunk",
         [](RemoteFaults& f) { f.failChunk = 1; },
         false,
         {"a.txt"},
         kFiles,
         {{"a.txt", "The chunk could not be stored"}}},
        {"429 with Retry-After",
         [](RemoteFaults& f) { f.throttleChunks = true; },
         false,
         {"a.txt"},
         kFiles,
         {{"a.txt", "Too many requests"}}},
        {"a cut whose upload stores nothing keeps its source",
         [](RemoteFaults& f) { f.uploadsStoreNothing = true; },
         false,
         {"a.txt"},
         kFiles,
         {{"a.txt", "An error occured"}}},
        {"a folder cut with one failed file keeps its sources",
         // x.txt takes chunks 1 and 2, y.txt 3 and 4.
         [](RemoteFaults& f) { f.failChunk = 4; },
         false,
         {"Folder"},
         [] {
             Tree t = kFiles;
             t.erase("Folder/x.txt");
             return t;
         }(),
         {{"y.txt", "The chunk could not be stored"}}},
        {"a dropped connection mid-download",
         [](RemoteFaults& f) { f.dropDownloads = true; },
         true,
         {"a.txt"},
         kFiles,
         {{"a.txt", ""}}},
        {"a refused delete",
         [](RemoteFaults& f) { f.refuseDeletes = true; },
         true,
         {"a.txt"},
         kFiles,
         {{"a.txt", "Deleting is not allowed here"}}},
        {"a repeating next link",
         [](RemoteFaults& f) { f.repeatNextLink = true; },
         true,
         {"Many"},
         kFiles,
         {{"Many", "repeats itself"}}},
        {"a slow answer",
         [](RemoteFaults& f) { f.slowAnswers = std::chrono::milliseconds(3000); },
         true,
         {"a.txt"},
         kFiles,
         {{"a.txt", ""}},
         std::chrono::milliseconds(300)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString local = freshStorage(dir);
        writeTree(c.fromRemote ? server.storageRoot() : local, kFiles);
        QDir().mkpath(local);
        auto localLib = localLibrary(local, "pc1");
        auto remoteLib = remote(c.timeout);
        std::shared_ptr<FileManagerCubit> sourceTab, targetTab;
        if (c.fromRemote) {
            sourceTab = tabShowing(remoteLib, "root", true);
            QDir().mkpath(local + "/in");
            targetTab = tabShowing(localLib, local + "/in");
        } else {
            sourceTab = tabShowing(localLib, local);
            runTask(remoteLib->createDirectory("in", std::nullopt));
            targetTab = tabShowing(remoteLib, "in");
        }
        // The listings are read before the service turns bad.
        take(sourceTab, CopyActionType::cut, c.items);
        c.fault(server.faults);
        const QStringList workBefore = workFiles();
        runTask(clipboard->runPasteAction(targetTab));

        Tree left = readTree(c.fromRemote ? server.storageRoot() : local);
        for (auto it = left.begin(); it != left.end();)
            it = it->first.startsWith("in/") ? left.erase(it) : std::next(it);
        EXPECT_EQ(treeText(left), treeText(c.source));
        const PasteAction entry = lastPaste();
        EXPECT_TRUE(entry.finished());
        ASSERT_EQ(entry.failedOperations.size(), c.failed.size());
        for (std::size_t i = 0; i < c.failed.size(); ++i) {
            EXPECT_EQ(entry.failedOperations[i].name, c.failed[i].first);
            EXPECT_TRUE(entry.failedOperations[i].error.message().contains(c.failed[i].second))
                << entry.failedOperations[i].error.message().toStdString();
        }
        EXPECT_TRUE(queue.state().finished);
        // Nothing of a failed file stays behind: not its download in the work folder, not a
        // partial copy in the target.
        EXPECT_EQ(workFiles(), workBefore);
        const Tree arrived = readTree(c.fromRemote ? local + "/in" : server.storageRoot() + "/in");
        for (const auto& [item, message] : c.failed) {
            // A refused delete fails its item after the copy arrived.
            if (message.startsWith("Deleting")) continue;
            for (const auto& [path, bytes] : arrived)
                EXPECT_FALSE(path == item || path.endsWith("/" + item)) << path.toStdString();
        }
        sourceTab.reset();
        targetTab.reset();
    }
}

// A cut deletes its source only once the stored copy is confirmed: by its size where the service
// keeps the bytes as sent, measured against the bytes sent and not the listing's figure (0 or out
// of date); by its presence where the service writes into what it stores.
TEST_F(PasteFaultTest, AStoredCopyIsConfirmedByWhatWasSentAndHowTheServiceStores) {
    struct Case {
        const char* name;
        // The file was empty when the tab listed it.
        bool listedEmpty;
        int storedSizeChange;
        bool storesBytesUnchanged;
        // The failure's words; empty: the cut succeeds.
        QString failure;
    };
    const Case cases[] = {
        {"the listing said 0 bytes", true, 0, true, ""},
        {"a service that writes into the file it stores", false, 40, false, ""},
        {"a service that lost bytes", false, -2, true, "instead of"},
        {"the listing out of date and bytes lost", true, -2, true, "instead of"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString local = freshStorage(dir);
        writeTree(local, {{"a.txt", c.listedEmpty ? "" : "alpha"}});
        auto localLib = localLibrary(local, "pc1");
        auto remoteLib = remote(std::chrono::seconds(5), c.storesBytesUnchanged);
        runTask(remoteLib->createDirectory("in", std::nullopt));
        auto sourceTab = tabShowing(localLib, local);
        auto targetTab = tabShowing(remoteLib, "in");
        take(sourceTab, CopyActionType::cut, {"a.txt"});
        writeFile(local + "/a.txt", "alpha");
        server.faults.storedSizeChange = c.storedSizeChange;
        runTask(clipboard->runPasteAction(targetTab));

        const PasteAction entry = lastPaste();
        EXPECT_TRUE(entry.finished());
        EXPECT_EQ(QFileInfo::exists(local + "/a.txt"), !c.failure.isEmpty());
        if (c.failure.isEmpty()) {
            EXPECT_TRUE(entry.failedOperations.empty());
            EXPECT_TRUE(readFile(server.storageRoot() + "/in/a.txt").startsWith("alpha"));
        } else {
            ASSERT_EQ(entry.failedOperations.size(), 1u);
            EXPECT_TRUE(entry.failedOperations[0].error.message().contains(c.failure))
                << entry.failedOperations[0].error.message().toStdString();
        }
    }
}
