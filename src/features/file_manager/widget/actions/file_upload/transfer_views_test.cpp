/*
 * Drives the transfer panel and the download overlay through the cubits behind them, then checks
 * what the widgets show. The panel tests put entries straight into the queue, and the panel
 * follows the queue and the open flag with no further call. The overlay test emits download states
 * by hand and moves a fake clock, so the one-second delay is checked to the millisecond without
 * waiting.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QProgressBar>

#include "features/file_manager/cubit/actions_queue/actions_queue_cubit.h"
#include "features/file_manager/cubit/actions_view/actions_view_cubit.h"
#include "features/file_manager/cubit/download/download_file_cubit.h"
#include "features/file_manager/cubit/download/in_app_download_cubit.h"
#include "features/file_manager/cubit/upload/upload_file_cubit.h"
#include "features/file_manager/widget/actions/file_upload/actions_view_listener_view.h"
#include "features/file_manager/widget/overlay/in_app_file_downloading_overlay.h"
#include "support/fake_clock.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"

namespace corvanta::test {
namespace {

// The name doubles as the id, so a second upload of the same name updates the first entry instead
// of adding one. The minute sets the start time, and the later start comes first within a section:
// done.txt (minute 2) stands above stopped.png (minute 1).
std::shared_ptr<FileUpload> upload(const QString& name, double percentage, bool finished,
                                   std::optional<ActionException> error, int minute) {
    auto u = std::make_shared<FileUpload>();
    u->id = name;
    u->filename = name;
    u->progress = percentage;
    u->isFinished = finished;
    u->failure = std::move(error);
    u->started = QDateTime(QDate(2026, 1, 1), QTime(9, minute));
    return u;
}

class TransferViews : public testing::Test {
protected:
    // Declaration order matters: members are built top to bottom and destroyed in reverse, so the
    // clock, store and queue outlive the cubits that are handed them.
    FakeClock clock;
    TempHydratedStore store;
    ActionsQueueCubit queue{clock};
    ActionsViewCubit view{*store};
    // No upload is started in these tests, so the remaining services can stay null or empty.
    UploadFileCubit uploads{UploadServices{queue, clock, nullptr, {}, {}}};
    DownloadFileCubit downloads{queue, clock};
    // Holds references to the fixture's members, so a panel built from it must not outlive the
    // fixture. The last, empty field is the destination callback: pressing a row does nothing
    // here.
    TransferListActions actions() { return {queue, uploads, downloads, &view, {}}; }
};

TEST_F(TransferViews, TheListShowsSectionsRowsAndCountersOfTheQueue) {
    ActionsViewListenerView panel(actions());
    panel.resize(280, 520);
    panel.show();
    FileUploadList& list = *panel.list();
    EXPECT_EQ(list.model()->rowCount(), 1);  // the placeholder
    EXPECT_TRUE(list.statusBar()->text().contains(": 0"));
    queue.addOrUpdateAction(upload("running.pdf", 45, false, std::nullopt, 5));
    queue.addOrUpdateAction(upload("waiting.docx", 0, false, std::nullopt, 4));
    queue.addOrUpdateAction(upload("broken.xlsx", 0, true,
                                   ActionException(QStringLiteral("Upload failed"),
                                                   QStringLiteral("The service refused the file")),
                                   3));
    queue.addOrUpdateAction(upload("done.txt", 100, true, std::nullopt, 2));
    auto cancelled = upload("stopped.png", 0, true, std::nullopt, 1);
    cancelled->isCanceled = true;
    queue.addOrUpdateAction(cancelled);
    // running, waiting, failed title, failed, finished title, two finished
    EXPECT_EQ(list.model()->rowCount(), 7);
    // The running and the waiting upload are both active. The cancelled one counts as finished,
    // not as an error, because it carries no failure.
    EXPECT_EQ(list.statusBar()->text(), QStringLiteral("Active: 2   Finished: 2   Error: 1"));
    const TransferRow failed = list.model()->rowAt(3);
    EXPECT_EQ(failed.title, "broken.xlsx");
    // The flags read retry, cancel, remove. A failed entry can be retried or removed, a running
    // one only cancelled, a finished one only removed.
    EXPECT_EQ(failed.controls, (TransferControls{true, false, true}));
    EXPECT_EQ(list.model()->rowAt(0).controls, (TransferControls{false, true, false}));
    EXPECT_EQ(list.model()->rowAt(5).controls, (TransferControls{false, false, true}));
    EXPECT_EQ(list.model()->rowAt(6).status, "Canceled");
    QApplication::processEvents();
    panel.grab().save(screensDir(QStringLiteral("transfers")) + "/transfer_list.png");

    // The remove control takes the entry out of the queue.
    list.pressControl(5, TransferRowDelegate::Control::remove);
    // One line fewer, not two: stopped.png is still in the finished section, so its title stays.
    EXPECT_EQ(list.model()->rowCount(), 6);
    EXPECT_FALSE(queue.state().find("done.txt"));
}

TEST_F(TransferViews, AGrowingFailureCountOpensThePanelOnce) {
    ActionsViewListenerView panel(actions());
    view.changeActionsViewVisibility(false);
    EXPECT_TRUE(panel.isHidden());
    queue.addOrUpdateAction(upload("a", 10, false, std::nullopt, 1));
    EXPECT_FALSE(view.state().showActions);
    // Same id as before, so the entry turns from running to failed and the failure count goes from
    // 0 to 1. That rise opens the panel.
    queue.addOrUpdateAction(upload("a", 0, true, ActionException(QStringLiteral("x")), 1));
    EXPECT_TRUE(view.state().showActions);
    EXPECT_FALSE(panel.isHidden());
    // The user closes it again; a change that adds no failure leaves it closed.
    view.changeActionsViewVisibility();
    // The failure count stays at 1, so the flag the user has just cleared is not set again.
    queue.addOrUpdateAction(upload("b", 50, false, std::nullopt, 2));
    EXPECT_FALSE(view.state().showActions);
}

TEST_F(TransferViews, TheOverlayAppearsOnlyAfterASecondOfDownloading) {
    InAppDownloadCubit inApp;
    QWidget page;
    page.resize(640, 480);
    // Declared after its parent, so it is destroyed first; the page would otherwise try to delete
    // an object that lives on the stack.
    InAppFileDownloadingOverlay overlay(inApp, clock, &page);
    page.show();
    FileManagerFile file;
    file.name = QStringLiteral("contract.pdf");
    // A quick download never shows it.
    inApp.emit({0, true, file});
    clock.advance(std::chrono::milliseconds(500));
    inApp.emit(InAppDownloadState{});
    // 1500 ms have now passed since the download began. The overlay stays hidden only if the end
    // at 500 ms also dropped the pending appearance.
    clock.advance(std::chrono::milliseconds(1000));
    EXPECT_FALSE(overlay.shown());
    // A slow one shows it from the first second until it ends.
    inApp.emit({0, true, file});
    // The two steps add up to exactly 1000 ms and pin the limit: hidden at 999, shown at 1000.
    clock.advance(std::chrono::milliseconds(999));
    EXPECT_FALSE(overlay.shown());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(overlay.shown());
    EXPECT_TRUE(overlay.isVisible());
    inApp.emit({60, true, file});
    EXPECT_EQ(overlay.progress()->value(), 60);
    QApplication::processEvents();
    page.grab().save(screensDir(QStringLiteral("transfers")) + "/download_overlay.png");
    // A default state means that no download is running, and it hides the overlay at once, with no
    // delay.
    inApp.emit(InAppDownloadState{});
    EXPECT_FALSE(overlay.shown());
    EXPECT_FALSE(overlay.isVisible());
}

}  // namespace
}  // namespace corvanta::test
