// The program's item actions as the toolbar runs them: each entry reaches the download holder,
// the transfers, the repository or the file dialogs with the items of the selection, an entry
// without a selection does nothing, failures reach the log, and smart upload is offered only
// with its dialog.
#include "features/file_manager/widget/toolbar/item_action_runner.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>

#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/file_manager/cubit/item_actions.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "features/transfers/cubit/copy_action/conversion_services.h"
#include "features/transfers/cubit/copy_action/copy_action_cubit.h"
#include "features/transfers/cubit/download/download_file_cubit.h"
#include "features/transfers/cubit/file_exists/file_exists_cubit.h"
#include "features/transfers/cubit/upload/file_upload.h"
#include "features/transfers/cubit/upload/upload_file_cubit.h"
#include "features/transfers/widget/file_upload/file_upload_dialog.h"
#include "support/fake_clock.h"
#include "support/scripted_picker.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "utils/in_app_notification_utils.h"
#include "utils/localization.h"
#include "utils/logger.h"

namespace corvanta::test {
namespace {

using file_manager::ActionTarget;
using file_manager::ItemAction;

// The fake repository that also opens items in the browser (recorded, or refused) and reads
// files by id for the PDF conversion.
class BrowsingRepository : public FakeRepository {
public:
    // Takes a file or a folder, since the visitor reads the id that both types of AnyItem have. A
    // refusal throws before the id is recorded, so `opened` lists successful openings in call
    // order.
    QCoro::Task<void> openFileInBrowser(AnyItem item) override {
        const QString id = std::visit([](const auto& i) { return i.id; }, item);
        if (failing.contains(QStringLiteral("browser")))
            throw ActionException("Browser", "no web page for " + id);
        opened << id;
        // Makes the function a coroutine: the exception above then reaches whoever awaits the
        // task, not the caller that creates it.
        co_return;
    }
    // Fails when "read" is in `failing`, otherwise hands over to getFile(). A conversion can thus
    // be broken at its first step, before there is any PDF to upload.
    QCoro::Task<std::optional<FileManagerFile>> getFileById(QString fileId) override {
        if (failing.contains(QStringLiteral("read")))
            throw ActionException("Read", "the service is down");
        co_return co_await getFile(fileId);
    }
    QStringList opened;
};

// What the log receives while it lives.
class CapturedLog {
public:
    // The old path is stored before the logger is redirected, so that the destructor can put it
    // back.
    CapturedLog() : previous_(logger().outputPath()) {
        logger().setOutputPath(dir_.filePath(QStringLiteral("log.txt")));
    }
    // The destructor body runs before the members are destroyed, so the logger leaves the
    // temporary folder before QTemporaryDir removes it.
    ~CapturedLog() { logger().setOutputPath(previous_); }
    // Reads the file anew on each call, so a test must take the text after the actions it wants to
    // see in it.
    QString text() const {
        return QString::fromUtf8(readFile(dir_.filePath(QStringLiteral("log.txt"))));
    }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// The messages of the toasts shown.
struct RunnerToasts : ToastSink {
    void showToast(const Toast& toast) override {
        // The messages are kept apart as plain strings for short comparisons; the whole toasts
        // serve the checks of kind, duration and close button.
        shown << toast.message;
        toastsShown.push_back(toast);
    }
    QStringList shown;
    std::vector<Toast> toastsShown;
};

// A tab on the root with folder d1 and files f0 … f2, the program's actions and their runner.
struct RunnerBench {
    // The order of the members matters: later ones are built with references to earlier ones and
    // are destroyed first. The store needs the clock, the holders need the queue and the clock,
    // and the runner needs the actions.
    RunnerToasts toasts;
    InAppNotificationUtils notifications;
    FakeClock clock;
    TempHydratedStore temp{&clock};
    FakeServices services;
    FileManagerSingleton listings{ListingEnvironment{services, clock, temp.store.get()}};
    ActionsQueueCubit queue{clock};
    FileExistsCubit fileExists{nullptr};
    // Declared before `transfers`, which receives its address, so it is still there when the
    // transfers are destroyed.
    ConversionServices conversion;
    std::unique_ptr<CopyActionCubit> transfers;
    UploadFileCubit uploads{UploadServices{queue, clock, nullptr, {}, {}}};
    DownloadFileCubit downloads{queue, clock};
    ScriptedPicker picker;
    std::shared_ptr<BrowsingRepository> repo = std::make_shared<BrowsingRepository>();
    std::shared_ptr<FileManagerCubit> tab;
    std::unique_ptr<ItemActions> actions;
    std::unique_ptr<ItemActionRunner> runner;
    QWidget screen;
    QTemporaryDir local;

    // Fills the repository first, then lists the root in a tab, and only then builds the actions.
    // The ids f0, f1 and f2 are therefore listed files by the time a test selects them.
    RunnerBench() {
        repo->root.directories.push_back(makeFolder("d1", {}, QString("root")));
        for (const char* id : {"f0", "f1", "f2"}) repo->root.files.push_back(makeFile(id, "root"));
        listings.setRepository(repo);
        tab = std::make_shared<FileManagerCubit>(repo, QString("tab1"), listings.environment(),
                                                 false);
        runTask(tab->navigateToRoot());
        listings.setCubit(tab);
        // Answers at once with fixed bytes, so a conversion needs no service and its result is an
        // upload in the queue. It is set before the transfers are built with the address of
        // `conversion`.
        conversion.convertToPdf = [](QString, std::shared_ptr<CorvantaCancelToken>)
            -> QCoro::Task<std::optional<QByteArray>> { co_return QByteArray("%PDF-1.4"); };
        transfers = std::make_unique<CopyActionCubit>(
            CopyActionServices{queue, fileExists, clock, nullptr, {}, nullptr, {}, &conversion});
        actions = std::make_unique<ItemActions>(makeServices(nullptr));
        runner = std::make_unique<ItemActionRunner>(*actions);
        screen.resize(800, 600);
    }
    ~RunnerBench() {
        // Closing ends the upload coroutine that waits for the dialog.
        for (auto* dialog : screen.findChildren<FileUploadDialog*>()) dialog->reject();
        // Lets the work that the rejected dialogs have woken run to its end while the queue, the
        // clock and the upload holder still exist.
        QCoreApplication::processEvents();
    }

    // Builds the services around the bench's own holders, so ItemActions made from them must not
    // outlive the bench. The argument is the one part that varies: null in the constructor,
    // different conversion services in the smart-upload test. Setting the sink again on a later
    // call changes nothing.
    ItemActionsServices makeServices(const ConversionServices* smartUpload) {
        ItemActionsServices s{listings,  clock,   *transfers, uploads,    fileExists,
                              downloads, nullptr, nullptr,    smartUpload};
        s.picker = &picker;
        notifications.setSink(&toasts);
        s.notifications = &notifications;
        return s;
    }
    // Selects files only; the set of folders is always empty here.
    void select(IdList files) { tab->setSelected({}, std::move(files)); }
    // Passes an empty ActionTarget, so the items have to come from the tab's selection. The events
    // are processed afterwards, so that work posted to the event loop is done before a test looks
    // at the results.
    void run(ItemAction action) {
        runner->run(action, &screen, *tab, ActionTarget{});
        QCoreApplication::processEvents();
    }
    // "<open or save> <file id> <target or ->" per download run, in start order.
    QStringList downloadRuns() const {
        // The local folder differs from run to run and is shortened to "~": a save of f1 to
        // mine.txt inside it reads "save f1 ~/mine.txt", and an open without a target reads "open
        // f1 -". The three values go into one arg() call, so a percent sign in a path is not taken
        // for a placeholder.
        QStringList out;
        for (const auto& d : downloads.state().downloads)
            out << QStringLiteral("%1 %2 %3")
                       .arg(QString(d->action == DownloadFileAction::open ? "open" : "save"),
                            d->file.id, d->localPath.value_or("-").replace(local.path(), "~"));
        return out;
    }
    // Compares the pointers, not the contents. Without any download the answer is true, so this
    // check means something only together with downloadRuns().
    bool downloadsUseTheTabsRepository() const {
        for (const auto& d : downloads.state().downloads)
            if (d->repository != repo) return false;
        return true;
    }
    // "<name> in <folder id>" per queued upload (the PDF conversions).
    QStringList queuedUploads() const {
        QStringList out;
        // The queue can hold other kinds of actions; the cast leaves those out. An upload without
        // a target folder shows "?" in its place.
        for (const auto& entry : queue.state().currentActions)
            if (auto upload = std::dynamic_pointer_cast<const FileUpload>(entry))
                out << upload->filename + " in " +
                           (upload->directory ? upload->directory->id : QString("?"));
        return out;
    }
    // Null as long as no upload dialog has been opened under the screen.
    FileUploadDialog* uploadDialog() const { return screen.findChild<FileUploadDialog*>(); }
};

// The inheritance gives each test a bench of its own and lets its body use the members without a
// prefix.
class ItemActionRunnerTest : public testing::Test, protected RunnerBench {};

// Uses no fixture because every row of the table builds its own bench; downloads and queued
// uploads of one row would otherwise show up in the next.
TEST(ItemActionRunnerEntries, EachEntryReachesItsHolderWithTheSelectedItems) {
    // Answers of the file dialogs: "%1" stands for a local folder of the case.
    struct Case {
        const char* what;
        ItemAction action;
        IdList selected;
        // One answer per dialog in the order of asking; nullopt stands for a cancelled dialog.
        std::vector<std::optional<QString>> answers = {};
        // What a row leaves out stays empty and is still compared. A row for "open" therefore also
        // proves that no dialog was asked, nothing was uploaded and no browser was used.
        QStringList asked = {}, downloads = {}, uploads = {}, browser = {}, uploadFields = {};
    };
    const Case cases[] = {
        {"open: the in-app download of the first selected file",
         ItemAction::open,
         {"f1", "f2"},
         {},
         {},
         {"open f1 -"}},
        {"download of one file: the save dialog, then the download to its answer",
         ItemAction::download,
         {"f1"},
         {QString("%1/mine.txt")},
         {"save f1.txt .txt"},
         {"save f1 ~/mine.txt"}},
        {"download of two files: a folder, then each file into it",
         ItemAction::download,
         {"f1", "f2"},
         {QString("%1")},
         {"folder"},
         {"save f1 ~/f1.txt", "save f2 ~/f2.txt"}},
        {"download with the save dialog cancelled: nothing",
         ItemAction::download,
         {"f1"},
         {std::nullopt},
         {"save f1.txt .txt"}},
        {"PDF conversion: an upload of the PDF into the tab's folder",
         ItemAction::convertPdf,
         {"f2"},
         {},
         {},
         {},
         {"f2.pdf in root"}},
        {"open in the browser: the first selected file",
         ItemAction::openBrowser,
         {"f2", "f1"},
         {},
         {},
         {},
         {},
         {"f2"}},
        {"upload: the files dialog, then the upload dialog with the chosen file",
         ItemAction::upload,
         {},
         {QString("%1/notes.txt")},
         {"files"},
         {},
         {},
         {},
         {"notes"}},
        {"upload of a folder: the folder dialog, then the upload dialog with it",
         ItemAction::uploadDirectory,
         {},
         {QString("%1/Photos")},
         {"folder"},
         {},
         {},
         {},
         {"Photos"}},
        {"upload with the files dialog cancelled: no upload dialog",
         ItemAction::upload,
         {},
         {std::nullopt},
         {"files"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunnerBench b;
        // Both the file and the folder exist on disk in every case, so the paths which the upload
        // rows answer with are real.
        writeFile(b.local.filePath("notes.txt"), "notes");
        QDir(b.local.path()).mkpath("Photos");
        const QString here = b.local.path();
        b.select(c.selected);
        // The placeholder becomes the local folder, so "%1/mine.txt" is answered as mine.txt
        // inside it; a cancelled dialog is passed on as nullopt.
        for (const auto& answer : c.answers)
            b.picker.answers.push_back(answer ? std::optional(answer->arg(here)) : std::nullopt);
        b.run(c.action);
        // The conversion and the upload dialog may need more turns of the event loop than run()
        // gives them. The wait is limited to rows that expect a result, as the others would wait
        // for something that never comes.
        if (!c.uploads.isEmpty()) waitUntil([&] { return !b.queuedUploads().isEmpty(); });
        if (!c.uploadFields.isEmpty()) waitUntil([&] { return b.uploadDialog() != nullptr; });
        EXPECT_EQ(b.picker.asked, c.asked);
        EXPECT_EQ(b.downloadRuns(), c.downloads);
        EXPECT_TRUE(b.downloadsUseTheTabsRepository());
        EXPECT_EQ(b.queuedUploads(), c.uploads);
        EXPECT_EQ(b.repo->opened, c.browser);
        QStringList fields;
        // The name field shows the name without its extension, "notes" for notes.txt, while the
        // folder Photos appears unchanged. With no dialog the list stays empty, which is what the
        // other rows expect.
        if (auto* dialog = b.uploadDialog()) fields << dialog->nameField(0)->text();
        EXPECT_EQ(fields, c.uploadFields);
    }
}

TEST_F(ItemActionRunnerTest, EntriesWithNothingSelectedDoNothing) {
    select({});
    for (ItemAction action : {ItemAction::open, ItemAction::download, ItemAction::convertPdf,
                              ItemAction::openBrowser}) {
        // An answer lies ready, so an entry that asked by mistake would get a usable path and go
        // on; the empty `asked` list shows that it never came to a dialog.
        picker.answers = {local.path() + "/x.txt"};
        run(action);
        EXPECT_TRUE(picker.asked.isEmpty()) << int(action);
    }
    EXPECT_TRUE(downloads.state().downloads.empty());
    EXPECT_TRUE(queue.state().currentActions.empty());
    EXPECT_TRUE(repo->opened.isEmpty());
    // Without a listed file an entry does nothing either: the selection's id is unknown.
    select({"gone"});
    run(ItemAction::open);
    run(ItemAction::openBrowser);
    EXPECT_TRUE(downloads.state().downloads.empty());
    EXPECT_TRUE(repo->opened.isEmpty());
}

// "Open" from the toolbar or the menu says the file is on its way; nothing opens nothing.
TEST_F(ItemActionRunnerTest, OpenShowsItsToast) {
    // The run without a selection comes first and must leave the list empty, so the single toast
    // compared at the end belongs to the second run.
    select({});
    run(ItemAction::open);
    EXPECT_TRUE(toasts.shown.isEmpty());
    select({"f1"});
    run(ItemAction::open);
    EXPECT_EQ(toasts.shown, QStringList{tr("in_app_notification.open_info")});
}

// Calls ItemActions directly, with the items given instead of selected. The file wins over the
// folder in the first call, the first of two folders is taken in the second, and the third has
// nothing to open, so three calls leave two ids.
TEST_F(ItemActionRunnerTest, OpeningInTheBrowserTakesTheFileElseTheFolder) {
    actions->openInBrowser(repo, {makeFile("f1", "root")}, {makeFolder("d1")});
    actions->openInBrowser(repo, {}, {makeFolder("d1"), makeFolder("d2")});
    actions->openInBrowser(repo, {}, {});
    EXPECT_EQ(repo->opened, (QStringList{"f1", "d1"}));
}

// The browser's failure is also told to the user, who pressed and saw nothing open.
TEST_F(ItemActionRunnerTest, FailuresOfTheBrowserAndOfTheConversionGoToTheLog) {
    // Has to exist before the first action runs, as earlier lines would go to the previous log.
    CapturedLog log;
    repo->failing << "browser"
                  << "read";
    select({"f1"});
    run(ItemAction::openBrowser);
    run(ItemAction::convertPdf);
    // The runner's call above covers a file; this one covers a folder, whose id d1 tells the two
    // messages apart in the log.
    actions->openInBrowser(repo, {}, {makeFolder("d1")});
    EXPECT_TRUE(repo->opened.isEmpty());
    // The read fails before a PDF exists, so no upload may have been queued for it.
    EXPECT_TRUE(queue.state().currentActions.empty());
    const QString text = log.text();
    EXPECT_TRUE(text.contains("The item could not be opened in the browser: no web page for f1"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("The item could not be opened in the browser: no web page for d1"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("The file could not be converted to PDF: the service is down"))
        << text.toStdString();
    EXPECT_TRUE(toasts.shown.contains("no web page for f1"))
        << toasts.shown.join('|').toStdString();
    EXPECT_TRUE(toasts.shown.contains("no web page for d1"))
        << toasts.shown.join('|').toStdString();
    // The user has to act on it: an error that stays to be read and can be closed.
    for (const Toast& toast : toasts.toastsShown) {
        // Other toasts may be among those shown; the rules below are for the browser's failures.
        if (!toast.message.startsWith("no web page")) continue;
        SCOPED_TRACE(toast.message.toStdString());
        EXPECT_EQ(toast.kind, Toast::Kind::error);
        EXPECT_TRUE(toast.closable);
        // An assertion that ends the test, because the next line reads the value of the optional.
        ASSERT_TRUE(toast.duration);
        EXPECT_GE(*toast.duration, std::chrono::milliseconds(8000));
    }
}

TEST_F(ItemActionRunnerTest, SmartUploadIsOfferedOnlyWithItsDialog) {
    // The two differ in the dialog hook alone, so the table shows that this hook decides, not the
    // mere presence of conversion services.
    ConversionServices withoutDialog;
    ConversionServices withDialog;
    withDialog.showSmartUploadDialog = [](QStringList) -> QCoro::Task<void> { co_return; };
    struct Case {
        const char* what;
        const ConversionServices* conversion;
        bool ownHook;
        bool offered;
    };
    const Case cases[] = {
        {"no conversion services", nullptr, false, false},
        {"conversion without the smart-upload dialog", &withoutDialog, false, false},
        {"conversion with the smart-upload dialog", &withDialog, false, true},
        {"a hook of the screen's own", nullptr, true, true},
    };
    for (const Case& c : cases) {
        // A second ItemActions on the same bench; the one built by the constructor has no smart
        // upload and stays untouched.
        const ItemActions program(makeServices(c.conversion));
        ItemDialogHooks hooks;
        if (c.ownHook) hooks.smartUpload = [](const ItemActionCall&) {};
        const ItemActionRunner smart(program, hooks);
        // The runner names the actions it has no dialog for, so an action is offered when it is
        // missing from that list.
        const auto missing = smart.withoutDialog();
        const bool offered =
            std::find(missing.begin(), missing.end(), ItemAction::smartUpload) == missing.end();
        // ItemActions looks at its services alone. In the row with the screen's own hook it
        // answers false, while the runner still offers the entry.
        EXPECT_EQ(program.offersSmartUpload(), c.conversion == &withDialog) << c.what;
        EXPECT_EQ(offered, c.offered) << c.what;
    }
}

}  // namespace
}  // namespace corvanta::test
