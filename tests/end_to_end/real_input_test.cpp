// The README's demo walked with a real mouse and keyboard on the program's screen: each step
// leaves a picture under build/screens/end_to_end/ and checks what the step should have done
// through the accessibility tree and the demo peers.
#include <QDir>
#include <QFile>

#include "end_to_end/real_input_fixture.h"

namespace corvanta::test {
namespace {

// Steps that wait for wiring still to land; each is turned on with it.
// The toolbar's bell and user menu on wide windows (ToolbarServices::showNotifications, userMenu).
constexpr bool kToolbarBellAndUserMenuWired = false;
// A listing scrolled to its end asks for its next page (directoryHasMoreItems).
constexpr bool kPagingOnScrollWired = false;
// A sign-in started from "+" (add connection) can be used over the modal dialog.
constexpr bool kAddConnectionSignInWired = false;

// The walk signs in through the login form, typed into.
class RealInputWalkTest : public RealInputTest {
protected:
    QString autoLogin() const override { return {}; }
};

TEST_F(RealInputWalkTest, WalksTheDemoWithMouseAndKeys) {
    ASSERT_NO_FATAL_FAILURE(signInByTyping());
    snapshot(QStringLiteral("04-home"));
    EXPECT_TRUE(shown(QStringLiteral("list item"), QStringLiteral("Anna Berger"), 10s))
        << "the drawer does not show the connection";

    // A click on a library in "My libraries" replaces the chooser with the library's listing.
    ASSERT_TRUE(click(QStringLiteral("list item"), kInvoices));
    ASSERT_TRUE(waitListed(QStringLiteral("2024"))) << screenText();
    EXPECT_TRUE(shown(QStringLiteral("page tab"), QStringLiteral("Invoices"), 10s));
    snapshot(QStringLiteral("05-library"));

    // A folder opens by a click on its name; a double click opens it with its first click and
    // the second lands on the listing that follows.
    const auto year = nameOf(QStringLiteral("2024"));
    ASSERT_TRUE(year);
    input().doubleClick(*year);
    ASSERT_TRUE(shown(QStringLiteral("push button"), QStringLiteral("2024"))) << screenText();
    ASSERT_TRUE(waitFor([&] { return listed().size() > 3; })) << screenText();
    input().key(QStringLiteral("Escape"));
    const QStringList files = listed();
    snapshot(QStringLiteral("06-folder"));
    ASSERT_GE(files.size(), 3) << screenText();

    // The selection box selects a row; the toolbar then offers the selection's actions.
    const QString first = files.front();
    const auto box = selectionBoxOf(first);
    ASSERT_TRUE(box);
    input().click(*box);
    ASSERT_TRUE(shown(QStringLiteral("push button"), QStringLiteral("Rename"))) << screenText();
    snapshot(QStringLiteral("07-selected"));
    input().click(*box);
    EXPECT_TRUE(waitFor(
        [&] { return !shown(QStringLiteral("push button"), QStringLiteral("Rename"), 0s); }))
        << "the selection stayed";

    // Rename from the row's context menu: the dialog's field (the name without its extension)
    // typed into.
    const QString renamed = QStringLiteral("Renamed by hand.pdf");
    const auto firstName = nameOf(first);
    ASSERT_TRUE(firstName);
    input().rightClick(*firstName);
    ASSERT_TRUE(chooseFromMenu(QStringLiteral("Rename"))) << "no menu entry Rename";
    ASSERT_TRUE(shown(QStringLiteral("push button"), QStringLiteral("Rename"))) << screenText();
    snapshot(QStringLiteral("08-rename"));
    input().key(QStringLiteral("a"), {QStringLiteral("ctrl")});
    input().type(QStringLiteral("Renamed by hand"));
    input().key(QStringLiteral("Return"));
    ASSERT_TRUE(waitListed(first, false)) << screenText();
    snapshot(QStringLiteral("09-renamed"));
    EXPECT_TRUE(searchListed(renamed)) << screenText();

    // A new folder through the toolbar.
    const QString folder = QStringLiteral("Made by hand");
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("New folder")));
    ASSERT_TRUE(shown({}, QStringLiteral("Create folder"))) << screenText();
    snapshot(QStringLiteral("10-new-folder"));
    input().type(folder);
    input().key(QStringLiteral("Return"));
    EXPECT_TRUE(searchListed(folder)) << screenText();

    // An upload through the file dialog: its name field typed into, "Open", then the upload
    // dialog's "Upload".
    const QString source = home_.filePath(QStringLiteral("Typed upload.txt"));
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("uploaded with the mouse\n");
    }
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Upload")));
    const auto nameField = shown(QStringLiteral("text"), QStringLiteral("File name:"));
    ASSERT_TRUE(nameField) << screenText();
    ASSERT_TRUE(clickAt(*nameField));
    input().type(source);
    snapshot(QStringLiteral("11-file-dialog"));
    input().key(QStringLiteral("Return"));
    ASSERT_TRUE(shown(QStringLiteral("dialog"), QStringLiteral("Upload file"))) << screenText();
    snapshot(QStringLiteral("12-upload-dialog"));
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Upload")));
    // Copy in this tab, paste in a new tab on another library.
    ASSERT_TRUE(searchListed(QStringLiteral("Typed upload.txt"), true, true)) << screenText();
    const auto uploaded = selectionBoxOf(QStringLiteral("Typed upload.txt"));
    ASSERT_TRUE(uploaded);
    input().click(*uploaded);
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Copy"))) << screenText();
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("New tab")));
    ASSERT_TRUE(click(QStringLiteral("list item"), QStringLiteral("Finance | Contracts")))
        << screenText();
    ASSERT_TRUE(waitFor([&] { return !listed().isEmpty(); })) << screenText();
    snapshot(QStringLiteral("13-second-tab"));
    // Pasted with the keys into the listing, which takes the focus with a click on a row.
    const QStringList contracts = listed();
    ASSERT_FALSE(contracts.isEmpty());
    const auto contract = rowPlace(contracts.front());
    ASSERT_TRUE(contract);
    input().click(QPoint(contract->first.right() + 200, contract->first.center().y()));
    input().key(QStringLiteral("v"), {QStringLiteral("ctrl")});
    ASSERT_TRUE(searchListed(QStringLiteral("Typed upload.txt"), true, true)) << screenText();
    snapshot(QStringLiteral("14-pasted"));

    // Delete the pasted copy: the toolbar's "Delete" and the dialog's confirmation.
    const auto pasted = selectionBoxOf(QStringLiteral("Typed upload.txt"));
    ASSERT_TRUE(pasted);
    input().click(*pasted);
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Delete"))) << screenText();
    snapshot(QStringLiteral("15-delete"));
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Delete"))) << screenText();
    ASSERT_TRUE(waitListed(QStringLiteral("Typed upload.txt"), false)) << screenText();

    // The drawer's connections: this computer's drives, then back to the account's tabs.
    ASSERT_TRUE(click(QStringLiteral("list item"), QStringLiteral("Computer")));
    ASSERT_TRUE(shown(QStringLiteral("list"), QStringLiteral("Select Drive"))) << screenText();
    snapshot(QStringLiteral("16-computer"));
    ASSERT_TRUE(click(QStringLiteral("list item"), QStringLiteral("Anna Berger")));
    ASSERT_TRUE(shown(QStringLiteral("page tab"), QStringLiteral("Contracts"))) << screenText();

    // "+" opens the add-connection dialog with the kinds of connection.
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Create new connection")));
    ASSERT_TRUE(shown(QStringLiteral("push button"), QStringLiteral("dorvik Individual Storage")))
        << screenText();
    snapshot(QStringLiteral("17-add-connection"));
    input().key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([&] {
        return !shown(QStringLiteral("push button"), QStringLiteral("dorvik Individual Storage"),
                      0s);
    })) << "the dialog stayed";

    EXPECT_TRUE(program_->answers(2s));
    EXPECT_EQ(program_->close(30s), 0);
}

}  // namespace
}  // namespace corvanta::test
