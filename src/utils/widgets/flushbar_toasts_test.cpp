#include "utils/widgets/flushbar_toasts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QTest>
#include <algorithm>

#include "support/fake_clock.h"
#include "support/test_support.h"
#include "utils/in_app_notification_utils.h"
#include "utils/localization.h"
#include "utils/widgets/flushbar.h"

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

class InAppNotificationTest : public testing::Test {
protected:
    test::FakeClock clock;
    QWidget window;
    FlushbarToasts toasts{clock};
    InAppNotificationUtils notifications;

    void SetUp() override {
        Localization::instance().load(QStringLiteral("en"));
        window.resize(1000, 700);
        window.show();
        toasts.setContext(&window);
        notifications.setSink(&toasts);
    }
    QList<Flushbar*> shown() const { return window.findChildren<Flushbar*>(); }
};

TEST_F(InAppNotificationTest, ToastsBeforeTheHomePageShowOverTheWindowOrWaitForIt) {
    // Before the home page sets itself, a toast shows over the window's current page.
    FlushbarToasts early(clock);
    InAppNotificationUtils withoutContext;
    withoutContext.setSink(&early);
    withoutContext.showFlushbarError(QStringLiteral("Sign-in failed"));
    ASSERT_NE(early.lastShown(), nullptr);
    EXPECT_EQ(early.lastShown()->window(), &window);
    // With no window shown at all, toasts wait for the first context, in order.
    window.hide();
    for (QWidget* top : QApplication::topLevelWidgets()) top->hide();
    FlushbarToasts waiting(clock);
    InAppNotificationUtils beforeAnyWindow;
    beforeAnyWindow.setSink(&waiting);
    beforeAnyWindow.showFlushbarError(QStringLiteral("first"));
    beforeAnyWindow.showCopyInfo();
    EXPECT_EQ(waiting.lastShown(), nullptr);
    QWidget page;
    page.resize(800, 600);
    page.show();
    waiting.setContext(&page);
    const QList<Flushbar*> bars = page.findChildren<Flushbar*>();
    EXPECT_EQ(bars.size(), 2);
    // Without a sink nothing is shown.
    const qsizetype before = shown().size() + page.findChildren<Flushbar*>().size();
    InAppNotificationUtils withoutSink;
    withoutSink.showCopyInfo();
    EXPECT_EQ(shown().size() + page.findChildren<Flushbar*>().size(), before);
}

TEST_F(InAppNotificationTest, FormsCarryTheirTextAccentAndDuration) {
    const struct {
        std::function<void(InAppNotificationUtils&)> show;
        const char* message;
        QRgb accent;
        std::chrono::milliseconds duration;
    } cases[] = {
        {[](auto& n) { n.showCopyInfo(); }, "Copied to clipboard...", 0xFF64B5F6, 3000ms},
        {[](auto& n) { n.showPasteInfo(false); },
         "Cut action has been started and is in progress...", 0xFF64B5F6, 3000ms},
        {[](auto& n) { n.showFlushbarError(QStringLiteral("<b>x</b>")); }, "<b>x</b>", 0xFFE57373,
         3000ms},
        {[](auto& n) { n.showTaskBoardrdImportFieldNotFound(QStringLiteral("Status")); },
         "A tag with the name Status does not exist. Import canceled.", 0xFFE57373, 3000ms},
        {[](auto& n) {
             n.showUploadFinishedMessage(QStringLiteral("a.pdf"), QStringLiteral("Boom"));
         },
         "Error while uploading file  a.pdf. Please try again in a few minutes.", 0xFFE57373,
         5000ms},
    };
    for (const auto& c : cases) {
        c.show(notifications);
        Flushbar* bar = toasts.lastShown();
        ASSERT_NE(bar, nullptr) << c.message;
        EXPECT_EQ(bar->message(), QString::fromUtf8(c.message));
        EXPECT_EQ(bar->style().accent.rgba(), c.accent);
        EXPECT_EQ(bar->duration(), c.duration);
        EXPECT_LE(bar->width(), 500);
        // Outside text is never read as rich text.
        EXPECT_EQ(bar->findChild<QLabel*>(QStringLiteral("flushbarMessage"))->textFormat(),
                  Qt::PlainText);
    }
    EXPECT_EQ(CorvantaFlushbarHelper::createSuccess(QStringLiteral("ok"))->duration(), 8000ms);
}

TEST_F(InAppNotificationTest, CancelledUploadOrCleanPasteShowsNothing) {
    notifications.showUploadFinishedMessage(QStringLiteral("a.pdf"), std::nullopt);
    notifications.showUploadFinishedMessage(QStringLiteral("a.pdf"),
                                            tr("file_manager.file_upload.canceled"));
    notifications.showPasteFinishedMessage({});
    EXPECT_EQ(toasts.lastShown(), nullptr);

    notifications.showPasteFinishedMessage({{QStringLiteral("b.txt"), QStringLiteral("denied")}});
    ASSERT_NE(toasts.lastShown(), nullptr);
    EXPECT_EQ(toasts.lastShown()->title(), QStringLiteral("Copy action"));
    EXPECT_TRUE(toasts.lastShown()->message().startsWith(
        QStringLiteral("Error occured while copying following files:\n")));
    EXPECT_TRUE(toasts.lastShown()->message().contains(QStringLiteral("b.txt: denied")));
    EXPECT_EQ(toasts.lastShown()->duration(), 4000ms);
}

// A toast is an alert for screen readers, named by its text (title first): the accessibility
// bus tells it from the controls it stands over, which take no click while it shows.
TEST_F(InAppNotificationTest, AToastIsAnAlertNamedByItsText) {
    notifications.showCopyInfo();
    notifications.showPasteFinishedMessage({{QStringLiteral("b.txt"), QStringLiteral("denied")}});
    const QStringList expected{
        QStringLiteral("Copied to clipboard..."),
        QStringLiteral("Copy action\nError occured while copying following files:\nb.txt: denied")};
    const QList<Flushbar*> bars = shown();
    ASSERT_EQ(bars.size(), expected.size());
    for (qsizetype i = 0; i < bars.size(); ++i) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(bars[i]);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::AlertMessage);
        EXPECT_EQ(face->text(QAccessible::Name), expected[i]);
    }
}

TEST_F(InAppNotificationTest, ToastLeavesAfterItsDurationOrASwipe) {
    notifications.showOpenInfo();
    QPointer<Flushbar> timed = toasts.lastShown();
    QSignalSpy gone(timed.data(), &Flushbar::dismissed);
    clock.advance(2900ms);
    EXPECT_EQ(gone.count(), 0);
    clock.advance(200ms);
    EXPECT_TRUE(test::waitUntil([&] { return timed.isNull(); }));
    EXPECT_EQ(gone.count(), 1);

    notifications.showDownloadInfo();
    QPointer<Flushbar> swiped = toasts.lastShown();
    QTest::mousePress(swiped.data(), Qt::LeftButton, {}, QPoint(50, 10));
    QTest::mouseRelease(swiped.data(), Qt::LeftButton, {}, QPoint(50, 40));
    EXPECT_TRUE(test::waitUntil([&] { return swiped.isNull(); }));
}

// An error the user has to act on stays until it is read or closed: far longer than the short
// error, held while the pointer is on it, and gone by its close button.
TEST_F(InAppNotificationTest, AnErrorToReadStaysUntilReadOrClosed) {
    const QString text = QStringLiteral(
        "\"DATEV Archiv erstellen\" did not run: the service is not available at the moment "
        "(status 503). Try again in a few minutes; if it keeps failing, tell your administrator.");
    notifications.showErrorToRead(text);
    QPointer<Flushbar> bar = toasts.lastShown();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->message(), text);
    EXPECT_EQ(bar->style().accent.rgba(), 0xFFE57373);
    // Read at 12 characters a second after three to notice it.
    EXPECT_GE(bar->duration(), 3000ms + text.size() * 1000ms / 12);
    clock.advance(10000ms);
    ASSERT_TRUE(bar) << "gone before it could be read";
    EXPECT_TRUE(bar->isVisible());

    // The pointer moved onto it holds it; once the pointer leaves, it stays a while longer.
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 10), bar->mapToGlobal(QPointF(20, 10)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    clock.advance(120000ms);
    ASSERT_TRUE(bar) << "left while the pointer rested on it";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(bar, &leave);
    clock.advance(2900ms);
    ASSERT_TRUE(bar);
    clock.advance(bar->duration());
    EXPECT_TRUE(test::waitUntil([&] { return bar.isNull(); }));

    // Its close button takes it away at once, and is named for screen readers.
    notifications.showErrorToRead(text);
    QPointer<Flushbar> closable = toasts.lastShown();
    ASSERT_TRUE(closable);
    auto* close = closable->findChild<QAbstractButton*>(QStringLiteral("flushbarClose"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->accessibleName(), QStringLiteral("Close"));
    EXPECT_TRUE(close->isVisible());
    EXPECT_LE(closable->width(), 500);
    close->click();
    EXPECT_TRUE(test::waitUntil([&] { return closable.isNull(); }));
    // The short error has none and keeps its three seconds.
    notifications.showFlushbarError(QStringLiteral("x"));
    EXPECT_EQ(toasts.lastShown()->findChild<QAbstractButton*>(QStringLiteral("flushbarClose")),
              nullptr);
    EXPECT_EQ(toasts.lastShown()->duration(), 3000ms);
}

// A toast is read where the user works and when the work starts: over a dialog open above the
// window (a share dialog, a properties dialog), not hidden beneath it; it stays for its time when
// that dialog closes; and most of it is in view a moment after it was asked for, not at the end
// of its slide, by which time a small download or paste has long ended.
TEST_F(InAppNotificationTest, AToastShowsOverAnOpenDialogAtOnceAndStaysWhenItCloses) {
    const auto inViewAfter = [](Flushbar* bar, int ms) {
        QPropertyAnimation* slide = nullptr;
        for (auto* a : bar->findChildren<QPropertyAnimation*>())
            if (a->propertyName() == "pos") slide = a;
        if (!slide) return 1.0;
        slide->setCurrentTime(ms);
        return std::clamp(double(bar->y() + bar->height()) / bar->height(), 0.0, 1.0);
    };
    notifications.showDownloadInfo();
    ASSERT_NE(toasts.lastShown(), nullptr);
    EXPECT_EQ(toasts.lastShown()->window(), &window);
    EXPECT_GE(inViewAfter(toasts.lastShown(), 150), 0.6);

    auto* dialog = new QDialog(&window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->resize(420, 300);
    dialog->open();
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeModalWidget() == dialog; }));
    notifications.showFlushbar(tr("alerts.link_copied"));
    QPointer<Flushbar> overDialog = toasts.lastShown();
    ASSERT_TRUE(overDialog);
    EXPECT_EQ(overDialog->window(), dialog) << "a toast beneath the dialog is not seen";
    EXPECT_GE(inViewAfter(overDialog, 150), 0.6);
    dialog->accept();
    ASSERT_TRUE(test::waitUntil([&] { return overDialog && overDialog->window() == &window; }))
        << "the toast went with the dialog";
    EXPECT_TRUE(overDialog->isVisible());
    EXPECT_EQ(overDialog->message(), tr("alerts.link_copied"));
    EXPECT_LE(std::abs(overDialog->geometry().center().x() - window.width() / 2), 1)
        << "not in the middle of the window it moved to";
    EXPECT_GE(overDialog->y(), 0);
}

}  // namespace
