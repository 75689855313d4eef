// The rename, new-folder, delete and recycle-bin dialogs as the user sees them, on a temporary
// library through the local repository and the tab's listing holder. Each test saves what the
// dialog drew under build/screens/file_manager/.
#include "features/file_manager/widgets/item_dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/dialog.h"
#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/file_manager/widgets/recycle_bin_dialog.h"
#include "features/storage/repositories/local_repository.h"
#include "features/storage/repositories/repository_errors.h"
#include "support/fake_clock.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "utils/clock.h"
#include "utils/in_app_notification_utils.h"
#include "utils/localization.h"

using namespace corvanta;
using corvanta::test::runTask;
using corvanta::test::waitUntil;
using corvanta::test::writeFile;

namespace {

// Keeps a copy of every toast in the order shown, so a test can check both how many notices came
// and what the last one says.
struct RecordingToasts : ToastSink {
    void showToast(const Toast& toast) override { toasts.push_back(toast); }
    std::vector<Toast> toasts;
};

// The local disk with a recycle bin and with chosen deletions refused, as a storage service
// would answer them.
class DiskWithBin : public LocalRepository {
public:
    using LocalRepository::LocalRepository;
    QString tenantId() const override { return QStringLiteral("local"); }
    // Refuses by bare file name, not by path: with "notes.txt" in `refused`, the id root/notes.txt
    // throws and the file stays on disk. The throw happens inside the coroutine, so the caller
    // meets it when it awaits the task. Other ids are really deleted by the base class.
    QCoro::Task<void> deleteItem(QString itemId, bool isFolder) override {
        if (refused.contains(QFileInfo(itemId).fileName()))
            throw FileSystemError(QStringLiteral("Access denied"));
        co_await LocalRepository::deleteItem(itemId, isFolder);
    }
    // Notes the asked root before it fails or answers, so `binAsked` also counts refused calls.
    // The answer is a copy of `bin`, so a dialog's data does not change when a later restore
    // removes an entry here.
    QCoro::Task<FileManagerDirectory> getRecycleBin(QString rootId) override {
        binAsked << rootId;
        if (binFails) throw ActionException("Bin", "The recycle bin is not available", 500);
        co_return FileManagerDirectory(bin);
    }
    // Answers with the code set for the id, or 200 when none is set. On 200 the entry leaves `bin`
    // and a file is written at the id, which is a full path here, so that both the next bin load
    // and the next folder listing see the restore. Any other code leaves the bin and the disk as
    // they were. The id "raises" throws instead of answering.
    QCoro::Task<int> restoreObject(QString objectId) override {
        restored << objectId;
        if (objectId == "raises") throw std::runtime_error("connection reset");
        const int code = codes.value(objectId, 200);
        if (code == 200) {
            bin.files.eraseIf([&](const FileManagerFile& f) { return f.id == objectId; });
            writeFile(objectId, "restored");
        }
        co_return code;
    }
    // Bare file names whose deletion throws.
    QSet<QString> refused;
    FileManagerDirectory bin;
    // Restore answers by object id; an id that is not in here is restored with 200.
    QHash<QString, int> codes;
    QStringList binAsked, restored;
    bool binFails = false;
};

// Gives each test a fresh library on disk, a repository over it, a holder that has already listed
// the root, and a visible window to parent the dialogs. Tests pass either the holder (work through
// the tab) or the repository alone in the action scope, since the dialogs behave differently on
// the two ways.
class ItemDialogsTest : public testing::Test {
protected:
    SystemClock clock;
    test::TempHydratedStore temp;
    test::FakeServices fakeServices;
    QTemporaryDir tmp;
    QString root;
    std::shared_ptr<DiskWithBin> repo;
    // Must stay below `clock`, `temp` and `fakeServices`: members are built in the order of
    // declaration and destroyed in reverse, and this initializer uses all three.
    FileManagerSingleton registry{ListingEnvironment{fakeServices, clock, temp.store.get()}};
    RecordingToasts toasts;
    InAppNotificationUtils notifications;
    std::shared_ptr<FileManagerCubit> holder;
    std::unique_ptr<QWidget> window;

    void SetUp() override {
        root = tmp.path() + "/Library";
        QDir().mkpath(root + "/Reports");
        QDir().mkpath(root + "/Archive");
        // The names are chosen for their edge cases: two dots to tell the stem from the extension,
        // and angle brackets that would be taken for markup in a rich-text label.
        for (const char* name : {"report.final.pdf", "Budget <2024>.xlsx", "notes.txt"})
            writeFile(root + "/" + name, "content");
        // Makes "Reports" a folder with content, so deleting it has to remove a tree, and gives
        // the delete test an existing file that the root listing does not show.
        writeFile(root + "/Reports/inner.txt", "content");
        DocumentLibraryInfo info;
        info.lib.id = root;
        info.lib.name = "Library";
        RepositoryServices services;
        services.clock = &clock;
        // Nothing counts as hidden in these tests, so the listings depend on the files alone.
        services.showHiddenElements = [] { return false; };
        services.hiddenTest = [](QString) -> QCoro::Task<bool> { co_return false; };
        repo = std::make_shared<DiskWithBin>(info, TenantInfo{}, std::move(services));
        registry.setRepository(repo);
        holder = std::make_shared<FileManagerCubit>(repo, QString(), registry.environment(), false);
        // The listing has to be there before a test starts, because tests through the tab read the
        // dialog's rows or name field right after building it.
        runTask(holder->navigateToRoot());
        notifications.setSink(&toasts);
        window = std::make_unique<QWidget>();
        setCvTheme(window.get(), &cvThemeLight());
        window->resize(1100, 800);
        window->show();
    }
    // The window goes first and takes along any dialog that a failed assertion left behind as its
    // child. The holder follows while the repository, the registry and the clock still exist.
    void TearDown() override {
        window.reset();
        holder.reset();
    }
    // Leaves the clock null, so debounces run on real time; the recycle-bin test puts in its own
    // clock.
    ItemDialogServices services() { return {{&registry, nullptr}, &notifications}; }
    QString path(const QString& relative) const { return root + "/" + relative; }
    // Saves a picture under CORVANTA_BUILD_DIR, or under the current directory when that is not
    // set. Pending events are processed first so that layout changes and texts just set are in the
    // picture. A failed save is reported but does not end the test.
    static void save(QWidget* dialog, const QString& name) {
        const QString dir = qEnvironmentVariable("CORVANTA_BUILD_DIR", QStringLiteral(".")) +
                            QStringLiteral("/screens/file_manager");
        QDir().mkpath(dir);
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog->grab().save(dir + "/" + name + ".png"));
    }
    // Looks a button up by its object name, such as "dialogConfirm" or "dialogClose"; the result
    // is null when the dialog has none of that name.
    static QAbstractButton* button(CorvantaDialog* dialog, const char* key) {
        return dialog->findChild<QAbstractButton*>(QString::fromLatin1(key));
    }
    // The names the tab lists now, folders and files together. The sort is case-sensitive, so
    // capitals come first: "Budget <2024>.xlsx" stands before "notes.txt". Expected lists must be
    // written in that order.
    QStringList listedNames() const {
        QStringList out;
        for (const auto& d : holder->state().dir()->directories) out << d.name;
        for (const auto& f : holder->state().dir()->files) out << f.name;
        out.sort();
        return out;
    }
    // Every control a user can reach has a name for assistive tools; a button is reached by the
    // mouse also when it takes no focus (a field's icon).
    static void expectNamed(QWidget* dialog) {
        for (QWidget* w : dialog->findChildren<QWidget*>()) {
            // Hidden widgets are passed over, so the dialog must be shown before this check; on a
            // hidden dialog it would find nothing to test.
            if (!w->isVisible()) continue;
            if (auto* b = qobject_cast<QAbstractButton*>(w)) {
                EXPECT_FALSE(b->accessibleName().isEmpty() && b->text().isEmpty())
                    << b->metaObject()->className() << " in "
                    << w->parent()->objectName().toStdString();
            }
            if (w->focusPolicy() == Qt::NoFocus) continue;
            if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractItemView*>(w)) {
                EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
            }
        }
    }
};

}  // namespace

TEST_F(ItemDialogsTest, RenameShowsTheStemRefusesAPathAndRenamesInTheTab) {
    // The scope holds the tab's holder and no repository, so the item comes from the listing
    // already loaded and the form can be read without waiting.
    CorvantaDialog* dialog = makeRenameDialog(window.get(), services(), {holder, nullptr}, false,
                                              path("report.final.pdf"));
    dialog->show();
    auto* form = dialog->findChild<RenameDialog*>();
    ASSERT_TRUE(form);
    // Only the last dot splits the name: "report.final.pdf" gives the stem "report.final" and the
    // extension ".pdf".
    EXPECT_EQ(form->field()->text(), "report.final");
    EXPECT_EQ(dialog->findChild<QLabel*>("extension")->text(), ".pdf");
    expectNamed(dialog);
    save(dialog, "rename");

    // "../x" would leave the folder: refused with a message, the file stays.
    form->field()->setText("../x");
    button(dialog, "dialogConfirm")->click();
    // submit() is a coroutine, so its message may come after click() has returned.
    ASSERT_TRUE(waitUntil([&] { return !form->errorText().isEmpty(); }));
    EXPECT_EQ(form->errorText(), corvanta::tr("file_manager.rename.invalid_name"));
    EXPECT_TRUE(QFileInfo::exists(path("report.final.pdf")));
    EXPECT_TRUE(dialog->isVisible());
    save(dialog, "rename-refused");

    // An empty field disables the action.
    form->field()->clear();
    EXPECT_FALSE(button(dialog, "dialogConfirm")->isEnabled());
    form->field()->setText("summary");
    EXPECT_TRUE(button(dialog, "dialogConfirm")->isEnabled());
    QString renamed;
    // The signal also carries the new id; Qt lets a slot take fewer arguments than the signal
    // sends.
    QObject::connect(form, &RenameDialog::renamed, [&](QString name) { renamed = name; });
    button(dialog, "dialogConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return !renamed.isEmpty(); }));
    // The user typed just the stem "summary"; the form put the extension back.
    EXPECT_EQ(renamed, "summary.pdf");
    EXPECT_TRUE(QFileInfo::exists(path("summary.pdf")));
    EXPECT_TRUE(listedNames().contains("summary.pdf"));
    // The make functions build a dialog that is not set to delete itself here, so the test does
    // it, before the locals captured by its connections go out of scope.
    delete dialog;
}

TEST_F(ItemDialogsTest, RenameOfAFileThatCannotBeLoadedSaysSoInsteadOfWaiting) {
    CorvantaDialog* dialog =
        makeRenameDialog(window.get(), services(), {nullptr, repo}, false, path("gone.pdf"));
    dialog->show();
    auto* form = dialog->findChild<RenameDialog*>();
    ASSERT_TRUE(waitUntil([&] { return !form->isLoading(); }));
    EXPECT_FALSE(form->errorText().isEmpty());
    EXPECT_FALSE(form->field()->isEnabled());
    EXPECT_FALSE(button(dialog, "dialogConfirm")->isEnabled());
    delete dialog;
}

TEST_F(ItemDialogsTest, NewFolderChecksTheNameAndCreatesItInTheTab) {
    CorvantaDialog* dialog =
        makeDirectoryCreationDialog(window.get(), holder, corvanta::tr("common.search"));
    dialog->show();
    auto* form = dialog->findChild<DirectoryCreationDialog*>();
    expectNamed(dialog);
    save(dialog, "new-folder");
    struct Case {
        QString typed;
        QString message;
    };
    // The two blank inputs show that the name is trimmed before the check for emptiness, and 101
    // characters are one more than kMaxLength allows.
    const Case refused[] = {
        {"", corvanta::tr("common.required")},
        {"  ", corvanta::tr("common.required")},
        {"a/b", corvanta::tr("file_manager.rename.invalid_name")},
        {"..", corvanta::tr("file_manager.rename.invalid_name")},
        {QString(101, u'x'), corvanta::tr("file_manager.rename.name_too_long", {"100"})},
    };
    // The same form is used for all cases, so each refusal must also replace the message of the
    // one before. The message is read right after the click because submit() is a plain function
    // here, not a coroutine.
    for (const Case& c : refused) {
        form->field()->setText(c.typed);
        button(dialog, "dialogConfirm")->click();
        EXPECT_EQ(form->errorText(), c.message) << c.typed.toStdString();
    }
    QString created;
    QObject::connect(form, &DirectoryCreationDialog::created, [&](QString n) { created = n; });
    form->field()->setText("  Projects ");
    button(dialog, "dialogConfirm")->click();
    // The signal comes during the click, with the spaces around the name removed. The folder
    // itself is created in the background, which is why the listing below is waited for.
    EXPECT_EQ(created, "Projects");
    ASSERT_TRUE(waitUntil([&] { return listedNames().contains("Projects"); }));
    EXPECT_TRUE(QFileInfo(path("Projects")).isDir());
    delete dialog;
}

TEST_F(ItemDialogsTest, DeleteListsOnlyListedItemsAndReportsTheOneThatFailed) {
    repo->refused = {"notes.txt"};
    // Passes five ids, of which four are in the root listing; "Reports/inner.txt" exists on disk
    // but belongs to a folder the tab does not show.
    CorvantaDialog* dialog = makeDeleteDialog(
        window.get(), services(), {holder, nullptr}, {path("Reports"), path("Archive")},
        {path("report.final.pdf"), path("notes.txt"), path("Reports/inner.txt")});
    dialog->show();
    auto* form = dialog->findChild<DeleteDialog*>();
    QStringList rows;
    for (int i = 0; i < form->list()->count(); ++i) rows << form->list()->item(i)->text();
    // Folders first; the file inside "Reports" is not listed in the tab and gets no row.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows.mid(0, 2).contains("Reports") && rows.mid(0, 2).contains("Archive"));
    EXPECT_TRUE(rows.mid(2).contains("report.final.pdf") && rows.mid(2).contains("notes.txt"));
    EXPECT_TRUE(button(dialog, "dialogConfirm")->isEnabled());
    expectNamed(dialog);
    save(dialog, "delete");

    bool closed = false;
    int code = -1;
    QObject::connect(dialog, &QDialog::finished, [&](int c) {
        closed = true;
        code = c;
    });
    button(dialog, "dialogConfirm")->click();
    // Waits for both events because they come apart: through a tab the dialog closes at once,
    // while the notice about the failed item follows after the deletions were tried.
    ASSERT_TRUE(waitUntil([&] { return closed && !toasts.toasts.empty(); }));
    EXPECT_EQ(code, CorvantaDialog::confirmed);
    EXPECT_FALSE(QFileInfo::exists(path("report.final.pdf")));
    EXPECT_FALSE(QFileInfo::exists(path("Reports")));
    EXPECT_TRUE(QFileInfo::exists(path("notes.txt")));
    // The failed item is listed again and the notice names it.
    EXPECT_EQ(listedNames(), (QStringList{"Budget <2024>.xlsx", "notes.txt"}));
    EXPECT_TRUE(toasts.toasts.back().message.contains("notes.txt"));
    delete dialog;
}

TEST_F(ItemDialogsTest, DeleteThroughTheRepositoryStaysOpenWithTheMessageWhenRefused) {
    repo->refused = {"notes.txt"};
    // Without a holder the deletion is awaited by the form, so the refusal arrives while the
    // dialog is still open and can be shown inside it.
    CorvantaDialog* dialog =
        makeDeleteDialog(window.get(), services(), {nullptr, repo}, {}, {path("notes.txt")});
    dialog->show();
    auto* form = dialog->findChild<DeleteDialog*>();
    ASSERT_TRUE(waitUntil([&] { return !form->isLoading(); }));
    ASSERT_EQ(form->list()->count(), 1);
    button(dialog, "dialogConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return !form->errorText().isEmpty(); }));
    EXPECT_TRUE(form->errorText().contains("notes.txt"));
    EXPECT_TRUE(dialog->isVisible());
    // After a refusal the form is no longer busy and still has its item, so the user can try
    // again.
    EXPECT_TRUE(button(dialog, "dialogConfirm")->isEnabled());
    save(dialog, "delete-refused");

    // Nothing found: nothing to delete.
    CorvantaDialog* empty =
        makeDeleteDialog(window.get(), services(), {nullptr, repo}, {}, {path("gone.txt")});
    auto* emptyForm = empty->findChild<DeleteDialog*>();
    ASSERT_TRUE(waitUntil([&] { return !emptyForm->isLoading(); }));
    // An id that leads to no item leaves the list empty after loading, and the action must then be
    // disabled.
    EXPECT_FALSE(button(empty, "dialogConfirm")->isEnabled());
    delete empty;
    delete dialog;
}

// A user's click arrives inside the event loop, where the dialog deletes itself before its
// finished signal is delivered: the waiting caller still gets the answer.
TEST_F(ItemDialogsTest, AnAnswerGivenByMouseReachesTheWaitingCaller) {
    struct Case {
        const char* button;
        std::optional<bool> expected;
        bool deleted;
    };
    // "Close" answers false and keeps the file; confirming answers true and removes it.
    const Case cases[] = {{"dialogClose", false, false}, {"dialogConfirm", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        writeFile(path("mouse.txt"), "content");
        // The outer optional tells whether the caller was resumed at all, the inner one is the
        // dialog's own answer, which may itself be none.
        std::optional<std::optional<bool>> answer;
        // The values come in as parameters and not as captures: parameters are copied into the
        // coroutine's frame, while captures would stay in the lambda object. `out` is a reference,
        // so `answer` has to outlive the wait.
        auto asking = [](QWidget* w, ItemDialogServices s, ItemActionScope scope, QString id,
                         std::optional<std::optional<bool>>& out) -> QCoro::Task<void> {
            IdList files;
            files.push_back(id);
            QCoro::Task<std::optional<bool>> shown =
                showDeleteDialog(w, s, std::move(scope), IdList(), std::move(files));
            out = co_await std::move(shown);
        }(window.get(), services(), {nullptr, repo}, path("mouse.txt"), answer);
        // The dialog can be found at once because a QCoro task runs up to its first suspension
        // when called, and by then the dialog is open. QPointer turns null when the dialog deletes
        // itself.
        QPointer<CorvantaDialog> dialog = window->findChild<CorvantaDialog*>();
        ASSERT_TRUE(dialog);
        auto* form = dialog->findChild<DeleteDialog*>();
        ASSERT_TRUE(waitUntil([&] { return !form->isLoading(); }));
        QAbstractButton* pressed = button(dialog, c.button);
        ASSERT_TRUE(pressed);
        // The zero timer delivers the click from the event loop that runs during the wait below,
        // rather than from the test's own call stack. Taking `pressed` as the context drops the
        // click if the button is destroyed first.
        QTimer::singleShot(0, pressed, [pressed] {
            QTest::mouseClick(pressed, Qt::LeftButton, {}, pressed->rect().center());
        });
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, 5000));
        EXPECT_EQ(*answer, c.expected);
        EXPECT_EQ(QFileInfo::exists(path("mouse.txt")), !c.deleted);
        // The deletion may come after the answer, so it gets its own wait.
        EXPECT_TRUE(waitUntil([&] { return dialog.isNull(); }, 3000));
    }
}

TEST_F(ItemDialogsTest, RecycleBinFiltersRestoresAndReportsRefusals) {
    // This clock moves only by advance(), so the search delay can be checked just before and just
    // after it ends without sleeping.
    test::FakeClock binClock;
    // "report.pdf" and "REPORTS.txt" differ in case on purpose: both the search and the name order
    // must ignore it.
    const char* names[] = {"report.pdf",   "REPORTS.txt", "invoice.xlsx",
                           "conflict.txt", "broken.txt",  "raises"};
    for (const char* name : names) {
        FileManagerFile f;
        f.name = name;
        // Ids are paths, so a restore can write the file back; "raises" is the exception, the id
        // on which the fake repository throws.
        f.id = QString::fromLatin1(name) == "raises" ? "raises" : path(name);
        f.parentId = root;
        // Carries markup, so the saved picture shows how the table draws a name with tags in it.
        f.recycledBy = "Anna <b>Admin</b>";
        f.recyclingDate = QDateTime(QDate(2026, 3, 4), QTime(9, 30), Qt::UTC);
        repo->bin.files.push_back(f);
    }
    repo->codes = {{path("conflict.txt"), 409}, {path("broken.txt"), 500}};
    ItemDialogServices withClock = services();
    withClock.clock = &binClock;
    CorvantaDialog* dialog = makeRecycleBinDialog(window.get(), withClock, holder);
    dialog->show();
    auto* bin = dialog->findChild<RecycleBinDialog*>();
    ASSERT_TRUE(waitUntil([&] { return bin->isLoaded(); }));
    // The library has no separate root id, so the dialog asks with the library's own id, and asks
    // once.
    EXPECT_EQ(repo->binAsked, QStringList{root});
    EXPECT_EQ(bin->model()->rowCount(), 6);
    expectNamed(dialog);
    save(dialog, "recycle-bin");

    // A header press orders by its column, a second press the other way; the type column does
    // not sort. The order stays while the search filters.
    const auto listedOrder = [&] {
        QStringList out;
        for (int r = 0; r < bin->model()->rowCount(); ++r) out << bin->model()->entry(r).name;
        return out;
    };
    QHeaderView* header = bin->table()->horizontalHeader();
    // Clicks the middle of a header section, in the coordinates of the header's viewport, as a
    // user would.
    const auto press = [&](int column) {
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    press(RecycleBinModel::name);
    // Case is ignored, so "report.pdf" and "REPORTS.txt" first differ at the seventh character,
    // where "." sorts before "s".
    EXPECT_EQ(listedOrder(), QStringList({"broken.txt", "conflict.txt", "invoice.xlsx", "raises",
                                          "report.pdf", "REPORTS.txt"}));
    press(RecycleBinModel::name);
    EXPECT_EQ(listedOrder().first(), "REPORTS.txt");
    press(RecycleBinModel::type);
    EXPECT_EQ(listedOrder().first(), "REPORTS.txt");
    save(dialog, "recycle-bin-sorted");

    auto rowOf = [&](const QString& name) {
        for (int r = 0; r < bin->model()->rowCount(); ++r)
            if (bin->model()->entry(r).name == name) return r;
        return -1;
    };
    bin->searchField()->setText("Rep");
    EXPECT_EQ(bin->model()->rowCount(), 6);  // not before the delay
    binClock.advance(std::chrono::milliseconds(RecycleBinDialog::kSearchDelayMs));
    // "Rep" matches both names whatever their case, and they stand in the descending order chosen
    // above, so "REPORTS.txt" leads.
    EXPECT_EQ(listedOrder(), QStringList({"REPORTS.txt", "report.pdf"}));
    save(dialog, "recycle-bin-filtered");

    // Restored into the folder the tab shows: the bin is shown whole, the tab lists it.
    runTask(bin->restore(rowOf("report.pdf")));
    EXPECT_EQ(bin->model()->rowCount(), 5);
    EXPECT_TRUE(listedNames().contains("report.pdf"));
    EXPECT_TRUE(toasts.toasts.empty());

    struct Case {
        QString name;
        QString notice;
    };
    const Case refused[] = {
        {"conflict.txt", corvanta::tr("alerts.restore_from_trash_error_conflict")},
        {"broken.txt", corvanta::tr("alerts.restore_from_trash_error")},
        {"raises", corvanta::tr("alerts.restore_from_trash_error")},
    };
    for (const Case& c : refused) {
        toasts.toasts.clear();
        // The row is taken before the call: a refused restore does not reload the bin, so the
        // entry must be found at the same place afterwards.
        const int row = rowOf(c.name);
        runTask(bin->restore(row));
        ASSERT_EQ(toasts.toasts.size(), 1u) << c.name.toStdString();
        EXPECT_EQ(toasts.toasts[0].message, c.notice);
        // The row stays and is not busy any more.
        EXPECT_EQ(rowOf(c.name), row);
        EXPECT_FALSE(bin->model()->isBusy(bin->model()->entry(row).id));
    }
    delete dialog;

    // A bin that cannot be loaded says so.
    repo->binFails = true;
    // The dialog is not shown here; loading starts in the constructor of its content.
    CorvantaDialog* failing = makeRecycleBinDialog(window.get(), services(), holder);
    auto* failingBin = failing->findChild<RecycleBinDialog*>();
    ASSERT_TRUE(waitUntil([&] { return !failingBin->errorText().isEmpty(); }));
    EXPECT_TRUE(failingBin->errorText().contains("not available"));
    delete failing;
}
