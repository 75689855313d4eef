/*
 * Tests the widget kit by driving real widgets with synthetic input and reading back their state,
 * geometry and painted pixels. The pure functions behind them (button looks, toolbar fit, segment
 * corners, breakpoints) are checked against tables or single values. Timed behaviour runs on a
 * fake clock passed to the widget, so it moves only when the test advances it. Layout, exposure
 * and deletion go through Qt's event queue, which is why many checks come after processing events
 * or waiting. Dialog answers arrive through coroutines that resume once the dialog ends.
 */
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_branding/logos.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/child_size_listener.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/paint_utils.h"
#include "corvanta_ui/toggle_buttons.h"
#include "corvanta_ui/toolbar.h"
#include "layout_utils/layout_utils.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

namespace corvanta {
namespace {

using namespace std::chrono_literals;

// Builds the input positionally, so the order of these parameters must follow the field order of
// CVButtonLookInput. Several neighbouring flags are bools, and a swapped pair would still compile.
CVButtonLookInput input(CVButtonVariant v, std::optional<QColor> color = {}, bool disabled = false,
                        bool noFeedback = false, bool inactive = false, bool hovered = false,
                        bool pressed = false) {
    return {v, color, disabled, noFeedback, inactive, hovered, pressed};
}

TEST(CVButtonLook, ColoursAndScaleByVariantAndFlags) {
    const CVThemeData& light = cvThemeLight();
    const CVThemeData& dark = cvThemeDark();
    const ResolvedButtonStyle style = resolveButtonStyle(std::nullopt, std::nullopt);
    const QColor red(Qt::red);
    // One row of inputs and the look expected for them. `border` only says whether there is one;
    // its colour is then expected to equal `fg`.
    struct Case {
        const char* what;
        const CVThemeData& theme;
        CVButtonLookInput in;
        QColor fg;
        QColor bg;
        QColor tint;
        bool border;
        double scale;
        Qt::CursorShape cursor;
    };
    const QColor primary = light.primaryColor();
    // The rows also fix which flag wins. Pressed beats hovered: tint 0.15 and scale 0.97 instead
    // of 0.10 and 1.04. Disabled beats both the given red and the hover, leaving scale 1.0 and no
    // tint. Inactive keeps the colour and the hover tint but loses the zoom and the hand cursor.
    // Solid without a colour takes the theme's primary colour, with white text in the light theme
    // and black in the dark one.
    const std::vector<Case> cases = {
        {"solid light", light, input(CVButtonVariant::solid), Qt::white, primary, Qt::transparent,
         false, 1.0, Qt::PointingHandCursor},
        {"solid dark", dark, input(CVButtonVariant::solid), Qt::black, dark.primaryColor(),
         Qt::transparent, false, 1.0, Qt::PointingHandCursor},
        {"soft", light, input(CVButtonVariant::soft, red), red, withOpacity(red, 0.12),
         Qt::transparent, false, 1.0, Qt::PointingHandCursor},
        {"outlined", light, input(CVButtonVariant::outlined, red), red, Qt::transparent,
         Qt::transparent, true, 1.0, Qt::PointingHandCursor},
        {"text hovered", light, input(CVButtonVariant::text, red, false, false, false, true), red,
         Qt::transparent, withOpacity(red, 0.10), false, 1.04, Qt::PointingHandCursor},
        {"pressed", light, input(CVButtonVariant::text, red, false, false, false, true, true), red,
         Qt::transparent, withOpacity(red, 0.15), false, 0.97, Qt::PointingHandCursor},
        {"disabled solid", light,
         input(CVButtonVariant::solid, red, true, false, false, true, false), light.disabled,
         withOpacity(light.disabled, 0.10), Qt::transparent, false, 1.0, Qt::ArrowCursor},
        {"disabled outlined", light, input(CVButtonVariant::outlined, red, true), light.disabled,
         Qt::transparent, Qt::transparent, true, 1.0, Qt::ArrowCursor},
        {"inactive hovered", light, input(CVButtonVariant::text, red, false, false, true, true),
         red, Qt::transparent, withOpacity(red, 0.10), false, 1.0, Qt::ArrowCursor},
    };
    for (const Case& c : cases) {
        const CVButtonLook look = cvButtonLook(c.in, c.theme, style);
        // Colours are compared as 8-bit RGBA. QColor's own comparison also looks at the colour
        // spec and 16-bit channels, so colours that paint alike could count as different; rgba()
        // still includes the alpha that sets the tints apart.
        EXPECT_EQ(look.foreground.rgba(), c.fg.rgba()) << c.what;
        EXPECT_EQ(look.background.rgba(), c.bg.rgba()) << c.what;
        EXPECT_EQ(look.tint.rgba(), c.tint.rgba()) << c.what;
        // An invalid QColor stands for no border, so the border's colour is compared only in rows
        // that expect one.
        EXPECT_EQ(look.border.isValid(), c.border) << c.what;
        if (c.border) {
            EXPECT_EQ(look.border.rgba(), c.fg.rgba()) << c.what;
        }
        EXPECT_DOUBLE_EQ(look.scale, c.scale) << c.what;
        EXPECT_EQ(look.cursor, c.cursor) << c.what;
    }
    EXPECT_EQ(cvButtonVariantText(CVButtonVariant::outlined),
              QStringLiteral("CVButtonVariant.outlined"));
}

TEST(CVButtonStyle, DefaultsThemeFallbackAndInterpolation) {
    // With neither an own style nor a theme style, the built-in defaults apply: 12 pixels at the
    // left and right, none above or below.
    EXPECT_EQ(resolveButtonStyle(std::nullopt, std::nullopt).padding, QMarginsF(12, 0, 12, 0));
    CVButtonStyle theme;
    theme.padding = QMarginsF(4, 4, 4, 4);
    theme.borderRadius = CornerRadii::all(3);
    theme.maxZoomEffect = 2.0;  // read from a button's own style only
    const ResolvedButtonStyle r = resolveButtonStyle(std::nullopt, theme);
    EXPECT_EQ(r.padding, QMarginsF(4, 4, 4, 4));
    EXPECT_EQ(r.borderRadius, CornerRadii::all(3));
    // Stays at the default 1.04 although the theme asks for 2.0, while padding and radius above do
    // come from the theme.
    EXPECT_DOUBLE_EQ(r.maxZoomEffect, 1.04);
    CVButtonStyle a;
    a.mainAxisAlignment = MainAxisAlignment::start;
    a.maxZoomEffect = 1.0;
    CVButtonStyle b;
    b.mainAxisAlignment = MainAxisAlignment::end;
    // Without a target the style comes back unchanged, whatever the fraction.
    EXPECT_EQ(a.lerp(nullptr, 0.7), a);
    // An alignment has no value between two others, so it switches; at exactly 0.5 the target's
    // value already holds.
    EXPECT_EQ(a.lerp(&b, 0.5).mainAxisAlignment, MainAxisAlignment::end);
    // 1.0 on one side and nothing on the other gives 1.0 * 0.5 + 0 * 0.5 = 0.5.
    EXPECT_DOUBLE_EQ(*a.lerp(&b, 0.5).maxZoomEffect, 0.5);  // absent counts as 0
    // A field absent on both sides stays absent instead of becoming 0, so a later fallback to
    // theme or default still works.
    EXPECT_FALSE(a.lerp(&b, 0.5).minHeight.has_value());
    EXPECT_DOUBLE_EQ(*CVButtonStyle::icon().maxZoomEffect, 1.15);
}

// Follows the queue of press states: a state is shown for 300 ms before the next replaces it, and
// at most two changes may be pending. Clicks themselves run at once, apart from this queue.
TEST(CVButton, PressStatesHoldAndAThirdChangeIsDropped) {
    test::FakeClock clock;
    CVButton button(CVButtonVariant::solid, QStringLiteral("Go"), nullptr, &clock);
    int runs = 0;
    QObject::connect(&button, &CVButton::clicked, [&] { ++runs; });
    button.resize(100, 40);
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);  // press and release at once
    EXPECT_EQ(runs, 1);                          // the action does not wait
    EXPECT_TRUE(button.pressedShown());
    // The count includes the state on show: the press is displayed and the release waits behind
    // it. The press gives way at 300 ms, and at 600 ms the queue is empty.
    EXPECT_EQ(button.pendingPressChanges(), 2);
    clock.advance(299ms);
    EXPECT_TRUE(button.pressedShown());  // shown for at least 300 ms
    clock.advance(1ms);
    EXPECT_FALSE(button.pressedShown());
    clock.advance(300ms);
    EXPECT_EQ(button.pendingPressChanges(), 0);

    QTest::mousePress(&button, Qt::LeftButton);
    QTest::mouseRelease(&button, Qt::LeftButton);
    QTest::mousePress(&button, Qt::LeftButton);  // a third change while two wait: dropped
    // Long enough for the two queued states to run out. Had the third change been kept, the button
    // would end up shown as pressed.
    clock.advance(1000ms);
    EXPECT_FALSE(button.pressedShown());  // settled on the second change

    button.setEnabled(false);
    QTest::mouseClick(&button, Qt::LeftButton);
    // One run comes from the first click and one from the press and release after it; the click on
    // the disabled button adds none.
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(button.pressedShown());
    // The scale is back at rest too, so disabling leaves neither a hover zoom nor a press shrink
    // behind.
    EXPECT_DOUBLE_EQ(button.look().scale, 1.0);
}

// Covers the toolbar from its arithmetic up to live buttons: how many entries fit, what the More
// menu lists, and what happens to old buttons when the entries are replaced, even from inside an
// entry's own action.
TEST(CVToolbar, FitAndMoreMenu) {
    const std::vector<double> five{100, 100, 100, 100, 100};
    // Inputs for five entries of 100 and a More button of 50. At width 250, 50 is set aside for
    // More and two entries fill the other 200 exactly. At 480 the five do not fit, and 430 holds
    // four. At 500 nothing needs hiding, so More needs no room. With dividers, five entries and
    // the gaps between them need at least 504, one more than 503, so one entry moves to the menu.
    const struct {
        const char* what;
        double width;
        bool dividers;
        int previousHidden;
        ToolbarFit fit;
    } cases[] = {
        {"all fit", 600, false, 0, {5, 0}},
        {"two fit", 250, false, 0, {2, 3}},
        {"room for More kept", 480, false, 2, {4, 1}},
        {"last may use the More room", 500, false, 1, {5, 0}},
        {"dividers take a pixel each", 503, true, 0, {4, 1}},
        {"zero width", 0, false, 0, {0, 5}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toolbarFit(five, 50, c.width, c.dividers, c.previousHidden), c.fit) << c.what;
    // A width that is not a number counts as not fitting, although 500 would leave plenty of room,
    // so its entry is hidden and the count stays defined.
    EXPECT_EQ(toolbarFit({100, std::nan("")}, 50, 500, false, 0), (ToolbarFit{1, 1}));

    // Entries from index 2 on go to the menu. The fourth has sub-items, so its own label does not
    // appear and "4a" and "4b" take its place. A row without an item is a divider, shown here as
    // "-"; one stands between neighbouring rows and none at the ends.
    std::vector<CVToolbarItem> items(5);
    for (int i = 0; i < 5; ++i) items[i].label = QString::number(i + 1);
    items[3].subItems = {{{}, QStringLiteral("4a"), {}, {}, {}, {}},
                         {{}, QStringLiteral("4b"), {}, {}, {}, {}}};
    QStringList menu;
    for (const ToolbarMenuRow& row : moreMenuRows(items, 2))
        menu << (row.item ? row.item->label : QStringLiteral("-"));
    EXPECT_EQ(menu, (QStringList{"3", "-", "4a", "-", "4b", "-", "5"}));

    CVToolbar bar;
    bar.setItems(items);
    bar.resize(0, 40);  // a toolbar of width 0 shows the More button only
    bar.show();
    // The fit is read only after queued events have run, so that showing and laying out the bar is
    // finished.
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.fit().visible, 0);
    EXPECT_TRUE(bar.moreButton()->isVisible());

    // New entries replace the old at once: the old buttons are not drawn while they wait to go.
    bar.resize(600, 40);
    QCoreApplication::processEvents();
    items.resize(2);
    bar.setItems(items);
    QStringList drawn;
    // No events run between setItems and this search, so replaced buttons may still be children of
    // the bar. Filtering by visibility is what shows that they are already hidden.
    for (auto* b : bar.findChildren<CVButton*>())
        if (b->isVisible()) drawn << b->text();
    // findChildren follows the order of the child list, not the order on screen, so the labels are
    // sorted before comparing.
    drawn.sort();
    EXPECT_EQ(drawn, (QStringList{"1", "2"}));

    // A replaced button pressed before it is gone (a screen reader can) runs nothing, not the
    // entry that now has its place.
    std::vector<int> pressed;
    // Each action records its own number, captured by value, so a stale button that triggered the
    // entry now in its place would leave a trace.
    for (int i = 0; i < 2; ++i) items[i].onPressed = [&pressed, i] { pressed.push_back(i); };
    bar.setItems(items);
    QList<CVButton*> old;
    for (auto* b : bar.findChildren<CVButton*>())
        if (b->isVisible() && b != bar.moreButton()) old << b;
    ASSERT_EQ(old.size(), 2);
    // Swapping gives each place a different action while the count stays the same. A check of the
    // index range alone would therefore not stop an old button.
    std::swap(items[0], items[1]);
    bar.setItems(items);
    // Emits the signal directly, bypassing visibility and mouse handling. The old buttons must
    // still exist here, so no events may be processed after setItems above.
    for (auto* b : old) Q_EMIT b->clicked();
    EXPECT_TRUE(pressed.empty());

    // An entry whose press replaces the entries (a paste changes the selection, and with it the
    // toolbar) opens no menu of what now has its place, nor of a place that is gone.
    std::vector<CVToolbarItem> one(1);
    one[0].label = QStringLiteral("only");
    items[1].subItems = {{{}, QStringLiteral("1a"), {}, {}, {}, {}}};
    // The press replaces two entries with one, so index 1 no longer exists when control returns to
    // the toolbar. The entry also has a sub-item, which would normally open a menu after the
    // action.
    items[1].onPressed = [&bar, &one] { bar.setItems(one); };
    bar.setItems(items);
    CVButton* replacing = nullptr;
    for (auto* b : bar.findChildren<CVButton*>())
        if (b->isVisible() && b->text() == items[1].label) replacing = b;
    // The pointer is used straight away, so the test stops if no visible button has the label.
    ASSERT_TRUE(replacing);
    Q_EMIT replacing->clicked();
    // Gives a menu whose opening was queued the chance to appear before the menus are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.findChildren<QMenu*>().size(), 0);
}

// An entry that grows after it was laid out (a larger font, a longer text) is measured again:
// what no longer fits moves into the More menu, and its button is not drawn cut.
TEST(CVToolbar, AnEntryThatChangesSizeIsMeasuredAgain) {
    std::vector<CVToolbarItem> items(3);
    for (int i = 0; i < 3; ++i) items[i].label = QStringLiteral("Entry %1").arg(i + 1);
    QWidget window;
    auto* bar = new CVToolbar(&window);
    bar->setItems(items);
    // The bar is sized from the buttons' own hints plus 4 spare pixels, so the entries fit exactly
    // under whatever font the test machine has, and a larger font on one of them must overflow.
    int natural = 0;
    for (CVButton* b : bar->entryButtons()) natural += b->sizeHint().width();
    bar->resize(natural + 4, 40);
    window.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(bar->fit(), (ToolbarFit{3, 0}));

    CVButton* first = bar->entryButtons().front();
    QFont larger = first->font();
    // pixelSize() is -1 for a font set in points; doubling that would be meaningless, so a fixed
    // 28 pixels is used instead.
    larger.setPixelSize(larger.pixelSize() > 0 ? larger.pixelSize() * 2 : 28);
    first->setFont(larger);
    QCoreApplication::processEvents();
    // A second round handles events that the first one posted, such as a layout request following
    // the new measurement.
    QCoreApplication::processEvents();
    // The grown button gets its full new width; the room is made by hiding entries, not by
    // squeezing it.
    EXPECT_EQ(first->width(), first->sizeHint().width());
    EXPECT_LT(bar->fit().visible, 3);
    EXPECT_TRUE(bar->moreButton()->isVisible());
}

TEST(CVToggleButtons, CornersAndPressesLeaveTheSelectionToTheCaller) {
    const CornerRadii r = CornerRadii::all(10);
    // A lone segment is both the first and the last, so it keeps its four corners.
    EXPECT_EQ(toggleSegmentCorners(1, 0, false, r), r);
    // The first and fourth radii belong to the left side, the second and third to the right.
    // Segment 0 of 3 is therefore rounded on the left only, the middle one not at all, and in a
    // right-to-left row segment 0 takes the right side.
    EXPECT_EQ(toggleSegmentCorners(3, 0, false, r), (CornerRadii{10, 0, 0, 10}));
    EXPECT_EQ(toggleSegmentCorners(3, 1, false, r), CornerRadii{});
    EXPECT_EQ(toggleSegmentCorners(3, 2, false, r), (CornerRadii{0, 10, 10, 0}));
    EXPECT_EQ(toggleSegmentCorners(3, 0, true, r), (CornerRadii{0, 10, 10, 0}));  // right-most
    CVToggleButtons toggles({{QStringLiteral("a"), {}}, {QStringLiteral("b"), {}}}, {true, false});
    QList<int> pressed;
    QObject::connect(&toggles, &CVToggleButtons::pressed, [&](int i) { pressed << i; });
    // A click on a checkable button would normally flip its checked state. The control only
    // reports the index, and the checks below show that the buttons still mirror the caller's
    // selection.
    toggles.segment(1)->click();
    toggles.segment(0)->click();  // already selected: still reported
    EXPECT_EQ(pressed, (QList<int>{1, 0}));
    EXPECT_EQ(toggles.isSelected(), (std::vector<bool>{true, false}));
    EXPECT_TRUE(toggles.segment(0)->isChecked());
    EXPECT_FALSE(toggles.segment(1)->isChecked());
}

TEST(DateTextField, TypedDigitsUnreadableTextAndNoDoubleReport) {
    DateTextField field(QStringLiteral("dd.MM.yyyy"), std::nullopt);
    QList<std::optional<QDateTime>> reports;
    QObject::connect(&field, &DateTextField::changed, [&](auto v) { reports << v; });
    field.show();
    field.edit()->setFocus();
    // Only digits are typed; the field puts in the dots of its pattern. Of the eight keystrokes
    // only the last completes a date, so one report is expected, with midnight as its time.
    QTest::keyClicks(field.edit(), QStringLiteral("17052024"));
    EXPECT_EQ(field.edit()->text(), QStringLiteral("17.05.2024"));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.last(), QDateTime(QDate(2024, 5, 17), QTime(0, 0)));

    // Clearing may report a change of its own, so the number of reports is not checked again after
    // this point.
    field.edit()->clear();
    QTest::keyClicks(field.edit(), QStringLiteral("31022024"));
    // Emitted by hand to stand for Enter or the loss of focus, the moment the text is judged. 31
    // February matches the pattern but is no date, so the value is empty while the typed text
    // remains.
    Q_EMIT field.edit()->editingFinished();
    EXPECT_EQ(field.edit()->text(), QStringLiteral("31.02.2024"));  // kept for the user
    EXPECT_FALSE(field.value().has_value());
    EXPECT_FALSE(field.isValid());
    // The message names the expected pattern, which tells the user how to mend the text.
    EXPECT_TRUE(field.errorText().contains(QStringLiteral("dd.MM.yyyy")));
}

TEST(ConfirmDialog, ConfirmCancelAndCloseComplete) {
    QWidget window;
    window.resize(900, 700);
    window.show();
    // Opens a confirm dialog, ends it by the button with the given object name, or by reject() for
    // an empty name, and returns the answer with the number of confirm callbacks. It runs three
    // times on one window.
    auto answer = [&](const QString& button) {
        int confirmed = 0;
        // A QCoro task starts running when it is called, so the dialog already exists on return
        // and can be found before anything waits for the answer.
        auto task =
            showConfirmDialog(&window, QStringLiteral("<b>sure?</b>"), QStringLiteral("Title"),
                              ConfirmOptions{{}, {}, {}, {}, [&] { ++confirmed; }, false, {}});
        auto* dialog = window.findChild<CorvantaDialog*>();
        EXPECT_TRUE(dialog);
        // The message holds markup on purpose: as plain text the user sees the tags themselves and
        // a name inside a message cannot change its formatting.
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialogMessage"))->textFormat(),
                  Qt::PlainText);
        if (button.isEmpty())
            dialog->reject();
        else
            dialog->findChild<CVButton*>(button)->click();
        // Runs an event loop until the task is finished, then gives its result.
        const std::optional<bool> result = QCoro::waitFor(std::move(task));
        // The closed dialog is deleted by a deferred event. Sending it now removes the dialog from
        // the window, so the next round's findChild cannot pick up the old one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return std::pair(result, confirmed);
    };
    // Three outcomes must stay distinct: true for confirm, false for cancel and no value for a
    // dialog that was only closed. The callback runs for confirm alone.
    EXPECT_EQ(answer(QStringLiteral("dialogConfirm")), std::pair(std::optional(true), 1));
    EXPECT_EQ(answer(QStringLiteral("dialogCancel")), std::pair(std::optional(false), 0));
    EXPECT_EQ(answer(QString()), std::pair(std::optional<bool>(), 0));
}

// A question whose title is longer than its buttons are wide (the drop question, with an empty
// message and a close button beside its title) shows its whole title.
TEST(ConfirmDialog, ALongTitleIsShownWhole) {
    QWidget window;
    window.resize(1200, 800);
    window.show();
    const QString title = QStringLiteral("Do you want to move the items here?");
    ConfirmOptions options;
    options.cancelText = QStringLiteral("Copy");
    options.confirmText = QStringLiteral("Cut");
    options.showClose = true;
    auto task = showConfirmDialog(&window, QString(), title, options);
    auto* dialog = window.findChild<CorvantaDialog*>();
    ASSERT_TRUE(dialog);
    // The label has its final width and height only once the dialog is laid out and on screen, and
    // the measurements below rely on them.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    // The heading is looked up by its text, as the dialog holds other labels too.
    QLabel* heading = nullptr;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->text() == title) heading = label;
    ASSERT_TRUE(heading);
    const QFontMetrics metrics(heading->font());
    const int lines = heading->height() / metrics.lineSpacing();
    ASSERT_GE(lines, 1);
    // What the title's width holds on its lines, against the whole title.
    const QRect needed =
        metrics.boundingRect(QRect(0, 0, heading->width(), 10000), Qt::TextWordWrap, title);
    EXPECT_LE(needed.height(), heading->height()) << "the title is cut";
    EXPECT_TRUE(dialog->grab().save(test::screensDir(QStringLiteral("kit")) +
                                    QStringLiteral("/drop_question.png")));
    // The heading's geometry is relative to its parent, so it is moved into dialog coordinates
    // before asking whether the dialog contains it.
    EXPECT_TRUE(dialog->rect().contains(
        heading->geometry().translated(heading->parentWidget()->mapTo(dialog, QPoint(0, 0)))));
    // The dialog must be ended and the task awaited before the window goes out of scope, or the
    // coroutine would still be waiting.
    dialog->reject();
    QCoro::waitFor(std::move(task));
}

// A dialog deletes itself on close; a mouse click handled inside the running event loop must
// still resume the caller waiting for its answer.
TEST(ConfirmDialog, MouseClickResumesTheWaitingCaller) {
    QWidget window;
    window.resize(900, 700);
    window.show();
    struct Case {
        const char* button;
        std::optional<bool> expected;
    };
    for (const Case& c : {Case{"dialogConfirm", true}, Case{"dialogCancel", false},
                          Case{"dialogClose", std::nullopt}}) {
        SCOPED_TRACE(c.button);
        // Two levels are needed: the outer value says whether the caller has resumed, the inner
        // one is the answer. For the close button the expected state is an outer value holding an
        // empty inner one, which differs from no answer yet.
        std::optional<std::optional<bool>> answer;
        // The coroutine outlives this temporary lambda, so the lambda captures nothing and gets
        // the window and the result slot as parameters. A capture would dangle after the first
        // suspension.
        auto waiting = [](QWidget* w,
                          std::optional<std::optional<bool>>& out) -> QCoro::Task<void> {
            ConfirmOptions options;
            options.showClose = true;
            // As named locals the strings live in the coroutine's frame for as long as it waits.
            const QString message = QStringLiteral("sure?");
            const QString title = QStringLiteral("Title");
            out = co_await showConfirmDialog(w, message, title, options);
        }(&window, answer);
        // QPointer turns null when the dialog is destroyed, which the last check of the round uses
        // to see the deletion.
        QPointer<CorvantaDialog> dialog = window.findChild<CorvantaDialog*>();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        auto* button = dialog->findChild<CVButton*>(QString::fromLatin1(c.button));
        ASSERT_TRUE(button);
        // Clicked from inside the event loop, as a user's click is.
        QTimer::singleShot(0, button, [button] {
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        });
        // Waiting runs the event loop, and only there does the queued click fire. Click, close,
        // resumption and deletion thus happen inside the loop rather than in this function.
        EXPECT_TRUE(test::waitUntil([&] { return answer.has_value(); }, 3000));
        EXPECT_EQ(answer, std::optional<std::optional<bool>>(c.expected));
        // The next round searches the window for a dialog again, so this one has to be gone first.
        EXPECT_TRUE(test::waitUntil([&] { return dialog.isNull(); }, 3000));
    }

    bool alerted = false;
    // An alert gives no answer, so a flag set after the co_await shows that the caller went on.
    auto alert = [](QWidget* w, bool& done) -> QCoro::Task<void> {
        const QString message = QStringLiteral("done");
        const QString title = QStringLiteral("Title");
        co_await showAlertDialog(w, message, title);
        done = true;
    }(&window, alerted);
    // This finds the alert because the loop above waited until its dialogs were deleted.
    auto* ok =
        window.findChild<CorvantaDialog*>()->findChild<CVButton*>(QStringLiteral("dialogOk"));
    QTimer::singleShot(0, ok,
                       [ok] { QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center()); });
    EXPECT_TRUE(test::waitUntil([&] { return alerted; }, 3000));
}

// Escape and a press outside close a dismissible dialog with no result; a dialog that is not
// dismissible stays for both, and its own buttons still end it. A dismissible question can keep
// presses outside from closing it while Escape still does.
TEST(CorvantaDialogDismissal, OnlyADismissibleDialogClosesByEscapeTheWindowOrAPressOutside) {
    QWidget window;
    // A window of known size leaves room around the dialog, so that its corner at (5, 5) lies
    // outside the dialog.
    window.setGeometry(100, 100, 900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    enum class Way { escape, pressOutside, pressInside };
    // Escape depends on `dismissible` alone. A press outside closes only when
    // `closesOnPressOutside` is true as well, hence the two rows for a question: the press leaves
    // it open, Escape ends it.
    struct Case {
        const char* name;
        bool dismissible;
        Way way;
        bool closes;
        bool closesOnPressOutside = true;
    };
    for (const Case& c :
         {Case{"escape", true, Way::escape, true}, Case{"escape kept", false, Way::escape, false},
          Case{"press outside", true, Way::pressOutside, true},
          Case{"press outside kept", false, Way::pressOutside, false},
          Case{"press inside", true, Way::pressInside, false},
          Case{"press outside of a question", true, Way::pressOutside, false, false},
          Case{"escape on a question", true, Way::escape, true, false}}) {
        SCOPED_TRACE(c.name);
        auto* field = new QLineEdit;
        CorvantaDialogOptions options;
        options.dismissible = c.dismissible;
        options.closesOnPressOutside = c.closesOnPressOutside;
        CorvantaDialogAction ok;
        ok.title = QStringLiteral("Ok");
        ok.key = QStringLiteral("ok");
        // A dialog that closes deletes itself, so later steps must test this pointer before using
        // it.
        QPointer<CorvantaDialog> dialog =
            new CorvantaDialog(new QLabel(QStringLiteral("Title")), field, {ok}, options, &window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        // Stays empty until `finished` fires, which keeps "still open" apart from any result code.
        std::optional<int> code;
        QObject::connect(dialog, &QDialog::finished, [&](int result) { code = result; });
        dialog->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        field->setFocus();
        switch (c.way) {
            case Way::escape:
                QTest::keyClick(field, Qt::Key_Escape);
                break;
            case Way::pressOutside:
                // Takes a point in screen coordinates and finds the open dialog by itself. The
                // inside case passes the dialog's own centre to the same function, which has to
                // ignore it.
                CorvantaDialog::pressedOutside(window.mapToGlobal(QPoint(5, 5)));
                break;
            case Way::pressInside:
                CorvantaDialog::pressedOutside(dialog->mapToGlobal(dialog->rect().center()));
                break;
        }
        // Leaves time for a close that is queued rather than immediate; for the rows that stay
        // open, it also shows that none arrives late.
        QTest::qWait(20);
        EXPECT_EQ(code.has_value(), c.closes);
        if (code) {
            EXPECT_EQ(*code, QDialog::Rejected);
        }
        // A dialog still open is ended here through its own result code. done() emits `finished`
        // at once, so `code` can be checked on the next line, and the next round starts without an
        // old modal dialog in the way.
        if (dialog) {
            dialog->done(CorvantaDialog::confirmed);
            EXPECT_EQ(code, std::optional(int(CorvantaDialog::confirmed)));
        }
    }
}

// A dialog opened over a window of the program's smallest size, directly or from a narrow
// dialog, is at least as large as the minimum its maker set and what its content needs.
TEST(CorvantaDialogSize, KeepsItsSetMinimumAndItsContentsMinimum) {
    // A dialog's size has two lower bounds: the minimum set from outside and the one its content
    // needs. The rows let either of them be the larger; 300 set against content of 500 is decided
    // by the content.
    struct Case {
        const char* name;
        QSize setMinimum;  // an empty dimension: none set
        int contentWidth;  // the content's own minimum width
        bool fromDialog;   // opened from a dialog narrower than its minimum
    };
    for (const Case& c :
         {Case{"width set", QSize(600, 0), 0, false}, Case{"both set", QSize(900, 560), 0, false},
          Case{"content wider", QSize(300, 0), 500, false},
          Case{"from a dialog", QSize(600, 0), 0, true}}) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(950, 768);
        window.show();
        QWidget* over = &window;
        // The outer dialog is only 300 wide, so a child limited to its parent's size would fall
        // below the 600 asked for.
        if (c.fromDialog) {
            over =
                new CorvantaDialog(nullptr, new QLabel(QStringLiteral("outer")), {}, {}, &window);
            over->resize(300, 300);
            over->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(over));
        }
        auto* content = new QLabel(QStringLiteral("short"));
        if (c.contentWidth > 0) content->setMinimumWidth(c.contentWidth);
        CorvantaDialogAction ok;
        ok.title = QStringLiteral("Ok");
        ok.onPressed = [] {};
        auto* dialog =
            new CorvantaDialog(new QLabel(QStringLiteral("Title")), content, {ok}, {}, over);
        // The minimum is set after construction and before open(), so the dialog must take its
        // size when it opens, not in its constructor. Zero dimensions are skipped to leave them
        // truly unset.
        if (c.setMinimum.width() > 0) dialog->setMinimumWidth(c.setMinimum.width());
        if (c.setMinimum.height() > 0) dialog->setMinimumHeight(c.setMinimum.height());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        EXPECT_GE(dialog->width(), c.setMinimum.width());
        EXPECT_GE(dialog->height(), c.setMinimum.height());
        // The layout's minimum covers title, content and buttons together; a smaller dialog would
        // squeeze or cut them.
        EXPECT_GE(dialog->width(), dialog->layout()->minimumSize().width());
        EXPECT_GE(dialog->height(), dialog->layout()->minimumSize().height());
        EXPECT_GE(content->width(), c.contentWidth);
        dialog->close();
    }
}

// The button row and a scrolling content lie on the dialog's own background, light or dark, with
// no strip of another shade; a row wider than the dialog scrolls with its bar below the buttons,
// which stay whole.
TEST(CorvantaDialogActions, TheRowStandsOnTheDialogsBackgroundAndItsBarBelowTheButtons) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QWidget window;
        // The theme is set on the window first, and the dialog later reads it through cvThemeOf(),
        // so both use the same background colour.
        setCvTheme(&window, dark ? &cvThemeDark() : &cvThemeLight());
        window.resize(950, 768);
        window.show();
        std::vector<CorvantaDialogAction> actions;
        for (const char* title : {"Cancel", "Save"}) {
            CorvantaDialogAction a;
            a.title = QString::fromLatin1(title);
            a.onPressed = [] {};
            actions.push_back(a);
        }
        // A content that scrolls fills its page with the palette's window colour.
        auto* content = new QScrollArea;
        content->setFrameShape(QFrame::NoFrame);
        content->setWidgetResizable(true);
        content->setWidget(new QLabel(QStringLiteral("Body")));
        // Half of 120 is 60, so the point sampled 40 pixels below the centre still lies inside the
        // content and clear of the one-line text in its middle.
        content->setMinimumHeight(120);
        auto* dialog =
            new CorvantaDialog(new QLabel(QStringLiteral("Title")), content, actions, {}, &window);
        dialog->setMinimumWidth(500);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        auto* row = dialog->findChild<QWidget*>(QStringLiteral("dialogActions"));
        ASSERT_TRUE(row);
        // The picture is read with widget coordinates. That holds while the row and the content
        // are direct children of the dialog and the pixel ratio is 1.
        const QImage picture = dialog->grab().toImage();
        const QColor background = cvThemeOf(dialog).dialog;
        // Six pixels in from the left end at half height: a place for the row's background rather
        // than its edge.
        const QPoint inRow = row->geometry().topLeft() + QPoint(6, row->height() / 2);
        EXPECT_EQ(QColor(picture.pixel(inRow)).rgb(), background.rgb())
            << "a strip of another shade";
        // The lowest pixel line of the row is sampled too, where a strip kept for the scroll bar
        // would show in another shade.
        EXPECT_EQ(QColor(picture.pixel(row->geometry().bottomLeft() + QPoint(6, 0))).rgb(),
                  background.rgb());
        const QPoint inContent = content->geometry().center() + QPoint(0, 40);
        EXPECT_EQ(QColor(picture.pixel(inContent)).rgb(), background.rgb())
            << "the content stands on another shade";
        // Narrower than its buttons: they scroll, whole, above the bar.
        std::vector<CorvantaDialogAction> many;
        // Eight buttons with these titles need far more than the 300 pixels allowed below, so the
        // row has to scroll.
        for (int i = 0; i < 8; ++i) {
            CorvantaDialogAction a;
            a.title = QStringLiteral("Action number %1").arg(i);
            a.onPressed = [] {};
            many.push_back(a);
        }
        auto* narrow =
            new CorvantaDialog(nullptr, new QLabel(QStringLiteral("Body")), many, {}, &window);
        narrow->setAttribute(Qt::WA_DeleteOnClose);
        narrow->setMaximumWidth(300);
        narrow->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(narrow));
        auto* scroll = narrow->findChild<QScrollArea*>(QStringLiteral("dialogActions"));
        ASSERT_TRUE(scroll);
        // The bar appears only after the row has been laid out at its narrow width, so the test
        // polls for it.
        ASSERT_TRUE(test::waitUntil([&] { return scroll->horizontalScrollBar()->isVisible(); }));
        const auto buttons = scroll->widget()->findChildren<CVButton*>();
        ASSERT_FALSE(buttons.isEmpty());
        // The viewport's height leaves out the scroll bar. A button whose bottom is within it is
        // therefore neither covered nor cut.
        EXPECT_LE(buttons.back()->geometry().bottom(), scroll->viewport()->height())
            << "the bar covers the buttons";
        narrow->close();
        dialog->close();
    }
}

// A dialog grows with its content, as rows are added to a scrolling body, up to the window it
// stands over and keeping its middle; a size it was given is kept until then.
TEST(CorvantaDialogSize, GrowsWithItsContentWithinTheWindow) {
    QWidget window;
    window.resize(950, 700);
    window.show();
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->addWidget(new QLabel(QStringLiteral("First row")));
    auto* content = new QScrollArea;
    content->setWidgetResizable(true);
    content->setWidget(body);
    auto* dialog =
        new CorvantaDialog(new QLabel(QStringLiteral("Title")), content, {}, {}, &window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    // Size and centre are taken once the dialog is exposed, as the measure for the growth that
    // follows.
    const int before = dialog->height();
    const QPoint middle = dialog->geometry().center();
    for (int i = 0; i < 6; ++i) {
        auto* row = new QLabel(QStringLiteral("Another row %1").arg(i));
        row->setMinimumHeight(30);
        rows->addWidget(row);
    }
    // Six rows of at least 30 pixels add 180 or more, not counting the spacing. The dialog grows
    // after the layout has told it, so the height is polled.
    EXPECT_TRUE(test::waitUntil([&] { return dialog->height() >= before + 6 * 30; }))
        << dialog->height() << " after " << before;
    // Growing from the middle halves the added height, so odd amounts and rounding may move the
    // centre slightly.
    EXPECT_LE(std::abs(dialog->geometry().center().y() - middle.y()), 2);
    // Far more than the window holds: the body scrolls, the dialog stays inside the window.
    const int grown = dialog->height();
    // Forty rows of 30 make 1200 pixels, well over the window's height of 700, so the limit must
    // take effect.
    for (int i = 0; i < 40; ++i) {
        auto* row = new QLabel(QStringLiteral("Row %1").arg(i));
        row->setMinimumHeight(30);
        rows->addWidget(row);
    }
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_GE(dialog->height(), grown);
    // The margin is kept both above and below, and it is worked out from the window's width.
    EXPECT_LE(dialog->height(), window.height() - 2 * dialogWindowMargin(window.width()));
    // A dialog is a window of its own with its geometry in screen coordinates, so the window's
    // area is mapped to the screen as well.
    const QRect inWindow(window.mapToGlobal(QPoint(0, 0)), window.size());
    EXPECT_TRUE(inWindow.contains(dialog->geometry())) << "the dialog leaves the window";
    dialog->close();
}

// Content built anew keeps the dialog where it is and as large as it is: a list emptied while it
// loads again (after a child dialog closed) or controls replaced by new ones (an editor's rebuild)
// come back to the room they had, and the dialog neither grows nor creeps up by it each time.
TEST(CorvantaDialogSize, ContentBuiltAnewKeepsThePlaceAndTheSize) {
    // The scrolling body and the plain one reach the dialog differently: a scroll area stands
    // between the rows and the dialog's layout in the first case only. Both must keep the place.
    for (const bool scrolling : {true, false}) {
        SCOPED_TRACE(scrolling ? "scrolling body" : "plain body");
        QWidget window;
        window.resize(1100, 800);
        window.show();
        auto* body = new QWidget;
        auto* rows = new QVBoxLayout(body);
        QWidget* content = body;
        if (scrolling) {
            auto* area = new QScrollArea;
            area->setWidgetResizable(true);
            area->setWidget(body);
            content = area;
        }
        auto* dialog =
            new CorvantaDialog(new QLabel(QStringLiteral("Manage")), content, {}, {}, &window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Adds the same eight rows each time, so the content needs the same room after a rebuild
        // as before it.
        const auto fill = [&] {
            for (int i = 0; i < 8; ++i) {
                auto* row = new QLabel(QStringLiteral("Row %1").arg(i));
                row->setMinimumHeight(30);
                rows->addWidget(row);
            }
        };
        fill();
        dialog->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        // Several rounds let follow-up layouts settle; otherwise the reference geometry might be
        // one the dialog was about to leave.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        const QRect shown = dialog->geometry();
        // Repeated because a small drift per rebuild adds up and might pass unnoticed in a single
        // round.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            // Emptied, laid out so, and filled again.
            while (QLayoutItem* item = rows->takeAt(0)) {
                // takeAt() hands the layout item to the caller but does not delete its widget, so
                // both are deleted, the widget first because it is reached through the item.
                delete item->widget();
                delete item;
            }
            // These events make the dialog lay itself out while the body is empty. Without them
            // the rows would be back before it noticed, and the case would not be tested.
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
            fill();
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
            // Compares the whole rectangle, so a shift of the position fails as much as a change
            // of size.
            EXPECT_EQ(dialog->geometry(), shown);
        }
        dialog->close();
    }
}

TEST(Branding, PartnerMarkerBesideTheProgram) {
    // An empty temporary folder takes the part of the program folder, so the outcome does not
    // depend on a real installation.
    QTemporaryDir program;
    CorvantaLogo before(nullptr, program.path());
    // The logo is read only after queued events have run, in case it looks for the marker after
    // construction.
    QCoreApplication::processEvents();
    EXPECT_FALSE(before.isPartner());
    EXPECT_EQ(before.assetName(), QStringLiteral("dorvik_dark"));
    QFile marker(partnerMarkerPath(program.path()));
    // Opening for writing creates the file, and nothing is written: its presence alone selects the
    // partner logo.
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    EXPECT_EQ(partnerMarkerPath(program.path()), program.path() + QStringLiteral("/quessa.conf"));
    CorvantaLogo after(nullptr, program.path());
    QCoreApplication::processEvents();
    EXPECT_TRUE(after.isPartner());
    EXPECT_EQ(after.assetName(), QStringLiteral("quessa_logo"));
    EXPECT_EQ(logoAssetName(LogoKind::cloud, true, true), QStringLiteral("clound_white"));
    // Goes through four kinds in light and dark, so a name without a bundled image shows up here
    // instead of as an empty logo.
    for (LogoKind k : {LogoKind::product, LogoKind::cloud, LogoKind::clouds, LogoKind::blackWhite})
        for (bool dark : {false, true})
            EXPECT_FALSE(brandingImage(logoAssetName(k, dark, false)).isNull());
    EXPECT_FALSE(brandingImage(QStringLiteral("quessa_logo")).isNull());
    // The logo's size hint comes from the image's header and matches its pixels.
    for (const QString& name : {QStringLiteral("dorvik_dark"), QStringLiteral("clound_white")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(brandingImageSize(name), brandingImage(name).size());
    }
    // An unknown name gives an invalid size, which a caller can tell from a real one.
    EXPECT_FALSE(brandingImageSize(QStringLiteral("no_such_logo")).isValid());
    // The hint is a quarter of the image's width and height. The marker exists by now, yet this
    // logo was made before it and still has the size of its first image.
    EXPECT_EQ(before.sizeHint(), brandingImage(QStringLiteral("dorvik_dark")).size() / 4);
}

TEST(LayoutUtils, AWidgetOutsideAnyWindowTakesTheShownWindowsWidth) {
    struct Case {
        int shownWidth;
        bool mobile;
    };
    for (const Case c : {Case{1200, false}, Case{700, true}}) {
        SCOPED_TRACE(c.shownWidth);
        // Created anew in each round, so the only shown window is the one of the current width.
        QWidget window;
        window.resize(c.shownWidth, 600);
        window.show();
        // Parentless and never sized: Qt's default size says nothing about where it will go.
        QWidget page;
        // Qt gives an unsized top-level widget 640 by 480. Taken at face value that would count as
        // mobile, so the 1200 row passes only if the shown window's width is used.
        QWidget inPage(&page);
        EXPECT_EQ(checkIsMobile(&inPage), c.mobile);
        // A window sized on purpose keeps its own width.
        QWidget sized;
        // 1000 must not be mobile even beside the shown window of 700, and 500 must be even beside
        // the one of 1200.
        sized.resize(1000, 600);
        EXPECT_FALSE(checkIsMobile(&sized));
        sized.resize(500, 600);
        EXPECT_TRUE(checkIsMobile(&sized));
    }
}

TEST(LayoutUtils, BreakpointsPlatformWavesAndSizes) {
    // The two checks differ exactly at the limit: 768 is still mobile for the first and no longer
    // for the second. They cannot be exchanged for each other.
    EXPECT_TRUE(checkIsMobileWidth(768));
    EXPECT_FALSE(breakpointIsMobile(768));
    // A comparison with NaN is false, so an unknown width counts as not mobile.
    EXPECT_FALSE(checkIsMobileWidth(std::nan("")));
#ifdef Q_OS_LINUX
    EXPECT_EQ(currentOs(), OS::linux);  // the real platform, not always windows
#endif
    EXPECT_EQ(osBackendText(OS::iOS), QStringLiteral("I_OS"));
    // The period is inversely proportional to the argument: 5000 ms / 0.4 = 12500 ms and 5000 ms /
    // 0.5 = 10000 ms.
    EXPECT_EQ(wavePeriod(0.4), 12500ms);
    EXPECT_EQ(wavePeriod(0.5), 10000ms);
    EXPECT_EQ(corvantaScrollTarget(10, -1, 0, 500), 0);

    QWidget child;
    QList<QSize> reported;
    // The listener remembers the last size and reports only differences. Of four layouts, the
    // first sets the starting size, the second and fourth repeat one, and only the third is told.
    ChildSizeChangedListener listener(&child, [&](QSize s) { reported << s; });
    listener.childLaidOut({100, 30});  // the first layout is not told
    listener.childLaidOut({100, 30});
    listener.childLaidOut({120, 30});
    listener.childLaidOut({120, 30});
    EXPECT_EQ(reported, (QList<QSize>{{120, 30}}));
    QList<QSize> second;
    // Replacing the callback keeps the remembered size: 90 differs from the stored 120 and is
    // reported at once, to the new callback only.
    listener.setOnChildSizeChanged([&](QSize s) { second << s; });
    listener.childLaidOut({90, 30});
    EXPECT_EQ(reported.size(), 1);
    EXPECT_EQ(second, (QList<QSize>{{90, 30}}));
}

TEST(LayoutUtils, SectionsAndSpinnerFollowTheClock) {
    test::FakeClock clock;
    auto* label = new QLabel(QStringLiteral("x"));
    ExpandedSection section(label, false, {}, nullptr, &clock);
    EXPECT_DOUBLE_EQ(section.factor(), 0.0);
    section.setExpand(true);
    clock.advance(250ms);
    // After 250 ms the section is partly open, and after 520 ms in all it is fully open. The exact
    // curve is left free, so only the bounds are checked.
    EXPECT_GT(section.factor(), 0.0);
    EXPECT_LT(section.factor(), 1.0);
    clock.advance(270ms);
    EXPECT_DOUBLE_EQ(section.factor(), 1.0);

    SpinningIcon icon(0xe5d5, true, nullptr, &clock);
    clock.advance(1000ms);
    // Half a turn after 1000 ms means about 2000 ms for a whole one. The tolerance of 10 degrees
    // allows for an angle that moves in steps.
    EXPECT_NEAR(icon.angle(), 180, 10);
    icon.setSpinning(false);  // half-way: it finishes the turn
    // At 1500 ms the turn is not complete, so the icon still moves although spinning is off. The
    // next 600 ms pass the 2000 ms mark, and it comes to rest.
    clock.advance(500ms);
    EXPECT_TRUE(icon.isTurning());
    clock.advance(600ms);
    EXPECT_FALSE(icon.isTurning());
}

TEST(SmallControls, ProviderIconsComeFromBundledImagesOnly) {
    const QPixmap fallback = ListTileDriveIcon::bundledIcon(QString());
    EXPECT_FALSE(fallback.isNull());
    const QPixmap dorvik =
        ListTileDriveIcon::bundledIcon(QStringLiteral("assets/images/provider_icons/dorvik.png"));
    // Different cache keys show that a bundled name gets its own picture and not the fallback.
    EXPECT_NE(dorvik.cacheKey(), fallback.cacheKey());
    // A file path, a web address, a path that climbs out of the folder and a missing bundled name
    // all end at the fallback. Contents are compared, as the fallback may come back as a separate
    // pixmap.
    for (const QString& outside :
         {QStringLiteral("/etc/passwd"), QStringLiteral("https://example.org/x.png"),
          QStringLiteral("assets/images/../../x.png"), QStringLiteral("assets/images/none.png")})
        EXPECT_EQ(ListTileDriveIcon::bundledIcon(outside).toImage(), fallback.toImage())
            << outside.toStdString();
    SharePointAvatar none(QString(), QString(), 15);
    EXPECT_EQ(none.initials(), QStringLiteral("NA"));
    EXPECT_EQ(none.toolTip(), QStringLiteral("Deleted user"));
    // A name of spaces only counts as no name, so the initial and the tooltip come from the mail
    // address. The letter keeps its case: "m", not "M".
    SharePointAvatar mailOnly(QStringLiteral("   "), QStringLiteral("mara@x.de"), 15);
    EXPECT_EQ(mailOnly.initials(), QStringLiteral("m"));
    EXPECT_EQ(mailOnly.toolTip(), QStringLiteral("mara@x.de"));
}

// A library row: its background (the surface colour unless given), a trailing control at its
// right end after the check mark, and a shimmer over it while it stands for a loading row.
TEST(SmallControls, LibraryTileColourTrailingAndLoading) {
    QWidget window;
    setCvTheme(&window, &cvThemeLight());
    auto* rows = new QVBoxLayout(&window);
    DocLibListTile::Options plain;
    plain.title = QStringLiteral("Invoices");
    auto* surface = new DocLibListTile(plain);
    DocLibListTile::Options marked = plain;
    marked.color = QColor(Qt::yellow);
    marked.selected = true;
    // The options are copied into the tile, but this pointer still names the same label, so the
    // test can ask later where the tile has put it.
    marked.trailing = new QLabel(QStringLiteral("trailing"));
    auto* coloured = new DocLibListTile(marked);
    DocLibListTile::Options loading = plain;
    loading.loading = true;
    auto* placeholder = new DocLibListTile(loading);
    for (QWidget* w : {static_cast<QWidget*>(surface), static_cast<QWidget*>(coloured),
                       static_cast<QWidget*>(placeholder)})
        rows->addWidget(w);
    window.resize(400, 300);
    window.show();
    QCoreApplication::processEvents();

    EXPECT_EQ(surface->background(), cvThemeLight().colorScheme.surface);
    // Three pixels in from the top right corner is clear of text and icons, so the pixel shows the
    // painted background and not just the stored colour.
    EXPECT_EQ(surface->grab().toImage().pixelColor(surface->width() - 3, 3),
              cvThemeLight().colorScheme.surface);
    EXPECT_EQ(coloured->background(), QColor(Qt::yellow));
    EXPECT_EQ(coloured->grab().toImage().pixelColor(coloured->width() - 3, 3), QColor(Qt::yellow));
    EXPECT_TRUE(marked.trailing->isVisible());
    EXPECT_TRUE(coloured->isAncestorOf(marked.trailing));
    // The label's origin is mapped into the tile, as it may sit inside an inner widget.
    EXPECT_GT(marked.trailing->mapTo(coloured, QPoint()).x(), coloured->width() / 2);
    EXPECT_FALSE(surface->shimmer());
    ASSERT_TRUE(placeholder->shimmer());
    EXPECT_TRUE(placeholder->shimmer()->loading());
    // The loading row is no lower than a loaded one, so a list does not shrink while it waits.
    EXPECT_GE(placeholder->height(), surface->height());
}

TEST(SmallControls, PaginationAndBottomBarReportPresses) {
    Pagination pages(0, 0);  // no pages: two disabled arrows, no crash
    for (CVButton* b : pages.pageButtons()) EXPECT_FALSE(b->isEnabled());
    int own = 0;
    QList<int> taps;
    CVBottomNavigationBar bar({{QStringLiteral("a"), 0xe145, {}, [&] { ++own; }, {}},
                               {QStringLiteral("b"), 0xe145, {}, [&] { ++own; }, {}}},
                              0);
    QObject::connect(&bar, &CVBottomNavigationBar::tapped, [&](int i) { taps << i; });
    bar.button(0)->click();
    bar.button(1)->click();
    // Both entries' own actions run, but `tapped` is sent only for index 1: index 0 is already the
    // current one. Code that must react to a repeated press needs the entry's own action.
    EXPECT_EQ(own, 2);
    EXPECT_EQ(taps, (QList<int>{1}));
}

// A labelled bottom-bar item shares the free width: its label shrinks to fit down to 12 pixels,
// then fades at its end with the whole label as the button's tooltip; icon items keep their size.
TEST(SmallControls, BottomBarLabelsShrinkThenFade) {
    const QString label = QStringLiteral("Anna Berger - Microsoft SharePoint Online");
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* bar = new CVBottomNavigationBar({{label, 0xe2c7, 0xe5c5, {}, {}},
                                           {QString(), 0xe8b6, {}, {}, QStringLiteral("Search")},
                                           {QString(), 0xe145, {}, {}, QStringLiteral("Add")}},
                                          0);
    column->addWidget(bar);
    CVButton* labelled = bar->button(0);
    QWidget* text = labelled->childWidget();
    ASSERT_TRUE(text);
    // The label's unshrunk width, measured under the font in use, is the yardstick for the widths
    // below.
    const int natural = text->sizeHint().width();
    window.resize(900, 80);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(text->width(), natural);
    EXPECT_TRUE(labelled->toolTip().isEmpty());

    // Room for about nine tenths of it: a smaller font fits, nothing fades.
    text->resize(natural * 9 / 10, text->height());
    EXPECT_TRUE(labelled->toolTip().isEmpty());
    // Half of it: even at 12 pixels it does not fit; it fades and the tooltip names it.
    text->resize(natural / 2, text->height());
    EXPECT_EQ(labelled->toolTip(), label);

    window.resize(260, 80);
    QCoreApplication::processEvents();
    // At 260 pixels the labelled item alone gives way: it is narrower than its hint, ends before
    // the next button, and that button keeps its full width.
    EXPECT_LT(labelled->width(), labelled->sizeHint().width());
    EXPECT_LE(labelled->geometry().right(), bar->button(1)->geometry().left());
    EXPECT_EQ(bar->button(1)->width(), bar->button(1)->sizeHint().width());
    EXPECT_EQ(labelled->toolTip(), label);
    window.grab().save(test::screensDir(QStringLiteral("kit")) +
                       QStringLiteral("/bottom_bar_narrow.png"));
}

}  // namespace
}  // namespace corvanta

// A font scaled by a factor grows or shrinks whether it is given in points or, as from a style
// sheet, in pixels; Qt warned "Point size <= 0" for every pixel font scaled by its point size.
TEST(ScaledFont, PointAndPixelFonts) {
    // A message handler is a plain function pointer, so the lambda cannot capture and the list
    // must be static. It is cleared because it would otherwise keep entries when the test runs
    // again in the same process.
    static QStringList warnings;
    warnings.clear();
    const auto previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
    QFont points;
    points.setPointSizeF(10);
    QFont pixels;
    pixels.setPixelSize(20);
    const QFont larger = corvanta::cv::scaledFont(points, 1.3);
    const QFont wider = corvanta::cv::scaledFont(pixels, 1.25);
    const QFont smaller = corvanta::cv::scaledFont(pixels, 0.01);
    // The former handler is put back before the checks, so messages from here on go to their usual
    // place.
    qInstallMessageHandler(previous);
    // 10 points * 1.3 = 13 and 20 pixels * 1.25 = 25. The tiny factor gives 20 * 0.01 = 0.2, which
    // is raised to 1, because Qt rejects a pixel size of 0 with a warning.
    EXPECT_DOUBLE_EQ(larger.pointSizeF(), 13.0);
    EXPECT_EQ(wider.pixelSize(), 25);
    EXPECT_EQ(smaller.pixelSize(), 1);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}
