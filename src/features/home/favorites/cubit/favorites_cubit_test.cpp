/*
 * Tests the favourites from their JSON form up to the state holder. The first tests need no store:
 * they cover reading, text, equality and hashing of the models. The fixture then runs the holder
 * on a temporary store, with a search double tied to it, and checks what look-ups, the order and
 * the stored value show after each change. A restart is played by destroying the holder, writing a
 * value and building a new one.
 */
#include "features/home/favorites/cubit/favorites_cubit.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "features/home/favorites/cubit/favorites_test_doubles.h"
#include "features/workspace_sync/temp_workspace.h"
#include "support/temp_hydrated_store.h"
#include "utils/json_fields.h"

using namespace corvanta;
using corvanta::test::favoriteFolder;
using corvanta::test::favoriteLibrary;
using corvanta::test::searchView;
using corvanta::test::SmartSearchDouble;

namespace {

// The argument sets only the stored id; folder and library are fixed as F and L, whose natural key
// is FL.
json folderFavoriteJson(const QString& key) {
    FavoriteFileManager f;
    f.name = "Folder";
    f.id = key;
    f.config = favoriteLibrary("L");
    f.directory = favoriteFolder("F");
    return FavoriteModel::fileManager(f).toJson();
}

json viewFavoriteJson(const QString& id) {
    return FavoriteModel::searchView({"View " + id, id, true}).toJson();
}

// The members depend on each other in this order: the holder uses the store and the double is
// given the holder. They are destroyed in reverse, so neither outlives what it uses.
class FavoritesCubitTest : public testing::Test {
protected:
    test::TempHydratedStore store;
    std::unique_ptr<FavoritesCubit> cubit = std::make_unique<FavoritesCubit>(*store);
    SmartSearchDouble search{cubit.get()};

    void storeAndRestart(const json& stored) {
        // The old holder goes before the value is written, so it cannot overwrite it.
        cubit.reset();
        store.store->write(FavoritesCubit::kStorageKey, stored);
        cubit = std::make_unique<FavoritesCubit>(*store);
        // The double was tied to the destroyed holder. The new holder has no search yet, so a test
        // that needs one has to set it again after a restart.
        search = SmartSearchDouble(cubit.get());
    }
    // The display names in the order of the favourites, which lets a test check names and order in
    // one comparison.
    QStringList titles() const {
        QStringList out;
        for (qsizetype i = 0; i < cubit->state().favoritesOrder.size(); ++i)
            if (const auto* f = cubit->state().at(i)) out << f->displayName();
        return out;
    }
    // Read from the store rather than the holder, so it shows what was really written; empty when
    // nothing is stored.
    std::optional<json> stored() const { return store.store->read(FavoritesCubit::kStorageKey); }
};

}  // namespace

// Checks that what is written can be read back equal, and that an unknown kind is refused with a
// message naming the offending value.
TEST(FavoriteModelJson, ReadsBothKindsAndRefusesOthersWithTheUnionError) {
    // Both kinds survive the round trip; "customName" may be absent or null.
    FavoriteFileManager folder;
    folder.name = "Docs";
    folder.id = "F1L1";
    folder.customName = "My <b>docs</b>";
    folder.config = favoriteLibrary("L1");
    folder.directory = favoriteFolder("F1", "Docs");
    for (const FavoriteModel& f :
         {FavoriteModel::fileManager(folder), FavoriteModel::searchView({"Invoices", "7", false})})
        EXPECT_EQ(FavoriteModel::fromJson(f.toJson()), f) << f.toString().toStdString();
    json noCustom = FavoriteModel::fileManager(folder).toJson();
    noCustom.erase("customName");
    // Without a custom name the folder's own name is displayed.
    EXPECT_EQ(FavoriteModel::fromJson(noCustom).displayName(), "Docs");

    struct Case {
        const char* name;
        json runtimeType;  // discarded: the member is absent
        std::string message;
    };
    // The message puts the value in quotes whatever its type: the number 3 appears as "3" and an
    // absent member as "null". The last case shows that the kind is matched with its exact case.
    for (const Case& c : {Case{"folder", "folder", "Invalid union type \"folder\"!"},
                          Case{"absent", json::value_t::discarded, "Invalid union type \"null\"!"},
                          Case{"number", 3, "Invalid union type \"3\"!"},
                          Case{"case", "FileManager", "Invalid union type \"FileManager\"!"}}) {
        json j = viewFavoriteJson("1");
        if (c.runtimeType.is_discarded())
            j.erase("runtimeType");
        else
            j["runtimeType"] = c.runtimeType;
        try {
            // Caught by hand because the message is compared too; the failure below is reached
            // only if nothing was thrown.
            FavoriteModel::fromJson(j);
            ADD_FAILURE() << c.name;
        } catch (const FavoriteUnionError& e) {
            EXPECT_EQ(e.what(), c.message) << c.name;
        }
    }
}

// Each case spoils one member of an otherwise valid favourite, so the error can come only from
// that member. The text "true" is not taken for a boolean, and a custom name may be null or absent
// but not a number.
TEST(FavoriteModelJson, MissingOrMistypedMembersAreTypeErrors) {
    struct Case {
        const char* name;
        json favorite;
        const char* member;
        json value;  // discarded: removed
    };
    const json folder = folderFavoriteJson("FL");
    const json view = viewFavoriteJson("4");
    for (const Case& c : {
             Case{"name not text", view, "name", 4},
             Case{"id missing", view, "id", json::value_t::discarded},
             Case{"editable as text", view, "editable", "true"},
             Case{"editable missing", view, "editable", json::value_t::discarded},
             Case{"config as text", folder, "config", "L"},
             Case{"directory missing", folder, "directory", json::value_t::discarded},
             Case{"customName number", folder, "customName", 5},
         }) {
        // A copy per case, so one case's damage does not reach the next.
        json j = c.favorite;
        if (c.value.is_discarded())
            j.erase(c.member);
        else
            j[c.member] = c.value;
        EXPECT_THROW(FavoriteModel::fromJson(j), JsonFieldError) << c.name;
    }
}

TEST(FavoriteModelText, NamesTheKindAndEveryField) {
    const auto view = FavoriteModel::searchView({"Open", "12", true});
    EXPECT_EQ(view.toString(), "FavoriteModel.searchView(name: Open, id: 12, editable: true)");
    // A single entry, because a QHash lists several in no fixed order and the text could not be
    // compared.
    FavoritesState s;
    s.favorites.insert("12", view);
    s.favoritesOrder << "12";
    EXPECT_TRUE(s.toString().startsWith("FavoritesState(favorites: {12: FavoriteModel.searchView"));
    EXPECT_TRUE(s.toString().endsWith("favoritesOrder: [12])"));
}

TEST(FavoritesStateValue, EqualContentIsEqualAndHashesAlikeWhateverTheInsertionOrder) {
    FavoritesState a;
    FavoritesState b;
    for (int i = 0; i < 50; ++i) {
        const QString id = QString::number(i);
        a.favorites.insert(id, FavoriteModel::searchView({"V" + id, id, i % 2 == 0}));
        a.favoritesOrder << id;
    }
    // The same fifty entries inserted backwards: the two maps may then be laid out differently
    // inside, and neither equality nor the hash may depend on that.
    for (int i = 49; i >= 0; --i) {
        const QString id = QString::number(i);
        b.favorites.insert(id, FavoriteModel::searchView({"V" + id, id, i % 2 == 0}));
    }
    // The order is part of the value, so it has to match for the two to be equal.
    b.favoritesOrder = a.favoritesOrder;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_EQ(FavoritesState::fromJson(a.toJson()), a);

    FavoritesState reordered = a;
    // Only the order differs here, the entries are the same.
    reordered.favoritesOrder.move(0, 1);
    FavoritesState renamed = a;
    // Entry 3 was stored as "V3" and not editable, so the name is the only difference.
    renamed.favorites.insert("3", FavoriteModel::searchView({"other", "3", false}));
    for (const FavoritesState& other : {reordered, renamed}) {
        EXPECT_NE(other, a);
        EXPECT_NE(other.hash(), a.hash());
    }
}

TEST_F(FavoritesCubitTest, RestoreTidiesTheStoredOrderAndIgnoresAnUnreadableState) {
    struct Case {
        const char* name;
        json order;
        QStringList expected;
    };
    // Stored entries: A, B and C (views 1, 2, 3).
    for (const Case& c : {
             // In the second case 2 and 1 keep their first places, the two repeats of 2 go, and 3,
             // which the order lacks, is appended. In the third, 9 and x have no entry and are
             // dropped.
             Case{"as stored", {"3", "1", "2"}, {"3", "1", "2"}},
             Case{"repeated keys keep their first place", {"2", "1", "2", "2"}, {"2", "1", "3"}},
             Case{"orphans go", {"9", "1", "x", "2", "3"}, {"1", "2", "3"}},
             Case{"missing entries are appended", json::array(), {"1", "2", "3"}},
         }) {
        storeAndRestart({{"favorites",
                          {{"1", viewFavoriteJson("1")},
                           {"2", viewFavoriteJson("2")},
                           {"3", viewFavoriteJson("3")}}},
                         {"favoritesOrder", c.order}});
        EXPECT_EQ(cubit->state().favoritesOrder, c.expected) << c.name;
        // The second case stored four keys, so three here show that the tidied order was written
        // back when the holder was built.
        EXPECT_EQ(stored()->at("favoritesOrder").size(), 3u) << c.name;
    }

    json bad = {{"favorites", {{"1", viewFavoriteJson("1")}, {"2", viewFavoriteJson("2")}}},
                {"favoritesOrder", {"1", "2"}}};
    // One unreadable entry is enough to refuse the whole value: view 1 is valid, yet the state
    // below is empty.
    bad["favorites"]["2"]["runtimeType"] = "folder";
    storeAndRestart(bad);
    EXPECT_EQ(cubit->state(), FavoritesState{});
    // The unreadable value is overwritten by the next change.
    cubit->addFileManagerFavorite(favoriteLibrary("L"), favoriteFolder("F"));
    EXPECT_EQ(FavoritesState::fromJson(*stored()), cubit->state());
}

TEST_F(FavoritesCubitTest, AddingKeepsOneEntryPerFolderAndLibraryWithoutItsListing) {
    const auto library = favoriteLibrary("L1");
    auto folder = favoriteFolder("F1", "Reports");
    // The folder is given a child, so that the empty listing checked below proves it was stripped.
    folder.directories = {favoriteFolder("child")};
    cubit->addFileManagerFavorite(library, folder);
    auto found = cubit->getFileManagerFavorite(library, folder);
    ASSERT_TRUE(found);
    // Folder id F1 followed by library id L1.
    EXPECT_EQ(found->id(), "F1L1");
    EXPECT_TRUE(found->asFileManager()->directory.directories.empty());
    EXPECT_EQ(found->asFileManager()->directory.path, folder.path);

    // The custom name is set so that adding the folder again has something to drop.
    ASSERT_TRUE(cubit->updateFavoriteName(*found, "Mine"));
    EXPECT_EQ(titles(), QStringList{"Mine"});
    // The renamed folder is still found by the star; adding it again rebuilds it, name gone.
    ASSERT_TRUE(cubit->getFileManagerFavorite(library, folder));
    folder.name = "Reports 2024";
    cubit->addFileManagerFavorite(library, folder);
    // Still one title: the second adding replaced the entry instead of making another.
    EXPECT_EQ(titles(), QStringList{"Reports 2024"});

    // The same folder id in another library is a favourite of its own, with its own key.
    cubit->addFileManagerFavorite(favoriteLibrary("L2"), folder);
    EXPECT_EQ(cubit->state().favoritesOrder, (QStringList{"F1L1", "F1L2"}));
    EXPECT_FALSE(cubit->getFileManagerFavorite(library, favoriteFolder("F2")));
    // Persisted at once, and read back equal.
    EXPECT_EQ(FavoritesState::fromJson(*stored()), cubit->state());
}

TEST_F(FavoritesCubitTest, KeysThatCollideNeverShareAnEntry) {
    // "1" + "23" and "12" + "3" join to the same text, and so does view 123.
    const auto libA = favoriteLibrary("23");
    const auto folderA = favoriteFolder("1");
    const auto libB = favoriteLibrary("3");
    const auto folderB = favoriteFolder("12");
    // All three ask for the key 123. The first folder gets it, the second becomes 123~2 and the
    // view 123~3.
    cubit->addFileManagerFavorite(libA, folderA);
    cubit->addFileManagerFavorite(libB, folderB);
    cubit->updateSearchViewFavorites({searchView(123, "View 123", true)}, false);
    EXPECT_EQ(cubit->state().favorites.size(), 3);
    EXPECT_EQ(cubit->state().favoritesOrder.size(), 3);
    const auto a = cubit->getFileManagerFavorite(libA, folderA);
    const auto b = cubit->getFileManagerFavorite(libB, folderB);
    ASSERT_TRUE(a && b);
    // The ids are compared because both look-ups would also succeed if the two folders had been
    // mixed up.
    EXPECT_EQ(a->asFileManager()->directory.id, "1");
    EXPECT_EQ(b->asFileManager()->directory.id, "12");

    // View steps touch view entries only: unmarking and pruning view 123 keeps both folders.
    cubit->updateSearchViewFavorites({searchView(123, "View 123", false)}, false);
    // An empty complete list asks for every view favourite to go, and the folders must come
    // through that as well.
    cubit->updateSearchViewFavorites({}, true);
    EXPECT_TRUE(cubit->getFileManagerFavorite(libA, folderA));
    EXPECT_TRUE(cubit->getFileManagerFavorite(libB, folderB));
    EXPECT_EQ(cubit->state().favorites.size(), 2);

    // Removing one folder leaves the other, and both survive a restart.
    cubit->removeFavorite(*b);
    // The second folder is stored as 123~2, so a removal by its natural key would have taken this
    // one instead.
    EXPECT_TRUE(cubit->getFileManagerFavorite(libA, folderA));
    EXPECT_FALSE(cubit->getFileManagerFavorite(libB, folderB));
    cubit->addFileManagerFavorite(libB, folderB);
    // The suffixed keys are read back as stored, and the index built from the entries is what
    // finds both folders again.
    storeAndRestart(*stored());
    EXPECT_TRUE(cubit->getFileManagerFavorite(libA, folderA));
    EXPECT_TRUE(cubit->getFileManagerFavorite(libB, folderB));
}

TEST_F(FavoritesCubitTest, ReorderMovesOneEntryAndIgnoresBadOrStaleIndexes) {
    for (const char* id : {"A", "B", "C", "D"})
        cubit->addFileManagerFavorite(favoriteLibrary(""), favoriteFolder(id));
    const QStringList abcd{"A", "B", "C", "D"};
    struct Case {
        const char* name;
        int from;
        int to;
        QStringList expected;
    };
    // The new index counts places before the removal. Moving 0 to 3 puts A before D, and 4, the
    // size of the list, puts it at the end. Cases with a bad index must leave the order as it was.
    for (const Case& c :
         {Case{"down", 0, 3, {"B", "C", "A", "D"}}, Case{"to the end", 0, 4, {"B", "C", "D", "A"}},
          Case{"up", 3, 0, {"D", "A", "B", "C"}}, Case{"onto itself", 2, 2, abcd},
          Case{"old index negative", -1, 2, abcd}, Case{"old index past the end", 4, 0, abcd},
          Case{"new index past the end", 0, 5, abcd}}) {
        FavoritesState reset = cubit->state();
        reset.favoritesOrder = abcd;
        // Restarted for each case, so every move starts from the same order and none builds on the
        // one before.
        storeAndRestart(reset.toJson());
        cubit->reorderFavorites(c.from, c.to);
        EXPECT_EQ(cubit->state().favoritesOrder, c.expected) << c.name;
    }

    // A drag that began on "C" at index 2 while "A" went meanwhile still moves "C".
    cubit->removeFavorite(*cubit->getFileManagerFavorite(favoriteLibrary(""), favoriteFolder("A")));
    // With A gone the list is B, C, D and index 2 holds D. The key does not match, so C is found
    // at index 1 and moved to the front.
    cubit->reorderFavorite("C", 2, 0);
    EXPECT_EQ(cubit->state().favoritesOrder, (QStringList{"C", "B", "D"}));
    // Index 0 is valid but holds C. The key A is gone, so nothing may move.
    cubit->reorderFavorite("A", 0, 2);
    EXPECT_EQ(cubit->state().favoritesOrder, (QStringList{"C", "B", "D"}));
}

TEST_F(FavoritesCubitTest, SearchViewReportsAddUpdateAndPruneOnlyAfterTheCompleteList) {
    cubit->addFileManagerFavorite(favoriteLibrary("L"), favoriteFolder("F"));
    // The view named Two is not marked, so it gets no entry although the list is complete.
    cubit->updateSearchViewFavorites(
        {searchView(1, "One", true), searchView(2, "Two", false), searchView(3, "Three", true)},
        true);
    EXPECT_EQ(titles(), (QStringList{"Folder F", "One", "Three"}));

    struct Case {
        const char* name;
        std::vector<SearchView> views;
        bool complete;
        QStringList expected;
    };
    // The cases build on each other: each starts from the favourites the previous one left, so
    // their order matters.
    for (const Case& c : {
             Case{"one changed view leaves the others",
                  {searchView(2, "Two", true)},
                  false,
                  {"Folder F", "One", "Three", "Two"}},
             Case{"a renamed view is updated in place",
                  {searchView(1, "First", true)},
                  false,
                  {"Folder F", "First", "Three", "Two"}},
             Case{"an unmarked view goes",
                  {searchView(3, "Three", false)},
                  false,
                  {"Folder F", "First", "Two"}},
             Case{"the complete list drops vanished views, folders stay",
                  {searchView(2, "Two", true), searchView(4, "Four", true)},
                  true,
                  {"Folder F", "Two", "Four"}},
         }) {
        // A newly marked view goes to the end, an updated one keeps its place. In the last case
        // view 1 is not in the complete list and goes, Two stays where it is and Four is appended.
        cubit->updateSearchViewFavorites(c.views, c.complete);
        EXPECT_EQ(titles(), c.expected) << c.name;
    }
}

// Covers the three relations a view favourite can have to the search: marked there, present but
// unmarked, and not there at all. In each of them the favourite has to be gone from map and order
// afterwards.
TEST_F(FavoritesCubitTest, RemovingAViewFavoriteUnmarksOnlyMarkedViewsAndStaysRemoved) {
    cubit->setSmartSearch(&search);
    struct Case {
        const char* name;
        bool markedOnBackend;
        bool viewKnown;
        std::vector<int> toggled;
    };
    for (const Case& c : {Case{"marked view is unmarked", true, true, {5}},
                          Case{"unmarked view is not marked again", false, true, {}},
                          Case{"unknown view goes locally", true, false, {}}}) {
        search.views.clear();
        search.toggled.clear();
        if (c.viewKnown) search.views = {searchView(5, "Five", c.markedOnBackend)};
        // Added as marked whatever the double holds, which is how the second case gets a favourite
        // whose view is unmarked in the search.
        cubit->updateSearchViewFavorites({searchView(5, "Five", true)}, false);
        // A copy, since removing the entry changes the state it was found in.
        const auto favorite = cubit->state().favorites.constFind("5").value();
        cubit->removeFavorite(favorite);
        // Lists the views that were toggled. In the second case it must stay empty, as a toggle
        // there would mark the view.
        EXPECT_EQ(search.toggled, c.toggled) << c.name;
        EXPECT_TRUE(cubit->state().favorites.isEmpty()) << c.name;
        EXPECT_TRUE(cubit->state().favoritesOrder.isEmpty()) << c.name;
        if (c.viewKnown) {
            EXPECT_FALSE(search.views.front().isFavorite) << c.name;
        }
    }
}

TEST_F(FavoritesCubitTest, RenamingAViewAsksTheSearchAndRefusesNonNumericIds) {
    cubit->setSmartSearch(&search);
    // The last argument makes the view not editable, which the end of this part checks again after
    // the rename.
    cubit->updateSearchViewFavorites({searchView(8, "Eight", true, false)}, false);
    ASSERT_TRUE(cubit->updateFavoriteName(cubit->state().favorites.constFind("8").value(), "  "));
    // The blank name arrives as given, neither trimmed nor refused.
    EXPECT_EQ(search.renamed, (std::vector<std::pair<int, QString>>{{8, "  "}}));
    EXPECT_EQ(titles(), QStringList{"  "});
    // A rename replaces the name alone and keeps the other fields.
    EXPECT_FALSE(cubit->state().favorites.constFind("8").value().asSearchView()->editable);

    // An id that is no number can come only from a stored value, because reported views carry
    // integer ids.
    storeAndRestart({{"favorites", {{"x", viewFavoriteJson("x")}}}, {"favoritesOrder", {"x"}}});
    cubit->setSmartSearch(&search);
    // A copy of the whole state, used both for the comparison and as the source of the favourite
    // passed in below.
    const FavoritesState before = cubit->state();
    EXPECT_FALSE(cubit->updateFavoriteName(before.favorites.constFind("x").value(), "New"));
    EXPECT_EQ(cubit->state(), before);
    // The refusal comes before the search is asked, so no rename has reached it.
    EXPECT_TRUE(search.renamed.empty());
    // Removing it goes locally.
    cubit->removeFavorite(before.favorites.constFind("x").value());
    EXPECT_TRUE(cubit->state().favorites.isEmpty());
}

TEST_F(FavoritesCubitTest, AWholeStoreClearEmptiesTheHolderAndAWorkspaceLoadReloadsItInPlace) {
    cubit->addFileManagerFavorite(favoriteLibrary("L"), favoriteFolder("F"));
    // Set up after the first adding, so it counts only what the clear causes.
    QSignalSpy changed(cubit.get(), &CubitBase::changed);
    store.store->clear();
    EXPECT_EQ(cubit->state(), FavoritesState{});
    // The clear is announced once, so whoever listens to the holder learns that the favourites are
    // gone.
    EXPECT_EQ(changed.size(), 1);
    // The empty state is not written; the next account's first change is.
    EXPECT_FALSE(stored());
    cubit->updateSearchViewFavorites({searchView(2, "Next account", true)}, true);
    EXPECT_EQ(titles(), QStringList{"Next account"});

    // A load: the holder stops writing while the stored value is replaced, then takes it up.
    FavoritesCubit* const holder = cubit.get();
    holder->close();
    store.store->remove(FavoritesCubit::kStorageKey);
    // Changed while closed: the holder takes the folder up in memory only.
    holder->addFileManagerFavorite(favoriteLibrary("stale"), favoriteFolder("stale"));
    store.store->write(
        FavoritesCubit::kStorageKey,
        json{{"favorites", {{"7", viewFavoriteJson("7")}}}, {"favoritesOrder", {"7", "7"}}});
    EXPECT_EQ(stored()->at("favorites").size(), 1u);
    holder->reload();
    // The folder added while closed is gone, so reloading replaces the state and does not merge
    // into it.
    EXPECT_EQ(titles(), QStringList{"View 7"});
    EXPECT_EQ(cubit.get(), holder);
    holder->addFileManagerFavorite(favoriteLibrary("L"), favoriteFolder("F"));
    // The key 7 was stored twice and is written back once, and the new folder is stored, so the
    // order was tidied and writing has started again.
    EXPECT_EQ(stored()->at("favoritesOrder"), json({"7", "FL"}));
}

// The workspace's hash of the favourites must follow what they mean, not how their JSON is
// written; otherwise equal favourites would look different.
TEST_F(FavoritesCubitTest, TheWorkspaceFingerprintHashesTheFavoritesByContent) {
    cubit->addFileManagerFavorite(favoriteLibrary("L"), favoriteFolder("F"));
    cubit->updateSearchViewFavorites({searchView(3, "Three", true)}, true);
    const json stored = cubit->state().toJson();
    // Wraps the favourites in a minimal workspace document with no connections, so only they vary
    // between the calls.
    auto hashOf = [](const json& favorites) {
        const json document = {{"DocumentLibrariesCubit", {{"connections", json::array()}}},
                               {"FavoritesCubit", favorites}};
        return tempWorkspaceFromMap(document, nullptr)->favoritesHash;
    };
    // The hash taken from the document equals the holder's own, so the two can be compared
    // directly.
    EXPECT_EQ(hashOf(stored), cubit->state().hash());
    // The same favourites written another way ("customName" absent rather than null).
    json other = stored;
    other["favorites"]["FL"].erase("customName");
    EXPECT_EQ(hashOf(other), hashOf(stored));
    json reordered = stored;
    // The stored order is FL, 3. Swapping the two leaves the entries alone, and the hash must
    // still change.
    reordered["favoritesOrder"] = json::array({"3", "FL"});
    EXPECT_NE(hashOf(reordered), hashOf(stored));
}
