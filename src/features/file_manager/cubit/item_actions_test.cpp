// The rename and delete actions of the item dialogs on a real temporary folder through the local
// repository, with the tab's listing holder, and the recycle bin's filter and restore codes.
#include "features/file_manager/cubit/item_actions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/file_manager/utils/item_names.h"
#include "features/storage/repositories/local_repository.h"
#include "features/storage/repositories/repository_errors.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "utils/clock.h"
#include "utils/localization.h"

using namespace corvanta;
using corvanta::test::runTask;
using corvanta::test::writeFile;

namespace {

// Both lists grow across the cases of a test and nothing here empties them, so a test that counts
// entries per case must clear the list itself. The tenant id is dropped, so no expectation depends
// on it.
struct RecordingNotices : ExternalDocumentNotices {
    void documentRenamed(const QString& id, const QString& name, const QString&) override {
        renamed << id + QStringLiteral(" -> ") + name;
    }
    void documentDeleted(const QString& id, const QString&) override { deleted << id; }
    QStringList renamed, deleted;
};

// The local disk, with deletions of chosen paths refused as a service would refuse them.
class RefusingLocalRepository : public LocalRepository {
public:
    using LocalRepository::LocalRepository;
    QString tenantId() const override { return QStringLiteral("local"); }
    QCoro::Task<void> deleteItem(QString itemId, bool isFolder) override {
        // The check looks at the last path component alone, so refusing "b.txt" would refuse a
        // file or folder of that name in any subfolder. It throws before the base class is called,
        // which leaves the item on disk untouched.
        if (refused.contains(QFileInfo(itemId).fileName()))
            throw FileSystemError(QStringLiteral("Access denied: ") + itemId);
        co_await LocalRepository::deleteItem(itemId, isFolder);
    }
    // Holds bare names such as "a.docx", not paths; an empty set refuses nothing.
    QSet<QString> refused;
};

// The fixture works on real files below `tmp`, where an item's id is its absolute path. A test
// takes its scope either from tab(), which sets `holder`, or from `repo` alone. Both are bound to
// the tree that makeLibrary() built last, so rebuilding the tree means fetching them again.
class ItemActionsTest : public testing::Test {
protected:
    SystemClock clock;
    test::TempHydratedStore temp;
    test::FakeServices fakeServices;
    QTemporaryDir tmp;
    QString root;
    std::shared_ptr<RefusingLocalRepository> repo;
    // Its initializer uses `fakeServices`, `clock` and the raw pointer from `temp.store`. Members
    // are built in declaration order and destroyed in reverse, so those three must stay declared
    // above it.
    FileManagerSingleton registry{ListingEnvironment{fakeServices, clock, temp.store.get()}};
    RecordingNotices notices;
    // Null until tab() has run; listedNames() dereferences it without a check.
    std::shared_ptr<FileManagerCubit> holder;

    void SetUp() override { makeLibrary(); }
    // A fresh library tree and its repository.
    void makeLibrary() {
        // Drops the fixture's hold on the previous tab before the folder it lists is deleted and
        // `repo` is replaced.
        holder.reset();
        QDir(tmp.path() + "/Library").removeRecursively();
        root = tmp.path() + "/Library";
        // mkpath also creates missing parents, so this one call makes the library root, "Reports"
        // and "deep". The folders must exist before the files below are written into them.
        QDir().mkpath(root + "/Reports/deep");
        QDir().mkpath(root + "/Q3.2024");
        QDir().mkpath(root + "/Sub");
        // The names cover the awkward cases: several dots, a doubled extension, a leading dot.
        // "Sub/unlisted.txt" exists on disk but lies one level down, so a tab showing the root
        // lists "Sub" and not the file.
        for (const char* name : {"report.final.pdf", "notes.txt.txt", "a.docx", ".env", "b.txt",
                                 "Reports/deep/x.txt", "Sub/unlisted.txt"})
            writeFile(root + "/" + name, "content");
        DocumentLibraryInfo info;
        info.lib.id = root;
        info.lib.name = "Library";
        RepositoryServices services;
        services.clock = &clock;
        // This callback and the next give fixed answers, so the outcome does not hang on a user
        // setting or on how the platform marks hidden files.
        services.showHiddenElements = [] { return true; };
        services.hiddenTest = [](QString) -> QCoro::Task<bool> { co_return false; };
        // `services` is moved from here and carries a plain pointer to the fixture's clock, so the
        // repository must not be used after the fixture is gone.
        repo = std::make_shared<RefusingLocalRepository>(info, TenantInfo{}, std::move(services));
        // Each rebuild creates a new repository object, so it has to be registered again;
        // otherwise the registry would still be holding the one from the previous tree.
        registry.setRepository(repo);
    }
    void TearDown() override { holder.reset(); }
    // The clipboard pointer keeps its null default, so renames in these tests have no clipboard to
    // update.
    ItemActionServices services() { return {&registry, &notices}; }
    // The tab's holder, listing the library's root.
    ItemActionScope tab() {
        holder = std::make_shared<FileManagerCubit>(repo, QString(), registry.environment(), false);
        // Runs to completion before the scope is returned, so the listing is filled by the time an
        // action looks up its item. That is why actions started from a tab need no loading of
        // their own.
        runTask(holder->navigateToRoot());
        return {holder, nullptr};
    }
    QString path(const QString& relative) const { return root + "/" + relative; }
    bool exists(const QString& relative) const { return QFileInfo::exists(path(relative)); }
    QStringList listedNames() const {
        QStringList out;
        // The trailing slash tells a folder from a file of the same name: the folder "Sub" appears
        // as "Sub/". Callers must add it when they look for a folder.
        for (const auto& d : holder->state().dir()->directories) out << d.name + "/";
        for (const auto& f : holder->state().dir()->files) out << f.name;
        out.sort();
        return out;
    }
};

}  // namespace

// Stem and extension together always give back the full name in these rows. For "report.final.pdf"
// only the last dot splits, while ".env" has nothing before its dot and so counts as all stem. A
// final dot is itself the extension.
TEST(ItemNames, ExtensionIsTheLastDotOnwardsUnlessTheDotLeads) {
    struct Case {
        QString name, stem, ext;
    };
    const Case cases[] = {
        {"report.final.pdf", "report.final", ".pdf"},
        {"notes.txt.txt", "notes.txt", ".txt"},
        {".env", ".env", ""},
        {"Makefile", "Makefile", ""},
        {"Q3.2024", "Q3", ".2024"},
        {"Bild.JPG", "Bild", ".JPG"},
        {"trailing.", "trailing", "."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nameStem(c.name), c.stem) << c.name.toStdString();
        EXPECT_EQ(nameExtension(c.name), c.ext) << c.name.toStdString();
        // The number goes between stem and extension: "report.final.pdf" becomes
        // "report.final_12.pdf", and ".env", having no extension, becomes ".env_12".
        EXPECT_EQ(numberedName(c.name, 12), c.stem + "_12" + c.ext) << c.name.toStdString();
    }
    for (const test::FreeNameCase& c : test::freeNameCases())
        EXPECT_EQ(numberedName(c.name, 1).toStdString(), c.first.toStdString());
}

// Accepted and refused names run through the same submit(), so the field's checks are shown to
// hold there too and not just while typing. A refused name must leave the disk, the listing and
// the backend as they were.
TEST_F(ItemActionsTest, RenameTakesTheTypedStemAndRefusesNamesTheDiskWouldChange) {
    const QString required = corvanta::tr("common.required");
    // The argument is ItemRename::kMaxLength written out as text, so the two must change together.
    // The last row types 256 characters, one over the limit.
    const QString tooLong = corvanta::tr("file_manager.rename.name_too_long", {"255"});
    const QString invalid = corvanta::tr("file_manager.rename.invalid_name");
    struct Case {
        QString item;  // relative path of the item
        bool folder;
        QString field;     // what the field starts with
        QString typed;     // what the user submits
        QString result;    // the item's name afterwards
        QString error;     // the field's message, empty on success
        bool backendTold;  // the backend hears of a real rename only
    };
    // A file's extension is added to what was typed: "report" gives "report.pdf", although the
    // field started as "report.final". For " draft " the leading space goes, but the trailing one
    // ends up inside "draft .docx" and stays. A folder's field holds its whole name, so "Q4.2024"
    // replaces "Q3.2024" entirely. "con" is refused even with ".txt" behind it, since Windows
    // reserves that device name with any extension.
    const Case cases[] = {
        {"report.final.pdf", false, "report.final", "report", "report.pdf", "", true},
        {"notes.txt.txt", false, "notes.txt", "notes.txt", "notes.txt.txt", "", false},
        {"a.docx", false, "a", " draft ", "draft .docx", "", true},
        {"Q3.2024", true, "Q3.2024", "Q4.2024", "Q4.2024", "", true},
        {"b.txt", false, "b", "../x", "b.txt", invalid, false},
        {"b.txt", false, "b", "sub/x", "b.txt", invalid, false},
        {"b.txt", false, "b", "sub\\x", "b.txt", invalid, false},
        {"Q3.2024", true, "Q3.2024", "..", "Q3.2024", invalid, false},
        {"Q3.2024", true, "Q3.2024", ".", "Q3.2024", invalid, false},
        {"b.txt", false, "b", "<b>bold</b>", "b.txt", invalid, false},
        {"b.txt", false, "b", "two\nlines", "b.txt", invalid, false},
        {"b.txt", false, "b", "con", "b.txt", invalid, false},
        {"Q3.2024", true, "Q3.2024", "ends with dot.", "Q3.2024", invalid, false},
        {"b.txt", false, "b", "", "b.txt", required, false},
        {"b.txt", false, "b", "   ", "b.txt", required, false},
        {"b.txt", false, "b", QString(256, u'n'), "b.txt", tooLong, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        notices.renamed.clear();
        // A new tab per case is needed because the previous case's item was put back directly on
        // disk, which the old tab's listing did not take part in.
        ItemRename rename(services(), tab(), c.folder, path(c.item));
        EXPECT_FALSE(rename.needsLoading());
        EXPECT_EQ(rename.fieldText(), c.field);
        const ItemRename::Outcome outcome = runTask(rename.submit(c.typed));
        EXPECT_EQ(outcome.error, c.error);
        // Submitting the unchanged name also counts as success: the "notes.txt" row gets a new
        // name back, yet the backend hears nothing.
        EXPECT_EQ(outcome.newName.has_value(), c.error.isEmpty());
        EXPECT_TRUE(exists(c.result));
        EXPECT_EQ(listedNames().contains(c.result + (c.folder ? "/" : "")), true);
        EXPECT_EQ(notices.renamed.size(), c.backendTold ? 1 : 0);
        // Put the item back for the next case.
        if (c.result != QFileInfo(c.item).fileName()) {
            // All cases share one tree and later rows use the same items again, so a failed
            // restore aborts the test instead of letting the following rows fail for the wrong
            // reason.
            ASSERT_TRUE(QDir().rename(path(c.result), path(c.item)));
        }
    }
}

TEST_F(ItemActionsTest, RenameWithoutTabLoadsTheFileAndReportsServiceErrorsInTheField) {
    // From the properties dialog: only a repository, the name comes from the disk.
    ItemRename rename(services(), {nullptr, repo}, false, path("report.final.pdf"));
    EXPECT_TRUE(rename.needsLoading());
    // With no tab to look in and nothing loaded yet, the name is empty until load() has finished.
    EXPECT_EQ(rename.currentName(), "");
    runTask(rename.load());
    EXPECT_FALSE(rename.needsLoading());
    EXPECT_EQ(rename.fieldText(), "report.final");
    EXPECT_EQ(rename.extension(), ".pdf");

    // A name taken meanwhile: the service's text, nothing changed, the backend not told.
    writeFile(path("taken.pdf"), "other");
    // "taken" plus the loaded extension gives "taken.pdf". That file was created after load() and
    // is a valid name, so the refusal comes from the repository's rename, not from the check of
    // the typed text.
    const ItemRename::Outcome refused = runTask(rename.submit("taken"));
    EXPECT_FALSE(refused.newName);
    EXPECT_FALSE(refused.error.isEmpty());
    EXPECT_TRUE(exists("report.final.pdf"));
    // The fixture's own files contain "content", so finding "other" proves the existing file was
    // not overwritten.
    EXPECT_EQ(test::readFile(path("taken.pdf")), "other");
    EXPECT_TRUE(notices.renamed.isEmpty());

    // A file that is gone: loading fails, so the dialog can say so instead of waiting.
    ItemRename gone(services(), {nullptr, repo}, false, path("missing.pdf"));
    EXPECT_THROW(runTask(gone.load()), std::exception);
}

TEST_F(ItemActionsTest, DeleteRemovesExactlyTheListedItemsAndTellsTheBackendOfDeletedFilesOnly) {
    struct Case {
        const char* name;
        bool throughTab;
        QStringList folders, files;  // relative paths asked for
        QSet<QString> refused;       // names the service refuses to delete
        QStringList rows;            // names the dialog lists
        QStringList gone;            // relative paths deleted afterwards
        QStringList kept;            // relative paths still there
        QStringList told;            // relative paths the backend hears of
        bool failed;
    };
    const Case cases[] = {
        {"tab, listed items",
         true,
         {"Reports"},
         {"b.txt", "a.docx"},
         {},
         {"Reports", "a.docx", "b.txt"},
         {"Reports", "a.docx", "b.txt"},
         {"Sub"},
         {"a.docx", "b.txt"},
         false},
        // An id the listing does not show is neither listed nor deleted.
        {"tab, unlisted id",
         true,
         {},
         {"b.txt", "Sub/unlisted.txt"},
         {},
         {"b.txt"},
         {"b.txt"},
         {"Sub/unlisted.txt"},
         {"b.txt"},
         false},
        {"tab, one refused",
         true,
         {"Reports"},
         {"b.txt", "a.docx"},
         {"a.docx"},
         {"Reports", "a.docx", "b.txt"},
         {"Reports", "b.txt"},
         {"a.docx"},
         {"b.txt"},
         true},
        // Without a tab the repository finds folders too.
        {"repository, folders and files",
         false,
         {"Reports"},
         {"b.txt", "gone.txt"},
         {},
         {"Reports", "b.txt"},
         {"Reports", "b.txt"},
         {"a.docx"},
         {"b.txt"},
         false},
        // The first failure stops the rest.
        {"repository, one refused",
         false,
         {"Reports"},
         {"b.txt", "a.docx"},
         {"b.txt"},
         {"Reports", "b.txt", "a.docx"},
         {"Reports"},
         {"b.txt", "a.docx"},
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Deletions are real, so each case starts from a full tree. This also replaces `repo`,
        // which is why the refusals are set and the tab is opened only afterwards.
        makeLibrary();
        repo->refused = c.refused;
        IdList folderIds, fileIds;
        for (const auto& f : c.folders) folderIds.push_back(path(f));
        for (const auto& f : c.files) fileIds.push_back(path(f));
        const ItemActionScope scope = c.throughTab ? tab() : ItemActionScope{nullptr, repo};
        ItemDeletion deletion(services(), scope, folderIds, fileIds);
        EXPECT_EQ(deletion.needsLoading(), !c.throughTab);
        // Called on both paths, even where needsLoading() is false, because it is what fills the
        // rows that submit() deletes.
        runTask(deletion.load());
        QStringList rows;
        for (const auto& d : deletion.directories()) rows << d.name;
        for (const auto& f : deletion.files()) rows << f.name;
        QStringList expected = c.rows;
        // The tab lists its files in the disk's order; the repository path keeps the ids' order.
        if (c.throughTab) rows.sort(), expected.sort();
        EXPECT_EQ(rows, expected);
        // The two paths differ after a failure. In the tab case "a.docx" is refused and "b.txt" is
        // still deleted. In the repository case "Reports" goes first, "b.txt" is refused and
        // "a.docx" is never tried, so the backend hears nothing: the only item deleted was a
        // folder.
        const ItemDeletion::Outcome outcome = runTask(deletion.submit());
        EXPECT_EQ(outcome.failed(), c.failed);
        EXPECT_EQ(outcome.message.isEmpty(), !c.failed);
        for (const auto& g : c.gone) EXPECT_FALSE(exists(g)) << g.toStdString();
        for (const auto& k : c.kept) EXPECT_TRUE(exists(k)) << k.toStdString();
        QStringList told;
        for (const auto& t : c.told) told << path(t);
        QStringList heard = notices.deleted;
        // Only the recorded side is sorted, so the `told` lists in the table must be written in
        // sorted order.
        heard.sort();
        EXPECT_EQ(heard, told);
        if (c.throughTab) {
            // What failed is listed again; what was deleted is not.
            const QStringList listed = listedNames();
            for (const auto& name : c.refused) EXPECT_TRUE(listed.contains(name));
            for (const auto& g : c.gone) EXPECT_FALSE(listed.contains(g)) << g.toStdString();
        }
        // makeLibrary() does not reset the recorder, so without this the next case would also see
        // these ids.
        notices.deleted.clear();
    }
}

TEST(RecycleBin, FilterKeepsNamesContainingTheTextInAnyCaseAndRestoreCodesMapToNotices) {
    FileManagerDirectory bin;
    for (const char* name : {"report.pdf", "REPORTS", "Invoice.xlsx", "notes"}) {
        FileManagerFile f;
        f.name = name;
        f.id = name;
        bin.files.push_back(f);
    }
    FileManagerDirectory folder;
    folder.name = "Reports 2024";
    bin.directories.push_back(folder);
    struct Case {
        QString text;
        QStringList names;
    };
    // The names are compared unsorted, folders before files, so the filter must also keep the
    // bin's order. "Rep" matches "report.pdf" and "REPORTS" alike.
    const Case cases[] = {
        {"Rep", {"Reports 2024", "report.pdf", "REPORTS"}},
        {"inv", {"Invoice.xlsx"}},
        {"", {"Reports 2024", "report.pdf", "REPORTS", "Invoice.xlsx", "notes"}},
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        const FileManagerDirectory shown = filterRecycleBin(bin, c.text);
        QStringList names;
        for (const auto& d : shown.directories) names << d.name;
        for (const auto& f : shown.files) names << f.name;
        EXPECT_EQ(names, c.names) << c.text.toStdString();
    }
    // The loaded bin stays whole.
    EXPECT_EQ(bin.files.size(), 4u);
    // Only 409 is told apart as a conflict here; a server error and 0, which is no HTTP status at
    // all, both end as failed.
    EXPECT_EQ(restoreResultOf(200), RestoreResult::restored);
    EXPECT_EQ(restoreResultOf(409), RestoreResult::conflict);
    EXPECT_EQ(restoreResultOf(500), RestoreResult::failed);
    EXPECT_EQ(restoreResultOf(0), RestoreResult::failed);
}
