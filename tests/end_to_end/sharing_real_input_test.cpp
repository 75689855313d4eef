// The sharing information of a file opened with the real mouse from the item's context menu,
// and a link made there: "Shares", the links tab, "New link", "Copy link"; each copy is confirmed
// and the link is then listed. Then the file's version history, and one version saved through the
// save dialog.
#include <QFileInfo>

#include "end_to_end/real_input_fixture.h"

namespace corvanta::test {

TEST_F(RealInputTest, SharingInformationOpensByMouseAndMakesALink) {
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    ASSERT_TRUE(openInvoicesYear()) << screenText();
    ASSERT_TRUE(waitFor([&] { return listed().size() > 3; })) << screenText();
    const QString file = listed().front();
    const auto place = nameOf(file);
    ASSERT_TRUE(place);

    input().rightClick(*place);
    ASSERT_TRUE(chooseFromMenu(QStringLiteral("Shares"))) << "no menu entry Shares";
    ASSERT_TRUE(click(QStringLiteral("page tab"), QStringLiteral("Links"))) << screenText();
    ASSERT_TRUE(shown(QStringLiteral("push button"), QStringLiteral("New link"))) << screenText();
    snapshot(QStringLiteral("sharing-01-links"));
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("New link")));

    std::optional<QPoint> copy;
    ASSERT_TRUE(waitFor([&] {
        return (copy = dialogButton(QStringLiteral("Copy link"))).has_value();
    })) << screenText();
    snapshot(QStringLiteral("sharing-02-share-dialog"));
    input().click(*copy);
    // The user is told the link is on the clipboard, over whatever dialog is left open.
    EXPECT_TRUE(shown({}, QStringLiteral("Link copied to clipboard"), 30s)) << screenText();

    // The share dialog closes and the links tab lists the new link.
    const auto linkShown = [&] {
        for (const Element& element : program_->tree())
            if (element.name.startsWith(QLatin1String("https://share.test/"))) return true;
        return false;
    };
    ASSERT_TRUE(waitFor(linkShown, 60s)) << screenText();
    EXPECT_FALSE(shown(QStringLiteral("push button"), QStringLiteral("Specific people"), 0s))
        << "the share dialog stayed open";
    snapshot(QStringLiteral("sharing-03-link-listed"));
    // A listed link's own copy button tells so too.
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Copy link"))) << screenText();
    EXPECT_TRUE(shown({}, QStringLiteral("Link copied"), 30s)) << screenText();

    // The same file's version history from its context menu lists its one version.
    // The sharing information is titled "Shares" and closes with "Close".
    EXPECT_TRUE(shown(QStringLiteral("dialog"), QStringLiteral("Shares"))) << screenText();
    const auto close = dialogButton(QStringLiteral("Close"));
    ASSERT_TRUE(close) << screenText();
    input().click(*close);
    ASSERT_TRUE(
        waitFor([&] { return !shown(QStringLiteral("page tab"), QStringLiteral("Links"), 0s); }));
    const auto again = nameOf(file);
    ASSERT_TRUE(again);
    input().rightClick(*again);
    ASSERT_TRUE(chooseFromMenu(QStringLiteral("Version history")))
        << "no menu entry Version history";
    EXPECT_TRUE(shown(QStringLiteral("cell"), QStringLiteral("1.0"))) << screenText();
    snapshot(QStringLiteral("sharing-04-versions"));

    // Its download cell asks where to save; the path typed into the save dialog gets the file.
    ASSERT_TRUE(click(QStringLiteral("cell"), QStringLiteral("Download"))) << screenText();
    const auto nameField = shown(QStringLiteral("text"), QStringLiteral("File name:"));
    ASSERT_TRUE(nameField) << screenText();
    ASSERT_TRUE(focusField(*nameField));
    const QString target = home_.filePath(QStringLiteral("Saved version.pdf"));
    input().key(QStringLiteral("a"), {QStringLiteral("ctrl")});
    input().type(target);
    snapshot(QStringLiteral("sharing-05-save-dialog"));
    input().key(QStringLiteral("Return"));
    EXPECT_TRUE(waitFor([&] { return QFileInfo(target).size() > 0; }, 60s))
        << "the version was not written to " << target.toStdString();
    EXPECT_TRUE(program_->answers(2s));
}

// The bell lists the colleague's mention of the seeded invoice chat; opening it shows the
// document's chat, where "@" offers the organisation's people and Enter sends the answer.
TEST_F(RealInputTest, SharingChatAnswersTheBellsMention) {
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Notifications")));
    const auto mention = shown({}, QStringLiteral("Invoice 2022-0001.pdf"), 30s);
    ASSERT_TRUE(mention) << screenText();
    snapshot(QStringLiteral("chat-01-bell"));
    ASSERT_TRUE(clickAt(*mention));
    const auto field = shown(QStringLiteral("text"), QStringLiteral("Message"), 60s);
    ASSERT_TRUE(field) << screenText();
    const auto holding = [this](const QString& role, const QString& part) {
        std::optional<Element> found;
        waitFor([&] {
            for (const Element& element : program_->tree())
                if (element.role == role && element.name.contains(part)) {
                    found = element;
                    return true;
                }
            return false;
        });
        return found;
    };
    ASSERT_TRUE(holding(QStringLiteral("list item"), QStringLiteral("can you send it?")))
        << "the seeded chat is shown\n"
        << screenText();
    ASSERT_TRUE(focusField(*field));
    input().type(QStringLiteral("@Ben"));
    const auto suggestion = holding(QStringLiteral("list item"), QStringLiteral("Ben Keller"));
    ASSERT_TRUE(suggestion) << screenText();
    snapshot(QStringLiteral("chat-02-suggestions"));
    ASSERT_TRUE(clickAt(*suggestion));
    ASSERT_TRUE(focusField(*field));
    input().key(QStringLiteral("End"), {QStringLiteral("ctrl")});
    input().type(QStringLiteral("sent it this morning"));
    input().key(QStringLiteral("Return"));
    EXPECT_TRUE(holding(QStringLiteral("list item"),
                        QStringLiteral("@ben.keller@demo.test sent it this morning")))
        << screenText();
    snapshot(QStringLiteral("chat-03-sent"));
    EXPECT_TRUE(program_->answers(2s));
}

}  // namespace corvanta::test
