#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTest>
#include <QToolTip>

#include "corvanta_ui/motion.h"
#include "corvanta_ui/scaffold.h"
#include "features/home/cubit/drawer_resize_cubit.h"
#include "features/home/widget/navigation_drawer.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "features/transfers/cubit/actions_view/actions_view_cubit.h"
#include "features/transfers/cubit/copy_action/copy_action_state.h"
#include "features/transfers/cubit/download/download_file_cubit.h"
#include "features/transfers/cubit/download/in_app_download_cubit.h"
#include "features/transfers/cubit/upload/upload_file_cubit.h"
#include "features/transfers/widget/file_upload/actions_view_listener_view.h"
#include "features/transfers/widget/overlay/in_app_file_downloading_overlay.h"
#include "platform_implementation/widgets/icon_reader.h"
#include "support/fake_clock.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "support/transfer_cubits.h"

namespace corvanta::test {
namespace {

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

class TransferViews : public testing::Test, public TransferCubits {};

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
    // The burst of changes reaches the list with the next turn of the event loop.
    EXPECT_EQ(list.model()->rowCount(), 1);
    QApplication::processEvents();
    // running, waiting, failed title, failed, finished title, two finished
    EXPECT_EQ(list.model()->rowCount(), 7);
    EXPECT_EQ(list.statusBar()->text(), QStringLiteral("Active: 2   Finished: 2   Error: 1"));
    const TransferRow failed = list.model()->rowAt(3);
    EXPECT_EQ(failed.title, "broken.xlsx");
    EXPECT_EQ(failed.controls, (TransferControls{true, false, true}));
    EXPECT_EQ(list.model()->rowAt(0).controls, (TransferControls{false, true, false}));
    EXPECT_EQ(list.model()->rowAt(5).controls, (TransferControls{false, false, true}));
    EXPECT_EQ(list.model()->rowAt(6).status, "Canceled");
    QApplication::processEvents();
    panel.grab().save(screensDir(QStringLiteral("transfers")) + "/transfer_list.png");

    // The remove control takes the entry out of the queue.
    list.pressControl(5, TransferRowDelegate::Control::remove);
    list.rebuild();
    EXPECT_EQ(list.model()->rowCount(), 6);
    EXPECT_FALSE(queue.state().find("done.txt"));
}

TEST_F(TransferViews, AGrowingFailureCountOpensThePanelOnce) {
    ActionsViewListenerView panel(actions());
    view.changeActionsViewVisibility(false);
    EXPECT_TRUE(panel.isHidden());
    queue.addOrUpdateAction(upload("a", 10, false, std::nullopt, 1));
    EXPECT_FALSE(view.state().showActions);
    queue.addOrUpdateAction(upload("a", 0, true, ActionException(QStringLiteral("x")), 1));
    EXPECT_TRUE(view.state().showActions);
    EXPECT_FALSE(panel.isHidden());
    // The user closes it again; a change that adds no failure leaves it closed.
    view.changeActionsViewVisibility();
    queue.addOrUpdateAction(upload("b", 50, false, std::nullopt, 2));
    EXPECT_FALSE(view.state().showActions);
}

// The overlay shows only after a second of downloading, and then fades in over 200 ms.
TEST_F(TransferViews, TheOverlayAppearsOnlyAfterASecondOfDownloading) {
    motion::setEnabled(true);
    InAppDownloadCubit inApp;
    QWidget page;
    page.resize(640, 480);
    InAppFileDownloadingOverlay overlay(inApp, clock, &page);
    page.show();
    FileManagerFile file;
    file.name = QStringLiteral("contract.pdf");
    // A quick download never shows it.
    inApp.emit({0, true, file});
    clock.advance(std::chrono::milliseconds(500));
    inApp.emit(InAppDownloadState{});
    clock.advance(std::chrono::milliseconds(1000));
    EXPECT_FALSE(overlay.shown());
    // A slow one shows it from the first second until it ends.
    inApp.emit({0, true, file});
    clock.advance(std::chrono::milliseconds(999));
    EXPECT_FALSE(overlay.shown());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(overlay.shown());
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_LT(overlay.opacity(), 0.1);
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_GT(overlay.opacity(), 0.1);
    EXPECT_LT(overlay.opacity(), 1.0);
    clock.advance(std::chrono::milliseconds(150));
    EXPECT_EQ(overlay.opacity(), 1.0);
    motion::setEnabled(std::nullopt);
    inApp.emit({60, true, file});
    EXPECT_EQ(overlay.progress()->value(), 60);
    // The file's type icon, 64 high, above its name.
    ASSERT_TRUE(overlay.fileIcon());
    EXPECT_EQ(overlay.fileIcon()->path(), QStringLiteral("contract.pdf"));
    EXPECT_EQ(overlay.fileIcon()->badge(), QStringLiteral("PDF"));
    EXPECT_EQ(overlay.fileIcon()->iconSize(), 64);
    EXPECT_TRUE(overlay.fileIcon()->isVisible());
    QApplication::processEvents();
    page.grab().save(screensDir(QStringLiteral("transfers")) + "/download_overlay.png");
    inApp.emit(InAppDownloadState{});
    EXPECT_FALSE(overlay.shown());
    EXPECT_FALSE(overlay.isVisible());
}

// The panel is as wide as the right drawer: dragging its handle resizes it, and a panel made
// later (another connection's page) keeps that width.
TEST_F(TransferViews, ThePanelIsResizedByItsHandleAndKeepsItsWidth) {
    DrawerResizeCubit widths;
    QWidget page;
    page.resize(900, 500);
    auto* row = new QHBoxLayout(&page);
    row->addStretch(1);
    auto* panel = new ActionsViewListenerView(actions(), &page, &widths);
    row->addWidget(panel);
    page.show();
    QApplication::processEvents();
    EXPECT_EQ(panel->width(), 280);
    ASSERT_TRUE(panel->resizeHandle());
    DrawerResizeHandle* handle = panel->resizeHandle();
    EXPECT_LE(handle->geometry().left(), 4);
    // Dragged 60 pixels to the left, in steps as a hand does.
    const QPoint at = handle->rect().center();
    const QPoint start = handle->mapToGlobal(at);
    QTest::mousePress(handle, Qt::LeftButton, {}, at);
    for (int dx = -10; dx >= -60; dx -= 10) {
        // The screen position: the handle moves with the panel's edge meanwhile.
        const QPoint global = start + QPoint(dx, 0);
        QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(global), global, Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(handle, &move);
    }
    QTest::mouseRelease(handle, Qt::LeftButton, {}, at + QPoint(-60, 0));
    QApplication::processEvents();
    EXPECT_EQ(widths.state().rightDrawer, 340);
    EXPECT_EQ(panel->width(), 340);
    ActionsViewListenerView later(actions(), nullptr, &widths);
    EXPECT_EQ(later.width(), 340);
}

// A name too long for its row is cut with a fade and named whole by the row's tooltip; a name
// that fits has none.
TEST_F(TransferViews, ACutNameIsNamedWholeByItsTooltip) {
    ActionsViewListenerView panel(actions());
    panel.resize(280, 400);
    panel.show();
    const QString longName =
        QStringLiteral("Quarterly report of the northern region, final version for the board.pdf");
    queue.addOrUpdateAction(upload("short.pdf", 40, false, std::nullopt, 2));
    queue.addOrUpdateAction(upload(longName, 40, false, std::nullopt, 1));
    QApplication::processEvents();
    QListView* view = panel.list()->view();
    const auto tipAt = [&](int row) {
        QToolTip::hideText();
        QApplication::processEvents();
        const QRect r = view->visualRect(panel.list()->model()->index(row));
        const QPoint at = r.topLeft() + QPoint(80, 14);
        QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(0), QString());
    EXPECT_EQ(tipAt(1), longName);
    QToolTip::hideText();
    panel.grab().save(screensDir(QStringLiteral("transfers")) + "/transfer_list_icons.png");
}

TEST_F(TransferViews, AFolderUploadListsItsFailedItemsAndTheDrawerOpensOnFailure) {
    QWidget page;
    page.resize(700, 560);
    FileUploadDrawer drawer(actions(), &page);
    page.show();
    EXPECT_FALSE(drawer.isOpen());
    auto paste = std::make_shared<PasteAction>();
    paste->id = QStringLiteral("folder-upload");
    paste->isUpload = true;
    paste->finishedTitle = QStringLiteral("Photos");
    paste->started = QDateTime(QDate(2026, 1, 1), QTime(9, 9));
    paste->isFinished = true;
    paste->addFailure({QStringLiteral("/home/u/Photos/raw.cr2"), QStringLiteral("raw.cr2"), false,
                       ActionException(QStringLiteral("Upload failed"),
                                       QStringLiteral("The file is larger than allowed"))});
    queue.addOrUpdateAction(upload("notes.txt", 100, true, std::nullopt, 1));
    EXPECT_FALSE(drawer.isOpen());
    queue.addOrUpdateAction(paste);
    EXPECT_TRUE(drawer.isOpen());
    EXPECT_TRUE(drawer.isVisible());
    EXPECT_EQ(drawer.geometry().right(), page.rect().right());
    QApplication::processEvents();
    TransferListModel& model = *drawer.list()->model();
    ASSERT_EQ(model.rowCount(), 4);  // failed title, paste, finished title, upload
    const TransferRow row = model.rowAt(1);
    EXPECT_EQ(row.title, "Upload Photos");
    EXPECT_EQ(
        row.failedItems,
        (std::vector<std::pair<QString, QString>>{{"raw.cr2", "The file is larger than allowed"}}));
    EXPECT_EQ(row.controls, (TransferControls{false, false, true}));
    // The panel makes the row taller than a plain one.
    QStyleOptionViewItem option;
    option.font = drawer.list()->view()->font();
    EXPECT_GT(drawer.list()->view()->itemDelegate()->sizeHint(option, model.index(1)).height(),
              drawer.list()->view()->itemDelegate()->sizeHint(option, model.index(3)).height());
    page.grab().save(screensDir(QStringLiteral("transfers")) + "/failed_items_drawer.png");
    // Closed by the user, it stays closed until another failure arrives.
    drawer.close();
    queue.addOrUpdateAction(upload("more.txt", 100, true, std::nullopt, 2));
    EXPECT_FALSE(drawer.isOpen());
}

// The drawer belongs to narrow windows: on a wide one a failure is the side panel's to show, and
// the drawer, which would lie over the toolbar's bell, split view, refresh and account and put
// its header under the window's own buttons, stays closed. Hosted by a page frame, a failure
// opens it with the frame's shade, which closes it again.
TEST_F(TransferViews, OnlyANarrowWindowsDrawerOpensOnAFailure) {
    const auto failed = [](const QString& name, int minute) {
        return upload(name, 0, true,
                      ActionException(QStringLiteral("Paste failed"), QStringLiteral("No access")),
                      minute);
    };
    QWidget wide;
    wide.resize(1300, 700);
    FileUploadDrawer beside(actions(), &wide);
    wide.show();
    queue.addOrUpdateAction(failed("wide.pdf", 1));
    EXPECT_FALSE(beside.isVisible()) << "the drawer covers the wide window's toolbar";

    QWidget narrow;
    narrow.resize(700, 700);
    auto* drawer = new FileUploadDrawer(actions(), nullptr);
    CVScaffold::Parts parts;
    parts.body = new QWidget;
    parts.endDrawer = drawer;
    CVScaffold* frame = CVScaffold::fill(&narrow, parts);
    narrow.show();
    queue.addOrUpdateAction(failed("narrow.pdf", 2));
    EXPECT_TRUE(frame->isEndDrawerOpen());
    EXPECT_TRUE(drawer->isVisible());
    QWidget* shade = nullptr;
    for (QWidget* w : frame->findChildren<QWidget*>())
        if (w->accessibleName() == QLatin1String("Close drawer")) shade = w;
    ASSERT_TRUE(shade);
    EXPECT_TRUE(shade->isVisible()) << "opened without the shade that closes it";
}

}  // namespace
}  // namespace corvanta::test
