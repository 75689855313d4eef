// Cuts between real folders and the fake remote storage while the service misbehaves: every
// fault fails its item with the service's message, keeps the source and ends the paste.
#include <gtest/gtest.h>

#include "features/file_manager/cubit/copy_action/paste_test_fixture.h"
#include "support/fake_remote_storage.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

class PasteFaultTest : public PasteFixture {
protected:
    FakeRemoteServer server;

    std::shared_ptr<FakeRemoteRepository> remote(
        std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        DocumentLibraryInfo info;
        info.lib.id = "remote-library";
        info.lib.name = "Remote";
        info.tenantId = "remote";
        // Chunks of 4 bytes: every test file takes a few.
        return std::make_shared<FakeRemoteRepository>(info, server.baseUrl(), timeout, 4);
    }
};

// Sizes matter for the chunk faults: "alpha" and "x-ray" have 5 bytes and "yankee" 6, so with
// 4-byte chunks each takes two.
const Tree kFiles = {
    {"a.txt", "alpha"},  {"Folder/x.txt", "x-ray"}, {"Folder/deep/y.txt", "yankee"},
    {"Many/1.txt", "1"}, {"Many/2.txt", "2"},       {"Many/3.txt", "3"},
    {"Many/4.txt", "4"}, {"Many/5.txt", "5"}};

}  // namespace

// Runs each case on freshly written files: opens a tab on both sides, cuts the items, switches the
// fault on and pastes. Then it compares what is left of the source and checks the failed items and
// that the queue has ended.
TEST_F(PasteFaultTest, EveryFaultKeepsTheCutsSourceListsTheFailureAndEndsThePaste) {
    struct Case {
        const char* name;
        // Sets the one misbehaviour of the case on the server's faults, which were reset before.
        std::function<void(RemoteFaults&)> fault;
        // The remote side is the source (else the target).
        bool fromRemote;
        QStringList items;
        // What is left of the source afterwards.
        Tree source;
        // The failed items and a part of each one's message.
        std::vector<std::pair<QString, QString>> failed;
        // Only the slow answer shortens this: with 300 ms against an answer held back for 3000 ms,
        // the request gives up long before the service replies.
        std::chrono::milliseconds timeout = std::chrono::seconds(5);
    };
    // Upload faults need the remote side as the target; faults of downloads, deletes and listings
    // need it as the source, because a cut reads, lists and deletes there. A broken listing is
    // reported under the folder's name, "Many", since the failure belongs to no single file.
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
             // The cut is settled file by file: x.txt was stored whole and leaves the source,
             // while y.txt lost its second chunk and stays.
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
        const QString local = dir.path() + "/L";
        // One server serves all cases, so files and faults of the previous case must go before the
        // new tree is written.
        QDir(server.storageRoot()).removeRecursively();
        QDir().mkpath(server.storageRoot());
        server.resetFaults();
        writeTree(c.fromRemote ? server.storageRoot() : local, kFiles);
        // With a remote source nothing has created the local folder yet; with a local one this
        // changes nothing.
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
            // Created through the service itself, which works only because the case's fault is not
            // yet on.
            runTask(remoteLib->createDirectory("in", std::nullopt));
            targetTab = tabShowing(remoteLib, "in");
        }
        // The listings are read before the service turns bad.
        take(sourceTab, CopyActionType::cut, c.items);
        // Set after the cut, so the fault can hit only the paste and not the preparation.
        c.fault(server.faults);
        runTask(clipboard->runPasteAction(targetTab));

        Tree left = readTree(c.fromRemote ? server.storageRoot() : local);
        for (auto it = left.begin(); it != left.end();)
            it = it->first.startsWith("in/") ? left.erase(it) : std::next(it);
        // Compares the whole tree, so a source file lost beside the failed one shows up as well as
        // the failed one itself.
        EXPECT_EQ(treeText(left), treeText(c.source));
        const PasteAction entry = lastPaste();
        EXPECT_TRUE(entry.finished());
        // An assertion rather than an expectation: the loop below indexes both lists by the same
        // position and needs equal lengths.
        ASSERT_EQ(entry.failedOperations.size(), c.failed.size());
        for (std::size_t i = 0; i < c.failed.size(); ++i) {
            EXPECT_EQ(entry.failedOperations[i].name, c.failed[i].first);
            EXPECT_TRUE(entry.failedOperations[i].error.message().contains(c.failed[i].second))
                << entry.failedOperations[i].error.message().toStdString();
        }
        // The failure must also end the entry in the queue, since one active entry would keep this
        // false.
        EXPECT_TRUE(queue.state().finished);
        // Nothing of a failed file stays behind in the temporary folder.
        sourceTab.reset();
        targetTab.reset();
    }
}
