/*
 * Runs the smart search against a fake backend and a hand-moved clock, then checks the requests it
 * sends and the state it publishes. A test takes a search from make(), acts on it, lets pending
 * coroutines go on through spin(), settle(), waitUntil() or runTask(), and reads state() or the
 * backend's recorded queries. When holdSearches is set, requests wait in heldSearches until the
 * test releases or fails them, which lets it choose the order of answers and look at the state in
 * between. Most of the arithmetic rests on a page size of 60 and on hits named d0, d1 and so on by
 * their position in the whole result.
 */
#include "features/smart_search/cubit/smart_search/smart_search_cubit.h"

#include <gtest/gtest.h>

#include "features/extensions/search_view_action_extension.h"
#include "features/smart_search/cubit/smart_search/smart_search_test_fakes.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "utils/service_settings.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

// The id doubles as the name. A global library stands for its whole connection: when one is
// selected, the request tests expect its tenantId among the connections and not its id among the
// drives.
DocumentLibraryInfo library(const QString& id, const QString& tenant, bool global = false) {
    DocumentLibraryInfo l;
    l.lib.id = id;
    l.lib.name = id;
    l.lib.isGlobalLibrary = global;
    l.site.displayName = QStringLiteral("Site");
    l.tenantId = tenant;
    return l;
}

// Two cloud connections and a local one, with one library each. The local folder must stay out of
// requests: with no library selected the expected drives are lib-1 and T2_ALL_, without /home/me.
DocumentLibrariesState twoConnections() {
    DocumentLibrariesState s;
    TenantInfo a;
    a.tenantId = QStringLiteral("T1");
    a.displayName = QStringLiteral("Contoso");
    a.key = QStringLiteral("SP");
    a.isPrimary = true;
    // Copies of the first connection keep its fields unless they are set again, so isPrimary has
    // to be cleared on each copy to leave a single primary connection.
    TenantInfo b = a;
    b.tenantId = QStringLiteral("T2");
    b.isPrimary = false;
    TenantInfo local = a;
    local.tenantId = QStringLiteral("L");
    local.key = QStringLiteral("local");
    local.isPrimary = false;
    s.connections = std::vector<TenantInfo>{a, b, local};
    s.myLibraries = {library("lib-1", "T1"), library("T2_ALL_", "T2", true),
                     library("/home/me", "L")};
    return s;
}

BackEndDocumentTypeResult type(int id, const QString& name) {
    BackEndDocumentTypeResult t;
    t.documentTypeId = id;
    t.name = name;
    t.tenantId = QStringLiteral("T1");
    t.isActive = true;
    return t;
}

// Carries a document type because the action test needs a view that has one, and starts editable
// so that the loss of that flag after a deletion can be seen.
SearchView savedView(int id, const QString& name, bool favorite = false) {
    SearchView v;
    v.id = id;
    v.name = name;
    v.editable = true;
    v.isFavorite = favorite;
    v.selectedDocumentTypes = {type(7, "Invoice")};
    return v;
}

class SmartSearchCubitTest : public ::testing::Test {
protected:
    // Builds a new search on the fixture's backend and clock and replaces the former one, so a
    // reference from an earlier call must not be used afterwards. defaultSort stays unset, which
    // is why the request test expects the sort key TagsEdited.
    SmartSearchCubit& make() {
        SmartSearchServices services{backend, clock, [this] { return libraries; }};
        // Keeps every report to the favourites in order, with its completeness flag, so
        // mirrored.back() is what they heard last.
        services.updateFavorites = [this](const std::vector<SearchView>& views, bool complete) {
            mirrored.push_back({views, complete});
        };
        cubit = std::make_unique<SmartSearchCubit>(std::move(services));
        return *cubit;
    }
    // Types `text` and lets the debounce pass.
    void settle() {
        // Moving the fake clock makes the debounce due without real waiting. The condition after
        // it can't become true, so that wait runs to its limit and gives the started request time
        // to be answered.
        clock.advance(std::chrono::milliseconds(SmartSearchCubit::kDebounceMs));
        waitUntil([] { return false; }, 1);
    }
    // Handles the events that are pending now and returns. It doesn't wait for later ones, so a
    // test that needs a result at an unknown moment uses waitUntil() instead.
    void spin() { QCoreApplication::processEvents(); }

    // The search holds references to the clock and the backend, and its callbacks read libraries
    // and write mirrored. Members are destroyed in reverse order, so cubit has to stay the last
    // one: it then goes before everything it uses.
    FakeClock clock;
    FakeSearchBackend backend;
    DocumentLibrariesState libraries = twoConnections();
    std::vector<std::pair<std::vector<SearchView>, bool>> mirrored;
    std::unique_ptr<SmartSearchCubit> cubit;
};

}  // namespace

// Keystrokes within the debounce make one request; undoing back to the running query makes none.
TEST_F(SmartSearchCubitTest, TypingIsDebouncedAndAnUnchangedQueryOnlyEndsTheTypingMark) {
    auto& search = make();
    backend.total = 5;
    QString typed;
    // 100 keystrokes 2 ms apart take 200 ms, just the debounce time. A timer that ran from the
    // first keystroke without starting again would fire in the last step and fail the typing check
    // there.
    for (int i = 0; i < 100; ++i) {
        typed += QChar(u'a' + i % 26);
        search.search(typed);
        clock.advance(std::chrono::milliseconds(2));
        EXPECT_TRUE(search.state().userIsTyping);
    }
    settle();
    EXPECT_EQ(backend.queries.size(), 1u);
    EXPECT_EQ(backend.queries[0].searchText, typed);
    EXPECT_FALSE(search.state().userIsTyping);
    EXPECT_EQ(search.state().searchResult.totalItems, 5);

    // The extra letter is taken back after 50 ms, before its own debounce has passed. The text
    // then equals the running query, so the count of requests stays at one while the typing mark
    // must still go out.
    search.search(typed + "b");
    clock.advance(std::chrono::milliseconds(50));
    search.search(typed);
    settle();
    EXPECT_EQ(backend.queries.size(), 1u);
    EXPECT_FALSE(search.state().userIsTyping);
}

// What a page request sends, by the active view.
TEST_F(SmartSearchCubitTest, TheRequestCarriesTheViewsLibrariesTypesTagsAndSort) {
    // One case: edit changes a fresh default view and the other fields are what the request must
    // hold. tenants is optional because a request without a connection list differs from one with
    // an empty list.
    struct Row {
        const char* name;
        std::function<void(SearchView&)> edit;
        QStringList drives;
        std::optional<QStringList> tenants;
        std::vector<QString> sortKeys;
        QStringList tags;
    };
    BackEndOrderOperation byName;
    byName.keyName = QStringLiteral("DocumentName");
    BackEndOrderOperation byField;
    byField.keyName = QStringLiteral("12");
    BackEndQuickResult fieldChip;
    fieldChip.value = QStringLiteral("Nordwind");
    fieldChip.tagType = TagType::customField;
    BackEndQuickResult plainTag;
    plainTag.value = QStringLiteral("plain");
    plainTag.tagType = TagType::tag;
    const Row rows[] = {
        {"no library: every cloud library and the global libraries' connections",
         [](SearchView&) {},
         {"lib-1", "T2_ALL_"},
         QStringList{"T2"},
         {"TagsEdited"},
         {}},
        {"only a plain library: its id, no connections",
         [](SearchView& v) { v.selectedDrives = {library("lib-1", "T1")}; },
         {"lib-1"},
         std::nullopt,
         {"TagsEdited"},
         {}},
        {"a global library: its connection",
         [](SearchView& v) {
             // The global library is sent through its connection T2 and drops out of the drive
             // ids. In the first case, where nothing is selected, its id T2_ALL_ is listed as well
             // as its connection.
             v.selectedDrives = {library("lib-1", "T1"), library("T2_ALL_", "T2", true)};
         },
         {"lib-1"},
         QStringList{"T2"},
         {"TagsEdited"},
         {}},
        {"order operations win over the grid sort",
         [&](SearchView& v) { v.orderOperations = {byField}; },
         {"lib-1", "T2_ALL_"},
         QStringList{"T2"},
         {"12"},
         {}},
        {"no sort at all",
         [&](SearchView& v) {
             // Both sources of a sort have to go. With the order operations empty alone, the
             // view's table sort would still be sent, as the TagsEdited cases show.
             v.tableSortOperation.reset();
             v.orderOperations.clear();
         },
         {"lib-1", "T2_ALL_"},
         QStringList{"T2"},
         {},
         {}},
        {"only custom-field chips are sent as tags",
         [&](SearchView& v) {
             // Both chips are selected, but the request may hold just Nordwind: the tag type
             // decides, not the position in the selection.
             v.selectedTags = {plainTag, fieldChip};
         },
         {"lib-1", "T2_ALL_"},
         QStringList{"T2"},
         {"TagsEdited"},
         {"Nordwind"}},
    };
    auto& search = make();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each case starts from a new default view, so edits don't add up from row to row, and the
        // cleared query list makes back() a request of this row.
        SearchView view = search.defaultView();
        row.edit(view);
        backend.queries.clear();
        search.setActiveSearchView(view);
        spin();
        ASSERT_FALSE(backend.queries.empty());
        const auto& q = backend.queries.back();
        EXPECT_EQ(q.driveIds, row.drives);
        EXPECT_EQ(q.tenantIds, row.tenants);
        std::vector<QString> keys;
        // A missing sort and an empty one count as the same here, and so do missing and empty tags
        // below. The connections above are compared without this, so there the difference matters.
        for (const auto& s : q.sort.value_or(std::vector<BackEndOrderOperation>{}))
            keys.push_back(s.keyName);
        EXPECT_EQ(keys, row.sortKeys);
        EXPECT_EQ(q.tags.value_or(QStringList{}), row.tags);
        EXPECT_EQ(q.pageSize, 60);
    }
}

// Only the newest request's answer is applied, whichever arrives first.
TEST_F(SmartSearchCubitTest, AnEarlierAnswerIsDroppedInEitherOrder) {
    for (bool newestFirst : {true, false}) {
        SCOPED_TRACE(newestFirst ? "newest first" : "oldest first");
        // Assigning a new fake empties the recorded and held requests of the former round while
        // the object stays at the same address, which the search's reference depends on.
        backend = FakeSearchBackend();
        backend.holdSearches = true;
        auto& search = make();
        search.setSearch(QStringLiteral("old"));
        search.setSearch(QStringLiteral("new"));
        // setSearch() skips the debounce: both requests have reached the backend although the
        // clock hasn't moved.
        ASSERT_EQ(backend.heldSearches.size(), 2u);
        auto older = backend.heldSearches[0];
        auto newer = backend.heldSearches[1];
        if (newestFirst) {
            newer->release(pageOf(0, 3));
            spin();
            older->release(pageOf(0, 99));
        } else {
            older->release(pageOf(0, 99));
            spin();
            newer->release(pageOf(0, 3));
        }
        // With the newest answer first, loading may already be over before the older answer has
        // been handled. The extra spin gives that late answer its chance to do harm; a total of 99
        // would show that it was applied.
        EXPECT_TRUE(waitUntil([&] { return !search.state().searchResult.loading; }));
        spin();
        EXPECT_EQ(search.state().searchResult.totalItems, 3);
    }
}

// A new total between pages: a page past the new end asks for the new last page; only loaded
// pages are kept (a huge total costs nothing), a negative one is none, at most 60 hits are placed
// and only where they were asked for.
TEST_F(SmartSearchCubitTest, TotalsChangingBetweenPagesAreFollowedWithoutSlotsPerHit) {
    backend.holdSearches = true;
    auto& search = make();
    search.setSearch(QString());
    // 130 hits make the pages 0 to 2, with 60, 60 and 10 hits. Page 2 starts at position 120.
    backend.heldSearches.front()->release(pageOf(0, 130));
    EXPECT_TRUE(waitUntil([&] { return search.state().searchResult.totalItems == 130; }));
    search.changePage(2);
    backend.heldSearches.back()->release(pageOf(2, 70));  // empty page: the end moved
    // With the total now 70, position 120 lies past the end. The last page is (70 - 1) / 60 = 1,
    // so a third request for page 1 must follow by itself.
    EXPECT_TRUE(waitUntil([&] { return backend.heldSearches.size() == 3; }));
    EXPECT_EQ(backend.queries.back().pageIndex, 1);
    backend.heldSearches.back()->release(pageOf(1, 70));
    EXPECT_TRUE(waitUntil([&] { return search.state().searchResult.totalItems == 70; }));
    const SearchModel& model = search.state().searchResult;
    // Page 1 covers the positions 60 to 69, hence ten hits starting with d60. Page 0 was answered
    // under the old total and no longer counts as loaded.
    EXPECT_EQ(model.slotCount, 70);
    EXPECT_EQ(model.curPage, 1);
    EXPECT_TRUE(model.pageLoaded(1));
    EXPECT_FALSE(model.pageLoaded(0));
    EXPECT_EQ(model.curPageItems().size(), 10u);
    EXPECT_EQ(model.curPageItems()[0]->documentGuid, "d60");

    search.setSearch(QStringLiteral("many"));
    BackEndSearchResultV2 huge = pageOf(0, 10);
    // The largest int gives 2147483647 / 60 = 35791394 full pages and 7 hits over, so 35791395
    // pages. Rounding up by first adding 59 in int would overflow.
    huge.totalItemsCount = std::numeric_limits<int>::max();
    // A page of too many hits for its slot, claiming another page.
    for (int i = 10; i < 200; ++i) huge.files.push_back(huge.files.front());
    // The request was for page 0, and that decides where the hits go, not the page the answer
    // claims. Of the 200 hits sent, 60 are placed, from position 0 on.
    huge.pageIndex = 7;
    backend.heldSearches.back()->release(huge);
    EXPECT_TRUE(waitUntil([&] { return search.state().searchResult.totalItems > 0; }));
    EXPECT_EQ(search.state().searchResult.loadedCount(), 60);
    EXPECT_EQ(search.state().searchResult.loadedSlots().front().position, 0);
    EXPECT_EQ(search.state().searchResult.pageCount(), 35791395);

    search.setSearch(QStringLiteral("negative"));
    BackEndSearchResultV2 negative = pageOf(0, 0);
    // A total below zero must end as an empty result with loading finished, not as a negative
    // count of slots.
    negative.totalItemsCount = -5;
    backend.heldSearches.back()->release(negative);
    EXPECT_TRUE(waitUntil([&] { return !search.state().searchResult.loading; }));
    EXPECT_EQ(search.state().searchResult.totalItems, 0);
    EXPECT_EQ(search.state().searchResult.slotCount, 0);
}

// A failed page request shows its error and the retry loads it.
TEST_F(SmartSearchCubitTest, AFailedPageShowsItsErrorAndARetryLoadsIt) {
    backend.holdSearches = true;
    auto& search = make();
    search.setSearch(QString());
    backend.heldSearches.back()->fail("Backend unavailable");
    EXPECT_TRUE(waitUntil([&] { return search.state().searchError.has_value(); }));
    EXPECT_EQ(*search.state().searchError, "Backend unavailable");
    // After a failure the page still counts as loading, because no hits have arrived for it. A
    // view has to look at searchError to tell a failed page from one under way.
    EXPECT_TRUE(search.state().searchResult.curPageLoading());
    search.refresh();
    // The error goes as soon as the retry starts, before its answer is there, so the old message
    // doesn't stand beside a running request.
    EXPECT_FALSE(search.state().searchError.has_value());
    ASSERT_EQ(backend.heldSearches.size(), 2u);
    backend.heldSearches.back()->release(pageOf(0, 4));
    EXPECT_TRUE(waitUntil([&] { return !search.state().searchResult.curPageLoading(); }));
    EXPECT_EQ(search.state().searchResult.totalItems, 4);
}

// A refresh past the end steps back a page; a silent one keeps the page on screen.
TEST_F(SmartSearchCubitTest, RefreshStepsBackPastTheEndAndSilentKeepsThePage) {
    backend.total = 130;
    auto& search = make();
    search.setSearch(QString());
    spin();
    search.changePage(2);
    spin();
    ASSERT_FALSE(search.state().searchResult.curPageLoading());
    // Takes out d120 to d129, the whole of page 2. The 120 hits left fill the pages 0 and 1, and
    // the page on screen no longer exists.
    for (int i = 0; i < 10; ++i) search.setResultAsDeleted(QStringLiteral("d%1").arg(120 + i));
    EXPECT_EQ(search.state().searchResult.slotCount, 120);
    backend.holdSearches = true;
    search.refresh();
    // The step back to (120 - 1) / 60 = 1 happens when the refresh is called, not when the answer
    // comes, so the request already asks for page 1.
    EXPECT_EQ(search.state().searchResult.curPage, 1);
    EXPECT_TRUE(search.state().searchResult.curPageLoading());
    backend.heldSearches.back()->release(pageOf(1, 120));
    EXPECT_TRUE(waitUntil([&] { return !search.state().searchResult.curPageLoading(); }));
    search.refresh(true);
    // A silent refresh has a mark of its own. curPageLoading() stays false, which keeps the loaded
    // hits visible until the new ones replace them.
    EXPECT_TRUE(search.state().isSilentLoading);
    EXPECT_FALSE(search.state().searchResult.curPageLoading());
    EXPECT_EQ(backend.queries.back().pageIndex, 1);
    backend.heldSearches.back()->release(pageOf(1, 120));
    EXPECT_TRUE(waitUntil([&] { return !search.state().isSilentLoading; }));
}

// Chips: a document-type chip not suggested joins suggestions and selection; values of a tags
// field join and leave their chip; a saved view counts as changed after any selection.
TEST_F(SmartSearchCubitTest, ChipTogglesChangeTheActiveView) {
    auto& search = make();
    BackEndQuickResult typeChip;
    typeChip.tagType = TagType::documentType;
    typeChip.value = QStringLiteral("Invoice");
    typeChip.id = 7;
    // No suggestions were loaded, so the type can't be found among them; it is made from the
    // chip's name and id and added to both lists.
    search.toggleTagSelection(typeChip);
    ASSERT_EQ(search.state().activeSearchView.selectedDocumentTypes.size(), 1u);
    EXPECT_EQ(search.state().activeSearchView.selectedDocumentTypes[0].name, "Invoice");
    EXPECT_EQ(search.state().documentTypeSuggestions.size(), 1);
    EXPECT_TRUE(search.state().activeSearchViewHasChanges);
    search.toggleTagSelection(typeChip);
    EXPECT_TRUE(search.state().activeSearchView.selectedDocumentTypes.empty());
    // The default view with the selection undone is unchanged again.
    EXPECT_FALSE(search.state().activeSearchViewHasChanges);

    BackEndQuickResult keywords;
    keywords.tagType = TagType::customField;
    keywords.id = 3;
    keywords.customField = BackEndcustomFieldResult{};
    // The field's type is what lets several values share one chip. Toggling a chosen value again
    // takes it out, and the chip goes with its last value.
    keywords.customField->typeNumber = int(AutoFormFieldType::tags);
    search.toggleMultiTagSelection(keywords, QStringLiteral("urgent"));
    search.toggleMultiTagSelection(keywords, QStringLiteral("audit"));
    ASSERT_EQ(search.state().activeSearchView.selectedTags.size(), 1u);
    EXPECT_EQ(*search.state().activeSearchView.selectedTags[0].multiTagItems,
              (std::vector<QString>{"urgent", "audit"}));
    search.toggleMultiTagSelection(keywords, QStringLiteral("urgent"));
    search.toggleMultiTagSelection(keywords, QStringLiteral("audit"));
    EXPECT_TRUE(search.state().activeSearchView.selectedTags.empty());

    search.setActiveSearchView(savedView(4, "Mine"));
    EXPECT_FALSE(search.state().activeSearchViewHasChanges);
    // The view has type 7 selected from the start, so the two toggles take it out and put it back.
    // Unlike the default view above, a saved view stays marked as changed even then.
    search.toggleTagSelection(typeChip);
    search.toggleTagSelection(typeChip);
    EXPECT_TRUE(search.state().activeSearchViewHasChanges);
}

// A chip of a tags field pressed under a file's name (whose value holds several entries) opens
// the search with the pressed entry alone: the chip says and searches for that entry, and the
// entries chosen later join it.
TEST_F(SmartSearchCubitTest, AChipOfATagsFieldSearchesForItsChosenEntries) {
    auto& search = make();
    BackEndQuickResult keywords;
    keywords.tagType = TagType::customField;
    keywords.text = QStringLiteral("Keywords: urgent,q1");
    keywords.value = QStringLiteral("urgent,q1");
    keywords.multiTagItems = std::vector<QString>{"urgent", "q1"};
    keywords.customField = BackEndcustomFieldResult{};
    keywords.customField->customFieldName = QStringLiteral("Keywords");
    keywords.customField->typeNumber = int(AutoFormFieldType::tags);
    struct Step {
        const char* what;
        std::function<void()> act;
        QString text;
        QStringList tags;
    };
    // The steps run in order on the same search, and each builds on the selection before it. The
    // toggles pass the untouched listing chip, so the chosen entries must come from the active
    // view. The last step drops that selection and starts again from one entry.
    const Step steps[] = {
        {"the listing's chip \"urgent\"",
         [&] { search.searchByChip(keywords, QStringLiteral("urgent")); },
         "Keywords: urgent",
         {"urgent"}},
        {"\"q1\" chosen as well",
         [&] { search.toggleMultiTagSelection(keywords, "q1"); },
         "Keywords: urgent,q1",
         {"urgent,q1"}},
        {"\"urgent\" taken out",
         [&] { search.toggleMultiTagSelection(keywords, "urgent"); },
         "Keywords: q1",
         {"q1"}},
        {"the listing's chip \"q1\"",
         [&] { search.searchByChip(keywords, QStringLiteral("q1")); },
         "Keywords: q1",
         {"q1"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        spin();
        const auto& chosen = search.state().activeSearchView.selectedTags;
        ASSERT_EQ(chosen.size(), 1u);
        EXPECT_EQ(chosen[0].text, step.text);
        ASSERT_FALSE(backend.queries.empty());
        // Several entries of one field travel as a single tag joined by a comma: "urgent,q1" is
        // one list item, not two.
        EXPECT_EQ(backend.queries.back().tags, step.tags);
    }
}

// Suggestion answers carry no token: only the newest query's are applied.
TEST_F(SmartSearchCubitTest, ALateSuggestionAnswerOfAnOlderQueryIsDropped) {
    backend.holdSuggestions = true;
    auto& search = make();
    search.setSearch(QStringLiteral("old"));
    search.setSearch(QStringLiteral("new"));
    ASSERT_EQ(backend.heldFieldSuggestions.size(), 2u);
    BackEndQuickResult fresh;
    fresh.text = QStringLiteral("fresh");
    BackEndQuickResult stale;
    stale.text = QStringLiteral("stale");
    // The newer query is answered first, so an older answer applied later would overwrite "fresh"
    // with "stale".
    backend.heldFieldSuggestions[1]->release({fresh});
    spin();
    backend.heldFieldSuggestions[0]->release({stale});
    spin();
    spin();
    ASSERT_EQ(search.state().customFieldSuggestions.size(), 1);
    EXPECT_EQ(search.state().customFieldSuggestions[0].text, "fresh");
    EXPECT_FALSE(search.state().customFieldSuggestionsLoading);
}

// Local patches after a rename, a delete and a change elsewhere.
TEST_F(SmartSearchCubitTest, HitsArePatchedAfterRenamesDeletesAndChanges) {
    // 65 hits put d0 to d59 on the loaded page 0 and leave d60 to d64 unloaded, so both kinds of
    // deletion can be tried.
    backend.total = 65;
    auto& search = make();
    search.setSearch(QString());
    spin();
    search.setResultAsRenamed(QStringLiteral("d3"), QStringLiteral("renamed.pdf"));
    EXPECT_EQ(search.state().searchResult.at(3)->documentName, "renamed.pdf");
    search.setResultAsDeleted(QStringLiteral("d3"));
    EXPECT_EQ(search.state().searchResult.totalItems, 64);
    // The hits behind a deleted one move up by one: position 3 now holds d4.
    EXPECT_EQ(search.state().searchResult.at(3)->documentGuid, "d4");
    // Not loaded: the total still goes down.
    search.setResultAsDeleted(QStringLiteral("d62"));
    EXPECT_EQ(search.state().searchResult.totalItems, 63);

    // A copy, so the hit on screen keeps its old name until reloadItem() has fetched the changed
    // document from the backend.
    BackEndExternalDocumentResult changed = *search.state().searchResult.at(0);
    changed.documentName = QStringLiteral("changed elsewhere");
    backend.documents = {changed};
    runTask(search.reloadItem(QStringLiteral("d0")));
    EXPECT_EQ(search.state().searchResult.at(0)->documentName, "changed elsewhere");
}

// Saved views: the favourites hear whether the list is complete; create sends id 0; saving the
// default view fails and keeps the change; a refused favourite mark comes back.
TEST_F(SmartSearchCubitTest, SavedViewsAndTheirFavouritesFollowTheBackend) {
    auto& search = make();
    // The false says that not every connection answered. It has to reach the favourites along with
    // the views, since an incomplete list must not remove favourites.
    backend.views = {{savedView(1, "A", true), savedView(2, "B")}, false};
    runTask(search.loadSearchViews());
    ASSERT_EQ(mirrored.size(), 1u);
    EXPECT_FALSE(mirrored.back().second);
    EXPECT_EQ(search.state().searchViews.size(), 2);

    search.setActiveSearchView(savedView(1, "A", true));
    // The active view has id 1, yet id 0 is sent, so the backend stores a new view instead of
    // changing the first. The new one joins the list as its third entry and becomes the active
    // view.
    runTask(search.createSearchView(search.state().activeSearchView));
    EXPECT_EQ(backend.saved.back().id, 0);
    EXPECT_EQ(search.state().searchViews.size(), 3);
    EXPECT_EQ(search.state().activeSearchView.id, search.state().searchViews.back().id);

    search.setActiveSearchView(search.defaultView());
    search.toggleDriveSelection(library("lib-1", "T1"));
    // The error reaches the caller, the change stays for another try, and the saving mark is
    // cleared on this path too; otherwise the search would seem to be saving for good.
    EXPECT_THROW(runTask(search.saveActiveView()), std::exception);
    EXPECT_TRUE(search.state().activeSearchViewHasChanges);
    EXPECT_FALSE(search.state().searchViewSaving);

    // By id: an older copy of the view toggles the listed one.
    SearchView olderCopy = savedView(2, "B (old name)");
    backend.favoriteError = "not allowed";
    EXPECT_THROW(runTask(search.toogleSearchViewFavorite(olderCopy)), std::exception);
    // The mark is set before the backend answers, so a refusal has to undo it in both places: the
    // list and the last report to the favourites.
    EXPECT_FALSE(search.state().searchViews[1].isFavorite);
    EXPECT_FALSE(mirrored.back().first[1].isFavorite);
    backend.favoriteError.reset();
    runTask(search.toogleSearchViewFavorite(olderCopy));
    EXPECT_TRUE(search.state().searchViews[1].isFavorite);
    EXPECT_TRUE(search.state().searchViews[0].isFavorite);

    const auto savedBefore = backend.saved.size();
    // An id that isn't in the list ends quietly: no error is raised and nothing is sent to be
    // saved.
    runTask(search.renameSearchViewById(999, QStringLiteral("x")));
    EXPECT_EQ(backend.saved.size(), savedBefore);

    search.setActiveSearchView(search.state().searchViews[0]);
    ASSERT_TRUE(search.state().searchViews[0].isFavorite);
    search.deleteSearchView(search.state().searchViews[0]);
    // The deleted view stays active so that the result on screen keeps its query, but it is no
    // longer editable, as there is nothing left to save it to.
    EXPECT_EQ(search.state().activeSearchView.id, 1);
    EXPECT_FALSE(search.state().activeSearchView.editable);
    EXPECT_EQ(search.state().searchViews.size(), 2);
    // The favourites hear of the deletion: the view comes to them unmarked.
    const auto& last = mirrored.back().first;
    // The last load was incomplete, and views absent from an incomplete list keep their
    // favourites. The deleted view must therefore be reported once more without its mark; leaving
    // it out would not remove it.
    const auto deleted =
        std::find_if(last.begin(), last.end(), [](const SearchView& v) { return v.id == 1; });
    ASSERT_NE(deleted, last.end());
    EXPECT_FALSE(deleted->isFavorite);
}

// A search-view action runs once at a time, over every hit, only for a view with a type that is
// set up, and says why it did not run.
TEST_F(SmartSearchCubitTest, AnActionRunsOverEveryHitOnceAtATimeAndSaysWhyNot) {
    class Action : public SearchViewActionExtension {
    public:
        // The two "test.action" strings are the names of settings, not values. The test fills them
        // in below, which is how it makes the action set up or not.
        Action()
            : SearchViewActionExtension(
                  {"Export", "", "test.action.tenant", "test.action.host", "/api/import", false}) {}
    } action;
    auto& search = make();
    backend.total = 130;
    search.setSearch(QString());
    spin();
    using Kind = ExtensionActionOutcome::Kind;
    // The default view has no document type, so the action must refuse before anything is sent.
    EXPECT_EQ(runTask(search.startSearchExtensionAction(&action)).kind, Kind::notRun);
    search.setActiveSearchView(savedView(1, "A"));
    spin();
    auto& settings = ServiceSettings::instance();
    settings.setOverride(QStringLiteral("test.action.tenant"), QString());
    EXPECT_EQ(runTask(search.startSearchExtensionAction(&action)).kind, Kind::notRun);
    settings.setOverride(QStringLiteral("test.action.tenant"), QStringLiteral("T1"));
    settings.setOverride(QStringLiteral("test.action.host"), QStringLiteral("localhost:9"));

    backend.holdSearches = true;
    // The task runs at once up to its first wait, here a held page request. The running mark is
    // therefore up before anyone awaits the task, and a second start is turned away.
    auto first = search.startSearchExtensionAction(&action);
    EXPECT_TRUE(search.state().extensionActionRunning);
    const auto second = runTask(search.startSearchExtensionAction(&action));
    EXPECT_EQ(second.kind, Kind::notRun);
    // From here on new requests are answered directly; the loop frees those held so far. Each
    // handle is copied out before it is popped, since the release may resume the action and bring
    // new requests.
    backend.holdSearches = false;
    while (!backend.heldSearches.empty()) {
        auto held = backend.heldSearches.front();
        backend.heldSearches.pop_front();
        held->release(
            pageOf(backend.queries.size() > 0 ? backend.queries.back().pageIndex : 0, 130));
        spin();
    }
    const auto outcome = runTask(std::move(first));
    EXPECT_EQ(outcome.kind, Kind::done);
    // The pages of 60, 60 and 10 hits reach the backend as one run with all 130 ids in order, not
    // as one run per page.
    ASSERT_EQ(backend.actionRuns.size(), 1u);
    EXPECT_EQ(backend.actionRuns[0].size(), 130);
    EXPECT_EQ(backend.actionRuns[0].front(), "d0");
    EXPECT_FALSE(search.state().extensionActionRunning);

    // A failure names the action and says what to do, by what went wrong.
    const struct {
        // Each row sets one of the two: a status with which the service refused the request, or an
        // error that came without a status.
        std::optional<int> refusal;
        std::optional<std::string> error;
        const char* message;
    } failures[] = {
        {503, std::nullopt,
         "\"Export\" did not run: the service is not available at the moment (status 503). Try "
         "again in a few minutes; if it keeps failing, tell your administrator."},
        {403, std::nullopt,
         "\"Export\" did not run: the service refused your access (status 403). Sign in to the "
         "connection again; if that does not help, ask your administrator for the right to run "
         "this action."},
        {400, std::nullopt,
         "\"Export\" did not run: the service refused the request (status 400). Try again; if "
         "it keeps failing, tell your administrator."},
        {std::nullopt, "Connection refused",
         "\"Export\" did not run: Connection refused. Check the network connection and try "
         "again; if it keeps failing, tell your administrator."},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.message);
        // Both are assigned in each round, so the empty one clears what the row before had set.
        backend.actionRefusal = f.refusal;
        backend.actionError = f.error;
        const auto failed = runTask(search.startSearchExtensionAction(&action));
        // These runs count as failed although their text says "did not run": notRun is kept for
        // actions that were turned away before being sent. The running mark must be down again, or
        // the next row could not start.
        EXPECT_EQ(failed.kind, Kind::failed);
        EXPECT_EQ(failed.message, QString::fromUtf8(f.message));
        EXPECT_FALSE(search.state().extensionActionRunning);
    }
    // The settings object is shared by the whole process, so the values set here are blanked
    // before other tests use it.
    settings.setOverride(QStringLiteral("test.action.tenant"), QString());
    settings.setOverride(QStringLiteral("test.action.host"), QString());
}
