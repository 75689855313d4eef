/*
 * Drives a cubit against a fake repository and fake services to check what adding, creating,
 * deleting and renaming items leaves in the shown listing. A test first puts a folder into the
 * repository and navigates to it, then calls an operation and compares ids, names, errors, signals
 * or recorded calls. Additions are queued behind a lock and hand back no task, so their results
 * are polled for. Gates in the fake repository hold a call open, which lets a test act or look
 * while that call is still unanswered.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "utils/clock.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

// The cubit is given the services, the clock and a plain pointer to the store, so these members
// have to outlive it. `store` refers to a member of `temp` and therefore has to be declared behind
// it.
class ItemOperationsTest : public testing::Test {
protected:
    SystemClock clock;
    test::TempHydratedStore temp;
    std::shared_ptr<CorvantaHydratedStorage>& store = temp.store;
    FakeServices services;
    std::shared_ptr<FakeRepository> repo = std::make_shared<FakeRepository>();
    std::unique_ptr<FileManagerCubit> cubit;

    void SetUp() override {
        cubit = std::make_unique<FileManagerCubit>(
            repo, "tab1", ListingEnvironment{services, clock, store.get()});
    }
    void TearDown() override { cubit.reset(); }
    // Stores the folder in the repository before navigating, because the listing ends up being the
    // repository's answer and not the record passed to `navigateTo`. Showing the same id again
    // overwrites the stored folder, which gives a case its starting listing back.
    void show(FileManagerDirectory folder) {
        repo->folders[folder.id] = folder;
        runTask(cubit->navigateTo(folder));
    }
    // A trailing `*` stands for `isNew`, so one comparison covers both the order and the marking.
    QStringList fileNames() const {
        QStringList out;
        for (const auto& f : cubit->state().dir()->files)
            out << f.id + (f.isNew ? QStringLiteral("*") : QString());
        return out;
    }
    QStringList folderNames() const {
        QStringList out;
        for (const auto& d : cubit->state().dir()->directories)
            out << d.id + (d.isNew ? QStringLiteral("*") : QString());
        return out;
    }
};

}  // namespace

TEST_F(ItemOperationsTest, AddFileKeepsLocalAdditionsAheadAndReplacesById) {
    struct Case {
        const char* name;
        std::vector<FileManagerFile> listed;
        std::vector<FileManagerFile> added;
        QStringList expected;
    };
    // Replacing X in X*, Y*, a leaves one other local addition, Y, so X goes in at index 1 and the
    // result is Y*, X*, a. In a, X*, b the local X follows a loaded file; that takes the branch
    // which rebuilds the whole list, and adding Y gives X*, Y*, a, b.
    const Case cases[] = {
        {"after the other new files",
         {makeFile("X", "A", true), makeFile("a"), makeFile("b")},
         {makeFile("Y")},
         {"X*", "Y*", "a", "b"}},
        {"again: same list, newer record",
         {makeFile("X", "A", true), makeFile("a"), makeFile("b")},
         {makeFile("Y"), makeFile("Y")},
         {"X*", "Y*", "a", "b"}},
        {"replaces a loaded file", {makeFile("a"), makeFile("b")}, {makeFile("a")}, {"a*", "b"}},
        {"replaces a new file, behind the other new ones",
         {makeFile("X", "A", true), makeFile("Y", "A", true), makeFile("a")},
         {makeFile("X")},
         {"Y*", "X*", "a"}},
        {"a stored listing with a new file among loaded ones",
         {makeFile("a"), makeFile("X", "A", true), makeFile("b")},
         {makeFile("Y")},
         {"X*", "Y*", "a", "b"}},
        {"of another folder", {makeFile("a")}, {makeFile("z", "OTHER")}, {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show(makeFolder("A", c.listed));
        // `addFile` returns nothing to wait for and may still be queued on the lock, hence the
        // polling below.
        for (const auto& f : c.added) cubit->addFile(f, false);
        EXPECT_TRUE(waitUntil([&] { return fileNames() == c.expected; }))
            << fileNames().join(",").toStdString();
    }
    // additions apply in call order under the lock, and only a reload flag loads tags
    show(makeFolder("A", {makeFile("a")}));
    // Showing the folder may already have asked for tags, so the checks count from here and not
    // from zero.
    const auto requests = services.tagRequests.size();
    auto newer = makeFile("n");
    newer.name = "second";
    cubit->addFile(makeFile("n"), false);
    cubit->addFile(newer, false);
    ASSERT_TRUE(waitUntil([&] { return cubit->state().dir()->files[0].name == "second"; }));
    // "second" being listed means both additions have been applied; with the flag off nothing
    // follows that could still ask for tags.
    EXPECT_EQ(services.tagRequests.size(), requests);
    cubit->addFile(makeFile("m"), true);
    ASSERT_TRUE(waitUntil([&] { return services.tagRequests.size() == requests + 1; }));
}

// Files handed over together (a paste's batch) end as they would one after another.
TEST_F(ItemOperationsTest, AddFilesAtOnceEndsAsOneByOne) {
    // There is no expected list here: what the single additions produce is the expectation for the
    // batch.
    struct Case {
        const char* name;
        std::vector<FileManagerFile> listed;
        std::vector<FileManagerFile> added;
    };
    // Same id as the earlier Y but another name, so the surviving record can be told apart. From
    // X*, a with Y, Z and this one added, both ways end at X*, Z*, Y*, a, with the later record in
    // the place of Y.
    auto newer = makeFile("Y");
    newer.name = "newer";
    const Case cases[] = {
        {"behind the new files, in their order",
         {makeFile("X", "A", true), makeFile("a"), makeFile("b")},
         {makeFile("Y"), makeFile("Z"), makeFile("W")}},
        {"an id twice: the later record in its place",
         {makeFile("X", "A", true), makeFile("a")},
         {makeFile("Y"), makeFile("Z"), newer}},
        {"replacing loaded and new files",
         {makeFile("X", "A", true), makeFile("V", "A", true), makeFile("a"), makeFile("b")},
         {makeFile("b"), makeFile("X"), makeFile("c")}},
        {"a stored listing with new files among loaded ones",
         {makeFile("a"), makeFile("X", "A", true), makeFile("b")},
         {makeFile("Y"), makeFile("a")}},
        {"some of another folder",
         {makeFile("a")},
         {makeFile("z", "OTHER"), makeFile("y"), makeFile("x", "OTHER")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show(makeFolder("A", c.listed));
        for (const auto& f : c.added) cubit->addFile(f, false);
        // Additions apply in call order: once the last one of the folder is listed, all are.
        const FileManagerFile& last =
            c.added.back().parentId == "A" ? c.added.back() : c.added[c.added.size() - 2];
        // All three fields are needed. An id given twice is listed as soon as its first record
        // arrives, and only the name shows that the later one did; a loaded file that gets
        // replaced is there from the start, and only `isNew` tells that its addition has been
        // applied.
        ASSERT_TRUE(waitUntil([&] {
            for (const auto& f : cubit->state().dir()->files)
                if (f.id == last.id && f.name == last.name && f.isNew) return true;
            return false;
        }));
        const QStringList oneByOne = fileNames();
        QStringList oneByOneNames;
        for (const auto& f : cubit->state().dir()->files) oneByOneNames << f.name;
        show(makeFolder("A", c.listed));
        cubit->addFiles(c.added, false);
        EXPECT_TRUE(waitUntil([&] { return fileNames() == oneByOne; }))
            << fileNames().join(",").toStdString() << " against "
            << oneByOne.join(",").toStdString();
        // Equal ids do not show which of two records with the same id was kept; the names do.
        QStringList names;
        for (const auto& f : cubit->state().dir()->files) names << f.name;
        EXPECT_EQ(names, oneByOneNames);
    }
}

TEST_F(ItemOperationsTest, AddDirectoryAlwaysLoadsTags) {
    // The folder needs a file: without tag keys no lookup would be sent and the count below could
    // not rise.
    show(makeFolder("A", {makeFile("a")}));
    const auto requests = services.tagRequests.size();
    // A folder with another parent is dropped. The total of exactly one more request at the end
    // also shows that this call asked for no tags.
    cubit->addDirectory(makeFolder("sub", {}, QString("OTHER")));
    EXPECT_TRUE(cubit->state().dir()->directories.empty());
    cubit->addDirectory(makeFolder("sub", {}, QString("A")));
    // Checked without waiting, since `addDirectory` changes the state before it returns and does
    // not take the lock used for files.
    EXPECT_EQ(folderNames(), QStringList{"sub*"});
    ASSERT_TRUE(waitUntil([&] { return services.tagRequests.size() == requests + 1; }));
}

TEST_F(ItemOperationsTest, CreateDirectoryListsItFirstOrSetsTheError) {
    auto folder = makeFolder("A");
    folder.directories = {makeFolder("a"), makeFolder("b")};
    show(folder);
    runTask(cubit->createDirectory("new"));
    // A created folder goes to index 0 and, unlike one passed to `addDirectory`, is not marked
    // new, so it carries no `*`.
    EXPECT_EQ(folderNames(), (QStringList{"new", "a", "b"}));
    EXPECT_EQ(repo->calls.back().id, "A");

    repo->failing.insert("create");
    runTask(cubit->createDirectory("other"));
    EXPECT_EQ(folderNames(), (QStringList{"new", "a", "b"}));
    EXPECT_TRUE(cubit->state().hasError);
    EXPECT_EQ(cubit->state().exceptionCode, 403);
    EXPECT_EQ(cubit->state().errorMessage, "denied");
    // This failure comes without a code, so the 403 of the one before must not remain in the
    // state.
    repo->failing = {"createOther"};
    runTask(cubit->createDirectory("other"));
    EXPECT_EQ(cubit->state().exceptionCode, std::nullopt);
    EXPECT_EQ(cubit->state().errorMessage, "broken");
}

TEST_F(ItemOperationsTest, DeleteItemsReportsFailuresAndListsThoseItemsAgain) {
    auto folder = makeFolder("A", {makeFile("f1"), makeFile("f2"), makeFile("f3")});
    folder.directories = {makeFolder("d1")};
    show(folder);
    cubit->setSelected({"d1"}, {"f1", "f2"});
    repo->failing.insert("f2");
    // Files are deleted before folders and one at a time, so holding f1 stops the whole run at its
    // first call.
    repo->gates.hold("f1");
    QSignalSpy failed(cubit.get(), &FileManagerCubit::deleteFailed);
    // `deleteItems` starts the run without awaiting it and so finishes although f1 is held.
    // "unlisted" is in no listing but still has to reach the repository.
    runTask(cubit->deleteItems({"d1", "unlisted"}, {"f1", "f2"}));
    // the listing changed at once, before any deletion answered
    EXPECT_EQ(fileNames(), QStringList{"f3"});
    EXPECT_TRUE(folderNames().isEmpty());
    EXPECT_EQ(cubit->state().selectedFiles, IdList{});
    EXPECT_EQ(failed.count(), 0);
    repo->gates.release("f1");
    // Counted without waiting, so releasing f1 has to carry the run through to its end.
    ASSERT_EQ(failed.count(), 1);
    // f1 and f2 were at positions 0 and 1. As f1 stays deleted, f2 moves up by one and returns at
    // 1 - 1 = 0, ahead of f3.
    EXPECT_EQ(fileNames(), (QStringList{"f2", "f3"}));
    EXPECT_EQ(failed.at(0).at(1).toStringList(), QStringList{"f2"});
    EXPECT_EQ(failed.at(0).at(2).toString(), "delete failed");
    QStringList order;
    for (const auto& c : repo->calls)
        if (c.op.startsWith("delete")) order << c.op + ":" + c.id;
    EXPECT_EQ(order, (QStringList{"deleteFile:f1", "deleteFile:f2", "deleteFolder:d1",
                                  "deleteFolder:unlisted"}));
}

TEST_F(ItemOperationsTest, RefreshItemRenamesInPlaceOrReportsAMissingId) {
    show(makeFolder("A", {makeFile("a"), makeFile("b")}));
    const auto before = cubit->state().dir()->files[1];
    runTask(cubit->refreshItem(false, "b", "renamed.txt"));
    auto after = cubit->state().dir()->files[1];
    EXPECT_EQ(after.name, "renamed.txt");
    // With the old name put back, the comparison proves that no other field changed.
    after.name = before.name;
    EXPECT_EQ(after, before);
    EXPECT_FALSE(cubit->state().hasError);
    // "b" is a file, but the flag makes the search run over the folders, so it is not found and
    // the listing stays as it was.
    runTask(cubit->refreshItem(true, "b", "x"));
    EXPECT_TRUE(cubit->state().hasError);
    EXPECT_EQ(cubit->state().dir()->files[1].name, "renamed.txt");
}

TEST_F(ItemOperationsTest, ALateCreatedFolderGoesOnlyIntoTheFolderItWasMadeIn) {
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        QString shown;
        QStringList expected;
    };
    // Creation runs alongside the listing requests, so a reload does not cancel it and the folder
    // still goes in. Navigating to B makes the parent check fail, and a listing that already has
    // the id keeps it from appearing twice. Once the holder is closed, the answer is dropped
    // without an error.
    const Case cases[] = {
        {"still shown", [] {}, "A", {"new", "a"}},
        {"another folder opened", [&] { runTask(cubit->navigateTo(makeFolder("B"))); }, "B", {}},
        {"reopened with a listing that holds it",
         [&] {
             repo->folders["A"].directories = {makeFolder("new"), makeFolder("a")};
             runTask(cubit->navigateTo(makeFolder("B")));
             runTask(cubit->navigateTo(makeFolder("A")));
         },
         "A",
         {"new", "a"}},
        {"reloaded without it", [&] { runTask(cubit->reload(false)); }, "A", {"new", "a"}},
        {"holder closed", [&] { cubit->close(); }, "A", {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh cubit gives each case an open holder with no history or error carried over.
        cubit = std::make_unique<FileManagerCubit>(
            repo, "tab1", ListingEnvironment{services, clock, store.get()});
        auto folder = makeFolder("A");
        folder.directories = {makeFolder("a")};
        show(folder);
        repo->gates.hold("create");
        // The task runs up to the held repository call right away, so the parent is fixed as A
        // before `meanwhile` changes anything.
        auto pending = cubit->createDirectory("new");
        c.meanwhile();
        repo->gates.release("create");
        runTask(std::move(pending));
        EXPECT_EQ(cubit->state().dir()->id, c.shown);
        EXPECT_EQ(folderNames(), c.expected);
        EXPECT_FALSE(cubit->state().hasError);
    }
}
