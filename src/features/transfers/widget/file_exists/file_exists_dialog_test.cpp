/*
 * Exercises the conflict question at three levels: the bolding helper through a table of strings,
 * the dialog built directly, and the prompt run as a task. The prompt yields its answer only after
 * its dialog has ended, so those tests queue the user's actions on zero timers before they start
 * the task. The queued code then finds the open dialog among the application's top-level widgets.
 */
#include "features/transfers/widget/file_exists/file_exists_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "support/test_support.h"

using namespace corvanta;

TEST(FileExistsDialogTest, NamesAreBoldExactlyWhereTheyOccurAndNothingElseIsMarkup) {
    struct Case {
        const char* name;
        QString text;
        QStringList names;
        QString html;
    };
    // Covers names with regular expression characters, names that are themselves markup, a name
    // that begins another, and an empty name, which must neither match nor stop the scan.
    const Case cases[] = {
        {"brackets, plus and dots",
         "In (a+b).[x] is a.b",
         {"(a+b).[x]", "a.b"},
         "In <b>(a+b).[x]</b> is <b>a.b</b>"},
        {"markup in a name stays text",
         "<i>x</i> & y",
         {"<i>x</i>"},
         "<b>&lt;i&gt;x&lt;/i&gt;</b> &amp; y"},
        {"a name inside a longer one", "Docs/Docs2", {"Docs", "Docs2"}, "<b>Docs</b>/<b>Docs2</b>"},
        {"an empty name marks nothing", "abc", {""}, "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(boldNamesIn(c.text, c.names), c.html);
    }
}

TEST(FileExistsDialogTest, AnswersWithTheHighlightedOptionAndOffersAllOnlyForSeveralFiles) {
    // One holder serves both dialogs. The first one changes nothing, so the second also starts
    // from overwrite.
    FileExistsCubit holder(nullptr);
    {
        FileExistsDialog single(holder, {"report (1).pdf", "Docs", false});
        EXPECT_EQ(single.applyToAll(), nullptr);
        EXPECT_TRUE(single.optionButton(FileExistsOption::overwrite)->isChecked());
        EXPECT_EQ(single.answer(), (FileExistsAnswer{FileExistsOption::overwrite, false}));
    }
    FileExistsDialog dialog(holder, {"report (1).pdf", "Docs", true});
    dialog.show();
    ASSERT_NE(dialog.applyToAll(), nullptr);
    // The click has to show up in three places: the holder's state, the checked buttons and the
    // answer.
    dialog.optionButton(FileExistsOption::keepAsCopy)->click();
    dialog.applyToAll()->click();
    EXPECT_EQ(holder.state().selectedOption, FileExistsOption::keepAsCopy);
    EXPECT_TRUE(dialog.optionButton(FileExistsOption::keepAsCopy)->isChecked());
    EXPECT_FALSE(dialog.optionButton(FileExistsOption::overwrite)->isChecked());
    EXPECT_EQ(dialog.answer(), (FileExistsAnswer{FileExistsOption::keepAsCopy, true}));
    // QPixmap::save does not create missing directories, so the path is made first.
    QDir().mkpath(test::buildPath("screens"));
    dialog.grab().save(test::buildPath("screens/file_exists_dialog.png"));
}

TEST(FileExistsDialogTest, ThePromptAnswersOnConfirmAndGivesNoAnswerWhenClosed) {
    FileExistsCubit holder(nullptr);
    FileExistsDialogPrompt prompt;
    for (bool confirm : {true, false}) {
        SCOPED_TRACE(confirm);
        // Captures the flag by value and must be queued before the task starts, since nothing
        // after `runTask` runs until the dialog has ended.
        QTimer::singleShot(0, [confirm] {
            // The list is a copy, so ending a dialog inside the loop does not disturb the
            // iteration. A dialog is a window even when it has a parent, which is why it appears
            // here.
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<FileExistsDialog*>(w);
                if (!d || !d->isVisible()) continue;
                if (confirm)
                    d->confirmButton()->click();
                else
                    d->reject();
            }
        });
        const auto answer = test::runTask(prompt.ask(holder, {"a.txt", "Docs", false}));
        EXPECT_EQ(answer.has_value(), confirm);
    }
}

// The prompt's question over the window: a press beside it answers nothing and leaves it open,
// so a misclick skips no file; Confirm then answers with the option chosen.
TEST(FileExistsDialogTest, APressBesideTheQuestionLeavesItOpen) {
    QWidget window;
    window.setGeometry(100, 100, 900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    FileExistsCubit holder(nullptr);
    FileExistsDialogPrompt prompt([&window] { return &window; });
    // Both flags start at the value that fails the test, so a timer that never fires cannot pass
    // unnoticed.
    bool closedByPress = true;
    bool stayed = false;
    QTimer::singleShot(0, [&] {
        // The point lies 5 pixels in from the window's top left corner, converted to screen
        // coordinates.
        closedByPress = CorvantaDialog::pressedOutside(window.mapToGlobal(QPoint(5, 5)));
        // After the close a press would have queued.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<FileExistsDialog*>(w); d && d->isVisible()) {
                    stayed = true;
                    // Choosing an option other than the initial overwrite shows that the answer
                    // carries the choice made after the press.
                    d->optionButton(FileExistsOption::keepAsCopy)->click();
                    d->confirmButton()->click();
                }
        });
    });
    const auto answer = test::runTask(prompt.ask(holder, {"a.txt", "Docs", false}));
    EXPECT_FALSE(closedByPress);
    EXPECT_TRUE(stayed);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, (FileExistsAnswer{FileExistsOption::keepAsCopy, false}));
}
