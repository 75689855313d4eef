/*
 * Drives a FileManagerCubit against fakes and checks the state it publishes and the requests it
 * makes. A test fills the fake repository and services, builds a cubit through the fixture, runs
 * its tasks to their end and then reads state() and the recorded calls. Gates hold back a chosen
 * answer until the test releases it, which fixes the order in which competing answers arrive. The
 * fake clock stands in for waiting when delayed writes to the hydrated store are checked. Tags
 * arrive apart from the listing, so tests that need them wait on the state after the navigation
 * has finished.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "features/transfers/cubit/upload/upload_file_cubit.h"
#include "support/fake_clock.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "utils/backend/models/back_end_document_type.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

class FileManagerCubitTest : public testing::Test {
protected:
    // First, so that it outlives every timer taken from it.
    FakeClock clock;
    test::TempHydratedStore temp;
    // An alias of the pointer inside temp, not a second owner: resetting or reassigning it
    // replaces temp's own store. It has to stay below temp, which must exist before it can be
    // bound.
    std::shared_ptr<CorvantaHydratedStorage>& store = temp.store;
    FakeServices services;
    // Shared rather than owned by the fixture alone, so a test can drop its own reference and
    // watch who still keeps the repository.
    std::shared_ptr<FakeRepository> repo = std::make_shared<FakeRepository>();

    // The cubit gets the store as a raw pointer, so it must be gone before a test resets the
    // store. Two holders with the same id use the same stored entry, which is how the persistence
    // tests restore a tab.
    std::unique_ptr<FileManagerCubit> holder(const QString& id = "tab1") {
        return std::make_unique<FileManagerCubit>(repo, id,
                                                  ListingEnvironment{services, clock, store.get()});
    }
};

QStringList ids(const DirectoryList& list) {
    QStringList out;
    for (const auto& d : list) out << d.id;
    return out;
}

// Gives an empty list both when no directory is set and when the directory has no files, so a
// comparison with an empty list cannot tell the two apart.
QStringList fileIds(const FileManagerState& s) {
    QStringList out;
    if (s.dir())
        for (const auto& f : s.dir()->files) out << f.id;
    return out;
}

}  // namespace

TEST_F(FileManagerCubitTest, HistoryKeepsForwardEntriesOnlyUntilANewFolderAndAtMostTwenty) {
    auto cubit = holder();
    for (const char* id : {"A", "B", "C"}) runTask(cubit->navigateTo(makeFolder(id)));
    EXPECT_EQ(ids(*cubit->state().navigationHistory), (QStringList{"A", "B", "C"}));
    // Stepping through history is not awaited here, so the test waits on the loading flag instead.
    // From A, B, C at index 2 this goes to B at index 1, and opening D then drops C and leaves A,
    // B, D at index 2.
    cubit->navigateInHistory(false);
    ASSERT_TRUE(waitUntil([&] { return !cubit->state().loading; }));
    EXPECT_EQ(cubit->state().navigationHistoryIndex, 1);
    EXPECT_EQ(cubit->state().dir()->id, "B");
    runTask(cubit->navigateTo(makeFolder("D")));
    EXPECT_EQ(ids(*cubit->state().navigationHistory), (QStringList{"A", "B", "D"}));
    EXPECT_EQ(cubit->state().navigationHistoryIndex, 2);
    // history entries carry no children
    repo->folders["E"] = makeFolder("E", {makeFile("x", "E")});
    runTask(cubit->navigateTo(makeFolder("E")));
    EXPECT_TRUE(cubit->state().navigationHistory->back().files.empty());
    EXPECT_EQ(cubit->state().dir()->files.size(), 1u);

    // The history holds A, B, D, E before the loop, and 21 more folders make 25 entries. Keeping
    // the last twenty drops those four and "0", so the front is "1", the back is "20" and the
    // index is 19.
    for (int i = 0; i < 21; ++i) runTask(cubit->navigateTo(makeFolder(QString::number(i))));
    EXPECT_EQ(cubit->state().navigationHistory->size(), 20u);
    EXPECT_EQ(cubit->state().navigationHistory->front().id, "1");
    EXPECT_EQ(cubit->state().navigationHistoryIndex, 19);

    // at the last index forward changes nothing
    const auto before = repo->calls.size();
    // The call count is taken beforehand so that a needless request shows up even if the state
    // ends up the same.
    cubit->navigateInHistory(true);
    EXPECT_EQ(repo->calls.size(), before);
    EXPECT_EQ(cubit->state().navigationHistoryIndex, 19);
}

TEST_F(FileManagerCubitTest, BreadcrumbCutsAtAKnownFolderAndAppendsAnUnknownOne) {
    auto cubit = holder();
    runTask(cubit->navigateToRoot());
    for (const char* id : {"A", "B", "C"}) runTask(cubit->navigateTo(makeFolder(id)));
    EXPECT_EQ(ids(*cubit->state().navigation), (QStringList{"root", "A", "B", "C"}));
    // Unlike the history, the breadcrumb is a path: reopening A cuts B and C behind it instead of
    // appending a second A. A freshly made folder with the same id is enough to match.
    runTask(cubit->navigateTo(makeFolder("A")));
    EXPECT_EQ(ids(*cubit->state().navigation), (QStringList{"root", "A"}));
    runTask(cubit->navigateTo(makeFolder("Z")));
    EXPECT_EQ(ids(*cubit->state().navigation), (QStringList{"root", "A", "Z"}));
}

TEST_F(FileManagerCubitTest, RootShowsTheLibraryNameAndStepsBackToRootWithoutNewHistory) {
    auto cubit = holder();
    runTask(cubit->navigateToRoot());
    EXPECT_EQ(cubit->state().navigationHistory->front().name, "root");
    // Until the services know a name for the library, the root entry is called "root". Afterwards
    // the shown directory and the history entry take "Contracts", while the breadcrumb keeps the
    // folder's own name, "Folder root".
    services.names.insert("lib1", "Contracts");
    runTask(cubit->navigateToRoot({.clearHistory = true}));
    EXPECT_EQ(cubit->state().dir()->name, "Contracts");
    EXPECT_EQ(cubit->state().navigation->front().name, "Folder root");
    EXPECT_EQ(cubit->state().navigationHistory->size(), 1u);
    EXPECT_EQ(cubit->state().navigationHistory->front().name, "Contracts");
    runTask(cubit->navigateTo(makeFolder("A")));
    // The history is Contracts, A at this point. Going back moves the index from 1 to 0 and must
    // leave both entries in place, or forward would have nowhere to go.
    cubit->navigateInHistory(false);
    ASSERT_TRUE(waitUntil([&] { return !cubit->state().loading; }));
    EXPECT_TRUE(cubit->state().dir()->isRoot);
    EXPECT_EQ(cubit->state().navigationHistory->size(), 2u);
    EXPECT_EQ(cubit->state().navigationHistoryIndex, 0);
}

TEST_F(FileManagerCubitTest, OnlyTheNewestNavigationChangesTheState) {
    auto cubit = holder();
    repo->folders["A"] = makeFolder("A", {makeFile("a1", "A")});
    repo->folders["B"] = makeFolder("B", {makeFile("b1", "B")});
    services.tags.insert("b1", {tag("B-tag")});
    repo->gates.hold("A");
    // A QCoro task starts running when it is called, so the request for A is already waiting at
    // its gate when B is opened. Keeping the task lets the test finish it after B.
    auto slow = cubit->navigateTo(makeFolder("A"));
    runTask(cubit->navigateTo(makeFolder("B")));
    repo->gates.release("A");  // the answer for A arrives after the one for B
    runTask(std::move(slow));
    EXPECT_EQ(cubit->state().dir()->id, "B");
    EXPECT_EQ(fileIds(cubit->state()), QStringList{"b1"});
    EXPECT_TRUE(cubit->state().dir()->files.front().hasAnyTag());
    EXPECT_FALSE(cubit->state().loading);
    // A stays in the breadcrumb although its listing was discarded: the path is extended when a
    // navigation begins, not when its answer arrives.
    EXPECT_EQ(ids(*cubit->state().navigation), (QStringList{"A", "B"}));

    // a late tag answer for a replaced listing does not wipe the new listing's tags
    services.gates.hold("tags:a1");
    // This navigation ends although its tag request is still held, because reading tags does not
    // delay the listing.
    runTask(cubit->navigateTo(makeFolder("A")));
    runTask(cubit->navigateTo(makeFolder("B")));
    // Makes sure the tag request for A really is pending; otherwise the release would do nothing
    // and the checks after it would pass without proving anything.
    ASSERT_EQ(services.gates.waiting("tags:a1"), 1u);
    services.gates.release("tags:a1");
    EXPECT_EQ(cubit->state().dir()->id, "B");
    EXPECT_TRUE(cubit->state().dir()->files.front().hasAnyTag());

    // nor does a late error of a replaced listing become the new listing's error
    repo->failing.insert("A");
    // Failing and held together, the request throws only once it is released, by which time B is
    // the listing shown.
    repo->gates.hold("A");
    auto failing = cubit->navigateTo(makeFolder("A"));
    runTask(cubit->navigateTo(makeFolder("B")));
    repo->gates.release("A");
    runTask(std::move(failing));
    EXPECT_FALSE(cubit->state().hasError);
    EXPECT_EQ(cubit->state().dir()->id, "B");
}

TEST_F(FileManagerCubitTest, ErrorsBecomeStateAndReloadClearsThem) {
    auto cubit = holder();
    repo->failing.insert("A");
    // The task itself ends normally although the repository throws: callers learn of a failure
    // from hasError, not from an exception. Since loading stays true after it, a wait for loading
    // to become false would not end here.
    runTask(cubit->navigateTo(makeFolder("A")));
    EXPECT_TRUE(cubit->state().hasError);
    EXPECT_EQ(cubit->state().exceptionCode, 404);
    EXPECT_EQ(cubit->state().errorMessage, "listing failed");
    EXPECT_TRUE(cubit->state().loading);  // as set when the operation began
    repo->failing.clear();
    runTask(cubit->reload());
    EXPECT_FALSE(cubit->state().hasError);
    EXPECT_EQ(cubit->state().exceptionCode, std::nullopt);
    repo->failing.insert("root");
    runTask(cubit->navigateToRoot());
    EXPECT_EQ(cubit->state().errorMessage, "root failed");
    // The code is optional even when there is a message, so whoever shows the error must not count
    // on having both.
    EXPECT_EQ(cubit->state().exceptionCode, std::nullopt);
}

TEST_F(FileManagerCubitTest, SilentReloadAsksForTheRememberedCountAndJumpsBack) {
    auto cubit = holder();
    repo->folders["A"] = makeFolder("A", {makeFile("a1", "A")});
    runTask(cubit->navigateTo(makeFolder("A")));
    // Records the scroll offset and the number of rows loaded. Both are needed to come back:
    // without 230 rows the listing could be too short to reach offset 512.5.
    cubit->setPosition(512.5, 230);
    std::vector<double> jumps;
    cubit->setJumpToOffset([&](double offset) { jumps.push_back(offset); });
    runTask(cubit->reload(false));
    EXPECT_EQ(repo->calls.back().limit, 230);
    EXPECT_EQ(jumps, std::vector<double>{512.5});
    // A reload that is not silent starts over with no limit, so the remembered 230 is not sent.
    runTask(cubit->reload(true));
    EXPECT_EQ(repo->calls.back().limit, std::nullopt);
    EXPECT_EQ(services.registered.size(), 2);

    // an empty listing of a folder that has content forces the loading state
    FileManagerDirectory empty = makeFolder("E");
    // The folder reports a size of 10 while its listing has no files. A silent reload would
    // otherwise leave an empty view with no sign that content is on its way.
    empty.size = 10;
    runTask(cubit->navigateTo(empty));
    // Holding the answer keeps the reload unfinished, so the loading state in between can be seen.
    repo->gates.hold("E");
    auto reload = cubit->reload(false);
    EXPECT_TRUE(cubit->state().loading);
    repo->gates.release("E");
    runTask(std::move(reload));
    EXPECT_FALSE(cubit->state().loading);
}

// A folder opened from a scrolled listing starts at its top; going back returns to where the
// parent was left.
TEST_F(FileManagerCubitTest, ANewlyOpenedFolderStartsAtItsTopAndBackRestoresTheParent) {
    auto cubit = holder();
    std::vector<double> jumps;
    cubit->setJumpToOffset([&](double offset) { jumps.push_back(offset); });
    runTask(cubit->navigateTo(makeFolder("A")));
    cubit->setPosition(700, 40);
    // Discards whatever opening A recorded, so the expected lists below begin with the jump for B.
    jumps.clear();
    runTask(cubit->navigateTo(makeFolder("B")));
    EXPECT_EQ(jumps, std::vector<double>{0});
    cubit->setPosition(120, 40);
    // Offsets belong to the folder being left: A was left at 700 and B at 120. Back therefore
    // jumps to 700, and forward to 120 rather than to the top.
    cubit->navigateInHistory(false);
    ASSERT_TRUE(waitUntil([&] { return !cubit->state().loading; }));
    EXPECT_EQ(jumps, (std::vector<double>{0, 700}));
    cubit->navigateInHistory(true);
    ASSERT_TRUE(waitUntil([&] { return !cubit->state().loading; }));
    EXPECT_EQ(jumps, (std::vector<double>{0, 700, 120}));
}

TEST_F(FileManagerCubitTest, FilterIsSentOnlyWhenNotEmptyAndKeptByReload) {
    auto cubit = holder();
    runTask(cubit->navigateTo(makeFolder("A")));
    runTask(cubit->filter(QString("rep")));
    EXPECT_EQ(repo->calls.back().filter, "rep");
    EXPECT_EQ(cubit->state().directoryFilter, "rep");
    runTask(cubit->reload());
    EXPECT_EQ(repo->calls.back().filter, "rep");
    // An empty filter is kept in the state as "" but sent as no filter at all. Opening another
    // folder instead resets the state to no value, so the two cases stay distinct.
    runTask(cubit->filter(QString("")));
    EXPECT_EQ(cubit->state().directoryFilter, "");
    EXPECT_EQ(repo->calls.back().filter, std::nullopt);
    runTask(cubit->filter(QString("x")));
    runTask(cubit->navigateTo(makeFolder("B")));
    EXPECT_EQ(repo->calls.back().filter, std::nullopt);
    EXPECT_EQ(cubit->state().directoryFilter, std::nullopt);
}

TEST_F(FileManagerCubitTest, PagingDropsLocalDuplicatesAndStopsWhenNothingNew) {
    auto cubit = holder();
    // The third argument marks "up" as new, a row added locally before the repository has listed
    // it. It stands first, ahead of a1.
    repo->folders["A"] = makeFolder("A", {makeFile("up", "A", true), makeFile("a1", "A")});
    runTask(cubit->navigateTo(makeFolder("A")));
    // The page brings "up" again as an ordinary file. The local row gives way to the repository's
    // copy, so the order becomes a1, a2, up and the last one is no longer new.
    repo->pages = {{makeFile("a2", "A"), makeFile("up", "A")}};
    services.tags.insert("a2", {tag("t2")});
    repo->gates.hold("loadMore");
    auto page = cubit->handleLoadMoreRows();
    EXPECT_TRUE(cubit->state().loadingMore);
    runTask(cubit->handleLoadMoreRows());  // does nothing while a page loads
    repo->gates.release("loadMore");
    runTask(std::move(page));
    EXPECT_EQ(repo->callsOf("loadMore").size(), 1u);
    EXPECT_EQ(fileIds(cubit->state()), (QStringList{"a1", "a2", "up"}));
    EXPECT_FALSE(cubit->state().dir()->files.back().isNew);
    EXPECT_EQ(cubit->state().directoryHasMoreItems, true);
    // Tags are asked for the rows of the page only; a1 was covered when the folder was opened.
    EXPECT_EQ(services.tagRequests.back(), (QStringList{"a2", "up"}));
    EXPECT_TRUE(cubit->state().dir()->files[1].hasAnyTag());

    runTask(cubit->handleLoadMoreRows());  // the repository has no further page
    // The flag has three values: none while unknown, true after a page with rows, and false once a
    // page brings nothing. Only false stops further requests, so the next call leaves the count at
    // 2.
    EXPECT_EQ(cubit->state().directoryHasMoreItems, false);
    runTask(cubit->handleLoadMoreRows());
    EXPECT_EQ(repo->callsOf("loadMore").size(), 2u);

    // Reloading makes the end of the listing unknown again, so the failing request goes out as the
    // third call.
    runTask(cubit->reload());
    repo->failing.insert("loadMore");
    runTask(cubit->handleLoadMoreRows());
    EXPECT_FALSE(cubit->state().loadingMore);
    // A failed page must not count as the end of the listing: the flag stays without a value and
    // the retry becomes the fourth call.
    EXPECT_EQ(cubit->state().directoryHasMoreItems, std::nullopt);
    repo->failing.clear();
    runTask(cubit->handleLoadMoreRows());
    EXPECT_EQ(repo->callsOf("loadMore").size(), 4u);
}

TEST_F(FileManagerCubitTest, APageForAFolderNoLongerShownIsDropped) {
    auto cubit = holder();
    runTask(cubit->navigateTo(makeFolder("A")));
    repo->pages = {{makeFile("a9", "A")}};
    repo->gates.hold("loadMore");
    auto page = cubit->handleLoadMoreRows();
    runTask(cubit->navigateTo(makeFolder("B")));
    repo->gates.release("loadMore");
    runTask(std::move(page));
    EXPECT_EQ(cubit->state().dir()->id, "B");
    EXPECT_TRUE(cubit->state().dir()->files.empty());
    // The flag must drop even though the page is thrown away, because a cubit that still counts as
    // loading a page ignores further paging calls, and B could then never load more.
    EXPECT_FALSE(cubit->state().loadingMore);
}

TEST_F(FileManagerCubitTest, TagsUseRevisionIdsAndAreSkippedForLocalConnections) {
    auto cubit = holder();
    auto dracoon = makeFile("d1", "A");
    // The tag key is the revision id when a file has one and the file id otherwise. The request
    // therefore carries rev-7 for d1 and d2 for the other file.
    dracoon.revisionId = "rev-7";
    repo->folders["A"] = makeFolder("A", {dracoon, makeFile("d2", "A")});
    services.tags.insert("rev-7", {tag("Invoice")});
    runTask(cubit->navigateTo(makeFolder("A")));
    ASSERT_TRUE(waitUntil([&] { return cubit->state().dir()->files[0].hasAnyTag(); }));
    EXPECT_EQ(services.tagRequests.back(), (QStringList{"rev-7", "d2"}));
    EXPECT_EQ(services.lastTenant, "t1");
    // No tags were returned for d2, and it keeps no value instead of an empty list.
    EXPECT_FALSE(cubit->state().dir()->files[1].tags.has_value());

    // Once tenant t1 counts as local, the reload still lists the folder but must add no tag
    // request, hence the count taken just before it.
    services.localTenants.insert("t1");
    const auto requests = services.tagRequests.size();
    runTask(cubit->reload());
    EXPECT_EQ(services.tagRequests.size(), requests);
}

// One file's tags read again (its values were saved in the properties dialog): only that file
// changes, by its tag key, and only that key is asked for.
TEST_F(FileManagerCubitTest, ReloadTagsOfOneFileLeavesTheOthers) {
    auto cubit = holder();
    auto dracoon = makeFile("d1", "A");
    dracoon.revisionId = "rev-7";
    repo->folders["A"] = makeFolder("A", {dracoon, makeFile("d2", "A")});
    services.tags.insert("rev-7", {tag("Amount: 93.71")});
    services.tags.insert("d2", {tag("Old")});
    runTask(cubit->navigateTo(makeFolder("A")));
    ASSERT_TRUE(waitUntil([&] { return cubit->state().dir()->files[1].hasAnyTag(); }));
    services.tags.insert("rev-7", {tag("Amount: 123.45")});
    // Changed at the service as well, so a reread of d2 would show up as "Changed elsewhere"
    // instead of "Old".
    services.tags.insert("d2", {tag("Changed elsewhere")});
    // Takes the file id; the cubit turns it into the tag key, so d1 is asked for as rev-7.
    runTask(cubit->reloadTagsOf("d1"));
    EXPECT_EQ(services.tagRequests.back(), QStringList{"rev-7"});
    const auto& files = cubit->state().dir()->files;
    EXPECT_EQ(*files[0].tags, (std::vector<FileTag>{tag("Amount: 123.45")}));
    EXPECT_EQ(*files[1].tags, (std::vector<FileTag>{tag("Old")}));
}

TEST_F(FileManagerCubitTest, NavigateByPathAsksOncePerPrefix) {
    auto cubit = holder();
    repo->firstIsLibrary = true;
    // With the first part being the library, the three others are asked for as growing paths:
    // Reports, Reports/2024, Reports/2024/Q1. The library entry comes on top, which gives four
    // breadcrumb entries from three requests.
    runTask(cubit->navigateToByPath({"lib1", "Reports", "2024", "Q1"}));
    const auto byPath = repo->callsOf("getDirectoryByPath");
    ASSERT_EQ(byPath.size(), 3u);
    EXPECT_EQ(byPath[0].id, "Reports");
    EXPECT_EQ(byPath[2].id, "Reports/2024/Q1");
    EXPECT_EQ(cubit->state().navigation->size(), 4u);
    EXPECT_EQ(cubit->state().navigation->front().name, "Library lib1");
    EXPECT_EQ(cubit->state().dir()->name, "Q1");
    // Opening by path fills the breadcrumb but adds nothing to the history, so there is no earlier
    // entry to go back to.
    EXPECT_TRUE(cubit->state().navigationHistory->empty());
}

TEST_F(FileManagerCubitTest, SelectionSortingAndViewMode) {
    auto cubit = holder();
    runTask(cubit->navigateTo(makeFolder("A")));
    // The first argument selects the directory list rather than the file list. Toggling f1, f2, f1
    // leaves f2, and a further f1 goes to the end, since the list keeps the order of selection.
    cubit->toogleSelectItem(true, "f1");
    cubit->toogleSelectItem(true, "f2");
    cubit->toogleSelectItem(true, "f1");
    EXPECT_EQ(cubit->state().selectedDirectories, (IdList{"f2"}));
    EXPECT_EQ(cubit->state().selectedFiles, IdList{});
    cubit->toogleSelectItem(true, "f1");
    EXPECT_EQ(cubit->state().selectedDirectories, (IdList{"f2", "f1"}));

    cubit->setViewMode(DirectoryViewMode::tile);
    EXPECT_EQ(cubit->state().selectedDirectories, IdList{});
    cubit->setSelected({"f1"}, {"x"});
    cubit->setSelectMode(true);
    // Going from tile to tileBig keeps the selection and the select mode, while going to the list
    // view ends both.
    cubit->setViewMode(DirectoryViewMode::tileBig);
    EXPECT_EQ(cubit->state().selectedFiles, IdList{"x"});
    EXPECT_TRUE(cubit->state().selectMode);
    cubit->setViewMode(DirectoryViewMode::list);
    EXPECT_FALSE(cubit->state().selectMode);
    EXPECT_EQ(cubit->state().selectedFiles, IdList{});

    struct Case {
        const char* name;
        std::optional<SortColumnDetails> before, after;
        bool newListing;
    };
    const SortColumnDetails nameAsc{"name", SortDirection::ascending};
    const SortColumnDetails nameDesc{"name", SortDirection::descending};
    // Sorting a listing that had no sort column only records the column, whereas changing the
    // direction or clearing the column asks the repository again.
    const Case cases[] = {
        {"same column", nameAsc, nameAsc, false},
        {"direction changed", nameAsc, nameDesc, true},
        {"first column", std::nullopt, nameAsc, false},
        {"cleared", nameAsc, std::nullopt, true},
        {"none to none", std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the starting point explicitly, because the sorting left by the previous case
        // carries over. Any listing this causes is waited for before the calls are counted, so it
        // is not charged to the change under test.
        cubit->setSorting(c.before);
        ASSERT_TRUE(waitUntil([&] { return !cubit->state().loading; }));
        const auto calls = repo->calls.size();
        cubit->setSorting(c.after);
        ASSERT_TRUE(waitUntil([&] { return !cubit->state().loading; }));
        EXPECT_EQ(cubit->state().sortColumnDetails, c.after);
        EXPECT_EQ(repo->calls.size() > calls, c.newListing);
    }
}

TEST_F(FileManagerCubitTest, StoresUnderTheTabIdCoalescedAndNotForSelection) {
    // The key is the storage token followed by the tab id, so it has to match the default id of
    // holder().
    const std::string key = "FileManagerCubittab1";
    // One unreadable field discards the entire entry: even "loading", which is fine by itself, is
    // not taken over.
    store->write(key, json::parse(R"({"loading":true,"viewMode":"grid"})"));
    {
        auto cubit = holder();
        EXPECT_EQ(cubit->state(), FileManagerState::initial());  // unreadable: initial
        runTask(cubit->navigateTo(makeFolder("A")));
        // the changes of one navigation are written together, after a short while
        EXPECT_FALSE(store->read(key)->value("directory", json()).is_object());
        clock.advance(cubit->persistDelay());
        const json written = *store->read(key);
        EXPECT_EQ(written["directory"]["id"], "A");
        EXPECT_FALSE(written["loading"].get<bool>());
        // selection changes write nothing
        cubit->setSelected({"x"}, {"y"});
        cubit->setSelectMode(true);
        clock.advance(cubit->persistDelay());
        EXPECT_EQ(*store->read(key), written);
        cubit->setViewMode(DirectoryViewMode::tileBig);
        EXPECT_EQ(*store->read(key), written);  // not at once
        // This and the view mode are still unwritten when the block ends, since the clock is not
        // advanced again.
        cubit->setSorting(SortColumnDetails{"size", SortDirection::ascending});
    }
    // the destructor writes what is pending
    const json stored = *store->read(key);
    EXPECT_EQ(stored["viewMode"], "tileBig");
    auto restored = holder();
    EXPECT_EQ(restored->state().dir()->id, "A");
    // The selection belongs to the session and is not stored, so a restored tab has no value here,
    // not an empty list.
    EXPECT_FALSE(restored->state().selectedFiles.has_value());

    // a holder without a tab id neither reads nor writes the bare key
    store->write("FileManagerCubit", FileManagerState::initial().toStoreJson());
    auto anonymous = holder("");
    runTask(anonymous->navigateTo(makeFolder("Q")));
    anonymous->flush();
    EXPECT_EQ(*store->read("FileManagerCubit"), FileManagerState::initial().toStoreJson());
    // The token is still the bare name without a tab id; what keeps this holder away from the
    // entry is the empty id, not a different key.
    EXPECT_EQ(anonymous->storageToken(), "FileManagerCubit");
}

TEST_F(FileManagerCubitTest, StoredTextComesBackThroughAReopenedStoreOrGivesTheInitialState) {
    const std::string key = "FileManagerCubittab1";
    // Quotes and the backslash need escaping in JSON, and the umlaut and the emoji take several
    // bytes in UTF-8, so damage on the way through the file would change these names.
    repo->folders["A"] = makeFolder("A", {makeFile("Bericht ä \"1\" 😀"), makeFile("b\\c")});
    ordered_json written;
    {
        auto cubit = holder();
        runTask(cubit->navigateTo(makeFolder("A")));
        cubit->setViewMode(DirectoryViewMode::tile);
        // The selection is set before the JSON is taken, yet the restored cubit has none and gives
        // equal JSON: toJson leaves the selection out.
        cubit->setSelected({}, {"b\\c"});
        written = cubit->state().toJson();
    }
    // The order matters: the cubit using the store is already gone, then the old store is let go,
    // and only then is one built on the same directory. The state must therefore come from what
    // was written there.
    store.reset();
    CorvantaHydratedStorage::forgetSingleStore();
    store = CorvantaHydratedStorage::build(temp.dir.path());
    {
        auto restored = holder();
        EXPECT_EQ(restored->state().toJson(), written);
        EXPECT_EQ(fileIds(restored->state()), (QStringList{"Bericht ä \"1\" 😀", "b\\c"}));
        EXPECT_FALSE(restored->state().selectedFiles.has_value());
    }

    struct Case {
        const char* name;
        std::string text;
    };
    const Case unreadable[] = {
        {"empty", ""},
        {"cut off", written.dump().substr(0, 200)},
        {"not JSON", "FileManagerState(directory: null)"},
        {"JSON of another form", R"({"loading":"yes"})"},
    };
    // The text is written past the JSON layer, since three of the four cases are not JSON at all.
    // The fourth parses but has a string where a boolean belongs, and it must fall back in the
    // same way.
    for (const auto& c : unreadable) {
        SCOPED_TRACE(c.name);
        store->writeText(key, c.text);
        EXPECT_EQ(holder()->state(), FileManagerState::initial());
    }
}

TEST_F(FileManagerCubitTest, AClosedHolderEmitsNothing) {
    auto cubit = holder();
    repo->gates.hold("A");
    auto pending = cubit->navigateTo(makeFolder("A"));
    cubit->close();
    repo->gates.release("A");
    runTask(std::move(pending));
    // Loading was set when the navigation began and stays so, because the answer released after
    // close() no longer reaches the state.
    EXPECT_TRUE(cubit->state().loading);
    EXPECT_TRUE(cubit->state().dir()->files.empty());
}

TEST_F(FileManagerCubitTest, AHolderGoneWhileItsRequestsWaitDropsTheirAnswersAndErrors) {
    auto cubit = holder();
    repo->folders["A"] = makeFolder("A", {makeFile("a1", "A")});
    runTask(cubit->navigateTo(makeFolder("A")));
    // One key for each request started below: the next page, the listing of B, the new folder and
    // the deletion of a1. Held and failing, all four end in an error after the cubit has been
    // destroyed.
    for (const char* key : {"loadMore", "B", "create", "a1"}) {
        repo->gates.hold(key);
        repo->failing.insert(key);
    }
    std::vector<QCoro::Task<void>> pending;
    pending.push_back(cubit->handleLoadMoreRows());
    pending.push_back(cubit->createDirectory("new"));
    pending.push_back(cubit->deleteItems({}, {"a1"}));
    pending.push_back(cubit->navigateTo(makeFolder("B")));
    // Only the waiting requests keep the repository now.
    FakeRepository* raw = repo.get();
    const std::weak_ptr<FakeRepository> watch = repo;
    repo.reset();
    cubit.reset();
    ASSERT_FALSE(watch.expired());
    for (const char* key : {"loadMore", "B", "create", "a1"}) raw->gates.release(key);
    for (auto& task : pending) EXPECT_NO_THROW(runTask(std::move(task)));
    // With the tasks finished nothing may still own the repository; a reference left behind in a
    // task or callback would show here.
    EXPECT_TRUE(watch.expired());
}

// A file stored by an upload joins the open tab that shows its folder; with a document type its
// tags are read at once, so its type and values show without a reload.
TEST_F(FileManagerCubitTest, AnUploadedFileJoinsTheTabWithItsTagsWhenItHasAType) {
    class Uploading : public FakeRepository {
    public:
        QCoro::Task<std::optional<FileManagerFile>> autoUploadLocalFile(
            AutoUploadRequest request) override {
            co_return makeFile(request.filename, QStringLiteral("A"));
        }
    };
    // Replaces the fixture's repository before the tab is built, so the tab and the upload
    // requests share the one that answers uploads. The stored file's id is its file name.
    auto uploading = std::make_shared<Uploading>();
    repo = uploading;
    std::shared_ptr<FileManagerCubit> tab = holder();
    repo->folders["A"] = makeFolder("A", {makeFile("old", "A")});
    runTask(tab->navigateTo(makeFolder("A")));
    ASSERT_TRUE(waitUntil([&] { return !tab->state().loading; }));
    services.tags.insert("typed.pdf", {tag("Invoice")});
    // The service has tags for the untyped file too, so it is the missing type and not a missing
    // answer that decides whether they are asked for.
    services.tags.insert("plain.pdf", {tag("Invoice")});
    // Declared before the uploads that use it, so it is destroyed after them.
    ActionsQueueCubit queue{clock};
    UploadFileCubit uploads{
        UploadServices{queue,
                       clock,
                       nullptr,
                       [tab] { return std::vector<std::shared_ptr<FileManagerCubit>>{tab}; },
                       {}}};
    QTemporaryDir dir;
    const auto upload = [&](const QString& name, bool typed) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write("pdf");
        // Closing writes out the buffered content, so the upload finds a complete file at
        // localPath.
        f.close();
        UploadRequest request;
        request.filename = name;
        request.localPath = f.fileName();
        request.repository = repo;
        request.directory = makeFolder("A");
        if (typed) {
            auto type = std::make_shared<BackEndDocumentTypeResult>();
            type->name = QStringLiteral("Invoice");
            type->documentTypeId = 10;
            request.documentType = type;
        }
        runTask(uploads.uploadFile(std::move(request)));
    };
    // The untyped file goes first: a tag request made for it alone would then name plain.pdf
    // without typed.pdf, which is the pattern the last check looks for.
    upload(QStringLiteral("plain.pdf"), false);
    upload(QStringLiteral("typed.pdf"), true);
    ASSERT_TRUE(waitUntil([&] { return fileIds(tab->state()).contains("typed.pdf"); }));
    // A second wait, because the file joins the listing before its tags have arrived.
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& f : tab->state().dir()->files)
            if (f.id == "typed.pdf") return f.hasAnyTag();
        return false;
    }));
    EXPECT_TRUE(fileIds(tab->state()).contains("plain.pdf"));
    // A request naming both files is accepted, as a read of the whole listing would; only one
    // naming plain.pdf without typed.pdf fails.
    for (const auto& keys : services.tagRequests)
        EXPECT_FALSE(keys.contains("plain.pdf") && !keys.contains("typed.pdf"))
            << "a file without a type or tags is listed without asking for its tags";
}
