/*
 * Runs the dialog's ask() once for each way it can end and compares the awaited value. The reply
 * is queued before ask() starts and is carried out by the event loop that turns while the task is
 * awaited.
 */
#include "features/workspace_sync/widget/copy_workspace_changed_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "support/test_support.h"
#include "utils/localization.h"

using namespace corvanta;
using corvanta::test::runTask;

namespace {

// Answers the open dialog once it shows, by a button or by closing it.
void answerWith(const char* button) {
    QTimer::singleShot(0, [button] {
        auto* dialog = qApp->findChild<CopyWorkspaceChangedDialog*>();
        // The dialog is a child of the window passed to ask(), not of qApp, so it is found among
        // the top-level widgets.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!dialog) dialog = qobject_cast<CopyWorkspaceChangedDialog*>(top);
        }
        ASSERT_TRUE(dialog);
        if (!button) {
            // reject() leaves answer_ unset, which ask() has to report as none and not as the
            // false of the keep button.
            dialog->reject();
            return;
        }
        auto* target = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_TRUE(target);
        EXPECT_FALSE(target->accessibleName().isEmpty());
        const QString folder = qEnvironmentVariable("CORVANTA_BUILD_DIR") + "/screens";
        QDir().mkpath(folder);
        dialog->grab().save(folder + "/copy_workspace_changed_dialog.png");
        target->click();
    });
}

}  // namespace

TEST(CopyWorkspaceChangedDialog, AnswersAdoptKeepOrNothing) {
    Localization::instance().load(QStringLiteral("en"));
    QWidget window;
    window.resize(800, 600);
    window.show();
    struct Case {
        const char* button;
        std::optional<bool> answer;
    };
    for (const Case& c : {Case{"applyConfiguration", true}, Case{"keepCurrentConfiguration", false},
                          Case{nullptr, std::nullopt}}) {
        SCOPED_TRACE(c.button ? c.button : "closed");
        answerWith(c.button);
        EXPECT_EQ(runTask(CopyWorkspaceChangedDialog::ask(&window)), c.answer);
    }
}
