// The tab content around a listing: footer, history buttons, tile arithmetic, the search box on
// the fake clock, the error cover, and both presentations against a real holder.
#include "features/file_manager/widget/directory_view/directory_view.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "features/app_settings/app_settings_cubit.h"
#include "features/app_settings/widgets/settings_controls.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/file_manager/cubit/resize_column_cubit.h"
#include "features/file_manager/cubit/thumbnails_cache.h"
#include "features/file_manager/cubit/toolbar_state.h"
#include "features/file_manager/utils/avatar_photo_cache.h"
#include "features/file_manager/utils/avatar_photo_test_support.h"
#include "features/file_manager/widget/directory_view/directory_view_rules.h"
#include "features/file_manager/widget/list_view/directory_list_view.h"
#include "features/file_manager/widget/screen_test_support.h"
#include "features/file_manager/widget/tile_view/directory_tile_view.h"
#include "support/fake_clock.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "utils/localization.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

// Makes a folder with files f0 to f2 of 1024 bytes each. A selection of two files then adds up to
// 2048 bytes, which differs from the 1536 bytes of the folder itself, so the footer shows which of
// the two sizes it took.
FileManagerDirectory folderOf(qint64 size, std::optional<qint64> itemsCount) {
    FileManagerDirectory d = makeFolder("root");
    d.size = size;
    d.itemsCount = itemsCount;
    for (int i = 0; i < 3; ++i) {
        FileManagerFile f = makeFile(QString("f%1").arg(i), "root");
        f.size = 1024;
        d.files.push_back(f);
    }
    return d;
}

}  // namespace

TEST(DirectoryRules, FooterItemsFollowTheSelection) {
    const QString elements = tr("common.elements");
    struct Case {
        const char* what;
        qint64 size;
        std::optional<qint64> count;
        IdList selectedFiles;
        QStringList items;
    };
    // Sizes are divided by 1024: 1536 bytes read "1.50 KB", and two files of 1024 read "2 KB". A
    // folder without a count loses the elements item, and its selected item names no total. An id
    // that is no longer listed adds nothing to the size but still counts as selected, hence "0 B"
    // beside 1 of 3.
    const std::vector<Case> cases = {
        {"no selection", 1536, 10, {}, {"1.50 KB", "10 " + elements}},
        {"two selected",
         1536,
         10,
         {"f0", "f1"},
         {"2 KB", "10 " + elements, "2 " + tr("common.selected_count", {"2", "10"})}},
        {"no count", 1536, std::nullopt, {"f0"}, {"1 KB", "1 " + tr("common.selected")}},
        {"a selected id no longer listed",
         0,
         3,
         {"gone"},
         {"0 B", "3 " + elements, "1 " + tr("common.selected_count", {"1", "3"})}},
    };
    for (const auto& c : cases) {
        FileManagerState s = FileManagerState::initial();
        s.directory = folderOf(c.size, c.count);
        // Without selected ids the field stays unset, as in a state where nothing was ever
        // selected.
        if (!c.selectedFiles.empty()) s.selectedFiles = SelectedIds(c.selectedFiles);
        EXPECT_EQ(directoryFooterItems(s), c.items) << c.what;
    }
    // The initial state has been given no folder, so there is nothing to measure or count and the
    // footer stays empty.
    EXPECT_TRUE(directoryFooterItems(FileManagerState::initial()).isEmpty());
}

TEST(DirectoryRules, HistoryButtonsByIndex) {
    struct Case {
        int entries;
        int index;
        HistoryButtons expected;
    };
    // With entries A, B and C, index 1 points at B, so back leads to A and forward to C. Index 7
    // is taken as 2, the last entry, which leaves B behind it and nothing ahead. A single entry,
    // or an empty history at index -1, enables neither button, and a disabled button has an empty
    // tooltip.
    const std::vector<Case> cases = {
        {3, 1, {true, true, "Folder A", "Folder C"}},
        {3, 2, {true, false, "Folder B", ""}},
        {3, 7, {true, false, "Folder B", ""}},  // an index past the end counts as the last
        {1, 0, {false, false, "", ""}},
        {0, -1, {false, false, "", ""}},
    };
    for (const auto& c : cases) {
        FileManagerState s = FileManagerState::initial();
        DirectoryList history;
        // The entries get the ids A, B, C in order, and the tooltips expect the folder's name,
        // "Folder A", not the bare id.
        for (int i = 0; i < c.entries; ++i) history.push_back(makeFolder(QString(QChar('A' + i))));
        s.navigationHistory = history;
        s.navigationHistoryIndex = c.index;
        EXPECT_EQ(historyButtons(s), c.expected) << c.entries << " " << c.index;
    }
}

TEST(DirectoryRules, TileColumnsAndPlaceholders) {
    // The same 400 pixels hold three small tiles but only two big ones.
    EXPECT_EQ(tileColumns(400, tileExtent(DirectoryViewMode::tile)), 3);
    EXPECT_EQ(tileColumns(400, tileExtent(DirectoryViewMode::tileBig)), 2);
    // A pane narrower than one tile still has a column.
    EXPECT_EQ(tileColumns(90, tileExtent(DirectoryViewMode::tileBig)), 1);
    // A pane that has no width yet must not give zero columns either.
    EXPECT_EQ(tileColumns(0, 125), 1);
    struct Case {
        int items, columns;
        bool loading, loadingMore;
        int cells;
    };
    // A first load of an empty grid with 4 columns shows 6 placeholders. While more is loading, 10
    // items are filled up to the end of their row, 12 cells, and 8 items, which already fill two
    // rows, get a whole row more, also 12. Without loading the cells are just the items. Zero
    // columns still give one cell.
    for (const Case& c : std::vector<Case>{{0, 4, true, false, 6},
                                           {10, 4, false, true, 12},
                                           {8, 4, false, true, 12},
                                           {8, 4, false, false, 8},
                                           {0, 0, true, false, 1}})
        EXPECT_EQ(tileCellCount(c.items, c.columns, c.loading, c.loadingMore), c.cells)
            << c.items << " " << c.columns;
}

// A narrow pane keeps the end of the path: the crumbs before the shown folder shorten from the
// first one on, and the shown folder is shortened only when it alone does not fit.
TEST(DirectoryRules, CrumbsShortenFromTheStartOfThePath) {
    // One width per crumb is expected, in the order of the path; 0 stands for a crumb that is left
    // out.
    struct Case {
        const char* what;
        int available;
        std::vector<int> widths;
    };
    // Labels of 100, 60 and 80 pixels, each with 20 that do not shrink: 300 in all.
    const std::vector<CrumbSize> crumbs{{100, 20}, {60, 20}, {80, 20}};
    // At 250 pixels the path is 50 too wide, so the first label drops from 100 to 50. At 200 it
    // would keep 0, below the minimum of 30, so it goes together with its fixed 20 and the rest
    // needs 180. At 160 that is 20 too much, and the second label shrinks to 40. At 60 the last
    // crumb alone keeps 60 - 20 = 40, and at 10 it stops at 30.
    const Case cases[] = {
        {"everything fits", 300, {100, 60, 80}},
        {"the first crumb gives way", 250, {50, 60, 80}},
        {"a crumb left too short goes", 200, {0, 60, 80}},
        {"then the next one", 160, {0, 40, 80}},
        {"only the shown folder", 100, {0, 0, 80}},
        {"the shown folder itself", 60, {0, 0, 40}},
        {"never below the minimum", 10, {0, 0, 30}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(crumbTextWidths(crumbs, c.available, 30), c.widths) << c.what;
    // A path without crumbs gives no widths, although the rule treats the last crumb specially.
    EXPECT_TRUE(crumbTextWidths({}, 100, 30).empty());
}

// A tab lists again when its connection gets credentials back, not at other sign-in changes.
TEST(DirectoryRules, ATabReloadsWhenItsConnectionGetsItsCredentialsBack) {
    // Makes a sign-in state with one entry, keyed by its tenant. A missing token still makes an
    // entry, which is a different case from a state without any entry; both count as having no
    // credentials.
    const auto state = [](std::optional<QString> token, const char* tenant = "t1") {
        AuthState s;
        if (token || tenant != std::string("none")) {
            CredentialInfo info;
            info.accessToken = std::move(token);
            info.tenantId = QString::fromLatin1(tenant);
            s.credentials[info.tenantId] = info;
        }
        return s;
    };
    const AuthState none;
    struct Case {
        const char* what;
        AuthState before, after;
        bool back;
    };
    // The question is put for "t1" each time. Only the step from no token to a token counts:
    // replacing "a" by "b" is a refresh and must not list again, and an entry for "t2" says
    // nothing about "t1".
    const Case cases[] = {
        {"no entry, then a token", none, state(QStringLiteral("a")), true},
        {"an entry without token, then a token", state(std::nullopt), state(QStringLiteral("a")),
         true},
        {"a token refreshed", state(QStringLiteral("a")), state(QStringLiteral("b")), false},
        {"a token lost", state(QStringLiteral("a")), state(std::nullopt), false},
        {"another connection signs in", none, state(QStringLiteral("a"), "t2"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(credentialsCameBack(c.before, c.after, "t1"), c.back) << c.what;
}

// Runs a real FileManagerCubit on a fake repository and a fake clock, with the root already listed
// before a test begins. Tests change what the repository holds or refuses, act on the widgets, and
// then read the cubit's state and the recorded calls. The window is declared last and so destroyed
// first, taking the views in it along while the cubit, settings, toolbar and clock they work with
// still exist.
class DirectoryViewTest : public testing::Test {
protected:
    // Declared before the store, which is given its address. Time moves only when a test advances
    // it, so delays can be checked to the millisecond without waiting.
    FakeClock clock;
    TempHydratedStore temp{&clock};
    FakeServices services;
    // Shared with the cubit, so that a test can still change the listings and read the calls after
    // the cubit was made.
    std::shared_ptr<FakeRepository> repo = std::make_shared<FakeRepository>();
    std::unique_ptr<FileManagerCubit> cubit;
    std::unique_ptr<AppSettingsCubit> settings;
    file_manager::ToolbarCubit toolbar;
    std::unique_ptr<QWidget> window;

    void SetUp() override {
        repo->root = makeFolder("root");
        repo->root.isRoot = true;
        repo->root.size = 4096;
        // One folder and the five files below. The footer shows this stored count and the size of
        // 4096 as "4 KB".
        repo->root.itemsCount = 6;
        repo->root.directories.push_back(makeFolder("d1", {}, QString("root")));
        for (int i = 0; i < 5; ++i) {
            FileManagerFile f = makeFile(QString("f%1").arg(i), "root");
            f.name = QString("Report %1.pdf").arg(i);
            // Sizes run from 1000 to 5000, all different, so that sorting by size has one clear
            // order among the files.
            f.size = 1000 * (i + 1);
            repo->root.files.push_back(f);
        }
        cubit = std::make_unique<FileManagerCubit>(
            repo, QString("tab1"), ListingEnvironment{services, clock, nullptr}, false);
        // This makes the first getRoot call. Tests that count calls subtract it or compare with a
        // number taken beforehand.
        runTask(cubit->navigateToRoot());
        settings = std::make_unique<AppSettingsCubit>(*temp.store);
        window = std::make_unique<QWidget>();
        setCvTheme(window.get(), &cvThemeLight());
        window->resize(900, 600);
    }
    // `adjust` changes the view's context before the view is made.
    FileManagerView* show(int width = 900,
                          const std::function<void(DirectoryViewContext&)>& adjust = {}) {
        // The width is set before the view is made, so that a narrow header is narrow from its
        // first layout on.
        window->resize(width, 600);
        DirectoryViewContext context{*settings, toolbar,          clock, nullptr, "c1",
                                     false,     "Site | Library", {}};
        if (adjust) adjust(context);
        // The window owns the view as its parent. A test whose context refers to its own local
        // objects has to delete the view itself, since the window outlives them.
        auto* view = new FileManagerView(*cubit, std::move(context), window.get());
        return showFilling(*window, view);
    }
    void save(const char* name) { saveScreen(*window, name); }
};

TEST_F(DirectoryViewTest, TypingFiltersOnceAfterTheLastKeystrokeAndClearingListsAtOnce) {
    auto* view = show();
    auto* search = view->header()->search();
    // Leaves out the getRoot call from SetUp, so the count starts at zero.
    const auto filtered = [&] { return repo->callsOf("getRoot").size() - 1; };
    // The pauses of 400 ms are shorter than the 500 ms the box waits. Each key starts the wait
    // anew: after the loop 1200 ms have passed since the first key but only 400 since the last,
    // and nothing may have been listed yet.
    for (const char* letter : {"r", "e", "p"}) {
        QTest::keyClicks(search->edit(), letter);
        clock.advance(std::chrono::milliseconds(400));
    }
    EXPECT_EQ(filtered(), 0u);
    // Completes 500 ms after the last key. One listing follows for the whole word, none for "r" or
    // "re".
    clock.advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(waitUntil([&] { return filtered() == 1; }));
    EXPECT_EQ(repo->callsOf("getRoot").back().filter, QString("rep"));
    EXPECT_EQ(cubit->state().directoryFilter, QString("rep"));

    // The clear button lists without a filter at once.
    ASSERT_TRUE(search->clearButton()->isVisible());
    QTest::mouseClick(search->clearButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return filtered() == 2; }));
    // Clearing sends no filter at all rather than an empty string.
    EXPECT_FALSE(repo->callsOf("getRoot").back().filter.has_value());
    // Longer than the wait of 500 ms: a search still pending from the click would list a third
    // time here.
    clock.advance(std::chrono::milliseconds(600));
    EXPECT_EQ(filtered(), 2u);
}

TEST_F(DirectoryViewTest, AStoredFilterIsNotAppliedAgainWhenTheBoxAppears) {
    // The filter is set before there is a view, so the box has to take its text from the state
    // when it appears.
    runTask(cubit->filter(QString("Report")));
    const auto before = repo->callsOf("getRoot").size();
    auto* view = show();
    EXPECT_EQ(view->header()->search()->edit()->text(), "Report");
    // Twice the wait of the box. Filling in the stored text must not count as typing, or showing a
    // tab would list its folder a second time.
    clock.advance(std::chrono::milliseconds(1000));
    QCoreApplication::processEvents();
    EXPECT_EQ(repo->callsOf("getRoot").size(), before);
}

TEST_F(DirectoryViewTest, ANarrowHeaderShowsASearchButtonThatWidensTheBox) {
    auto* view = show(450);
    auto* search = view->header()->search();
    EXPECT_EQ(search->width(), DirectorySearch::kNarrowWidth);
    // The widened box takes the room of the view mode button, which is hidden until the box
    // collapses again.
    QTest::mouseClick(search->searchButton(), Qt::LeftButton);
    EXPECT_EQ(search->width(), DirectorySearch::kWideWidth);
    EXPECT_FALSE(view->header()->viewModeButton()->isVisible());
    // Focus elsewhere: collapsed 300 ms later.
    view->view()->setFocus();
    // Pending events are handled before the clock moves, so that the 300 ms are counted from a
    // loss of focus the box already knows of.
    QCoreApplication::processEvents();
    clock.advance(std::chrono::milliseconds(300));
    EXPECT_EQ(search->width(), DirectorySearch::kNarrowWidth);
    EXPECT_TRUE(view->header()->viewModeButton()->isVisible());
}

TEST_F(DirectoryViewTest, FooterBreadcrumbAndBothPresentations) {
    auto* view = show();
    EXPECT_TRUE(view->footer()->isVisible());
    EXPECT_EQ(view->footer()->text(), "4 KB | 6 " + tr("common.elements"));
    // At the root the path is a single crumb. It shows the title from the context, not the
    // folder's own name, and its separator belongs to the text and does not split it in two.
    ASSERT_EQ(view->header()->crumbs().size(), 1);
    EXPECT_EQ(view->header()->crumbs()[0]->text(), "Site | Library");
    EXPECT_FALSE(view->header()->backButton()->isEnabled());
    // The shown tab became the active one of its connection.
    EXPECT_EQ(toolbar.state().selectedFileManager.data(), cubit.get());
    ASSERT_TRUE(qobject_cast<DirectoryListView*>(view->view()->content()));
    save("list");

    cubit->setViewMode(DirectoryViewMode::tile);
    // The content is replaced by another widget when the mode changes, so it is fetched again
    // after the events have run.
    QCoreApplication::processEvents();
    auto* tiles = qobject_cast<DirectoryTileView*>(view->view()->content());
    ASSERT_TRUE(tiles);
    // One folder and five files; the tiles read the same listing as the list did.
    EXPECT_EQ(tiles->source()->rowCount(), 6);
    cubit->setSorting(SortColumnDetails{"size", SortDirection::descending});
    save("tiles");
    // Select mode: a click toggles instead of opening; done clears the selection.
    // The header lays itself out anew for the sort column's name before it is pressed.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(tiles->header()->sortSelect()->isVisible());
    // The direction shows its arrow and its text; a press turns the tab's sort round.
    SortDirectionSelect* direction = tiles->header()->sortSelect()->directionButton();
    EXPECT_EQ(direction->text(), QStringLiteral("DESC"));
    EXPECT_EQ(direction->direction(), SortDirection::descending);
    // The text alone would fit a narrower button; the 16 pixels on top are for the arrow.
    EXPECT_GT(direction->width(), QFontMetrics(direction->font()).horizontalAdvance("DESC") + 16)
        << "room for the arrow beside the text";
    QTest::mouseClick(direction, Qt::LeftButton);
    EXPECT_EQ(cubit->state().sortColumnDetails,
              (SortColumnDetails{"size", SortDirection::ascending}));
    EXPECT_EQ(direction->text(), QStringLiteral("ASC"));
    save("tiles_ascending");
    QTest::mouseClick(tiles->header()->modeButton(), Qt::LeftButton);
    ASSERT_TRUE(cubit->state().selectMode);
    // The folder comes before the files even when sorted by size, so row 0 is "d1".
    const QRect first =
        tiles->grid()->visualRect(tiles->source()->index(0, FileManagerDataSource::nameColumn));
    // The click goes to the viewport because item views take their mouse events there, and
    // visualRect gives its coordinates.
    QTest::mouseClick(tiles->grid()->viewport(), Qt::LeftButton, {}, first.center());
    ASSERT_TRUE(cubit->state().selectedDirectories);
    EXPECT_EQ(cubit->state().selectedDirectories->ids(), IdList{"d1"});
    // Without select mode this click would have opened the folder and called getDirectory.
    EXPECT_TRUE(repo->callsOf("getDirectory").empty());
    QTest::mouseClick(tiles->header()->modeButton(), Qt::LeftButton);
    EXPECT_FALSE(cubit->state().selectMode);
    // Leaving select mode may unset the selection or leave it empty; both mean that nothing is
    // selected.
    EXPECT_TRUE(!cubit->state().selectedDirectories || cubit->state().selectedDirectories->empty());
}

// A listing without a row says why, in both presentations: an empty folder (hidden items left
// out), or a name filter that finds nothing; it says nothing while it loads or fails (the error
// cover speaks then) or while it shows rows.
TEST_F(DirectoryViewTest, AListingWithoutRowsSaysWhy) {
    FileManagerFile hidden = makeFile("h1", "root");
    hidden.name = ".hidden";
    hidden.hidden = true;
    // The rule is checked on copies, each changed in one field, so the cubit's own state stays as
    // it was listed.
    FileManagerState loaded = cubit->state();
    FileManagerState filtered = loaded;
    filtered.directoryFilter = QString("zzz");
    FileManagerState loading = loaded;
    loading.loading = true;
    FileManagerState failed = loaded;
    failed.hasError = true;
    struct Rule {
        const char* what;
        // Refers to one of the states above, which outlive the loop, so no state is copied per
        // case.
        const FileManagerState& state;
        int rows;
        QString key;
    };
    for (const Rule& r :
         {Rule{"rows", loaded, 3, {}}, Rule{"empty", loaded, 0, "file_manager.empty_folder"},
          Rule{"filtered", filtered, 0, "common.no_items_found"}, Rule{"loading", loading, 0, {}},
          Rule{"failed", failed, 0, {}}})
        EXPECT_EQ(emptyListingKey(r.state, r.rows), r.key) << r.what;

    auto* view = show();
    QLabel* notice = view->view()->emptyNotice();
    EXPECT_FALSE(notice->isVisible()) << "the root shows rows";
    for (DirectoryViewMode mode : {DirectoryViewMode::list, DirectoryViewMode::tile}) {
        SCOPED_TRACE(int(mode));
        cubit->setViewMode(mode);
        QCoreApplication::processEvents();
        // The root's subfolder holds nothing, so the view goes from six rows to none and the
        // notice must appear. Going back to the root must hide it again before the other mode has
        // its turn.
        runTask(cubit->navigateTo(repo->root.directories.front()));
        ASSERT_TRUE(waitUntil([&] { return notice->isVisible(); })) << "an empty folder";
        EXPECT_EQ(notice->text(), tr("file_manager.empty_folder"));
        save(mode == DirectoryViewMode::list ? "empty_folder_list" : "empty_folder_tiles");
        runTask(cubit->navigateToRoot());
        ASSERT_TRUE(waitUntil([&] { return !notice->isVisible(); }));
    }
    // The list leaves hidden items out (tiles show them).
    cubit->setViewMode(DirectoryViewMode::list);
    QCoreApplication::processEvents();
    // Keeps the whole root, since the steps below empty it; it is put back before the filter is
    // lifted.
    const FileManagerDirectory full = repo->root;
    repo->root.directories.clear();
    repo->root.files = {hidden};
    // The listing now has one file, but the list shows no row for it. The notice therefore has to
    // go by the rows shown and not by the number of items loaded.
    runTask(cubit->reload());
    ASSERT_TRUE(waitUntil([&] { return notice->isVisible(); })) << "only a hidden file";
    EXPECT_EQ(notice->text(), tr("file_manager.empty_folder"));
    repo->root.files.clear();
    runTask(cubit->filter(QString("zzz")));
    // The notice is already visible from the step before, so the wait is for its text and not for
    // its visibility.
    ASSERT_TRUE(waitUntil([&] { return notice->text() == tr("common.no_items_found"); }));
    EXPECT_TRUE(notice->isVisible());
    repo->root = full;
    runTask(cubit->filter(std::nullopt));
    EXPECT_TRUE(waitUntil([&] { return !notice->isVisible(); }));
}

// A photo source whose answers wait per key until the test lets them pass.
class HeldListPhotos : public UserPhotoSource {
public:
    QCoro::Task<std::optional<QByteArray>> loadUserPhoto(QString key, QString libraryId,
                                                         std::optional<QString>) override {
        // The request is noted before the wait, so the list also names the photos that are still
        // held back.
        asked.push_back(key);
        libraries.push_back(libraryId);
        co_await gates.pass(key);
        co_return pngOf(Qt::red, 16);
    }
    QStringList asked, libraries;
    Gates gates;
};

TEST_F(DirectoryViewTest, PeopleColumnsShowThePhotosOfTheRowsOnScreenOnceTheyArrive) {
    // Sixty files, each made by another person.
    repo->root.files.clear();
    // Declared before the cache that loads from it, and so destroyed after it.
    HeldListPhotos source;
    for (int i = 0; i < 60; ++i) {
        // The numbers are padded to two digits so that sorting by name keeps them in order: "Paper
        // 02" comes before "Paper 10", and the person "u59" is in the last row.
        FileManagerFile f = makeFile(QString("p%1").arg(i, 2, 10, QChar('0')), "root");
        f.name = QString("Paper %1.pdf").arg(i, 2, 10, QChar('0'));
        FileUser person;
        person.id = QString("u%1").arg(i);
        person.displayName = QString("Person %1").arg(i);
        f.createdBy = person;
        // The same person stands in two columns of the row, so one row could ask twice for one
        // photo.
        f.lastModifiedBy = person;
        repo->root.files.push_back(f);
        // Held before anything is shown, so no photo can arrive before the test has looked at the
        // initials.
        source.gates.hold(f.createdBy->id);
    }
    runTask(cubit->navigateToRoot());
    AvatarPhotoCache photos(&source);
    DirectoryViewContext context{*settings, toolbar,          clock, nullptr, "c1",
                                 false,     "Site | Library", {}};
    context.photos = &photos;
    auto* view = showFilling(*window, new FileManagerView(*cubit, context, window.get()));
    auto* list = qobject_cast<DirectoryListView*>(view->view()->content());
    ASSERT_TRUE(list);
    QCoreApplication::processEvents();

    // Only the rows on screen asked, each once, for the tab's library.
    QTableView* table = list->table();
    // Finds the row made by a person and gives the place of its cell in the viewport's
    // coordinates. Someone who is not listed gives an empty rectangle, which intersects nothing
    // and so fails the check below.
    const auto cellOf = [&](const QString& userId) -> QRect {
        for (int row = 0; row < list->source()->rowCount(); ++row) {
            const ListingRow& shown = list->source()->rowAt(row);
            if (!shown.folder && shown.file().createdBy && shown.file().createdBy->id == userId)
                return table->visualRect(
                    list->source()->index(row, FileManagerDataSource::createdByColumn));
        }
        return {};
    };
    ASSERT_FALSE(source.asked.isEmpty());
    // The window is 600 pixels high and shows fewer than 30 of the 60 rows; the others must not
    // ask yet.
    EXPECT_LT(source.asked.size(), 30);
    // A set drops repeated keys, so equal sizes mean that no photo was asked for twice, in spite
    // of the two columns.
    EXPECT_EQ(QSet<QString>(source.asked.begin(), source.asked.end()).size(), source.asked.size());
    for (const QString& key : source.asked)
        EXPECT_TRUE(cellOf(key).intersects(table->viewport()->rect())) << key.toStdString();
    EXPECT_FALSE(source.asked.contains("u59"));
    EXPECT_EQ(source.libraries.front(), cubit->libraryId());

    // The initials until the photo arrives, then the photo.
    const auto centreColour = [&](const QString& userId) {
        return table->viewport()->grab().toImage().pixelColor(cellOf(userId).center());
    };
    const QColor before = centreColour("u0");
    EXPECT_FALSE(before.red() > 200 && before.green() < 60) << "no photo yet";
    save("list_photos_waiting");
    // A copy, so that the loop keeps to the same keys even if another row asks while the answers
    // go out.
    const QStringList asked = source.asked;
    for (const QString& key : asked) source.gates.release(key);
    ASSERT_TRUE(waitUntil([&] { return photos.cached("u0") != nullptr; }));
    QCoreApplication::processEvents();
    const QColor after = centreColour("u0");
    EXPECT_TRUE(after.red() > 200 && after.green() < 60) << after.name().toStdString();
    save("list_photos");

    // Rows scrolled onto the screen ask for theirs; repainting asks for none again.
    for (int i = 0; i < 60; ++i) source.gates.release(QString("u%1").arg(i));
    table->scrollToBottom();
    QCoreApplication::processEvents();
    EXPECT_TRUE(source.asked.contains("u59"));
    table->viewport()->repaint();
    EXPECT_EQ(QSet<QString>(source.asked.begin(), source.asked.end()).size(), source.asked.size());
    // The view uses the cache and the source, which are locals of this test and end before the
    // window does, so it has to go first.
    delete view;
}

TEST_F(DirectoryViewTest, ErrorsCoverTheTabWithTheirWayOut) {
    auto* view = show();
    repo->failing.insert("d1");  // answers 404
    runTask(cubit->navigateTo(makeFolder("d1", {}, QString("root"))));
    ASSERT_TRUE(cubit->state().hasError);
    auto* cover = view->overlay()->cover();
    ASSERT_TRUE(cover->isVisible());
    // No placeholder rows under the cover of a failed load.
    auto* list = qobject_cast<DirectoryListView*>(view->view()->content());
    ASSERT_TRUE(list);
    // The placeholders are picked out by their C++ type, with dynamic_cast over all child widgets.
    // They exist all the time and must merely be hidden here.
    QList<LoadingRows*> placeholders;
    for (auto* w : list->findChildren<QWidget*>())
        if (auto* rows = dynamic_cast<LoadingRows*>(w)) placeholders << rows;
    ASSERT_EQ(placeholders.size(), 1);
    EXPECT_FALSE(placeholders[0]->isVisible());
    auto* toRoot = cover->findChild<CVButton*>("toRoot");
    ASSERT_TRUE(toRoot);
    save("error-not-found");
    // The tab's first cover is painted, not see-through.
    EXPECT_GT(cover->grab().toImage().pixelColor(3, 3).alpha(), 0);
    const auto roots = repo->callsOf("getRoot").size();
    QTest::mouseClick(toRoot, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !cubit->state().hasError; }));
    EXPECT_EQ(repo->callsOf("getRoot").size(), roots + 1);
    // The way to the root starts the history over: the root is its only entry, so back does not
    // lead to the folder that failed.
    EXPECT_EQ(cubit->state().navigationHistory->size(), 1u);
    EXPECT_FALSE(cover->isVisible());

    repo->failing.insert("root");  // any other error
    runTask(cubit->reload());
    ASSERT_TRUE(cubit->state().hasError);
    QCoreApplication::processEvents();
    auto* more = cover->findChild<CVButton*>("moreInfo");
    ASSERT_TRUE(more);
    QTest::mouseClick(more, Qt::LeftButton);
    QCoreApplication::processEvents();
    auto* message = cover->findChild<QLabel*>("errorMessage");
    ASSERT_TRUE(message);
    // An error's text can hold characters that look like markup; as plain text they are shown as
    // they are.
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    save("error-other");
    // The failure is lifted before the press, so that the reload can succeed and take the cover
    // away.
    repo->failing.remove("root");
    QTest::mouseClick(cover->findChild<CVButton*>("reload"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !cubit->state().hasError; }));
}

// The cover's reload checks every sign-in first; in sharing mode there is no cover, and a
// listing refused with 403 tells that the link has expired.
TEST_F(DirectoryViewTest, TheCoverChecksTheSignInFirstAndSharingModeTellsOfAnExpiredLink) {
    QStringList steps;
    int expired = 0;
    auto* view = show(900, [&](DirectoryViewContext& c) {
        // Notes that it was called and ends without suspending, so the reload can go on at once.
        c.checkAuth = [&steps]() -> QCoro::Task<void> {
            steps << "check";
            co_return;
        };
    });
    repo->failing.insert("root");
    runTask(cubit->reload());
    ASSERT_TRUE(view->overlay()->cover()->isVisible());
    repo->failing.remove("root");
    const auto before = repo->callsOf("getRoot").size();
    QTest::mouseClick(view->overlay()->cover()->findChild<CVButton*>("reload"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !cubit->state().hasError; }));
    // One press checks the sign-in once and lists once.
    EXPECT_EQ(steps, QStringList{"check"});
    EXPECT_EQ(repo->callsOf("getRoot").size(), before + 1);
    // Leaves the cubit with one view only, so that the next failure is answered by the sharing
    // view alone.
    delete view;

    auto* shared = show(900, [&](DirectoryViewContext& c) {
        c.sharingMode = true;
        c.linkExpired = [&expired] { ++expired; };
    });
    // The plain key "d1" makes the repository answer 404; this one makes it refuse with 403, the
    // code that stands for an expired link.
    repo->failing.insert("d1:403");
    runTask(cubit->navigateTo(makeFolder("d1", {}, QString("root"))));
    ASSERT_TRUE(cubit->state().hasError);
    EXPECT_EQ(expired, 1);
    EXPECT_FALSE(shared->overlay()->cover()->isVisible());
    repo->failing.remove("d1:403");
    repo->failing.insert("d1");  // a missing folder is no expired link
    runTask(cubit->navigateTo(makeFolder("d1", {}, QString("root"))));
    EXPECT_EQ(cubit->state().exceptionCode, 404);
    // The count is still 1 from the 403 before, so the 404 did not report an expired link, and the
    // cover stays away in both cases.
    EXPECT_EQ(expired, 1);
    EXPECT_FALSE(shared->overlay()->cover()->isVisible());
}

// A screen reader meets the listing's rows by the items' names; their first action opens a folder
// as a click on its name does, and their second selects without opening. Both presentations.
TEST_F(DirectoryViewTest, ScreenReadersOpenAndSelectTheListingsRows) {
    auto* view = show();
    auto* list = qobject_cast<DirectoryListView*>(view->view()->content());
    ASSERT_TRUE(list);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list->table());
    ASSERT_NE(table, nullptr);
    // Six children for six items: a screen reader meets whole rows, not the single cells of the
    // table.
    ASSERT_EQ(table->childCount(), 6);
    QStringList names;
    for (int i = 0; i < table->childCount(); ++i) names << table->child(i)->text(QAccessible::Name);
    EXPECT_TRUE(names.contains(QStringLiteral("Report 3.pdf"))) << names.join('|').toStdString();
    // The rows are found by name, so the test does not depend on how the listing is sorted; a name
    // that is missing gives -1.
    const int folder = int(names.indexOf(repo->root.directories.front().name));
    const int file = int(names.indexOf(QStringLiteral("Report 3.pdf")));
    ASSERT_GE(folder, 0);

    // Toggling selects the file with id "f3", whose name has the same number, and no folder may be
    // opened by it.
    table->child(file)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    ASSERT_TRUE(cubit->state().selectedFiles);
    EXPECT_EQ(cubit->state().selectedFiles->ids(), IdList{"f3"});
    EXPECT_TRUE(repo->callsOf("getDirectory").empty());

    table->child(folder)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(waitUntil([&] { return !repo->callsOf("getDirectory").empty(); }));

    // The tiles open alike.
    runTask(cubit->navigateToRoot());
    cubit->setViewMode(DirectoryViewMode::tile);
    QCoreApplication::processEvents();
    auto* tiles = qobject_cast<DirectoryTileView*>(view->view()->content());
    ASSERT_TRUE(tiles);
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(tiles->grid());
    ASSERT_NE(grid, nullptr);
    // The list has already opened the folder once, so the tiles have to add a call to this number.
    const auto calls = repo->callsOf("getDirectory").size();
    for (int i = 0; i < grid->childCount(); ++i)
        if (grid->child(i)->text(QAccessible::Name) == repo->root.directories.front().name)
            grid->child(i)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(waitUntil([&] { return repo->callsOf("getDirectory").size() > calls; }));
}
