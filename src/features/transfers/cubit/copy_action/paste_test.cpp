/*
 * Runs pastes through the clipboard against real folders in temporary directories and compares
 * whole file trees afterwards. A typical case writes its trees, opens a source and a target tab,
 * fills the clipboard from the source tab, runs the paste to its end and then reads the disk, the
 * tabs and the last queue entry. The order matters: trees are written before the tabs open, so
 * that the listings hold them. Clipboard, queue, prompt and clock belong to the fixture and are
 * shared by the cases of one test, while folders and tabs are made anew for each case. One test
 * uses fake repositories instead of folders, because it needs equal ids in different libraries.
 */
#include <gtest/gtest.h>

#include <QTimer>

#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/file_manager/cubit/item_actions.h"
#include "features/transfers/cubit/actions_queue/transfer_list.h"
#include "features/transfers/cubit/copy_action/paste_test_fixture.h"
#include "utils/backend/models/back_end_external_document.h"
#include "utils/localization.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

// Paths are relative to the library root. Each file has its own content, so a file stored under
// the wrong name shows up in a tree comparison, and the nested "deep" folder makes a paste descend
// more than one level.
const Tree kSource = {
    {"src/a.txt", "alpha"},
    {"src/b.txt", "bravo"},
    {"src/Folder/x.txt", "x-ray"},
    {"src/Folder/deep/y.txt", "yankee"},
};

// The three relations between source and target. The first uses one repository object for both
// sides, the second two repositories with the same connection id, the third two different
// connection ids, which is where files are downloaded and uploaded again.
enum class Into { sameLibrary, otherLibrary, otherConnection };

// Adds the library layouts to the shared fixture. GoogleTest builds a new fixture for each test
// but not for each case of a loop, so clipboard, queue and prompt carry over from case to case;
// the loops therefore look at the last paste and reset what they count.
class PasteTest : public PasteFixture {
protected:
    // Library A (connection pc1) at `dir` holding kSource and an empty "dst", and the folder a
    // paste goes `into`: A's "dst", the root of library B (pc1) or of library C (pc2).
    struct Libraries {
        // Root path of library A. Ids of local items are full paths, so this string is also the
        // prefix of the ids in A.
        QString a;
        std::shared_ptr<IFileManagerRepository> source;
        // The same object as `source` for sameLibrary, otherwise a repository of its own.
        std::shared_ptr<IFileManagerRepository> target;
        QString targetFolder;
    };
    // `dir` must outlive the result: the repositories work on paths below it, and QTemporaryDir
    // removes the folder when it is destroyed.
    Libraries librariesIn(const QTemporaryDir& dir, Into into) {
        Libraries out;
        out.a = dir.path() + "/A";
        writeTree(out.a, kSource);
        // No file of kSource lies in "dst", so writing the tree does not create it.
        QDir().mkpath(out.a + "/dst");
        out.source = localLibrary(out.a, "pc1");
        switch (into) {
            case Into::sameLibrary:
                // The comma joins both assignments into one statement. Sharing the pointer makes
                // this a paste inside one library rather than between two repositories on the same
                // folder.
                out.target = out.source, out.targetFolder = out.a + "/dst";
                break;
            case Into::otherLibrary:
                out.targetFolder = dir.path() + "/B";
                out.target = localLibrary(out.targetFolder, "pc1");
                break;
            case Into::otherConnection:
                out.targetFolder = dir.path() + "/C";
                out.target = localLibrary(out.targetFolder, "pc2");
                break;
        }
        return out;
    }
};

}  // namespace

// Each case pastes items of library A's folder "src" into A's "dst", the root of B (same
// connection) or the root of C (another connection), and checks every byte on both sides.
TEST_F(PasteTest, PastesOnRealFolders) {
    // The rows below are filled by position, so a field added or moved here shifts the meaning of
    // each row. Only `questions` may be left out at the end of a row, and it then counts as 0.
    struct Case {
        const char* name;
        Into into;
        CopyActionType kind;
        QStringList items;
        // Present in the target before the paste, relative to it.
        Tree existing;
        // Handed to the prompt in this order. The flag beside the option extends the answer to the
        // later conflicts of the same paste; an empty list leaves a question unanswered.
        std::vector<FileExistsAnswer> answers;
        // The whole target afterwards, relative to it.
        Tree target;
        // What is left of "src" afterwards, relative to it.
        Tree source;
        // Plain item names, not paths: a conflict inside "Folder" appears as "x.txt". An empty
        // list also means that the entry as a whole must carry no error.
        QStringList failed;
        // Counts the prompts, not the conflicts: one answer for all settles two existing names
        // with a single question.
        int questions = 0;
    };
    using O = FileExistsOption;
    const Tree files = {{"a.txt", "alpha"}, {"b.txt", "bravo"}};
    const Tree folder = {{"Folder/x.txt", "x-ray"}, {"Folder/deep/y.txt", "yankee"}};
    // Built in a lambda that runs at once, so that the merged tree can be const.
    const Tree all = [&] {
        Tree t = files;
        t.insert(folder.begin(), folder.end());
        return t;
    }();
    // Equal in content to `folder`, and the next one to `files`. These names are for the source
    // column, where they tell what a cut leaves behind.
    const Tree onlyFolder = {{"Folder/x.txt", "x-ray"}, {"Folder/deep/y.txt", "yankee"}};
    const Tree onlyFiles = {{"a.txt", "alpha"}, {"b.txt", "bravo"}};
    // In the skipped cut, a.txt exists in the target and the answer is cancel: the target keeps
    // "old", the source keeps "alpha" and a.txt counts as failed, while b.txt moves. In the last
    // row the unanswered question has the same effect on x.txt only: deep/y.txt still moves, and
    // "Folder" stays in the source because x.txt is in it.
    const Case cases[] = {
        {"copy files, same library",
         Into::sameLibrary,
         CopyActionType::copy,
         {"a.txt", "b.txt"},
         {},
         {},
         files,
         all,
         {}},
        {"cut files, same library",
         Into::sameLibrary,
         CopyActionType::cut,
         {"a.txt", "b.txt"},
         {},
         {},
         files,
         onlyFolder,
         {}},
        {"copy folder, other library",
         Into::otherLibrary,
         CopyActionType::copy,
         {"Folder"},
         {},
         {},
         folder,
         all,
         {}},
        {"cut folder, other library",
         Into::otherLibrary,
         CopyActionType::cut,
         {"Folder"},
         {},
         {},
         folder,
         onlyFiles,
         {}},
        {"cut files and folder, other library",
         Into::otherLibrary,
         CopyActionType::cut,
         {"a.txt", "b.txt", "Folder"},
         {},
         {},
         all,
         {},
         {}},
        {"copy files and folder across",
         Into::otherConnection,
         CopyActionType::copy,
         {"a.txt", "b.txt", "Folder"},
         {},
         {},
         all,
         all,
         {}},
        {"cut folder across",
         Into::otherConnection,
         CopyActionType::cut,
         {"Folder"},
         {},
         {},
         folder,
         onlyFiles,
         {}},
        {"existing name replaced",
         Into::sameLibrary,
         CopyActionType::copy,
         {"a.txt", "b.txt"},
         {{"a.txt", "old"}},
         {{O::overwrite, false}},
         files,
         all,
         {},
         1},
        {"existing name kept as copy",
         Into::otherConnection,
         CopyActionType::copy,
         {"a.txt"},
         {{"a.txt", "old"}},
         {{O::keepAsCopy, false}},
         {{"a.txt", "old"}, {"a_1.txt", "alpha"}},
         all,
         {},
         1},
        {"existing name skipped in a cut keeps its source",
         Into::sameLibrary,
         CopyActionType::cut,
         {"a.txt", "b.txt"},
         {{"a.txt", "old"}},
         {{O::cancel, false}},
         {{"a.txt", "old"}, {"b.txt", "bravo"}},
         {{"a.txt", "alpha"}, {"Folder/x.txt", "x-ray"}, {"Folder/deep/y.txt", "yankee"}},
         {"a.txt"},
         1},
        {"an answer for all holds for the rest of the paste",
         Into::otherLibrary,
         CopyActionType::copy,
         {"a.txt", "b.txt"},
         {{"a.txt", "old a"}, {"b.txt", "old b"}},
         {{O::keepAsCopy, true}},
         {{"a.txt", "old a"}, {"b.txt", "old b"}, {"a_1.txt", "alpha"}, {"b_1.txt", "bravo"}},
         all,
         {},
         1},
        {"merged into an existing folder, question unanswered",
         Into::otherConnection,
         CopyActionType::cut,
         {"Folder"},
         {{"Folder/x.txt", "old"}},
         {},
         {{"Folder/x.txt", "old"}, {"Folder/deep/y.txt", "yankee"}},
         {{"a.txt", "alpha"}, {"b.txt", "bravo"}, {"Folder/x.txt", "x-ray"}},
         {"x.txt"},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // Binds by position in the order of the members of Libraries. Source and target have the
        // same type, so swapping those members would still compile and silently exchange the two
        // sides here.
        const auto [a, libA, target, targetFolder] = librariesIn(dir, c.into);
        // Comes before the target tab is opened, so that its listing already contains the names
        // that will conflict.
        writeTree(targetFolder, c.existing);
        // Replaces the whole list, so that an answer an earlier case did not use cannot settle a
        // question of this one. The record of questions is cleared for the same reason, as its
        // size is checked below.
        prompt.answers.assign(c.answers.begin(), c.answers.end());
        prompt.asked.clear();

        auto sourceTab = tabShowing(libA, a + "/src");
        auto targetTab = tabShowing(target, targetFolder);
        take(sourceTab, c.kind, c.items);
        runTask(clipboard->runPasteAction(targetTab));

        // Compares the complete target, so a surplus file, such as an unwanted a_1.txt, fails the
        // case just as a missing one does.
        EXPECT_EQ(treeText(readTree(targetFolder)), treeText(c.target));
        // Within one library the target "dst" lies in A as well, so only paths below "src/" count
        // as source. Dropping those 4 characters turns "src/Folder/x.txt" into "Folder/x.txt", the
        // form used in the table.
        Tree left;
        for (const auto& [path, bytes] : readTree(a))
            if (path.startsWith("src/")) left[path.mid(4)] = bytes;
        EXPECT_EQ(treeText(left), treeText(c.source));
        const PasteAction entry = lastPaste();
        EXPECT_TRUE(entry.finished());
        EXPECT_EQ(failedNames(entry), c.failed);
        // One failed item is enough to give the whole entry an error, even when the others
        // arrived.
        EXPECT_EQ(entry.error().has_value(), !c.failed.isEmpty());
        EXPECT_EQ(int(prompt.asked.size()), c.questions);
        EXPECT_TRUE(queue.state().finished);
        // The tabs show the result.
        EXPECT_EQ(
            targetTab->state().dir()->totalElemts(),
            qint64(QDir(targetFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size()));
    }
}

// A local item renamed in its tab and then copied (or copied first and renamed afterwards) is
// pasted under its new name: the listing, the selection and the clipboard hold it by its new
// path, so the paste does not ask for the old one.
TEST_F(PasteTest, ARenamedLocalItemIsPastedUnderItsNewName) {
    // `folder` decides which selection and which clipboard list are inspected; `copiedFirst`
    // decides whether the clipboard already holds the item when the rename happens.
    struct Case {
        const char* name;
        const char* item;
        bool folder;
        bool copiedFirst;
        Into into;
        // Typed without an extension. For a file the rename keeps the old one, so "renamed" for
        // a.txt gives "renamed.txt"; a folder gets exactly what was typed.
        const char* typed;
        Tree target;
    };
    const Tree renamedFolder = {{"Renamed folder/x.txt", "x-ray"},
                                {"Renamed folder/deep/y.txt", "yankee"}};
    const Case cases[] = {
        {"file renamed, then copied",
         "a.txt",
         false,
         false,
         Into::otherConnection,
         "renamed",
         {{"renamed.txt", "alpha"}}},
        {"file copied, then renamed",
         "a.txt",
         false,
         true,
         Into::otherConnection,
         "renamed",
         {{"renamed.txt", "alpha"}}},
        {"file renamed, then copied within the library",
         "a.txt",
         false,
         false,
         Into::sameLibrary,
         "renamed",
         {{"renamed.txt", "alpha"}}},
        {"folder renamed, then copied", "Folder", true, false, Into::otherConnection,
         "Renamed folder", renamedFolder},
        {"folder copied, then renamed", "Folder", true, true, Into::otherLibrary, "Renamed folder",
         renamedFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const auto [a, libA, target, targetFolder] = librariesIn(dir, c.into);
        auto sourceTab = tabShowing(libA, a + "/src");
        auto targetTab = tabShowing(target, targetFolder);
        // The id is the full path, so a rename changes the id too, and whatever still holds the
        // old one points at nothing.
        const QString oldId = a + "/src/" + c.item;
        // Either the clipboard is filled now, or the item is merely selected and copied after the
        // rename. setSelected takes the folder ids first and the file ids second.
        if (c.copiedFirst)
            take(sourceTab, CopyActionType::copy, {c.item});
        else
            sourceTab->setSelected(c.folder ? IdList{oldId} : IdList{},
                                   c.folder ? IdList{} : IdList{oldId});

        // The clipboard is the only service passed in; through it the rename can update an item
        // that was copied earlier.
        ItemRename rename(ItemActionServices{nullptr, nullptr, clipboard.get()},
                          ItemActionScope{sourceTab, nullptr}, c.folder, oldId);
        const ItemRename::Outcome outcome = runTask(rename.submit(c.typed));
        // Has to stop the test here, because the next line dereferences the name.
        ASSERT_TRUE(outcome.newName) << outcome.error.toStdString();
        // Built from the name the rename reports rather than from the typed text, since a file's
        // extension was added: "renamed" becomes ".../src/renamed.txt".
        const QString newId = a + "/src/" + *outcome.newName;
        EXPECT_EQ(outcome.newId, newId);
        // Checked for both orders, as filling the clipboard leaves the item selected in its tab.
        const auto& selected =
            c.folder ? sourceTab->state().selectedDirectories : sourceTab->state().selectedFiles;
        ASSERT_TRUE(selected.has_value());
        EXPECT_EQ(selected->ids(), IdList{newId});
        // This copy takes the tab's current selection, so it succeeds only if the rename replaced
        // the old id there.
        if (!c.copiedFirst)
            clipboard->copyToClipboardFromFileManager(
                CopyActionType::copy, file_manager::DisplayMode::multiple, std::nullopt, sourceTab);
        const CopyActionState& clip = clipboard->state();
        // Exactly one item in both lists together; with the list chosen by `folder` this is what
        // makes front() valid below.
        ASSERT_EQ(clip.files2Copy.size() + clip.directories2Copy.size(), 1u);
        const QString held =
            c.folder ? clip.directories2Copy.front().id : clip.files2Copy.front().id;
        EXPECT_EQ(held, newId);

        runTask(clipboard->runPasteAction(targetTab));
        EXPECT_EQ(treeText(readTree(targetFolder)), treeText(c.target));
        const PasteAction entry = lastPaste();
        EXPECT_TRUE(entry.finished());
        EXPECT_FALSE(entry.error().has_value()) << failedNames(entry).join(", ").toStdString();
    }
}

// Ids are unique within one library only: a rename reaches the clipboard's item when it was made
// in that item's library (by whichever repository of it), never an item of the same id in another
// library, whose name and id stay for the paste.
TEST_F(PasteTest, ARenameInAnotherLibraryLeavesTheClipboardsItemOfTheSameId) {
    // In each row the renamed file has id "f1"; what varies is the library and connection in which
    // the rename takes place.
    struct Case {
        const char* name;
        // The library and connection the rename is made in; empty: the source's own repository.
        const char* library;
        const char* tenant;
        // The name the clipboard must hold afterwards: "f1.txt" when the rename was foreign to it,
        // "Other.txt" when it was made in the item's own library.
        const char* held;
    };
    const Case cases[] = {
        {"another library of the connection", "libB", "t1", "f1.txt"},
        {"a library of the same id on another connection", "libA", "t2", "f1.txt"},
        {"the source's own repository", "", "", "Other.txt"},
        {"another repository of the source's library", "libA", "t1", "Other.txt"},
    };
    // Gives each repository a single file with the same id "f1" and opens a tab on its root, which
    // creates the clash of ids the test is about.
    const auto tabOf = [this](const std::shared_ptr<FakeRepository>& repo) {
        repo->root.files = {makeFile("f1", repo->root.id)};
        auto tab = std::make_shared<FileManagerCubit>(
            repo, QString(), ListingEnvironment{listing, clock, nullptr}, false);
        runTask(tab->navigateTo(repo->root));
        return tab;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = std::make_shared<FakeRepository>("libA", "t1");
        auto sourceTab = tabOf(source);
        take(sourceTab, CopyActionType::copy, {"f1.txt"});
        // Wraps the pointer to test the text itself for emptiness. Otherwise a separate repository
        // is made even for "libA" on "t1", which shows that library and connection decide, not the
        // identity of the object.
        const bool own = QByteArray(c.library).isEmpty();
        auto other = own ? source : std::make_shared<FakeRepository>(c.library, c.tenant);
        auto renamedTab = own ? sourceTab : tabOf(other);

        ItemRename rename(ItemActionServices{nullptr, nullptr, clipboard.get()},
                          ItemActionScope{renamedTab, nullptr}, false, "f1");
        const ItemRename::Outcome outcome = runTask(rename.submit("Other"));
        ASSERT_EQ(outcome.newName, QString("Other.txt")) << outcome.error.toStdString();
        // Proves that the rename really reached that repository. Without it, the rows expecting an
        // unchanged name would also pass if nothing had been renamed.
        ASSERT_EQ(other->callsOf("renameFile").size(), 1u);
        const CopyActionState& clip = clipboard->state();
        ASSERT_EQ(clip.files2Copy.size(), 1u);
        // The fake keeps the id across a rename, unlike a local folder, so only the name can tell
        // whether the clipboard was updated. The source repository must stay the one copied from,
        // even when another repository of the library did the rename.
        EXPECT_EQ(clip.files2Copy.front().name, c.held);
        EXPECT_EQ(clip.files2Copy.front().id, "f1");
        EXPECT_EQ(clip.sourceRepository, source);
    }
}

// A local listing leaves out dot files and office lock files; a cut moves what it lists and
// must not delete the rest with the emptied folder.
TEST_F(PasteTest, ACutFolderKeepsWhatItsListingLeftOutAndSaysSo) {
    // Three kinds of entries that the listing omits: a dot file, an office lock file and a dot
    // folder with a file inside. They are relative to "src", and the same tree is what must remain
    // there afterwards.
    const Tree hidden = {{"Folder/.env", "secret=1"},
                         {"Folder/~$lock.docx", "lock"},
                         {"Folder/.git/config", "[core]"}};
    // Each route removes the source of a cut in its own way, so the rule is checked for all three.
    // The layout is built by hand because librariesIn would fill A with kSource.
    for (const Into into : {Into::sameLibrary, Into::otherLibrary, Into::otherConnection}) {
        SCOPED_TRACE(int(into));
        QTemporaryDir dir;
        const QString a = dir.path() + "/A", b = dir.path() + "/B", cRoot = dir.path() + "/C";
        writeTree(a + "/src", hidden);
        writeTree(a + "/src", {{"Folder/x.txt", "x-ray"}, {"Folder/deep/y.txt", "yankee"}});
        QDir().mkpath(a + "/dst");
        auto libA = localLibrary(a, "pc1");
        std::shared_ptr<IFileManagerRepository> target = libA;
        QString targetFolder = a + "/dst";
        if (into == Into::otherLibrary) target = localLibrary(b, "pc1"), targetFolder = b;
        if (into == Into::otherConnection)
            target = localLibrary(cRoot, "pc2"), targetFolder = cRoot;

        auto sourceTab = tabShowing(libA, a + "/src");
        auto targetTab = tabShowing(target, targetFolder);
        take(sourceTab, CopyActionType::cut, {"Folder"});
        runTask(clipboard->runPasteAction(targetTab));

        EXPECT_EQ(treeText(readTree(targetFolder)),
                  treeText({{"Folder/x.txt", "x-ray"}, {"Folder/deep/y.txt", "yankee"}}));
        // What was not moved stays where it was, in its folders.
        EXPECT_EQ(treeText(readTree(a + "/src")), treeText(hidden));
        const PasteAction entry = lastPaste();
        EXPECT_TRUE(entry.finished());
        // The folder is the failed item, not its files: x.txt and y.txt arrived, but the folder
        // could not be removed.
        EXPECT_EQ(failedNames(entry), QStringList{"Folder"});
        ASSERT_TRUE(entry.error().has_value());
        // The message must name what is left directly in the folder, so ".git" is looked for and
        // not the config file inside it.
        const QString message = entry.failedOperations.back().error.message();
        for (const char* name : {".env", "~$lock.docx", ".git"})
            EXPECT_TRUE(message.contains(name)) << message.toStdString();
    }
}

// The target lies inside the source, so a paste would keep finding the folders it has just
// created. The refusal must come before any transfer, for copy and cut alike, and must leave both
// the disk and the clipboard as they were.
TEST_F(PasteTest, AFolderPastedIntoItselfOrItsSubFolderEndsAtOnceWithAnError) {
    struct Case {
        const char* name;
        QString into;
        CopyActionType kind;
    };
    const Case cases[] = {
        {"into itself", "src/Folder", CopyActionType::copy},
        {"into its sub-folder", "src/Folder/deep", CopyActionType::copy},
        {"cut into its sub-folder", "src/Folder/deep", CopyActionType::cut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString a = dir.path() + "/A";
        writeTree(a, kSource);
        auto lib = localLibrary(a, "pc1");
        auto sourceTab = tabShowing(lib, a + "/src");
        // The target tab got there by navigating down, as a user would.
        auto targetTab = tabShowing(lib, a + "/src");
        // The tab already shows "src", so that first part is dropped: "src/Folder/deep" leaves the
        // steps "Folder" and "deep". Each next id is built from the folder the tab shows at that
        // moment, so the steps have to run one after the other.
        for (const QString& step : c.into.split('/').mid(1)) {
            const QString next = targetTab->state().dir()->id + "/" + step;
            runTask(targetTab->navigateTo(*runTask(lib->getEmptyDirectory(next))));
        }
        take(sourceTab, c.kind, {"Folder"});
        runTask(clipboard->runPasteAction(targetTab));
        // Compares all of A, since source and target are in the same tree and a partly created
        // copy would appear somewhere in it.
        EXPECT_EQ(treeText(readTree(a)), treeText(kSource));
        const PasteAction entry = lastPaste();
        EXPECT_TRUE(entry.finished());
        ASSERT_TRUE(entry.error().has_value());
        EXPECT_TRUE(entry.error()->message().contains("Folder"));
        // A refused cut is still in the clipboard.
        EXPECT_FALSE(clipboard->state().isClear());
    }
}

// Uploading a folder of this computer into a library folder: beside it the tree arrives without
// dot and lock files; into itself or below it, it would list what it creates without end.
TEST_F(PasteTest, ALocalFolderUploadIntoItselfIsRefused) {
    struct Case {
        const char* name;
        QString into;
        // Relative to the library afterwards.
        Tree library;
        bool refused;
    };
    const Tree up = {{"up/a.txt", "alpha"},
                     {"up/.env", "x=1"},
                     {"up/sub/~lock", "l"},
                     {"up/sub/b.txt", "bravo"}};
    // An upload leaves its source alone, so the expected library is the old tree plus the
    // arrivals. Of the four files two arrive; .env and ~lock are left out.
    Tree uploaded = up;
    uploaded.insert({{"dst/up/a.txt", "alpha"}, {"dst/up/sub/b.txt", "bravo"}});
    const Case cases[] = {
        {"beside it", "dst", uploaded, false},
        {"into itself", "up", up, true},
        {"into its sub-folder", "up/sub", up, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString a = dir.path() + "/A";
        writeTree(a, up);
        QDir().mkpath(a + "/dst");
        auto lib = localLibrary(a, "pc1");
        auto tab = tabShowing(lib, a + "/" + c.into);
        // Goes straight from a path to a target folder id, without filling the clipboard first.
        runTask(clipboard->copyLocalDirectory(tab, a + "/up", tab->state().dir()->id));
        EXPECT_EQ(treeText(readTree(a)), treeText(c.library));
        const PasteAction entry = lastPaste();
        EXPECT_TRUE(entry.finished());
        // This entry keeps its title after it has finished, whereas an entry made from the
        // clipboard has an empty one then, as the next test expects.
        EXPECT_EQ(entry.title(), "up");
        EXPECT_EQ(entry.error().has_value(), c.refused);
        if (c.refused) {
            EXPECT_TRUE(entry.error()->message().contains("up"));
        }
    }
}

// Uses one clipboard for several rules in turn, so the order of the steps counts: the title is
// read while the copy is new, then the source tab closes, then the paste runs, and at the end a
// failing copy must not disturb what is held.
TEST_F(PasteTest, ClipboardKeepsCopiesSkipsClosedSourceTabsAndNamesTheFirstSixItems) {
    QTemporaryDir dir;
    const QString a = dir.path() + "/A";
    Tree many;
    // Seven files, one more than a title names.
    for (int i = 0; i < 7; ++i) many["src/f" + QString::number(i) + ".txt"] = "x";
    writeTree(a, many);
    auto lib = localLibrary(a, "pc1");
    auto sourceTab = tabShowing(lib, a + "/src");
    QStringList names;
    for (int i = 0; i < 7; ++i) names << "f" + QString::number(i) + ".txt";
    take(sourceTab, CopyActionType::copy, names);
    // Made directly instead of by a paste, because a paste would end before the title of an
    // unfinished entry could be read.
    PasteAction entry =
        PasteAction::initial("id", FileManagerDirectory(), clipboard->state(), clock.now());
    // The names follow each other without a separator, in the order of the clipboard, which need
    // not be the order in which they were picked.
    QString firstSix;
    for (int i = 0; i < 6; ++i) firstSix += clipboard->state().files2Copy[std::size_t(i)].name;
    EXPECT_EQ(entry.title(), firstSix);
    EXPECT_FALSE(entry.title().contains(clipboard->state().files2Copy[6].name));
    entry.isFinished = true;
    EXPECT_EQ(entry.title(), "");

    // The clipboard does not keep the source tab alive; a paste after it closed still works.
    std::weak_ptr<FileManagerCubit> weak = sourceTab;
    // Drops the test's own reference. That the weak pointer expires at once shows that nothing
    // else, the clipboard included, owns the tab.
    sourceTab.reset();
    EXPECT_TRUE(weak.expired());
    QDir().mkpath(a + "/dst");
    auto targetTab = tabShowing(lib, a + "/dst");
    runTask(clipboard->runPasteAction(targetTab));
    EXPECT_EQ(readTree(a + "/dst").size(), 7u);
    // A copy stays in the clipboard; a cut is emptied by its paste.
    EXPECT_FALSE(clipboard->state().isClear());
    // A single-file copy looks its id up in the tab and throws when it is not there. The check
    // below shows that the failed cut did not replace the earlier copy.
    EXPECT_THROW(clipboard->copyToClipboardFromFileManager(CopyActionType::cut,
                                                           file_manager::DisplayMode::singleFile,
                                                           QString("missing"), targetTab),
                 ActionException);
    EXPECT_EQ(clipboard->state().kind(), CopyActionType::copy);
}

// A cut pasted a second time finds the clipboard emptied by the first paste: its entry still
// ends, and its row says that nothing was pasted, not that something moved.
TEST_F(PasteTest, ACutPastedAgainSaysNothingWasPasted) {
    // The row titles are compared with translated texts, so the language is loaded before either
    // side is produced.
    Localization::instance().load("en");
    QTemporaryDir dir;
    const QString a = dir.path() + "/A";
    writeTree(a, {{"src/a.txt", "alpha"}});
    QDir().mkpath(a + "/dst");
    auto lib = localLibrary(a, "pc1");
    auto sourceTab = tabShowing(lib, a + "/src");
    auto targetTab = tabShowing(lib, a + "/dst");
    take(sourceTab, CopyActionType::cut, {"a.txt"});
    runTask(clipboard->runPasteAction(targetTab));
    EXPECT_EQ(transferRowOf(lastPaste(), false).title,
              tr("in_app_notification.paste_moved_to").arg("dst"));
    // The second paste tests an empty clipboard only if the first one really cleared it, so the
    // test stops here otherwise.
    ASSERT_TRUE(clipboard->state().isClear());
    // The second paste must add an entry of its own; otherwise lastPaste() would return the first
    // one, whose row tells of a move.
    const auto before = queue.state().currentActions.size();
    runTask(clipboard->runPasteAction(targetTab));
    ASSERT_EQ(queue.state().currentActions.size(), before + 1);
    const TransferRow row = transferRowOf(lastPaste(), false);
    EXPECT_EQ(row.title, tr("in_app_notification.paste_nothing"));
    EXPECT_TRUE(row.status.isEmpty());
    EXPECT_EQ(readTree(a + "/dst"), Tree({{"a.txt", "alpha"}}));
}

// A paste within a connection lists the target tab again a second after each folder, while
// the tab still shows the paste's destination.
TEST_F(PasteTest, APasteReloadsTheTabASecondAfterEachFolder) {
    QTemporaryDir dir;
    const QString a = dir.path() + "/A";
    writeTree(a, {{"src/F1/x.txt", "x"}, {"src/F2/y.txt", "y"}});
    QDir().mkpath(a + "/dst");
    auto lib = localLibrary(a, "pc1");
    auto sourceTab = tabShowing(lib, a + "/src");
    take(sourceTab, CopyActionType::copy, {"F1", "F2"});
    auto targetTab = tabShowing(lib, a + "/dst");
    runTask(clipboard->runPasteAction(targetTab));
    ASSERT_EQ(readTree(a + "/dst").size(), 2u);
    // Something arrives meanwhile from elsewhere: the reload due after the folders lists it.
    writeFile(a + "/dst/late.txt", "late");
    // Reads the tab's state anew at each call, because a reload replaces the listing.
    const auto listed = [&] {
        QStringList names;
        for (const auto& f : targetTab->state().dir()->files) names << f.name;
        return names;
    };
    EXPECT_FALSE(listed().contains("late.txt"));
    // The delay is measured on the test's clock: 999 ms must not trigger the reload, and one more
    // reaches the 1000 ms of kTabReloadDelay.
    clock.advance(std::chrono::milliseconds(999));
    EXPECT_FALSE(listed().contains("late.txt"));
    clock.advance(std::chrono::milliseconds(1));
    // The clock only makes the reload due; listing the folder takes turns of the event loop, hence
    // the wait.
    ASSERT_TRUE(waitUntil([&] { return listed().contains("late.txt"); }));
}

TEST_F(PasteTest, ASearchHitIsCopiedAsItsFileAndAnUnknownHitChangesNothing) {
    QTemporaryDir dir;
    const QString a = dir.path() + "/A";
    writeTree(a, {{"src/hit.txt", "found"}, {"src/other.txt", "other"}});
    QDir().mkpath(a + "/dst");
    auto lib = localLibrary(a, "pc1");
    // Registers the repository under the library's id, which is how a search hit finds it. A hit
    // whose id is not registered has no source to copy from.
    searchLibraries[a] = lib;
    // An earlier cut from a tab: its tab stays the source to reload.
    auto sourceTab = tabShowing(lib, a + "/src");
    // Leaves a cut in the clipboard, so that the unknown hits have something to spoil and the good
    // hit has to change the kind from cut to copy.
    take(sourceTab, CopyActionType::cut, {"other.txt"});

    struct Case {
        const char* name;
        QString library;
        QString document;
    };
    const Case unknown[] = {
        {"a library without repository", dir.path() + "/nowhere", a + "/src/hit.txt"},
        {"a file that is gone", a, a + "/src/gone.txt"},
    };
    for (const auto& c : unknown) {
        SCOPED_TRACE(c.name);
        // A copy on purpose: a reference to the clipboard's state would be compared with itself
        // below and would always match.
        const CopyActionState before = clipboard->state();
        BackEndExternalDocumentResult hit;
        hit.documentLibraryGuid = c.library;
        hit.documentGuid = c.document;
        runTask(clipboard->copyToClipboardFromSearch(hit));
        EXPECT_TRUE(clipboard->state() == before);
    }

    BackEndExternalDocumentResult hit;
    hit.documentLibraryGuid = a;
    hit.documentGuid = a + "/src/hit.txt";
    hit.documentName = "hit.txt";
    runTask(clipboard->copyToClipboardFromSearch(hit));
    const CopyActionState& clip = clipboard->state();
    ASSERT_EQ(clip.files2Copy.size(), 1u);
    EXPECT_EQ(clip.files2Copy[0].name, "hit.txt");
    EXPECT_TRUE(clip.directories2Copy.empty());
    EXPECT_EQ(clip.kind(), CopyActionType::copy);
    EXPECT_EQ(clip.sourceRepository, lib);
    // The hit replaces the items, the kind and the repository, but the tab of the earlier cut
    // remains as the source tab.
    EXPECT_EQ(clip.sourceCubit.lock(), sourceTab);

    // A hit is only ever copied: its file stays where it is.
    auto targetTab = tabShowing(lib, a + "/dst");
    runTask(clipboard->runPasteAction(targetTab));
    EXPECT_EQ(treeText(readTree(a + "/dst")), treeText({{"hit.txt", "found"}}));
    EXPECT_TRUE(QFile::exists(a + "/src/hit.txt"));
}

// A paste between local folders never waits on the network; it still hands the event loop a turn
// now and then, so the window paints and takes input while many files go, within a connection
// and across.
TEST_F(PasteTest, ALongLocalPasteLetsTheEventLoopRun) {
    // The equal connection id takes the route within a connection, the other one the route across.
    // Both have to give up the thread by themselves, as local folders never make them wait.
    for (const char* targetTenant : {"pc1", "pc2"}) {
        SCOPED_TRACE(targetTenant);
        QTemporaryDir dir;
        const QString a = dir.path() + "/A";
        const QString b = dir.path() + "/B";
        Tree many;
        // Enough files to keep the run busy for longer than its breathing interval, which is what
        // makes it yield.
        for (int i = 0; i < 3000; ++i) many["src/f" + QString::number(i)] = "x";
        writeTree(a, many);
        QDir().mkpath(b);
        auto from = localLibrary(a, "pc1");
        auto into = localLibrary(b, targetTenant);
        auto sourceTab = tabShowing(from, a + "/src");
        auto targetTab = tabShowing(into, b);
        QStringList names;
        for (int i = 0; i < 3000; ++i) names << "f" + QString::number(i);
        take(sourceTab, CopyActionType::copy, names);
        bool ended = false;
        // Three outcomes: empty when the event loop never ran, true when it ran only after the
        // paste had ended, false when it ran in between, which is the one wanted.
        std::optional<bool> endedAtTurn;
        QObject scope;  // drops the turn's check when the case ends without a turn
        // Armed before the paste starts, because a QCoro task runs at once up to its first
        // suspension. With no delay it fires on the first turn of the event loop and notes whether
        // the paste was over by then.
        QTimer::singleShot(0, &scope, [&] { endedAtTurn = ended; });
        QCoro::Task<void> paste = clipboard->runPasteAction(targetTab);
        // Task and flag are passed as parameters rather than captured: parameters live in the
        // coroutine's frame, while captures would live in the temporary lambda.
        runTask([](QCoro::Task<void> running, bool& done) -> QCoro::Task<void> {
            co_await std::move(running);
            done = true;
        }(std::move(paste), ended));
        ASSERT_TRUE(endedAtTurn.has_value()) << "the event loop never ran during the paste";
        EXPECT_FALSE(*endedAtTurn);
        EXPECT_EQ(QDir(b).entryList(QDir::Files).size(), 3000);
    }
}
