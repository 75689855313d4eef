/*
 * Drives the favourites widgets against a real cubit on a temporary store, with a double for the
 * search and recorders for toasts and opened folders. The fixture gives each test four favourites,
 * which the tests find again by title with rowOf. One table test checks the comparison of two
 * states by itself; the others press, drop, rename and remove through the widgets, then read the
 * cubit's state or the recorders. Work that the widgets put off runs in
 * QApplication::processEvents, so where a test calls it is part of what is checked. Several tests
 * also save a picture of the widget.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>
#include <QWidgetAction>

#include "corvanta_ui/dialog.h"
#include "features/home/favorites/cubit/favorites_test_doubles.h"
#include "features/home/favorites/widget/favorite_rename_dialog.h"
#include "features/home/favorites/widget/favorites_bottom_sheet.h"
#include "features/home/favorites/widget/favorites_menu.h"
#include "features/home/favorites/widget/favorites_section.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "utils/toast_sink.h"

using namespace corvanta;
using corvanta::test::favoriteFolder;
using corvanta::test::favoriteLibrary;
using corvanta::test::screensDir;
using corvanta::test::searchView;
using corvanta::test::SmartSearchDouble;

namespace {

// Keeps the toasts instead of showing them, so that a test can count them and read their kind.
class RecordingToasts : public ToastSink {
public:
    std::vector<Toast> shown;
    void showToast(const Toast& toast) override { shown.push_back(toast); }
};

// The favourites of one connected and one removed library, and two saved views.
class FavoritesViewsTest : public testing::Test {
protected:
    test::TempHydratedStore store;
    // The order of these members matters: favorites is built on the store, and search takes the
    // address of favorites. Destruction runs the other way round, so each goes before what it
    // refers to.
    FavoritesCubit favorites{*store};
    SmartSearchDouble search{&favorites};
    Cubit<DocumentLibrariesState> libraries{DocumentLibrariesState{}};
    RecordingToasts toasts;
    std::vector<QString> events;

    void SetUp() override {
        DocumentLibrariesState connected;
        TenantInfo tenant;
        tenant.tenantId = "t1";
        tenant.displayName = "Contoso";
        tenant.key = "graph";
        connected.connections = std::vector<TenantInfo>{tenant};
        connected.myLibraries = {favoriteLibrary("L1")};
        libraries.emit(connected);
        favorites.setSmartSearch(&search);
        // The two views differ in the last flag: view 11 may be edited and view 12 may not, which
        // decides whether the menu offers to rename them.
        search.views = {searchView(11, "Open invoices", true, true),
                        searchView(12, "Contracts (read only)", true, false)};
        // Library "L1" is among the connected libraries set above and "gone" is not, so "Archive"
        // is the folder that shows dimmed and cannot open.
        favorites.addFileManagerFavorite(favoriteLibrary("L1"), favoriteFolder("F1", "Reports"));
        favorites.addFileManagerFavorite(favoriteLibrary("gone"), favoriteFolder("F2", "Archive"));
        favorites.updateSearchViewFavorites(search.views, true);
    }
    // The callback notes folder and library as text, for example "open Reports in L1". It refers
    // to the fixture's members, so widgets made from it must not outlive the test.
    FavoritesViewServices services() {
        return FavoritesViewServices{
            favorites, &libraries, &toasts,
            [this](const DocumentLibraryInfo& library, const FileManagerDirectory& f) {
                events.push_back("open " + f.name + " in " + library.lib.id);
            }};
    }
    // Answers the first row with this title, or -1 if there is none. Tests that go on to read the
    // row check for -1 first, as index(-1) gives an invalid index whose data is empty.
    int rowOf(const FavoritesList& list, const QString& title) {
        for (int row = 0; row < list.listModel()->rowCount(); ++row)
            if (list.listModel()->index(row).data().toString() == title) return row;
        return -1;
    }
};

}  // namespace

TEST(FavoritesListChangeTable, SameOrderChangesRowsOtherwiseResets) {
    // The keys come from the position in names ("1" for the first), while order is taken as given.
    // The two can therefore disagree: three keys with two names leave key "3" without an entry.
    auto state = [](QStringList order, QStringList names) {
        FavoritesState s;
        for (qsizetype i = 0; i < names.size(); ++i)
            s.favorites.insert(QString::number(i + 1),
                               FavoriteModel::searchView({names[i], QString::number(i + 1), true}));
        s.favoritesOrder = std::move(order);
        return s;
    };
    struct Case {
        const char* name;
        FavoritesState before;
        FavoritesState after;
        FavoritesListChange expected;
    };
    using C = FavoritesListChange;
    const auto abc = state({"1", "2", "3"}, {"A", "B", "C"});
    for (const Case& c : {
             // The expected values are the kind of change and the first and last row; 0 to -1 is
             // the empty range. With rows 0 and 2 renamed the range is 0 to 2, so it also takes in
             // the unchanged row 1. A key whose entry is gone still holds its place in the order,
             // so row 2 counts as changed and not as a reset.
             Case{"nothing", abc, abc, {C::none, 0, -1}},
             Case{"one renamed", abc, state({"1", "2", "3"}, {"A", "b", "C"}), {C::changed, 1, 1}},
             Case{"two renamed", abc, state({"1", "2", "3"}, {"a", "B", "c"}), {C::changed, 0, 2}},
             Case{"moved", abc, state({"2", "1", "3"}, {"A", "B", "C"}), {C::reset, 0, -1}},
             Case{"added",
                  abc,
                  state({"1", "2", "3", "4"}, {"A", "B", "C", "D"}),
                  {C::reset, 0, -1}},
             Case{"entry gone, key kept",
                  abc,
                  state({"1", "2", "3"}, {"A", "B"}),
                  {C::changed, 2, 2}},
         })
        EXPECT_EQ(favoritesListChange(c.before, c.after), c.expected) << c.name;
}

TEST_F(FavoritesViewsTest, TheListShowsTitlesDimsWhatCannotOpenAndElidesLongNames) {
    FavoritesList list(services(), false);
    // In Warning mode the tester logs a broken model rule and does not fail the test. It stays
    // alive to the end, so it also watches the later changes.
    QAbstractItemModelTester tester(list.listModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    // The name is 1007 characters long and looks like markup. The model must hand it back whole
    // and unaltered, since rowOf compares titles for equality.
    const QString longName = "<b>" + QString(1000, QChar('x')) + "</b>";
    favorites.updateFavoriteName(
        *favorites.getFileManagerFavorite(favoriteLibrary("L1"), favoriteFolder("F1")), longName);
    ASSERT_EQ(list.listModel()->rowCount(), 4);
    struct Case {
        QString title;
        bool dimmed;
    };
    for (const Case& c : {Case{longName, false}, Case{"Archive", true},
                          Case{"Open invoices", false}, Case{"Contracts (read only)", false}}) {
        const int row = rowOf(list, c.title);
        ASSERT_GE(row, 0) << c.title.left(20).toStdString();
        EXPECT_EQ(list.listModel()->index(row).data(FavoritesListModel::DimmedRole).toBool(),
                  c.dimmed)
            << c.title.left(20).toStdString();
        // The tooltip may carry more text after the title, so only its beginning is compared.
        EXPECT_TRUE(
            list.listModel()->index(row).data(Qt::ToolTipRole).toString().startsWith(c.title));
    }
    // Without the search, views cannot open yet and show dimmed.
    favorites.setSmartSearch(nullptr);
    EXPECT_TRUE(list.listModel()
                    ->index(rowOf(list, "Open invoices"))
                    .data(FavoritesListModel::DimmedRole)
                    .toBool());
    // The list takes the height of its rows.
    EXPECT_EQ(list.sizeHint().height(), 4 * (FavoritesList::kRowHeight + FavoritesList::kSpacing));
}

// After a restart the stored favourites name views the search has not loaded yet; the load
// changes no favourite, yet the entries become openable and must be drawn so.
TEST_F(FavoritesViewsTest, StoredViewFavouritesLightUpWhenTheViewsLoad) {
    // The copy is needed because the next line empties the double's list. The favourites stay in
    // the cubit, which gives the state after a restart: entries without loaded views.
    const std::vector<SearchView> loaded = search.views;
    search.views.clear();
    FavoritesList list(services(), false);
    const int row = rowOf(list, "Open invoices");
    ASSERT_GE(row, 0);
    const auto dimmed = [&] {
        return list.listModel()->index(row).data(FavoritesListModel::DimmedRole).toBool();
    };
    EXPECT_TRUE(dimmed());
    // The spy starts after the first check, so what it records comes from the load below.
    QSignalSpy redrawn(list.listModel(), &QAbstractItemModel::dataChanged);
    search.views = loaded;
    favorites.updateSearchViewFavorites(search.views, true);
    // The update above passes the same views the favourites were made from, so the redraw has to
    // come from this notice that the views are loaded.
    search.viewsLoaded->emit(1);
    ASSERT_FALSE(redrawn.isEmpty());
    EXPECT_FALSE(dimmed());
    const auto last = redrawn.constLast();
    // Arguments 0 and 1 of dataChanged are the first and last changed index. The row has to lie
    // between them; a wider range is accepted.
    EXPECT_LE(last.at(0).toModelIndex().row(), row);
    EXPECT_GE(last.at(1).toModelIndex().row(), row);
}

TEST_F(FavoritesViewsTest, PressingOpensConnectedFoldersAndViewsButNeverAnUnconnectedLibrary) {
    // The third argument is run when a press opens something. It writes into the same events as
    // the folder callback, so the expected lists also fix the order: the sheet closes before the
    // folder opens.
    FavoritesList list(services(), true, [this] { events.push_back("sheet closed"); });
    struct Case {
        QString title;
        bool opened;
        std::vector<QString> events;
        std::vector<int> activated;
        size_t toasts;
    };
    for (const Case& c : {
             Case{"Reports", true, {"sheet closed", "open Reports in L1"}, {}, 0},
             // The stored library is gone: an information toast, no request, the sheet stays.
             Case{"Archive", false, {}, {}, 1},
             // A view opens the search first, then the sheet closes.
             Case{"Open invoices", true, {"sheet closed"}, {11}, 0},
         }) {
        // The recorders are shared by the cases, so they are emptied each time; otherwise a toast
        // or event from one case would count in the next.
        events.clear();
        search.activated.clear();
        search.navigations = 0;
        toasts.shown.clear();
        EXPECT_EQ(list.onItemPressed(rowOf(list, c.title)), c.opened) << c.title.toStdString();
        EXPECT_EQ(events, c.events) << c.title.toStdString();
        EXPECT_EQ(search.activated, c.activated) << c.title.toStdString();
        // Each activated view must bring exactly one navigation to the search, and a folder none.
        EXPECT_EQ(search.navigations, int(c.activated.size())) << c.title.toStdString();
        ASSERT_EQ(toasts.shown.size(), c.toasts) << c.title.toStdString();
        if (c.toasts) {
            EXPECT_EQ(toasts.shown.front().kind, Toast::Kind::information);
        }
    }
    // A view the search no longer holds opens nothing.
    search.views.erase(search.views.begin());
    events.clear();
    // View 11 was the first in the double's list, so the erase took "Open invoices". Its favourite
    // is still in the cubit and keeps a row that can be pressed.
    EXPECT_FALSE(list.onItemPressed(rowOf(list, "Open invoices")));
    EXPECT_TRUE(events.empty());
}

TEST_F(FavoritesViewsTest, DropsMoveTheDraggedEntryEvenWhenTheListChangedMeanwhile) {
    FavoritesList list(services(), false);
    const QStringList before = favorites.state().favoritesOrder;
    const QString third = before[2];
    // The arguments are the dragged key, the row it came from and the row it goes to. With the
    // order a, b, c, d this gives c, a, b, d.
    list.dropRow(third, 2, 0);
    EXPECT_EQ(favorites.state().favoritesOrder.front(), third);
    // The first entry went while the drag ran: the stale index still moves the dragged key.
    const QString dragged = favorites.state().favoritesOrder[3];
    favorites.removeFavorite(*favorites.state().at(0));
    // Removing c leaves a, b, d, so d now stands in row 2 while the drop still says 3, a row that
    // no longer exists. The move has to go by the key.
    list.dropRow(dragged, 3, 0);
    EXPECT_EQ(favorites.state().favoritesOrder.front(), dragged);
    // A key that is gone moves nothing.
    const QStringList now = favorites.state().favoritesOrder;
    // Rows 0 and 2 both exist here, so the unknown key is the one thing that can stop the move.
    list.dropRow("gone", 0, 2);
    EXPECT_EQ(favorites.state().favoritesOrder, now);
}

TEST_F(FavoritesViewsTest, TheMenuOffersRenameOnlyWhereItCanBeDoneAndRemovesAtOnce) {
    FavoritesMenu menu(favorites);
    using E = FavoritesMenu::Entry;
    struct Case {
        const char* name;
        QString title;
        bool withSearch;
        std::vector<E> entries;
    };
    // A folder can be renamed with or without the search and even if its library is not connected.
    // A view needs the search to be there and must be editable.
    for (const Case& c : {Case{"folder", "Reports", true, {E::rename, E::remove}},
                          Case{"unconnected folder", "Archive", false, {E::rename, E::remove}},
                          Case{"editable view", "Open invoices", true, {E::rename, E::remove}},
                          Case{"read-only view", "Contracts (read only)", true, {E::remove}},
                          Case{"view while no search", "Open invoices", false, {E::remove}}}) {
        favorites.setSmartSearch(c.withSearch ? &search : nullptr);
        for (const auto& f : favorites.state().favorites)
            if (f.displayName() == c.title) menu.setFavorite(f);
        EXPECT_EQ(menu.entries(), c.entries) << c.name;
    }
    // The last case took the search away; the rest of the test needs it again.
    favorites.setSmartSearch(&search);

    FavoritesList list(services(), false);
    list.resize(280, list.sizeHint().height());
    list.show();
    QApplication::processEvents();
    for (const auto& f : favorites.state().favorites)
        if (f.displayName() == "Reports") list.hoverMenu()->setFavorite(f);
    QMenu* popup = list.hoverMenu()->openMenu();
    ASSERT_TRUE(popup);
    QApplication::processEvents();
    EXPECT_TRUE(popup->grab().save(screensDir("favorites") + "/menu.png"));
    EXPECT_TRUE(popup->findChild<QAction*>("rename"));
    // Closing without a choice does nothing.
    popup->close();
    // Anything the closed menu had queued would run here, so the count of 4 below shows that
    // nothing was.
    QApplication::processEvents();
    EXPECT_EQ(favorites.state().favorites.size(), 4);
    // Remove runs after the menu has closed.
    popup = list.hoverMenu()->openMenu();
    auto* remove = popup->findChild<QWidgetAction*>("remove");
    ASSERT_TRUE(remove);
    remove->trigger();
    // The favourite is still there straight after the trigger, because the choice is put off until
    // the menu has closed. It takes the event loop in the next step to bring the count from 4 to
    // 3.
    EXPECT_EQ(favorites.state().favorites.size(), 4);
    QApplication::processEvents();
    EXPECT_EQ(favorites.state().favorites.size(), 3);
    EXPECT_FALSE(favorites.getFileManagerFavorite(favoriteLibrary("L1"), favoriteFolder("F1")));

    // Rename asks for the name, then gives it to the holder; the key stays.
    for (const auto& f : favorites.state().favorites)
        if (f.displayName() == "Archive") list.hoverMenu()->setFavorite(f);
    QSignalSpy shown(list.hoverMenu(), &FavoritesMenu::renameDialogShown);
    list.hoverMenu()->run(FavoritesMenu::Entry::rename);
    ASSERT_EQ(shown.size(), 1);
    FavoriteRenameDialog* body = nullptr;
    // run does not hand back the dialog, so it is looked for among the visible top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!body && w->isVisible()) body = w->findChild<FavoriteRenameDialog*>();
    ASSERT_TRUE(body);
    body->field()->setText("Old projects");
    body->window()->findChild<QAbstractButton*>("save")->click();
    QApplication::processEvents();
    // The look-up goes by library and folder id and still succeeds after the renaming. The given
    // name shows in displayName, while name keeps the stored "Archive".
    const auto renamed =
        favorites.getFileManagerFavorite(favoriteLibrary("gone"), favoriteFolder("F2"));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->displayName(), "Old projects");
    EXPECT_EQ(renamed->name(), "Archive");
}

TEST_F(FavoritesViewsTest, TheRenameDialogKeepsTheStoredNameAsHintAndSavesOnlyANonEmptyName) {
    const FavoriteModel folder =
        *favorites.getFileManagerFavorite(favoriteLibrary("L1"), favoriteFolder("F1"));
    favorites.updateFavoriteName(folder, "Quarterly");
    // The model fetched before is a copy and still has the old name, so it has to be fetched again
    // to see "Quarterly".
    const FavoriteModel renamed =
        *favorites.getFileManagerFavorite(favoriteLibrary("L1"), favoriteFolder("F1"));
    QWidget window;
    window.resize(900, 600);
    window.show();
    CorvantaDialog* dialog = FavoriteRenameDialog::create(renamed, &window);
    auto* body = dialog->findChild<FavoriteRenameDialog*>();
    auto* save = dialog->findChild<QAbstractButton*>("save");
    ASSERT_TRUE(body && save);
    dialog->show();
    QApplication::processEvents();
    // The field starts with the name the user gave; the folder's own name stands behind it as the
    // hint and shows once the field is empty.
    EXPECT_EQ(body->field()->text(), "Quarterly");
    EXPECT_EQ(body->field()->placeholderText(), "Reports");
    EXPECT_GE(body->field()->width(), 400);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(dialog->grab().save(screensDir("favorites") + "/rename_dialog.png"));

    QSignalSpy finished(dialog, &QDialog::finished);
    body->field()->clear();
    EXPECT_FALSE(save->isEnabled());
    // Enter is tested apart from the button, since a disabled button alone does not prove that the
    // key is refused too.
    QTest::keyClick(body->field(), Qt::Key_Return);
    EXPECT_TRUE(finished.isEmpty()) << "Enter in the empty field keeps the dialog open";
    body->field()->setText("  ");
    EXPECT_TRUE(save->isEnabled()) << "blanks are a name";
    QTest::keyClick(body->field(), Qt::Key_Return);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.front().front().toInt(), int(CorvantaDialog::confirmed));
    // The name is read after the dialog has finished, so closing must not delete the dialog at
    // once. The two blanks come back untrimmed.
    EXPECT_EQ(body->newName(), "  ");
    // Deleting a child by hand takes it out of its parent's children, so the window does not
    // delete it a second time.
    delete dialog;
}

TEST_F(FavoritesViewsTest, TheSectionAppearsWithTheFirstFavoriteAndKeepsItsOpenState) {
    QWidget drawer;
    drawer.resize(300, 400);
    auto* section = new FavoritesSection(services(), &drawer);
    section->setGeometry(0, 0, 300, 260);
    drawer.show();
    QApplication::processEvents();
    EXPECT_TRUE(section->isVisible());
    EXPECT_TRUE(section->isOpen());
    EXPECT_TRUE(drawer.grab().save(screensDir("favorites") + "/drawer_section.png"));

    // Emptied (a whole-store clear): the section takes no space.
    store.store->clear();
    // No events are processed in between: clearing the store must reach the cubit and the
    // section's visibility within the call.
    EXPECT_FALSE(section->isVisible());
    favorites.addFileManagerFavorite(favoriteLibrary("L1"), favoriteFolder("F1", "Reports"));
    EXPECT_TRUE(section->isVisible());
    EXPECT_TRUE(section->isOpen());

    // Closed, it stays closed when a favourite is added.
    section->arrow()->click();
    auto* animation = section->findChild<QPropertyAnimation*>();
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->duration(), FavoritesSection::kAnimationMs);
    // Jumps to the end of the closing movement instead of waiting 500 ms, which leaves the body at
    // its final height of 0.
    animation->setCurrentTime(FavoritesSection::kAnimationMs);
    favorites.addFileManagerFavorite(favoriteLibrary("L1"), favoriteFolder("F3", "Budget"));
    EXPECT_FALSE(section->isOpen());
    // The list's parent is the body whose maximum height is animated. The added favourite makes
    // the section fit the body again, and while closed the fitted height is 0 whatever the number
    // of rows.
    EXPECT_EQ(section->list()->parentWidget()->maximumHeight(), 0);
}

TEST_F(FavoritesViewsTest, TheSheetShowsTheListAndClosesBeforeAFolderOpens) {
    QWidget window;
    window.resize(600, 700);
    window.show();
    FavoritesSheetButton star(services(), &window);
    EXPECT_FALSE(star.isHidden());
    star.click();
    // A QPointer turns null if the sheet is deleted, so the test does not hold a dangling pointer
    // after the sheet closes.
    QPointer<FavoritesBottomSheet> sheet = star.sheet();
    ASSERT_TRUE(sheet);
    QApplication::processEvents();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->list()->listModel()->rowCount(), 4);
    EXPECT_TRUE(sheet->grab().save(screensDir("favorites") + "/bottom_sheet.png"));

    QSignalSpy finished(sheet.data(), &QDialog::finished);
    FavoritesList* list = sheet->list();
    sheet->list()->onItemPressed(rowOf(*list, "Reports"));
    // The sheet has to finish within the press itself, as no events are processed before this
    // check.
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(events.back(), "open Reports in L1");

    // Without favourites the star is gone.
    store.store->clear();
    EXPECT_TRUE(star.isHidden());
}
