// What a user sees answer their clicks, walked with a real mouse on the demo: the toolbar of a
// new tab offers no entries of the listing it covers, an empty folder says that it is empty, the
// search and task-board pages end their toolbar with the whole account avatar, and "Open in
// browser" on a desktop without a browser says so. Pictures under build/screens/end_to_end/.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

#include "end_to_end/real_input_fixture.h"

namespace corvanta::test {
namespace {

class RealInputFeedbackTest : public RealInputTest {
protected:
    // The account menu's avatar is shown whole: nothing of the window around it cuts it.
    bool avatarWhole() const {
        for (const Element& element : program_->tree())
            if (element.role == QLatin1String("push button") &&
                element.name == QLatin1String("Account menu") && !element.rect.isEmpty() &&
                element.visible() == element.rect)
                return true;
        return false;
    }
};

}  // namespace

TEST_F(RealInputFeedbackTest, TheScreensAnswerWhatTheUserDid) {
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    ASSERT_TRUE(click(QStringLiteral("list item"), kInvoices));
    ASSERT_TRUE(waitListed(QStringLiteral("2024"))) << screenText();
    ASSERT_TRUE(shown(QStringLiteral("push button"), QStringLiteral("New folder"))) << screenText();

    // A new tab shows the library chooser: the folder entries of the listing it covers go.
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("New tab")));
    ASSERT_TRUE(shown(QStringLiteral("list item"), QStringLiteral("Finance | Contracts")))
        << screenText();
    EXPECT_TRUE(waitFor(
        [&] {
            return !shown(QStringLiteral("push button"), QStringLiteral("New folder"), 0s) &&
                   !shown(QStringLiteral("push button"), QStringLiteral("Upload"), 0s);
        },
        10s))
        << "the chooser's toolbar offers the covered listing's entries";
    snapshot(QStringLiteral("new-tab-toolbar"));

    // A folder made and opened: it says that it is empty.
    ASSERT_TRUE(click(QStringLiteral("list item"), QStringLiteral("Finance | Contracts")));
    ASSERT_TRUE(waitFor([&] { return !listed().isEmpty(); })) << screenText();
    const QString folder = QStringLiteral("Nothing in here");
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("New folder")));
    ASSERT_TRUE(shown({}, QStringLiteral("Create folder"))) << screenText();
    input().type(folder);
    input().key(QStringLiteral("Return"));
    ASSERT_TRUE(searchListed(folder, true, true)) << screenText();
    // The typed filter has reached the listing before the folder is opened (opening clears it).
    ASSERT_TRUE(waitFor([&] { return listed() == QStringList{folder}; })) << screenText();
    const auto name = nameOf(folder);
    ASSERT_TRUE(name);
    input().click(*name);
    EXPECT_TRUE(shown(QStringLiteral("label"), QStringLiteral("This folder is empty"), 30s))
        << screenText();
    snapshot(QStringLiteral("empty-folder"));

    // The search and the task-board pages end their toolbar with the whole avatar.
    for (const char* page : {"Global search", "Task boards"}) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(click({}, QString::fromLatin1(page))) << screenText();
        EXPECT_TRUE(waitFor([&] { return avatarWhole(); }, 30s)) << screenText();
        snapshot(QStringLiteral("avatar-") + QString::fromLatin1(page).replace(u' ', u'-'));
    }

    // No browser to start on this desktop: "Open in browser" says so instead of doing nothing.
    QFile::remove(home_.filePath(QStringLiteral("profile/bin/xdg-open")));
    for (const char* opener : {"xdg-open", "firefox", "google-chrome", "mozilla", "opera"})
        if (!QStandardPaths::findExecutable(QString::fromLatin1(opener)).isEmpty())
            GTEST_SKIP() << "this desktop has a browser of its own: " << opener;
    test::writeFile(program_->localDisk() + QStringLiteral("/Letter.docx"), "a letter");
    ASSERT_TRUE(click(QStringLiteral("list item"), QStringLiteral("Computer")));
    ASSERT_TRUE(click(QStringLiteral("list item"), program_->localDisk())) << screenText();
    const auto letter = nameOf(QStringLiteral("Letter.docx"));
    ASSERT_TRUE(letter) << screenText();
    input().click(*letter, XInput::Button::right);
    ASSERT_TRUE(chooseFromMenu(QStringLiteral("Open in browser"))) << screenText();
    // It says what to do, and stays long enough to be read.
    const QString noBrowser = QStringLiteral(
        "No browser could be started to show this document. Install a web browser or choose one "
        "as the default browser in your system settings, then try again.");
    EXPECT_TRUE(shown(QStringLiteral("label"), noBrowser, 30s)) << screenText();
    QElapsedTimer noBrowserShown;
    noBrowserShown.start();
    snapshot(QStringLiteral("no-browser"));
    EXPECT_TRUE(waitFor([&] { return !shown(QStringLiteral("label"), noBrowser, 0s); }, 60s));
    EXPECT_GE(noBrowserShown.elapsed(), 8000) << "gone before it could be read";
    EXPECT_TRUE(program_->openedAddresses().isEmpty());

    EXPECT_TRUE(program_->answers(2s));
}

}  // namespace corvanta::test
