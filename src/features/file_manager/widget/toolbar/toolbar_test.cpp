// The toolbar, the context menu and the clipboard keys: which entries a selection gets, on which
// items each acts, the lost-selection delay on the fake clock, and the drag state.
#include "features/file_manager/widget/toolbar/toolbar.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>
#include <QTimer>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/toolbar.h"
#include "features/app_settings/app_settings_cubit.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/file_manager/cubit/toolbar_state.h"
#include "features/file_manager/widget/directory_view/directory_view.h"
#include "features/file_manager/widget/list_view/directory_list_view.h"
#include "features/file_manager/widget/screen_test_support.h"
#include "features/file_manager/widget/toolbar/actions_menu.h"
#include "features/file_manager/widget/toolbar/item_action_runner.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "features/transfers/cubit/copy_action/copy_action_cubit.h"
#include "features/transfers/cubit/file_drop/file_drag_drop_cubit.h"
#include "features/transfers/cubit/file_exists/file_exists_cubit.h"
#include "features/transfers/cubit/upload/file_upload.h"
#include "support/fake_clock.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "utils/localization.h"

using namespace corvanta;
using namespace corvanta::test;
using file_manager::ActionEntry;
using file_manager::ActionFacts;
using file_manager::DisplayMode;
using file_manager::ItemAction;
using file_manager::ToolbarMode;

namespace {

using Act = ItemAction;

// Keeps the order of the entries and looks at the top level alone. A comparison with its result
// therefore checks the order of the toolbar too, and a group such as open counts as one action,
// whatever its sub-entries hold.
std::vector<ItemAction> toolbarActionsOf(const std::vector<ActionEntry>& entries) {
    std::vector<ItemAction> out;
    for (const auto& e : entries) out.push_back(e.action);
    return out;
}

// The result points into the vector passed in, so that vector has to be a named one that stays
// alive and is not reassigned while the pointer is in use. An action that is missing, or that sits
// only in a sub-entry list, gives null.
const ActionEntry* actionEntryOf(const std::vector<ActionEntry>& entries, ItemAction action) {
    for (const auto& e : entries)
        if (e.action == action) return &e;
    return nullptr;
}

// A menu's captions without the shortcut hints; none without a menu.
QStringList menuCaptions(const QMenu* menu) {
    // An action's text holds the caption, then a tab, then the shortcut hint, and the first
    // section is what counts here. A null menu and a menu without captions both give an empty
    // list, so a test that must tell them apart asserts the pointer first.
    QStringList captions;
    if (menu)
        for (auto* a : menu->actions())
            if (!a->isSeparator()) captions << a->text().section('\t', 0, 0);
    return captions;
}

// The common starting point of the entry tables: a tab in a writable folder, with the rest left at
// the defaults of ActionFacts. Those defaults stand for an empty clipboard, which the first rows
// of both tables rely on.
ActionFacts writableFacts(DisplayMode mode) {
    ActionFacts f;
    f.hasTab = true;
    f.mode = mode;
    f.writable = true;
    return f;
}

}  // namespace

// Each row runs one set of facts through shownToolbarItems and compares the whole ordered list, so
// an entry too many or in the wrong place fails as surely as a missing one.
TEST(ToolbarEntries, TheSelectionRightsAndCapabilitiesGiveTheShownEntries) {
    struct Case {
        const char* what;
        ActionFacts facts;
        ToolbarMode page;
        std::vector<ItemAction> shown;
    };
    // Takes the facts by value, changes that copy and returns it. The shared bases `none` and
    // `file` stay as they were, so the rows do not depend on each other or on their order.
    const auto with = [](ActionFacts f, auto change) {
        change(f);
        return f;
    };
    const ActionFacts none = writableFacts(DisplayMode::none);
    // The upper-case extension is deliberate input: the row built from these facts expects
    // convertPdf, so the Office check on a listed file must not depend on case.
    const ActionFacts file = with(writableFacts(DisplayMode::singleFile), [](ActionFacts& f) {
        f.firstFileName = "Plan.DOCX";
        f.supportsHistory = true;
        f.canShareFiles = true;
        f.sharingInformation = true;
    });
    const std::vector<Case> cases = {
        {"AI drive, nothing selected, empty clipboard",
         with(none, [](ActionFacts& f) { f.aiDrive = true; }),
         ToolbarMode::fileManager,
         {Act::aiChat, Act::newFolder, Act::upload, Act::uploadDirectory}},
        {"recycle bin and a clipboard",
         with(none,
              [](ActionFacts& f) {
                  // These facts add recycleBin and paste behind the three creating entries. The
                  // count of 3 does not change which entries are shown; it only matters for the
                  // suffix tested further down.
                  f.supportsRecycleBin = true;
                  f.clipboardClear = false;
                  f.clipboardCount = 3;
              }),
         ToolbarMode::fileManager,
         {Act::newFolder, Act::upload, Act::uploadDirectory, Act::recycleBin, Act::paste}},
        {"read-only folder with a clipboard",
         with(none,
              [](ActionFacts& f) {
                  // The recycle bin and a filled clipboard would each add an entry in a writable
                  // folder, as the row before shows. Here a read-only folder has to win over both
                  // and leave the list empty.
                  f.writable = false;
                  f.supportsRecycleBin = true;
                  f.clipboardClear = false;
              }),
         ToolbarMode::fileManager,
         {}},
        {"one Office file on a remote service",
         file,
         ToolbarMode::fileManager,
         {Act::properties, Act::open, Act::rename, Act::remove, Act::download, Act::smartUpload,
          Act::convertPdf, Act::history, Act::copy, Act::cut, Act::share, Act::shareInfo}},
        {"one file on a local connection in a read-only folder",
         with(file,
              [](ActionFacts& f) {
                  // Six facts change at once, so the row fixes their combined result: download,
                  // convertPdf, history, cut, share and shareInfo go. Rename and remove stay
                  // although the folder is read-only, because what disables them is a read-only
                  // item in the selection.
                  f.localConnection = true;
                  f.writable = false;
                  f.firstFileName = "notes.txt";
                  f.supportsHistory = false;
                  f.canShareFiles = false;
                  f.sharingInformation = false;
              }),
         ToolbarMode::fileManager,
         // The disk has no sharing information to show: no entry for it.
         {Act::properties, Act::open, Act::rename, Act::remove, Act::smartUpload, Act::copy}},
        {"a folder: no share entry without folder sharing",
         with(file, [](ActionFacts& f) { f.mode = DisplayMode::singleDirectory; }),
         ToolbarMode::fileManager,
         {Act::rename, Act::remove, Act::copy, Act::cut}},
        {"several files in sharing mode",
         with(file,
              [](ActionFacts& f) {
                  // The base still has history and sharing switched on, but the entries for a
                  // single file drop out with the mode, and four that work on several files
                  // remain.
                  f.mode = DisplayMode::multipleFiles;
                  f.sharingMode = true;
              }),
         ToolbarMode::fileManager,
         {Act::remove, Act::download, Act::copy, Act::cut}},
        {"listing in error",
         with(file, [](ActionFacts& f) { f.hasError = true; }),
         ToolbarMode::fileManager,
         {}},
        {"listing in error in sharing mode",
         with(file,
              [](ActionFacts& f) {
                  // The row before shows that an error alone empties the list. Sharing mode lifts
                  // that, and remove, copy and cut come back. Download stays out with the mode
                  // `multiple`, while the `multipleFiles` row above has it.
                  f.hasError = true;
                  f.sharingMode = true;
                  f.mode = DisplayMode::multiple;
              }),
         ToolbarMode::fileManager,
         {Act::remove, Act::copy, Act::cut}},
        {"the smart-search page", file, ToolbarMode::smartSearch, {}},
    };
    // The check does not stop at the first mismatch, so one run reports each broken row by its
    // caption.
    for (const auto& c : cases)
        EXPECT_EQ(toolbarActionsOf(file_manager::shownToolbarItems(c.facts, c.page, false)),
                  c.shown)
            << c.what;
}

TEST(ToolbarEntries, CountsHighlightsGroupsAndReadOnlySelections) {
    ActionFacts f = writableFacts(DisplayMode::singleFile);
    f.firstFileName = "a.pdf";
    // Three items on the clipboard appear as the suffix " (3)" on copy and on paste, and copy is
    // highlighted as well. Cut has to stay without a suffix and without a highlight.
    f.clipboardClear = false;
    f.clipboardCount = 3;
    auto entries = file_manager::toolbarItemEntries(f);
    // This pointer reaches into `entries` and is used only up to the next assignment to it; after
    // that it would point at freed elements. The later checks look their entries up again for this
    // reason.
    const ActionEntry* copy = actionEntryOf(entries, Act::copy);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->suffix, " (3)");
    EXPECT_TRUE(copy->selected);
    EXPECT_EQ(actionEntryOf(entries, Act::cut)->suffix, "");
    EXPECT_FALSE(actionEntryOf(entries, Act::cut)->selected);
    EXPECT_EQ(actionEntryOf(entries, Act::paste)->suffix, " (3)");
    EXPECT_TRUE(actionEntryOf(entries, Act::open)->subEntries.empty());

    // A file the service shows in the browser: open becomes a group of two.
    f.previewInBrowser = true;
    // The group keeps the action open itself and has a second open as its first child, so
    // openBrowser can be seen only by looking into subEntries.
    entries = file_manager::toolbarItemEntries(f);
    EXPECT_EQ(toolbarActionsOf(actionEntryOf(entries, Act::open)->subEntries),
              (std::vector<ItemAction>{Act::open, Act::openBrowser}));

    // A read-only item in the selection disables rename and delete, as in the menu.
    f.readOnlySelection = true;
    entries = file_manager::toolbarItemEntries(f);
    // The two entries stay in the list and are switched off, with a tooltip that gives the reason.
    // The tooltip is compared with the key string itself.
    for (auto action : {Act::rename, Act::remove}) {
        EXPECT_TRUE(actionEntryOf(entries, action)->disabled);
        EXPECT_EQ(actionEntryOf(entries, action)->tooltip, "file_manager.read_only_selected");
    }
    // Copying does not change the item, so a read-only one can still be copied.
    EXPECT_FALSE(actionEntryOf(entries, Act::copy)->disabled);
}

// menuEntries takes the facts and, apart from them, the mode that the click matches. The two can
// differ: the folder row passes facts whose own mode is `none` and gets the entries of a single
// directory.
TEST(ActionsMenuEntries, ClickPlaceAndStateGiveTheEntries) {
    struct Case {
        const char* what;
        ActionFacts facts;
        DisplayMode matching;
        std::vector<ItemAction> shown;
    };
    const auto with = [](ActionFacts f, auto change) {
        change(f);
        return f;
    };
    const ActionFacts space = writableFacts(DisplayMode::none);
    ActionFacts file = writableFacts(DisplayMode::singleFile);
    // One listed file stands behind the menu, which gives the convertPdf and cut entries in the
    // row for a listed file. The row for a search hit sets the count to 0 and loses both.
    file.menuFileCount = 1;
    file.firstFileName = "Plan.DOCX";
    file.canShareFiles = true;
    file.sharingInformation = true;
    const std::vector<Case> cases = {
        {"empty space, empty clipboard",
         space,
         DisplayMode::none,
         {Act::newFolder, Act::upload, Act::uploadDirectory}},
        {"empty space of a read-only folder",
         with(space, [](ActionFacts& f) { f.writable = false; }),
         DisplayMode::none,
         {}},
        {"one folder selected with a clipboard",
         with(space, [](ActionFacts& f) { f.clipboardClear = false; }),
         DisplayMode::singleDirectory,
         {Act::rename, Act::remove, Act::copy, Act::cut, Act::paste}},
        {"a listed Office file in any case",
         file,
         DisplayMode::singleFile,
         {Act::properties, Act::open, Act::rename, Act::remove, Act::download, Act::smartUpload,
          Act::convertPdf, Act::copy, Act::cut, Act::share, Act::shareInfo}},
        {"a search hit: its name as written, no cut",
         with(file,
              [](ActionFacts& f) {
                  // The same name gives convertPdf to a listed file and none to a hit: the hit's
                  // name is taken as written, and "DOCX" in upper case does not match.
                  // firstFileName still holds "Plan.DOCX", so the hit's name has to take
                  // precedence over it.
                  f.searchHitName = QString("Plan.DOCX");
                  f.menuFileCount = 0;
              }),
         DisplayMode::singleFile,
         {Act::properties, Act::open, Act::rename, Act::remove, Act::download, Act::smartUpload,
          Act::copy, Act::share, Act::shareInfo}},
        {"sharing mode on a local connection",
         with(file,
              [](ActionFacts& f) {
                  // Compared with the listed file above, download, smartUpload, convertPdf, share
                  // and shareInfo drop out, while cut stays because two listed files stand behind
                  // the menu.
                  f.sharingMode = true;
                  f.localConnection = true;
                  f.menuFileCount = 2;
              }),
         DisplayMode::singleFile,
         {Act::properties, Act::open, Act::rename, Act::remove, Act::copy, Act::cut}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toolbarActionsOf(file_manager::menuEntries(c.facts, c.matching)), c.shown)
            << c.what;

    ActionFacts readOnly = file;
    readOnly.readOnlySelection = true;
    // Kept in a named variable because the lookups below return pointers into it. With a read-only
    // selection rename and remove are present but disabled, whereas properties, which only shows
    // the item, stays usable.
    const auto entries = file_manager::menuEntries(readOnly, DisplayMode::singleFile);
    EXPECT_TRUE(actionEntryOf(entries, Act::rename)->disabled);
    EXPECT_TRUE(actionEntryOf(entries, Act::remove)->disabled);
    EXPECT_FALSE(actionEntryOf(entries, Act::properties)->disabled);
    EXPECT_EQ(actionEntryOf(entries, Act::copy)->shortcut, "file_manager.toolbar.copy_shortcut");
}

namespace {

// A tab showing folder d1 and the files f0 … f4, f1 and f2 selected.
class ActionsFixture : public testing::Test {
protected:
    // The order of these members matters, since they are destroyed from the last to the first. The
    // clock comes first because the store, the queue, the tab and the clipboard are all given it
    // and must be gone before it is.
    FakeClock clock;
    TempHydratedStore temp{&clock};
    FakeServices services;
    std::shared_ptr<FakeRepository> repo = std::make_shared<FakeRepository>();
    std::shared_ptr<FileManagerCubit> cubit;
    ActionsQueueCubit queue{clock};
    FileExistsCubit fileExists{nullptr};
    std::unique_ptr<CopyActionCubit> clipboard;
    // Holds what the runner passes to its general handler. An entry with a dialog hook of its own
    // goes to that hook instead and leaves no trace here, which the hook test relies on.
    std::vector<ItemActionCall> calls;
    std::unique_ptr<ItemActionRunner> runner;
    file_manager::ToolbarCubit toolbar;
    // Declared last, so it is destroyed first and takes its child widgets with it while the
    // toolbar state, runner, clipboard and tab they refer to still exist.
    std::unique_ptr<QWidget> window;

    void SetUp() override {
        // The root has to be in place before the tab navigates, because the listing is read at
        // that moment. A test that changes the root later must reload the tab to see the change.
        // The selection follows the listing, so f1 and f2 are listed by then.
        repo->root = rootFolder(false);
        cubit = std::make_shared<FileManagerCubit>(
            repo, QString("tab1"), ListingEnvironment{services, clock, nullptr}, false);
        runTask(cubit->navigateToRoot());
        cubit->setSelected({}, {"f1", "f2"});
        clipboard = std::make_unique<CopyActionCubit>(
            CopyActionServices{queue, fileExists, clock, nullptr, {}});
        // Both lambdas capture the fixture, not the tab. The first ignores its argument and
        // returns whatever `cubit` holds at the time of the call, so a test may put another tab
        // there and still use a runner built earlier.
        runner = std::make_unique<ItemActionRunner>(ItemActionRunnerServices{
            clipboard.get(), [this](const FileManagerCubit&) { return cubit; },
            [this](const ItemActionCall& call) { calls.push_back(call); }});
        window = std::make_unique<QWidget>();
        setCvTheme(window.get(), &cvThemeLight());
        // Toolbars are made as wide as this window. At 1000 pixels they are above
        // Toolbar::kMobileWidth, which is 768, and get the wide layout.
        window->resize(1000, 600);
    }

    // Folder d1 and the files f0 … f4; f1 read-only when asked.
    static FileManagerDirectory rootFolder(bool readOnlyF1) {
        FileManagerDirectory root = makeFolder("root");
        root.isRoot = true;
        root.directories.push_back(makeFolder("d1", {}, QString("root")));
        for (int i = 0; i < 5; ++i) {
            FileManagerFile f = makeFile(QString("f%1").arg(i), "root");
            // The tags are part of the plain name, for example "Report <b>1</b>.docx" for f1, so a
            // view that took names for rich text would show it in the saved pictures. The
            // extension makes each file an Office file, which the PDF entry needs.
            f.name = QString("Report <b>%1</b>.docx").arg(i);
            // With readOnlyF1 set, only i == 1 gives false, so f1 is read-only and the other four
            // stay writable. Without it all five are writable.
            f.canWrite = !(readOnlyF1 && i == 1);
            root.files.push_back(f);
        }
        return root;
    }

    // Folders come before files, whatever order they were selected in. An expected list that mixes
    // both kinds has to follow that.
    QStringList clipboardIds() const {
        QStringList ids;
        for (const auto& d : clipboard->state().directories2Copy) ids << d.id;
        for (const auto& f : clipboard->state().files2Copy) ids << f.id;
        return ids;
    }
    static QStringList idsOf(const std::vector<FileManagerFile>& files) {
        QStringList ids;
        for (const auto& f : files) ids << f.id;
        return ids;
    }
};

}  // namespace

// First resolveAction is checked on its own, as a function of the tab's state and the target, then
// the runner is checked through what ends up on the clipboard. The fixture has f1 and f2 selected,
// so f4 and d1 lie outside the selection.
TEST_F(ActionsFixture, AMenuOnAnItemOutsideTheSelectionActsOnThatItemAlone) {
    using file_manager::ActionTarget;
    struct Case {
        const char* what;
        ItemAction action;
        ActionTarget target;
        // Which of these fields are filled depends on the action. Download, properties and share
        // carry the files and the id of the first one, delete carries ids split into files and
        // folders, and rename carries one id and whether it is a folder.
        QStringList files;
        QStringList fileIds;
        QStringList folderIds;
        std::optional<QString> itemId;
        bool isDirectory;
    };
    // A target made by a click names its item and sets the last flag, and the selection is then
    // ignored. The target for the selection names no item and leaves the flag off.
    const ActionTarget clickedFile{DisplayMode::singleFile, QString("f4"), true};
    const ActionTarget clickedFolder{DisplayMode::singleDirectory, QString("d1"), true};
    const ActionTarget selection{DisplayMode::multipleFiles, std::nullopt, false};
    const std::vector<Case> cases = {
        {"download of the clicked file", Act::download, clickedFile, {"f4"}, {}, {}, "f4", false},
        {"download of the selection", Act::download, selection, {"f1", "f2"}, {}, {}, "f1", false},
        {"delete of the clicked file", Act::remove, clickedFile, {}, {"f4"}, {}, {}, false},
        {"delete of the clicked folder", Act::remove, clickedFolder, {}, {}, {"d1"}, {}, false},
        {"delete of the selection", Act::remove, selection, {}, {"f1", "f2"}, {}, {}, false},
        {"rename of the clicked folder", Act::rename, clickedFolder, {}, {}, {}, "d1", true},
        {"rename of the selection's first file", Act::rename, selection, {}, {}, {}, "f1", false},
        {"properties of the clicked file",
         Act::properties,
         clickedFile,
         {"f4"},
         {},
         {},
         "f4",
         false},
        {"share of the selection's first file", Act::share, selection, {"f1"}, {}, {}, "f1", false},
    };
    for (const auto& c : cases) {
        auto r = file_manager::resolveAction(c.action, cubit->state(), c.target);
        // Asserted, not just expected, because the lines below dereference the result.
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(idsOf(r->files), c.files) << c.what;
        EXPECT_EQ(r->fileIds, c.fileIds) << c.what;
        EXPECT_EQ(r->folderIds, c.folderIds) << c.what;
        EXPECT_EQ(r->itemId, c.itemId) << c.what;
        EXPECT_EQ(r->isDirectory, c.isDirectory) << c.what;
    }
    // A file that is not listed is not acted on.
    for (auto action : {Act::properties, Act::open}) {
        EXPECT_FALSE(file_manager::resolveAction(
            action, cubit->state(), ActionTarget{DisplayMode::singleFile, QString("gone"), true}));
    }
    // A selection can hold an id that the listing does not have. It has to resolve to nothing,
    // just like a clicked item that is gone, and the real selection is put back before the runner
    // is tried.
    cubit->setSelected({}, {"gone"});
    EXPECT_FALSE(file_manager::resolveAction(Act::properties, cubit->state(), selection));

    // Cut from the menu on f4 holds f4 alone; the toolbar's cut holds the selection.
    cubit->setSelected({}, {"f1", "f2"});
    // Each run replaces what the clipboard held: after f4 was cut, copying d1 leaves d1 alone. The
    // last run uses the selection target and still finds f1 and f2, so the two runs on clicked
    // items have not touched the selection.
    runner->run(Act::cut, window.get(), *cubit, clickedFile);
    EXPECT_EQ(clipboardIds(), QStringList{"f4"});
    EXPECT_EQ(clipboard->state().kind(), CopyActionType::cut);
    runner->run(Act::copy, window.get(), *cubit, clickedFolder);
    EXPECT_EQ(clipboardIds(), QStringList{"d1"});
    runner->run(Act::cut, window.get(), *cubit, selection);
    EXPECT_EQ(clipboardIds(), (QStringList{"f1", "f2"}));
}

TEST_F(ActionsFixture, TheContextMenuOfARowAndOfEmptySpace) {
    ActionsMenuContext context{*runner, false, false};
    // On the selection: the selection's entries.
    std::unique_ptr<QMenu> menu(
        buildToolbarActionsMenu(window.get(), DisplayMode::multipleFiles, *cubit, context, {}));
    // The window is the menu's parent, yet the unique_ptr deletes the menu first. That is sound in
    // Qt, as a child that is destroyed takes itself off its parent's list.
    ASSERT_TRUE(menu);
    EXPECT_EQ(menuCaptions(menu.get()),
              (QStringList{tr("file_manager.toolbar.delete"), tr("file_manager.toolbar.download"),
                           tr("file_manager.toolbar.copy"), tr("file_manager.toolbar.cut")}));
    window->show();
    // popup returns at once, so the events have to be processed before the menu is grabbed. The
    // window is shown first to give the global position a real place on the screen.
    menu->popup(window->mapToGlobal(QPoint(200, 100)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(menu->grab().save(screensDir("file_manager") + "/menu_on_selection.png"));
    menu->close();

    // On empty space with an empty clipboard: the folder's entries.
    menu.reset(buildToolbarActionsMenu(window.get(), DisplayMode::multipleFiles, *cubit, context,
                                       {std::nullopt, true}));
    // The mode passed in is still multipleFiles and f1 and f2 are still selected. A click without
    // an item means empty space, and that has to outweigh both and give the entries of the folder.
    ASSERT_TRUE(menu);
    menu->popup(window->mapToGlobal(QPoint(200, 100)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(menu->grab().save(screensDir("file_manager") + "/menu_on_empty_space.png"));
    EXPECT_EQ(menu->actions().size(), 5);  // three entries, two dividers
    menu->close();

    // A read-only folder with an empty clipboard: no menu at all.
    repo->root.canWrite = false;
    // The tab keeps the listing it has read, so the changed right takes effect only with this
    // reload. The builder then returns null instead of an empty menu, and callers have to allow
    // for that.
    runTask(cubit->reload(false));
    EXPECT_FALSE(buildToolbarActionsMenu(window.get(), DisplayMode::none, *cubit, context,
                                         {std::nullopt, true}));
}

TEST_F(ActionsFixture, RightClickOnAnUnselectedRowThenCutTakesOnlyThatRow) {
    AppSettingsCubit settings(*temp.store);
    toolbar.setSelectedFileManager(cubit.get(), "c1");
    DirectoryViewContext context{settings, toolbar, clock, nullptr, "c1", false, "Lib", {}};
    context.actions = runner.get();
    auto* view = showFilling(*window, new DirectoryView(*cubit, context, window.get()));
    cubit->setSelected({}, {"f1", "f2"});
    QCoreApplication::processEvents();
    auto* list = qobject_cast<DirectoryListView*>(view->content());
    ASSERT_TRUE(list);
    ListingTable* table = list->table();
    // The row is looked up by id, so the test does not depend on how the list is sorted or where
    // folders are placed.
    const int row = list->source()->rowOf("f4", false);
    const QRect rect = table->visualRect(table->model()->index(row, 1));
    QMenu* menu = nullptr;
    // Queued before the click is sent, so that it runs in the next event loop, when the menu is
    // open. If no popup is active it returns early and `menu` stays null, which the assertion
    // after the wait reports.
    QTimer::singleShot(0, [&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        // The row is marked while its menu shows; the selection stays.
        EXPECT_EQ(list->source()->markedId(), "f4");
        saveScreen(*window, "row_marked_for_menu");
        // The text goes on with a shortcut hint after the caption, so only its beginning is
        // compared.
        for (auto* a : menu->actions())
            if (a->text().startsWith(tr("file_manager.toolbar.cut"))) a->trigger();
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, rect.center(),
                            table->viewport()->mapToGlobal(rect.center()));
    // sendEvent delivers at once and does not take the event over, so an event on the stack is
    // fine. It goes to the viewport because the rectangle of the row is given in viewport
    // coordinates.
    QCoreApplication::sendEvent(table->viewport(), &event);
    ASSERT_TRUE(waitUntil([&] { return !clipboard->state().isClear(); }));
    // Tested for null only. Nothing in this test keeps the menu alive once it has closed, so the
    // pointer must not be followed here.
    ASSERT_TRUE(menu);
    EXPECT_EQ(clipboardIds(), QStringList{"f4"});
    EXPECT_EQ(clipboard->state().kind(), CopyActionType::cut);
    EXPECT_EQ(cubit->state().selectedFiles, (IdList{"f1", "f2"}));
    EXPECT_TRUE(list->source()->markedId().isEmpty());
}

TEST_F(ActionsFixture, KeysWithoutCtrlDoNothingAndTheClipboardKeysTakeTheSelection) {
    AppSettingsCubit settings(*temp.store);
    toolbar.setSelectedFileManager(cubit.get(), "c1");
    DirectoryViewContext context{settings, toolbar, clock, nullptr, "c1", false, "Lib", {}};
    context.actions = runner.get();
    auto* view = showFilling(*window, new DirectoryView(*cubit, context, window.get()));
    cubit->setSelected({}, {"f1", "f2"});
    QCoreApplication::processEvents();
    auto* table = qobject_cast<DirectoryListView*>(view->content())->table();
    table->setFocus();
    const IdList selected{"f1", "f2"};
    struct Key {
        const char* what;
        int key;
        Qt::KeyboardModifiers mods;
    };
    // Each of these keys has to leave three things alone: the selection, the clipboard and the
    // calls of the runner. Enter must not open the selected files, and the arrow keys must not
    // move or extend the selection.
    for (const Key& k : std::vector<Key>{{"Enter", Qt::Key_Return, Qt::NoModifier},
                                         {"Delete", Qt::Key_Delete, Qt::NoModifier},
                                         {"Down", Qt::Key_Down, Qt::NoModifier},
                                         {"Shift+Up", Qt::Key_Up, Qt::ShiftModifier},
                                         {"C alone", Qt::Key_C, Qt::NoModifier}}) {
        QTest::keyClick(table, Qt::Key(k.key), k.mods);
        EXPECT_EQ(cubit->state().selectedFiles, selected) << k.what;
        EXPECT_TRUE(clipboard->state().isClear()) << k.what;
        EXPECT_TRUE(calls.empty()) << k.what;
    }
    // Both modifiers are accepted because Qt reports the Command key of macOS as Control and the
    // Control key there as Meta.
    for (auto mods : {Qt::ControlModifier, Qt::MetaModifier}) {
        // The first round ends with f1 and f2 on the clipboard. Without clearing it, the id check
        // of the second round would pass even if the cut did nothing.
        clipboard->clearClipboard();
        QTest::keyClick(table, Qt::Key_X, mods);
        EXPECT_EQ(clipboardIds(), (QStringList{"f1", "f2"}));
        EXPECT_EQ(clipboard->state().kind(), CopyActionType::cut);
        QTest::keyClick(table, Qt::Key_C, mods);
        EXPECT_EQ(clipboard->state().kind(), CopyActionType::copy);
    }
}

// A running transfer turns the transfers button's icon busy, and only that icon: the toolbar's
// other parts (dividers, buttons) are left alone. Once every widget of the toolbar was taken for
// such an icon and written to, which broke the heap at the first upload.
TEST_F(ActionsFixture, ARunningTransferTurnsOnlyTheTransferIconBusy) {
    toolbar.setSelectedFileManager(cubit.get(), "c1");
    ToolbarServices services{toolbar, clock, runner.get(), clipboard.get()};
    // The busy state of the transfers icon comes from this queue, so it has to be set before the
    // toolbar is built from the services.
    services.queue = &queue;
    auto* bar = new Toolbar(services, ToolbarMode::fileManager, window.get());
    bar->setGeometry(0, 0, window->width(), Toolbar::kHeight);
    window->show();
    QCoreApplication::processEvents();
    // A search by this type works because ActionIcon declares Q_OBJECT. Without its own
    // meta-object the search would use the one of QWidget and match every widget of the toolbar.
    const auto icons = bar->findChildren<ActionIcon*>();
    ASSERT_EQ(icons.size(), 1);
    EXPECT_FALSE(icons.front()->loading());

    auto upload = std::make_shared<FileUpload>();
    upload->id = QStringLiteral("u1");
    upload->progress = 40;
    // The icon is checked right after this call with no events processed in between, so the change
    // has to reach it directly.
    queue.addOrUpdateAction(upload);
    EXPECT_TRUE(icons.front()->loading());

    // A new object with the same id "u1" replaces the queued one, as an update. With its only
    // transfer finished the queue has nothing running, and the icon stops.
    auto done = std::make_shared<FileUpload>(*upload);
    done->progress = 100;
    done->isFinished = true;
    queue.addOrUpdateAction(done);
    EXPECT_FALSE(icons.front()->loading());
}

// The refresh icon turns while the selected tab loads, whichever tab a press selected last.
TEST_F(ActionsFixture, TheRefreshIconFollowsTheSelectedTab) {
    // Shares the repository of the first tab but has not navigated yet, so the test decides when
    // its loading begins.
    auto other = std::make_shared<FileManagerCubit>(
        repo, QString("tab2"), ListingEnvironment{services, clock, nullptr}, false);
    toolbar.setSelectedFileManager(cubit.get(), "c1");
    ToolbarServices services{toolbar, clock, runner.get(), clipboard.get()};
    auto* bar = new Toolbar(services, ToolbarMode::fileManager, window.get());
    bar->setGeometry(0, 0, window->width(), Toolbar::kHeight);
    window->show();
    QCoreApplication::processEvents();
    // Found by its type: the icon has no meta-object of its own.
    AdaptivRefreshIcon* refresh = nullptr;
    for (QWidget* w : bar->findChildren<QWidget*>())
        if (auto* icon = dynamic_cast<AdaptivRefreshIcon*>(w)) refresh = icon;
    ASSERT_TRUE(refresh);
    EXPECT_FALSE(refresh->spinning());
    // The other tab loads and is selected by a press in its pane: the icon turns.
    repo->gates.hold("root");
    // The gate on the root holds this listing back, so the tab goes on loading until the release.
    // The task is kept in a variable because it has to be run to its end afterwards.
    auto loading = other->navigateToRoot();
    toolbar.setSelectedFileManager(other.get(), "c1");
    // Loading began before the tab was selected, so the icon must read the tab's present state
    // when it starts to follow it. Waiting for the next change would leave it still.
    EXPECT_TRUE(refresh->spinning());
    // Back on the first tab, which is not loading.
    toolbar.setSelectedFileManager(cubit.get(), "c1");
    EXPECT_FALSE(refresh->spinning());
    toolbar.setSelectedFileManager(other.get(), "c1");
    EXPECT_TRUE(refresh->spinning());
    repo->gates.release("root");
    // The tab is still the selected one when its load ends, so this time the icon stops through
    // the change of the tab it follows and not through a new selection.
    runTask(std::move(loading));
    EXPECT_FALSE(refresh->spinning());
}

TEST_F(ActionsFixture, TheToolbarWaitsBeforeItDropsALostSelection) {
    toolbar.setSelectedFileManager(cubit.get(), "c1");
    ToolbarServices services{toolbar, clock, runner.get(), clipboard.get()};
    services.isLocalConnection = [](const FileManagerCubit&) { return false; };
    auto* bar = new Toolbar(services, ToolbarMode::fileManager, window.get());
    bar->setGeometry(0, 0, window->width(), Toolbar::kHeight);
    window->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(toolbarActionsOf(bar->shownEntries()),
              (std::vector<ItemAction>{Act::remove, Act::download, Act::copy, Act::cut}));
    saveScreen(*window, "toolbar_with_selection");

    // Lost and found again within 300 ms: no change; lost for 300 ms: the entries go.
    toolbar.clearSelectedFileManager();
    // 200 ms is within the delay of 300, so the entries are still there. Selecting the tab again
    // has to cancel the pending loss: otherwise it would strike during the 400 ms that follow.
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_FALSE(bar->shownEntries().empty());
    toolbar.setSelectedFileManager(cubit.get(), "c1");
    clock.advance(std::chrono::milliseconds(400));
    EXPECT_FALSE(bar->noSelection());
    EXPECT_FALSE(bar->shownEntries().empty());
    toolbar.clearSelectedFileManager();
    // Checks the limit from both sides: after 299 ms the entries are still shown, and one more
    // millisecond makes it 300 and removes them.
    clock.advance(std::chrono::milliseconds(299));
    EXPECT_FALSE(bar->shownEntries().empty());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(bar->noSelection());
    EXPECT_TRUE(bar->shownEntries().empty());

    // Found and lost again within 300 ms while nothing was selected (a listing opened, then a
    // new tab covered it at once): its entries go too.
    toolbar.setSelectedFileManager(cubit.get(), "c1");
    // Only a loss is delayed. A selection that is found shows its entries at once.
    EXPECT_FALSE(bar->shownEntries().empty());
    clock.advance(std::chrono::milliseconds(100));
    // Selects an id that has no tab object behind it, which counts as a lost selection. The
    // toolbar last settled on no selection, then showed entries for 100 ms, so this loss must
    // start the delay again even though the settled state is the same.
    toolbar.setSelectedFileManagerId(QStringLiteral("new-tab"), "c1");
    clock.advance(std::chrono::milliseconds(300));
    EXPECT_TRUE(bar->noSelection());
    EXPECT_TRUE(bar->shownEntries().empty());

    // Entries run on the selected tab; a disabled entry runs nothing.
    toolbar.setSelectedFileManager(cubit.get(), "c1");
    bar->trigger(Act::download);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(idsOf(calls[0].request.files), (QStringList{"f1", "f2"}));
    // The new root makes f1 read-only. The reload brings it into the tab, and with f1 in the
    // selection remove is shown but disabled.
    repo->root = rootFolder(true);
    runTask(cubit->reload(false));
    cubit->setSelected({}, {"f1", "f2"});
    ASSERT_TRUE(actionEntryOf(bar->shownEntries(), Act::remove));
    EXPECT_TRUE(actionEntryOf(bar->shownEntries(), Act::remove)->disabled);
    bar->trigger(Act::remove);
    // Still the one call from the download, so triggering the disabled remove did not reach the
    // runner's handler.
    EXPECT_EQ(calls.size(), 1u);
    // The view group: split view is disabled without a tabs holder to split.
    ASSERT_FALSE(bar->viewButtons().empty());
    for (auto* b : bar->viewButtons()) EXPECT_FALSE(b->accessibleName().isEmpty());
}

TEST_F(ActionsFixture, EntriesWhoseDialogHasNoHookAreNotOfferedAndTheOthersCallTheirOwnHook) {
    // A service with history and sharing, so that every dialog entry has a reason to show.
    struct SharingRepository : FakeRepository {
        bool supportsHistory() const override { return true; }
        bool supportsFileSharing() const override { return true; }
        bool linksTabSupported() const override { return true; }
    };
    auto sharing = std::make_shared<SharingRepository>();
    sharing->root = rootFolder(false);
    // Takes the place of the fixture's tab. This is safe at this point because the toolbar state
    // has not been given the old one yet, and the runners look the member up at each call.
    cubit = std::make_shared<FileManagerCubit>(sharing, QString("tab2"),
                                               ListingEnvironment{services, clock, nullptr}, false);
    runTask(cubit->navigateToRoot());
    cubit->setSelected({}, {"f3"});
    toolbar.setSelectedFileManager(cubit.get(), "c1");
    const std::vector<ItemAction> dialogEntries{Act::properties, Act::smartUpload, Act::history,
                                                Act::share, Act::shareInfo};
    std::vector<std::pair<ItemAction, QString>> hooked;
    // Each hook notes the action it was made for, not the one in the call. If history and share
    // were swapped, triggering history would record share and the comparison would fail. The
    // action is captured by value because the parameter is gone once the hook is returned.
    const auto hook = [&hooked](ItemAction action) {
        return [&hooked, action](const ItemActionCall& call) {
            hooked.emplace_back(action,
                                call.request.files.empty() ? QString() : call.request.files[0].id);
        };
    };
    // Filled by position: properties, history, share, shareInfo, smartUpload. That differs from
    // the order of dialogEntries, where smartUpload comes second.
    ItemDialogHooks all{hook(Act::properties), hook(Act::history), hook(Act::share),
                        hook(Act::shareInfo), hook(Act::smartUpload)};
    const auto runnerWith = [&](ItemDialogHooks hooks) {
        return std::make_unique<ItemActionRunner>(ItemActionRunnerServices{
            clipboard.get(), [this](const FileManagerCubit&) { return cubit; },
            [this](const ItemActionCall& call) { calls.push_back(call); }, std::move(hooks)});
    };
    // Only the captions leave this lambda. The context and the menu built from it end here
    // together, so no menu outlives the context.
    const auto menuActions = [&](ItemActionRunner& actions) {
        ActionsMenuContext context{actions, false, false};
        std::unique_ptr<QMenu> menu(
            buildToolbarActionsMenu(window.get(), DisplayMode::singleFile, *cubit, context, {}));
        return menuCaptions(menu.get());
    };
    struct Case {
        const char* what;
        ItemDialogHooks hooks;
        std::vector<ItemAction> offered;
    };
    ItemDialogHooks onlyHistory;
    onlyHistory.history = hook(Act::history);
    const std::vector<Case> cases = {
        {"no hooks", {}, {}},
        {"history alone", onlyHistory, {Act::history}},
        {"every hook", all, dialogEntries},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto actions = runnerWith(c.hooks);
        ToolbarServices barServices{toolbar, clock, actions.get(), clipboard.get()};
        barServices.isLocalConnection = [](const FileManagerCubit&) { return false; };
        // Lives on the stack although the window is its parent. It is destroyed at the end of each
        // round, before the runner declared above it, and takes itself out of the window then.
        Toolbar bar(barServices, ToolbarMode::fileManager, window.get());
        const QStringList menu = menuActions(*actions);
        for (ItemAction action : dialogEntries) {
            const bool offered =
                std::find(c.offered.begin(), c.offered.end(), action) != c.offered.end();
            EXPECT_EQ(actionEntryOf(bar.shownEntries(), action) != nullptr, offered)
                << "toolbar entry " << int(action);
            // Both records are emptied for each action, so what is found after the trigger comes
            // from this entry alone.
            hooked.clear();
            calls.clear();
            bar.trigger(action);
            // An offered entry reaches its own hook with the selected file; the others nothing.
            using Hooked = std::vector<std::pair<ItemAction, QString>>;
            const Hooked expected = offered ? Hooked{{action, "f3"}} : Hooked{};
            EXPECT_EQ(hooked, expected) << "entry " << int(action);
            // An entry with a dialog goes to its hook and not to the general handler as well, and
            // an entry that is not offered reaches neither.
            EXPECT_TRUE(calls.empty());
        }
        const QString properties = tr("common.properties");
        const QString history = tr("file_manager.toolbar.history");
        EXPECT_EQ(menu.contains(properties), c.hooks.properties != nullptr);
        EXPECT_EQ(menu.contains(history), c.hooks.history != nullptr);
        EXPECT_EQ(menu.contains("Smart Upload"), c.hooks.smartUpload != nullptr);
        // The PDF conversion is the program's own, whatever the hooks.
        EXPECT_TRUE(actionEntryOf(bar.shownEntries(), Act::convertPdf));
        EXPECT_TRUE(menu.contains("Convert to PDF"));
        calls.clear();
        bar.trigger(Act::convertPdf);
        // The conversion takes the general handler and no hook, so it has to arrive here even in
        // the round without hooks. It is offered because f3 is a .docx file.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].request.action, Act::convertPdf);
        EXPECT_EQ(idsOf(calls[0].request.files), QStringList{"f3"});
    }
}

TEST_F(ActionsFixture, TheOtherPagesGetTheReducedToolbar) {
    toolbar.setSelectedFileManager(cubit.get(), "c1");
    struct Case {
        ToolbarMode page;
        QStringList viewGroup;
        bool refreshesThePage;
    };
    const QString notifications = tr("common.notifications");
    const QString split = tr("file_manager.toolbar.split_view_desc");
    const QString transfers = tr("file_manager.toolbar.upload_desc");
    const QString refresh = tr("common.refresh");
    const std::vector<Case> cases = {
        {ToolbarMode::fileManager, {notifications, split, transfers, refresh}, false},
        {ToolbarMode::smartSearch, {notifications, transfers, refresh}, true},
        {ToolbarMode::taskBoard, {notifications, transfers, refresh}, true},
        {ToolbarMode::smartChat, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.page));
        int refreshed = 0;
        ToolbarServices barServices{toolbar, clock, runner.get(), clipboard.get()};
        // The counter is declared before the page, so the toolbar, which the page owns, is gone
        // before the counter the lambda refers to.
        barServices.refreshPage = [&refreshed] { ++refreshed; };
        barServices.userMenu = [](QWidget* parent) {
            // The accessible name is what the search further down recognises this widget by.
            auto* menu = new QWidget(parent);
            menu->setAccessibleName("user menu");
            return menu;
        };
        QWidget page;
        setCvTheme(&page, &cvThemeLight());
        page.resize(1000, 200);
        auto& bar = *new Toolbar(barServices, c.page, &page);
        bar.setGeometry(0, 0, page.width(), Toolbar::kHeight);
        page.show();
        QCoreApplication::processEvents();
        // The item group holds the selection's entries on the file manager alone.
        EXPECT_EQ(bar.shownEntries().empty(), c.page != ToolbarMode::fileManager);
        QStringList shown;
        CVButton* refreshButton = nullptr;
        // viewButtons can hold buttons that are hidden on a page, so each is asked whether it
        // would show within the page. For smartChat none may show.
        for (auto* b : bar.viewButtons())
            if (b->isVisibleTo(&page)) {
                shown << b->accessibleName();
                if (b->accessibleName() == refresh) refreshButton = b;
            }
        EXPECT_EQ(shown, c.viewGroup);
        // The user menu stays on every page of a wide window.
        bool userMenuShown = false;
        for (auto* w : bar.findChildren<QWidget*>())
            if (w->accessibleName() == "user menu") userMenuShown = w->isVisibleTo(&page);
        EXPECT_TRUE(userMenuShown);
        if (refreshButton) {
            // On the file manager the button refreshes the tab and the page's own hook stays at 0.
            // On smartSearch and taskBoard the hook is called once. smartChat has no refresh
            // button to press.
            refreshButton->click();
            EXPECT_EQ(refreshed, c.refreshesThePage ? 1 : 0);
        }
        if (c.page == ToolbarMode::smartSearch) saveScreen(page, "toolbar_smart_search");
    }
}

TEST(FileDragDrop, ADragIsReadOnlyByItsOwnIdAndEndsWithTheDrag) {
    FileDragDropCubit drag;
    auto repo = std::make_shared<FakeRepository>();
    std::vector<FileDragDropState> seen;
    // Stores the state at each change, so the steps in between can be checked and not just the
    // last one.
    QObject::connect(&drag, &CubitBase::changed, [&] { seen.push_back(drag.state()); });
    const QString first = drag.setDragItem(repo, nullptr, std::vector{makeFile("a")});
    ASSERT_FALSE(first.isEmpty());
    ASSERT_TRUE(drag.dragFor(first));
    EXPECT_EQ(drag.dragFor(first)->files->size(), 1u);

    // A new drag replaces the old one through the empty state; the old id no longer reads.
    BackEndExternalDocumentResult hit;
    hit.documentGuid = "hit";
    // This drag carries a search hit instead of listed files and is given no tab, so its file list
    // is absent and its weak reference to a tab reads as expired.
    const QString second = drag.setDragItem(repo, nullptr, std::nullopt, hit);
    EXPECT_NE(first, second);
    EXPECT_FALSE(drag.dragFor(first));
    ASSERT_TRUE(drag.dragFor(second));
    EXPECT_FALSE(drag.dragFor(second)->files);
    EXPECT_TRUE(drag.dragFor(second)->cubit.expired());
    // The three changes are the first drag, the empty state and the second drag. Whoever listens
    // thus sees the old drag end before the new one begins.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[1].isEmpty());

    // Ending an older drag leaves the current one; ending the current one clears it.
    drag.endDrag(first);
    EXPECT_TRUE(drag.dragFor(second));
    drag.endDrag(second);
    EXPECT_TRUE(drag.state().isEmpty());
    EXPECT_FALSE(drag.dragFor(QString()));
}
