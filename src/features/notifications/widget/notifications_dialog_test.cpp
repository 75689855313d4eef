/*
 * Exercises the notifications dialog, its opener and the bell badge as real Qt widgets over fake
 * sources. A reload brings the source's items into a NotificationListCubit, the dialog shows tiles
 * for that state, and opening or marking a notification flows back through the cubit to the
 * source. Tests await open() and reload() directly, while clicks and window resizes take effect
 * through the event loop, so events are pumped or a condition is polled before the outcome is
 * checked. Some checks also save screenshots.
 */
#include "features/notifications/widget/notifications_dialog.h"

#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>
#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTimer>

#include "corvanta_ui/button.h"
#include "features/notifications/cubit/notifications_cubit.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "utils/localization.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

// The parity of the id picks the type, so 1 is a comment while 0, 2 and 4 are mentions. Without a
// library the guid becomes "gone", which the openDocument callback of the first test answers as
// not connected. The read flag is left at its default, which the tests count on being unread.
BackEndUserNotification note(qint64 id, bool withLibrary, QString content) {
    BackEndUserNotification n;
    n.id = id;
    n.userNotificationType = id % 2 ? "COMMENT" : BackEndUserNotification::kMentioned;
    n.upnSender = "bob@x.de";
    n.content = std::move(content);
    NotificationDocument d;
    d.documentGuid = QStringLiteral("doc%1").arg(id);
    d.documentLibraryGuid = withLibrary ? "lib1" : "gone";
    d.documentName = QStringLiteral("Report %1.pdf").arg(id);
    d.library = NotificationLibrary{"Sales", "t1"};
    n.document = d;
    return n;
}

class ListSource : public UserNotificationsSource {
public:
    QCoro::Task<std::vector<BackEndUserNotification>> getAllUserNotifications(bool reset) override {
        // Anything but a reset load gets an empty page, so reaching the end of the list cannot add
        // the same items again.
        if (!reset) co_return {};
        co_return items;
    }
    QCoro::Task<void> setUserNotificationsRead(std::vector<BackEndUserNotification> list) override {
        // Records the ids and leaves items untouched, so a notification that turns read after
        // open() got its flag in the cubit, not from this source.
        for (const auto& n : list) marked.push_back(n.id);
        co_return;
    }
    QCoro::Task<void> setAllUserNotificationsRead() override {
        for (auto& n : items) n.read = true;
        co_return;
    }
    std::vector<BackEndUserNotification> items;
    std::vector<qint64> marked;
};

class Counter : public NewsCounterSource {
public:
    QCoro::Task<int> getAllNewsCounter() override { co_return count; }
    int count = 0;
};

}  // namespace

TEST(NotificationsDialog, ListsMarksAndOpens) {
    ListSource source;
    // One notification per outcome of open(): 0 opens, 1 has a library that is not connected, 2
    // fails while loading and 4 has no document.
    source.items = {note(0, true, "Hi @me, see <b>this</b>\nplease"), note(1, false, "A comment"),
                    note(2, true, "x"), [] {
                        auto n = note(4, true, "no document");
                        n.document.reset();
                        return n;
                    }()};
    auto list = std::make_shared<NotificationListCubit>(source, nullptr, nullptr);
    std::vector<QString> opened;
    NotificationsDialogServices services;
    services.ownLogin = "me";
    services.openDocument = [&opened](BackEndUserNotification n) -> QCoro::Task<bool> {
        // Recorded before the failure and the library check, so this lists attempts rather than
        // successes. It needs a document, hence the dialog has to stop notification 4 before
        // calling this.
        opened.push_back(n.document->documentGuid);
        if (n.id == 2) throw std::runtime_error("getFile failed");
        co_return n.document->documentLibraryGuid == "lib1";
    };
    NotificationsDialog dialog(list, services);
    runTask(list->reload());
    ASSERT_EQ(dialog.tiles().size(), 4);
    const QString html = dialog.tiles()[0]->messageLabel()->text();
    EXPECT_TRUE(html.contains("&lt;b&gt;this&lt;/b&gt;")) << html.toStdString();
    EXPECT_TRUE(html.contains(">@me</span>"));
    for (NotificationTile* t : dialog.tiles()) {
        EXPECT_FALSE(t->openButton()->accessibleName().isEmpty());
        ASSERT_TRUE(t->markButton());
        EXPECT_FALSE(t->markButton()->accessibleName().isEmpty());
    }
    dialog.resize(860, 600);
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(screensDir("notifications") + "/dialog.png"));

    QSignalSpy closing(&dialog, &NotificationsDialog::closeRequested);
    // The callback returns true for lib1, and that result is what marks the notification read and
    // makes the dialog ask to be closed.
    runTask(dialog.open(0));
    EXPECT_TRUE(list->state().notifications[0].read);
    EXPECT_EQ(closing.count(), 1) << "the opened document is not hidden behind the list";
    runTask(dialog.open(1));
    EXPECT_FALSE(list->state().notifications[1].read) << "library not connected: stays unread";
    EXPECT_EQ(closing.count(), 1) << "nothing opened: the list stays";
    runTask(dialog.open(2));
    EXPECT_FALSE(dialog.errorLabel()->isHidden()) << "a failing file load is shown";
    EXPECT_FALSE(list->state().notifications[2].read);
    runTask(dialog.open(4));
    // doc1 and doc2 were attempted but not opened; notification 4 did not reach the callback.
    EXPECT_EQ(opened, (std::vector<QString>{"doc0", "doc1", "doc2"})) << "no document: nothing";
    EXPECT_EQ(source.marked, (std::vector<qint64>{0}));
    EXPECT_EQ(dialog.tiles()[0]->markButton(), nullptr);

    dialog.readAllButton()->click();
    QCoreApplication::processEvents();
    for (const auto& n : list->state().notifications) EXPECT_TRUE(n.read);
}

TEST(NotificationsDialog, EmptyListAndTheBadge) {
    ListSource source;
    auto list = std::make_shared<NotificationListCubit>(source, nullptr, nullptr);
    NotificationsDialog dialog(list, {});
    runTask(list->reload());
    EXPECT_TRUE(dialog.tiles().isEmpty());
    EXPECT_TRUE(dialog.readAllButton()->isHidden());
    dialog.resize(860, 400);
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(screensDir("notifications") + "/empty.png"));

    FakeClock clock;
    Counter counter;
    NotificationsCubit news(counter, clock);
    NotificationsIcon icon(news);
    EXPECT_EQ(icon.badgeText(), "");
    counter.count = 12;
    // The cubit polls by the fake clock: by 60 seconds it has asked the counter again, and the
    // badge goes from empty to 12.
    clock.advance(std::chrono::seconds(60));
    EXPECT_EQ(icon.badgeText(), "12");
    EXPECT_FALSE(icon.accessibleName().isEmpty());
    EXPECT_TRUE(icon.grab().save(screensDir("notifications") + "/icon.png"));
}

namespace {

// Marking all read waits until the test opens the gate.
class GatedReadAllSource : public ListSource {
public:
    QCoro::Task<void> setAllUserNotificationsRead() override {
        // The timer is idle until a test starts it, so the read-all stays suspended here and its
        // running state can be inspected. The items change after that, once the timeout resumes
        // the coroutine.
        co_await qCoro(&gate, &QTimer::timeout);
        for (auto& n : items) n.read = true;
    }
    QTimer gate;
};

// Judges visibility relative to the ancestor, so it also works while the dialog itself has not
// been shown yet.
bool shownIn(const QWidget* w, const QWidget* ancestor) {
    return w->isVisibleTo(ancestor);
}

}  // namespace

TEST(NotificationsDialog, NarrowLayoutMovesReadAllToTheActions) {
    struct Case {
        bool mobile;
        bool empty;
        bool inTitle;
        bool inActions;
    };
    // An empty list hides both controls whatever the layout; otherwise exactly one of them shows,
    // in the title when wide and in the actions when narrow.
    const std::vector<Case> cases{
        {false, false, true, false},
        {true, false, false, true},
        {false, true, false, false},
        {true, true, false, false},
    };
    for (const auto& c : cases) {
        // Prints the case as two digits, narrow then empty: 10 is a narrow layout with items, 1 a
        // wide empty one.
        SCOPED_TRACE(c.mobile * 10 + c.empty);
        GatedReadAllSource source;
        if (!c.empty) source.items = {note(0, true, "Hi @me"), note(1, true, "A comment")};
        auto list = std::make_shared<NotificationListCubit>(source, nullptr, nullptr);
        NotificationsDialog dialog(list, {});
        runTask(list->reload());
        dialog.setMobile(c.mobile);
        EXPECT_EQ(shownIn(dialog.readAllButton(), &dialog), c.inTitle);
        EXPECT_EQ(shownIn(dialog.readAllAction(), &dialog), c.inActions);
        EXPECT_FALSE(dialog.readAllAction()->accessibleName().isEmpty());
        if (c.empty) continue;

        // Either control starts the read-all; both stay disabled until the reload has finished.
        dialog.resize(c.mobile ? 600 : 860, 500);
        dialog.show();
        QCoreApplication::processEvents();
        if (c.mobile) {
            EXPECT_LE(dialog.minimumSizeHint().width(), 600) << "fits a narrow window";
            EXPECT_TRUE(dialog.grab().save(screensDir("notifications") + "/narrow.png"));
        }
        (c.mobile ? dialog.readAllAction() : dialog.readAllButton())->click();
        QCoreApplication::processEvents();
        EXPECT_TRUE(list->state().readAllRunning);
        EXPECT_FALSE(dialog.readAllButton()->isEnabled());
        EXPECT_FALSE(dialog.readAllAction()->isEnabled());
        // A zero interval fires on the next pass of the event loop, which waitUntil provides;
        // until then the read-all cannot finish.
        source.gate.start(0);
        EXPECT_TRUE(waitUntil([&] { return !list->state().readAllRunning; }));
        EXPECT_TRUE(dialog.readAllAction()->isEnabled());
        for (const auto& n : list->state().notifications) EXPECT_TRUE(n.read);
    }
}

TEST(NotificationsDialog, TheWindowWidthPicksTheLayoutWhileOpen) {
    ListSource source;
    source.items = {note(0, true, "Hi @me")};
    QWidget window;
    window.resize(700, 600);
    window.show();
    QCoreApplication::processEvents();
    showNotificationsDialog(&window, source, nullptr, {}, nullptr);
    auto* form = window.findChild<NotificationsDialog*>();
    ASSERT_TRUE(form);
    // The opener starts the load itself and hands back no task, so the test polls for the result.
    EXPECT_TRUE(waitUntil([&] { return !form->list().state().notifications.empty(); }));
    EXPECT_TRUE(form->isMobile());
    EXPECT_TRUE(shownIn(form->readAllAction(), form));

    window.resize(1000, 600);
    EXPECT_TRUE(waitUntil([&] { return !form->isMobile(); }));
    EXPECT_TRUE(shownIn(form->readAllButton(), form));
    EXPECT_FALSE(shownIn(form->readAllAction(), form));
    // 760 lies just under the limit of 768, so after 700 and 1000 the limit has been crossed in
    // both directions.
    window.resize(760, 600);
    EXPECT_TRUE(waitUntil([&] { return form->isMobile(); }));
    EXPECT_TRUE(shownIn(form->readAllAction(), form));
}

// Opened over a wide window the dialog has room for its cards: a card shows whole.
TEST(NotificationsDialog, OpensLargeEnoughForItsCards) {
    ListSource source;
    source.items = {note(0, true, "Hi @me, please check the amount\nand the due date"),
                    note(1, true, "A comment")};
    QWidget window;
    window.resize(1200, 800);
    window.show();
    QCoreApplication::processEvents();
    showNotificationsDialog(&window, source, nullptr, {}, nullptr);
    auto* form = window.findChild<NotificationsDialog*>();
    ASSERT_TRUE(form);
    // Asserted rather than expected, since front() below needs a tile to exist.
    ASSERT_TRUE(waitUntil([&] { return form->tiles().size() == 2; }));
    QCoreApplication::processEvents();
    QWidget* viewport = form->scrollArea()->viewport();
    NotificationTile* first = form->tiles().front();
    EXPECT_GE(viewport->height(), first->height() * 2) << "two cards in view";
    EXPECT_GE(viewport->width(), first->width());
    EXPECT_TRUE(form->window()->grab().save(screensDir("notifications") + "/opened.png"));
    form->window()->close();
}
