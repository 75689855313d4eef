// The README's demo walked with a real mouse and keyboard on the program's screen: each step
// leaves a picture under build/screens/end_to_end/ and checks what the step should have done
// through the accessibility tree and the demo peers.
#include <QDir>
#include <QFile>
#include <QThread>
#include <QUrl>
#include <algorithm>

#include "end_to_end/real_input_fixture.h"

namespace corvanta::test {
namespace {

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
    EXPECT_TRUE(waitFor([&] {
        return !shown(QStringLiteral("push button"), QStringLiteral("Rename"), 0s);
    })) << "the selection stayed";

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
    ASSERT_TRUE(focusField(*nameField));
    input().type(source);
    snapshot(QStringLiteral("11-file-dialog"));
    input().key(QStringLiteral("Return"));
    ASSERT_TRUE(shown(QStringLiteral("dialog"), QStringLiteral("Upload file"))) << screenText();
    snapshot(QStringLiteral("12-upload-dialog"));
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Upload")));
    // Copy in this tab, paste in a new tab on another library.
    ASSERT_TRUE(searchListed(QStringLiteral("Typed upload.txt"), true, true)) << screenText();
    // The listing may be redrawn once more as the upload ends: the row is looked for until it
    // stands still in the tree.
    std::optional<QPoint> uploaded;
    ASSERT_TRUE(waitFor([&] {
        return (uploaded = selectionBoxOf(QStringLiteral("Typed upload.txt"))).has_value();
    })) << screenText();
    input().click(*uploaded);
    ASSERT_TRUE(clickToolbar(QStringLiteral("Copy"))) << screenText();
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
    ASSERT_TRUE(deleteSelectedByToolbar(QStringLiteral("15-delete"))) << screenText();
    ASSERT_TRUE(waitListed(QStringLiteral("Typed upload.txt"), false)) << screenText();

    // The drawer's connections: this computer's drives, then back to the account's tabs.
    test::writeFile(program_->localDisk() + QStringLiteral("/Letter.docx"), "a letter");
    ASSERT_TRUE(click(QStringLiteral("list item"), QStringLiteral("Computer")));
    ASSERT_TRUE(shown(QStringLiteral("list"), QStringLiteral("Select Drive"))) << screenText();
    snapshot(QStringLiteral("16-computer"));
    // A Word document of the drive "Open in browser": the backend's preview page of it goes to
    // the desktop's browser.
    ASSERT_TRUE(click(QStringLiteral("list item"), program_->localDisk())) << screenText();
    const auto letter = nameOf(QStringLiteral("Letter.docx"));
    ASSERT_TRUE(letter) << screenText();
    input().click(*letter, XInput::Button::right);
    ASSERT_TRUE(chooseFromMenu(QStringLiteral("Open in browser"))) << screenText();
    const QString preview = peers_->text("backend") +
                            QStringLiteral("/OnlyOfficePreview/api/DMS/OpenOnlyOfficePreview/");
    EXPECT_TRUE(waitFor([&] {
        const QStringList opened = program_->openedAddresses();
        return !opened.isEmpty() && opened.back().startsWith(preview);
    })) << program_->openedAddresses().join(u' ').toStdString();
    // Its properties, opened by a click on its name, load that page in their preview.
    const auto pagesLoaded = [&] {
        int pages = 0;
        const nlohmann::json requests = peers_->call(peers_->text("backend") + "/requests");
        for (const auto& request : requests)
            if (request.value("previewPage", false)) ++pages;
        return pages;
    };
    const int pagesBefore = pagesLoaded();
    input().click(*letter);
    ASSERT_TRUE(shown(QStringLiteral("dialog"), QStringLiteral("Properties"), 60s)) << screenText();
    EXPECT_TRUE(waitFor([&] { return pagesLoaded() > pagesBefore; }, 60s));
    settled();
    snapshot(QStringLiteral("16b-local-preview"));
    ASSERT_TRUE(pressDialogButton(QStringLiteral("Close"))) << screenText();
    ASSERT_TRUE(click(QStringLiteral("list item"), QStringLiteral("Anna Berger")));
    ASSERT_TRUE(shown(QStringLiteral("page tab"), QStringLiteral("Contracts"))) << screenText();

    // The drawer's edge dragged to the right widens it.
    const auto drawer = shown({}, QStringLiteral("Navigation"));
    const auto edge = shown({}, QStringLiteral("Resize the drawer"));
    ASSERT_TRUE(drawer && edge) << screenText();
    input().drag(edge->rect.center(), edge->rect.center() + QPoint(80, 0));
    EXPECT_TRUE(waitFor([&] {
        const auto now = shown({}, QStringLiteral("Navigation"), 0s);
        return now && now->rect.width() > drawer->rect.width() + 40;
    })) << "the drawer kept its width";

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

    // Every shown element of that role and name, left to right.
    const auto allShown = [&](const QString& role, const QString& name) {
        QList<Element> out;
        for (const Element& element : program_->tree())
            if ((role.isEmpty() || element.role == role) && element.name == name &&
                !element.visible().isEmpty())
                out << element;
        std::sort(out.begin(), out.end(),
                  [](const Element& a, const Element& b) { return a.rect.left() < b.rect.left(); });
        return out;
    };

    // The listing, its search emptied, as tiles sorted by size through the tile header; the
    // direction reverses them.
    ASSERT_TRUE(click(QStringLiteral("text"), QStringLiteral("Search in this folder")));
    input().key(QStringLiteral("a"), {QStringLiteral("ctrl")});
    input().key(QStringLiteral("BackSpace"));
    ASSERT_TRUE(waitFor([&] { return listed().size() > 1; })) << screenText();
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("View"))) << screenText();
    ASSERT_TRUE(chooseFromMenu(QStringLiteral("Tileview"))) << screenText();
    const auto tiles = [&] {
        QStringList out;
        for (const Element& element : program_->tree())
            if (element.role == QLatin1String("list") && element.name == QLatin1String("Tileview"))
                for (const AtSpiClient::Node& tile : client_.children(element.node))
                    out << client_.name(tile);
        return out;
    };
    ASSERT_TRUE(waitFor([&] { return tiles().size() > 1; })) << screenText();
    // By size (the captions show the sizes), then by name, which the direction turns round.
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Sort"))) << screenText();
    ASSERT_TRUE(chooseFromMenu(QStringLiteral("Size"))) << screenText();
    ASSERT_TRUE(waitFor([&] { return screen_.popups().isEmpty(); })) << screenText();
    settled();
    snapshot(QStringLiteral("18-tiles-by-size"));
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Sort"))) << screenText();
    ASSERT_TRUE(chooseFromMenu(QStringLiteral("File name"))) << screenText();
    const auto ordered = [&](bool descending) {
        const QStringList shownTiles = tiles();
        if (shownTiles.size() < 2) return false;
        for (qsizetype i = 1; i < shownTiles.size(); ++i)
            if ((QString::localeAwareCompare(shownTiles[i - 1], shownTiles[i]) > 0) != descending)
                return false;
        return true;
    };
    ASSERT_TRUE(waitFor([&] { return ordered(false); })) << tiles().join(u',').toStdString();
    const QString firstUp = tiles().front();
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("ASC"))) << screenText();
    ASSERT_TRUE(shown(QStringLiteral("push button"), QStringLiteral("DESC"))) << screenText();
    EXPECT_TRUE(waitFor([&] { return ordered(true) && tiles().front() != firstUp; }))
        << tiles().join(u',').toStdString();

    // Split view on a window of 1000 pixels, with the drawer and the transfers panel beside the
    // tabs: both panes show, the new one with its own library.
    const auto window = shown({}, QStringLiteral("Navigation"));
    ASSERT_TRUE(window) << screenText();
    ASSERT_TRUE(input().resizeWindowAt(window->rect.center(), 1000));
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Split view"))) << screenText();
    ASSERT_TRUE(waitFor([&] {
        return allShown(QStringLiteral("page tab"), QStringLiteral("New")).size() == 1;
    })) << screenText();
    ASSERT_TRUE(click(QStringLiteral("list item"), kInvoices)) << screenText();
    // The first pane keeps its tiles, the second lists its library.
    EXPECT_TRUE(waitFor([&] {
        return allShown(QStringLiteral("list"), QStringLiteral("Tileview")).size() == 1 &&
               allShown(QStringLiteral("list"), QStringLiteral("Folder content")).size() == 1;
    })) << "one of the two panes is not shown: "
        << screenText();
    snapshot(QStringLiteral("19-split-view-1000"));

    // A tile of the first pane dragged over the second pane's open tab: no drop is possible
    // there and resting on it changes nothing (the first pane stays the active one, outlined);
    // letting go on it drops nothing.
    const auto outline = [&] { return shown({}, QStringLiteral("Active pane"), 0s); };
    const auto secondOpen = allShown(QStringLiteral("page tab"), QStringLiteral("Invoices"));
    ASSERT_EQ(secondOpen.size(), 1) << screenText();
    std::optional<QRect> tile;
    ASSERT_TRUE(waitFor([&] {
        for (const Element& element : program_->tree())
            if (element.role == QLatin1String("list") && element.name == QLatin1String("Tileview"))
                for (const AtSpiClient::Node& node : client_.children(element.node))
                    if (client_.name(node).endsWith(QLatin1String(".pdf"))) {
                        tile = client_.extents(node);
                        return element.rect.contains(tile->center());
                    }
        return false;
    })) << screenText();
    const QStringList invoicesBefore = listed();
    input().move(tile->center());
    input().press(XInput::Button::left);
    settled();
    for (int i = 1; i <= 20; ++i) {
        input().move(tile->center() + (secondOpen[0].rect.center() - tile->center()) * i / 20);
        QThread::msleep(30);
    }
    input().move(secondOpen[0].rect.center() + QPoint(3, 0));
    QElapsedTimer resting;
    resting.start();
    // The press in the first pane made it the active one; resting twice the delay of a tab on
    // the second pane's open tab leaves it so.
    EXPECT_TRUE(waitFor(
        [&] {
            const auto frame = outline();
            return resting.elapsed() > 1500 && frame &&
                   frame->rect.center().x() < secondOpen[0].rect.left();
        },
        10s))
        << "the open tab of the other pane took the drag";
    snapshot(QStringLiteral("19b-drag-over-open-tab"));
    input().release(XInput::Button::left);
    settled();
    EXPECT_FALSE(dialogButton(QStringLiteral("Cut"))) << "a drop on a tab asked to paste";
    EXPECT_EQ(listed(), invoicesBefore) << "a drop on a tab changed the listing";

    // The transfers panel's edge dragged to the left widens it.
    const auto panel = shown({}, QStringLiteral("Upload status"));
    const auto edges = allShown({}, QStringLiteral("Resize the drawer"));
    ASSERT_TRUE(panel && !edges.isEmpty()) << screenText();
    ASSERT_GT(edges.back().rect.left(), panel->rect.left() - 10) << "no handle on the panel";
    input().drag(edges.back().rect.center(), edges.back().rect.center() - QPoint(60, 0));
    EXPECT_TRUE(waitFor([&] {
        const auto now = shown({}, QStringLiteral("Upload status"), 0s);
        return now && now->rect.width() > panel->rect.width() + 30;
    })) << "the transfers panel kept its width";
    snapshot(QStringLiteral("20-side-panel-resized"));

    // Narrower than a tablet, the transfers open as a drawer over a shaded page; a click on the
    // shade closes it.
    ASSERT_TRUE(input().resizeWindowAt(window->rect.center(), 700));
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Upload files")))
        << screenText();
    const auto shade = shown({}, QStringLiteral("Close drawer"));
    ASSERT_TRUE(shade) << screenText();
    const auto transfers = shown({}, QStringLiteral("Upload status"));
    ASSERT_TRUE(transfers) << screenText();
    EXPECT_LT(shade->rect.left(), transfers->rect.left() - 100) << "no shade beside the drawer";
    snapshot(QStringLiteral("21-transfers-drawer-narrow"));
    input().click(QPoint(shade->rect.left() + 30, shade->rect.center().y()));
    EXPECT_TRUE(waitFor([&] { return !shown({}, QStringLiteral("Close drawer"), 0s); }))
        << "the drawer stayed open";

    EXPECT_TRUE(program_->answers(2s));
    EXPECT_EQ(program_->close(30s), 0);
}

// A folder of 2,000 items scrolled to its end with the wheel: the next pages arrive.
TEST_F(SignedInTest, ScrollingALongFolderToItsEndLoadsTheNextPages) {
    ASSERT_NO_FATAL_FAILURE(signedIn());
    ASSERT_TRUE(click(QStringLiteral("list item"), QStringLiteral("Projects | Documents")));
    ASSERT_TRUE(waitListed(QStringLiteral("Scans"))) << screenText();
    const auto scans = nameOf(QStringLiteral("Scans"));
    ASSERT_TRUE(scans);
    input().click(*scans);
    ASSERT_TRUE(waitListed(QStringLiteral("Scan 00001.txt"))) << screenText();
    const auto list = shown(QStringLiteral("list"), QStringLiteral("Folder content"));
    ASSERT_TRUE(list);
    // Turned until the last row shows; the wait runs out only when a minute of turning moves
    // the listing no further (a slow machine takes long, a stuck listing stays).
    QString lastShown;
    bool end = false;
    for (;;) {
        const QString before = lastShown;
        const bool moved = waitFor(
            [&] {
                input().wheel(list->rect.center(), 40);
                // The rows in view: the listing holds every row loaded, most out of view.
                QStringList now;
                const QList<Element> all = program_->tree();
                for (const Element& element : all)
                    if (element.role == QLatin1String("list item") && element.parent >= 0 &&
                        all[element.parent].name == QLatin1String("Folder content") &&
                        !element.visible().isEmpty())
                        now << element.name;
                end = now.contains(QStringLiteral("Scan 02000.txt"));
                if (!now.isEmpty()) lastShown = now.back();
                return end || lastShown != before;
            },
            60s);
        if (end || !moved) break;
    }
    EXPECT_TRUE(end) << "the last page never came; the last row in view: "
                     << lastShown.toStdString();
    snapshot(QStringLiteral("end-of-scans"));
}

// On a wide window the toolbar's bell opens the notifications and the user menu offers the
// account's entries.
TEST_F(SignedInTest, BellAndUserMenuOpenOnAWideWindow) {
    ASSERT_NO_FATAL_FAILURE(signedIn());
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Notifications")));
    EXPECT_TRUE(waitFor([&] {
        for (const Element& element : program_->tree())
            if (element.name == QLatin1String("Notifications") &&
                element.role != QLatin1String("push button"))
                return true;
        return false;
    })) << screenText();
    snapshot(QStringLiteral("bell"));
    input().key(QStringLiteral("Escape"));
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Account menu")))
        << screenText();
    // "More settings" is an entry of the menu's "Settings".
    ASSERT_TRUE(chooseFromMenu(QStringLiteral("Settings"))) << screenText();
    ASSERT_TRUE(openSubMenu()) << screenText();
    // The menu and its sub-menu as drawn on the screen: rounded corners, the theme selector's
    // whole labels, "Settings" on the highlight while its sub-menu is open.
    ASSERT_TRUE(program_->answers(2s));
    snapshot(QStringLiteral("account-menu"));
    ASSERT_TRUE(chooseFromMenu(QStringLiteral("More settings"))) << screenText();
    EXPECT_TRUE(shown(QStringLiteral("label"), QStringLiteral("More settings"))) << screenText();
    snapshot(QStringLiteral("more-settings"));
    EXPECT_TRUE(program_->answers(2s));
}

// "+" adds the individual storage with the host code; an item of its recycle bin comes back
// with restore, and a folder of it found by the search opens at that folder. Then "+" adds Google
// Drive and a DRACOON server, each signed in on its own page, and a file of the Drive is pasted
// into the room.
TEST_F(SignedInTest, IndividualStorageRestoresFromItsRecycleBin) {
    ASSERT_NO_FATAL_FAILURE(signedIn());
    ASSERT_TRUE(enterIndividualStorageHostCode()) << screenText();
    // The sign-in page opens over the dialog, whose controls wait for it; Escape leaves it.
    ASSERT_TRUE(click(QStringLiteral("push button"),
                      QStringLiteral("Sign in with Microsoft, Google or Apple"), 60s))
        << screenText();
    ASSERT_TRUE(shown({}, QStringLiteral("Sign-in web page"))) << screenText();
    snapshot(QStringLiteral("storage-web-sign-in"));
    input().key(QStringLiteral("Escape"));
    // Back in the dialog: the account's name and password typed into the sign-in page.
    ASSERT_TRUE(signInToIndividualStorageByPassword()) << screenText();
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Recycle bin")))
        << screenText();
    // The bin's row, restored by its button in the last column.
    const auto offer = shown({}, QStringLiteral("Old offer.pdf"));
    const auto bin = shown(QStringLiteral("table"), QStringLiteral("Recycle bin"));
    ASSERT_TRUE(offer && bin) << screenText();
    snapshot(QStringLiteral("recycle-bin"));
    input().click(QPoint(bin->rect.right() - 30, offer->rect.center().y()));
    // It leaves the bin and comes back in the listing behind it.
    EXPECT_TRUE(waitFor([&] {
        for (const Element& element : program_->tree())
            if (element.name == QLatin1String("Old offer.pdf") &&
                bin->rect.contains(element.rect.center()))
                return false;
        return true;
    })) << screenText();
    EXPECT_TRUE(waitListed(QStringLiteral("Old offer.pdf"))) << screenText();
    snapshot(QStringLiteral("restored"));

    // The bin closed, the storage's folder found by "Global search" opens at that folder (its
    // name shows as the last crumb of the listing's path).
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Close"))) << screenText();
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Global search")));
    const auto query = shown(QStringLiteral("text"), QStringLiteral("Global search"));
    ASSERT_TRUE(query && focusField(*query)) << screenText();
    input().type(QStringLiteral("Budget"));
    // The Graph library's folder of that name comes first; the storage's is the lower one.
    std::optional<Element> storageHit;
    ASSERT_TRUE(waitFor([&] {
        int found = 0;
        for (const Element& e : program_->tree())
            if (e.role == QLatin1String("cell") && e.name == QLatin1String("Budget.xlsx") &&
                ++found == 2)
                storageHit = e;
        return found == 2;
    })) << screenText();
    snapshot(QStringLiteral("storage-folder-hit"));
    // The hit's name, above the crumbs of its path (a crumb opens that folder instead).
    input().click(QPoint(storageHit->rect.left() + 24, storageHit->rect.top() + 12));
    ASSERT_TRUE(shown(QStringLiteral("push button"), QStringLiteral("Budget.xlsx")))
        << screenText();
    EXPECT_TRUE(shown(QStringLiteral("push button"), QStringLiteral("Odd names"))) << screenText();
    snapshot(QStringLiteral("storage-folder-opened"));

    // "+" adds Google Drive, the account typed into its sign-in page: "My Drive" lists its
    // folders.
    ASSERT_TRUE(addGoogleDrive()) << screenText();
    snapshot(QStringLiteral("drive-listed"));
    // A file of the Drive copied for the DRACOON room below.
    const QString notes = QStringLiteral("Meeting notes.txt");
    std::optional<QPoint> notesBox;
    ASSERT_TRUE(waitFor([&] { return (notesBox = selectionBoxOf(notes)).has_value(); }))
        << screenText();
    input().click(*notesBox);
    ASSERT_TRUE(clickToolbar(QStringLiteral("Copy"))) << screenText();

    // "+" adds the DRACOON server by its host, signed in on its own page: the room lists its
    // folders.
    ASSERT_TRUE(addDracoon()) << screenText();
    snapshot(QStringLiteral("dracoon-listed"));

    // The Drive's file pasted with the keys into a folder of the room: it is downloaded from
    // one service and uploaded to the other.
    const auto customer = nameOf(QStringLiteral("Nordwind GmbH"));
    ASSERT_TRUE(customer) << screenText();
    input().click(*customer);
    ASSERT_TRUE(waitListed(QStringLiteral("Signed contract.pdf"))) << screenText();
    const auto contract = rowPlace(QStringLiteral("Signed contract.pdf"));
    ASSERT_TRUE(contract) << screenText();
    input().click(QPoint(contract->first.right() + 200, contract->first.center().y()));
    input().key(QStringLiteral("v"), {QStringLiteral("ctrl")});
    ASSERT_TRUE(waitListed(notes)) << screenText();
    snapshot(QStringLiteral("drive-file-in-dracoon"));
    // The demo stopped and started again: the room's folder, listed anew, still holds it.
    peers_->stop();
    peers_ = std::make_unique<DemoPeers>(home_.path(), autoLogin());
    ASSERT_TRUE(click(QStringLiteral("push button"),
                      QStringLiteral("Customer exchange | Customer exchange"), 60s))
        << screenText();
    ASSERT_TRUE(waitListed(notes, false)) << screenText();
    const auto again = [&] { return nameOf(QStringLiteral("Nordwind GmbH")); };
    ASSERT_TRUE(waitFor([&] { return again().has_value(); }, 60s)) << screenText();
    input().click(*again());
    EXPECT_TRUE(waitListed(notes)) << screenText();
    snapshot(QStringLiteral("drive-file-in-dracoon-after-restart"));
    EXPECT_TRUE(program_->answers(2s));
}

// A local file renamed in the program, then copied with the keys and pasted into a library, is
// pasted under its new name: the listing and the clipboard hold it by its new path. A file that
// is gone from the disk when its copy is pasted ends in a failed card that says what failed,
// where to and why.
TEST_F(RealInputTest, ARenamedLocalFileIsPastedUnderItsNewName) {
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    const QString disk = program_->localDisk();
    test::writeFile(disk + QStringLiteral("/Contract 001.pdf"), "%PDF-1.4 contract");
    test::writeFile(disk + QStringLiteral("/Gone soon.txt"), "leaves the disk");
    ASSERT_TRUE(click(QStringLiteral("list item"), QStringLiteral("Computer")));
    ASSERT_TRUE(click(QStringLiteral("list item"), disk)) << screenText();
    ASSERT_TRUE(waitListed(QStringLiteral("Contract 001.pdf"))) << screenText();

    // Renamed from the row's menu, then selected by its box and copied with the keys.
    const auto name = nameOf(QStringLiteral("Contract 001.pdf"));
    ASSERT_TRUE(name);
    input().rightClick(*name);
    ASSERT_TRUE(chooseFromMenu(QStringLiteral("Rename"))) << screenText();
    ASSERT_TRUE(shown(QStringLiteral("push button"), QStringLiteral("Rename"))) << screenText();
    input().key(QStringLiteral("a"), {QStringLiteral("ctrl")});
    input().type(QStringLiteral("Contract 002"));
    input().key(QStringLiteral("Return"));
    const QString renamed = QStringLiteral("Contract 002.pdf");
    ASSERT_TRUE(waitListed(renamed)) << screenText();
    std::optional<QPoint> box;
    ASSERT_TRUE(waitFor([&] { return (box = selectionBoxOf(renamed)).has_value(); }));
    input().click(*box);
    input().key(QStringLiteral("c"), {QStringLiteral("ctrl")});
    snapshot(QStringLiteral("renamed-local-copied"));

    // Pasted with the keys into the library "Finance | Invoices".
    const auto pasteIntoInvoices = [&] {
        if (!click(QStringLiteral("list item"), QStringLiteral("Anna Berger"))) return false;
        // The first time the tab offers its libraries; later it shows "Invoices" again.
        if (!waitFor([&] {
                return shown(QStringLiteral("list item"), kInvoices, 0s) ||
                       listed().contains(QStringLiteral("2024"));
            }))
            return false;
        if (!listed().contains(QStringLiteral("2024")) &&
            !click(QStringLiteral("list item"), kInvoices))
            return false;
        if (!waitListed(QStringLiteral("2024"))) return false;
        const auto row = rowPlace(QStringLiteral("2024"));
        if (!row) return false;
        input().click(QPoint(row->first.right() + 200, row->first.center().y()));
        input().key(QStringLiteral("v"), {QStringLiteral("ctrl")});
        return true;
    };
    ASSERT_TRUE(pasteIntoInvoices()) << screenText();
    EXPECT_TRUE(waitListed(renamed)) << screenText();
    snapshot(QStringLiteral("renamed-local-pasted"));
    EXPECT_FALSE(shown({}, QStringLiteral("Failed"), 2s)) << screenText();

    // A copy whose file left the disk before the paste: its card is a failed one. The computer's
    // tab still shows the drive.
    ASSERT_TRUE(click(QStringLiteral("list item"), QStringLiteral("Computer")));
    ASSERT_TRUE(waitListed(QStringLiteral("Gone soon.txt"))) << screenText();
    ASSERT_TRUE(waitFor(
        [&] { return (box = selectionBoxOf(QStringLiteral("Gone soon.txt"))).has_value(); }));
    input().click(*box);
    input().key(QStringLiteral("c"), {QStringLiteral("ctrl")});
    ASSERT_TRUE(QFile::remove(disk + QStringLiteral("/Gone soon.txt")));
    ASSERT_TRUE(pasteIntoInvoices()) << screenText();
    std::optional<Element> card;
    ASSERT_TRUE(waitFor([&] {
        for (const Element& element : client_.shown(program_->app()))
            if (element.role == QLatin1String("list item") &&
                element.name.contains(QLatin1String("Gone soon.txt")))
                card = element;
        return card.has_value() && card->name.contains(QLatin1String("Could not copy"));
    })) << screenText();
    snapshot(QStringLiteral("failed-paste-card"));
    EXPECT_TRUE(card->name.contains(QLatin1String("Invoices"))) << card->name.toStdString();
    EXPECT_FALSE(card->name.contains(QLatin1String("Pasting"))) << card->name.toStdString();
    EXPECT_FALSE(card->name.contains(QLatin1String("Unknown error"))) << card->name.toStdString();
    EXPECT_FALSE(shown({}, QStringLiteral("No uploads"), 0s)) << screenText();
    EXPECT_TRUE(program_->answers(2s));
}

// A copy pasted into its own folder meets its name: "Cancel" and "Confirm" in the conflict
// question end the paste ("Operation canceled by user") and close the question; the folder keeps
// its file.
// A quick-setup link handed to the running program opens "+" on the individual storage with the
// link's host code, checked at once: its sign-in choices show without any input.
TEST_F(RealInputTest, AQuickSetupLinkChecksItsHostCodeAtOnce) {
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    const QString link = QStringLiteral("corvanta://quicksetup_firstconnection?host=") +
                         QString::fromLatin1(QUrl::toPercentEncoding(peers_->text("hostCode")));
    ASSERT_TRUE(program_->startAgainWith(link, 30s)) << "the second start ended";
    ASSERT_TRUE(shown(QStringLiteral("push button"),
                      QStringLiteral("Sign in with Username and Password"), 60s))
        << screenText();
    EXPECT_TRUE(shown(QStringLiteral("push button"),
                      QStringLiteral("Sign in with Microsoft, Google or Apple"), 0s))
        << screenText();
    EXPECT_FALSE(shown(QStringLiteral("push button"), QStringLiteral("Check host code"), 0s))
        << "no check left for the user to ask for\n"
        << screenText();
    snapshot(QStringLiteral("quick-setup-checked"));
    ASSERT_TRUE(program_->answers(2s));
}

// A copy pasted into its own folder meets its name: a press beside the conflict question leaves
// it open, "Cancel" and "Confirm" in it end the paste ("Operation canceled by user") and close the
// question; the folder keeps its file.
TEST_F(SignedInTest, ACancelledNameConflictClosesItsQuestion) {
    ASSERT_NO_FATAL_FAILURE(signedIn());
    ASSERT_TRUE(openInvoices2024(QStringLiteral("Invoice 2024-0003.pdf"))) << screenText();
    const auto box = selectionBoxOf(QStringLiteral("Invoice 2024-0003.pdf"));
    ASSERT_TRUE(box);
    input().click(*box);
    ASSERT_TRUE(clickToolbar(QStringLiteral("Copy"))) << screenText();
    // Pasted with the keys into the listing, which takes the focus with a click on a row.
    const auto pasteInto = [&] {
        const auto row = rowPlace(QStringLiteral("Invoice 2024-0003.pdf"));
        if (!row) return false;
        input().click(QPoint(row->first.right() + 200, row->first.center().y()));
        input().key(QStringLiteral("v"), {QStringLiteral("ctrl")});
        return true;
    };
    ASSERT_TRUE(pasteInto()) << screenText();
    // The question, answered by mouse: the option "Cancel", then "Confirm". A press beside it
    // first answers nothing: the question stays for them.
    const auto question = shown({}, QStringLiteral("file_exists_dialog"));
    ASSERT_TRUE(question) << screenText();
    snapshot(QStringLiteral("conflict"));
    input().click(QPoint(question->rect.left() - 40, question->rect.center().y()));
    ASSERT_TRUE(click(QStringLiteral("check box"), QStringLiteral("Cancel"))) << screenText();
    std::optional<QPoint> confirm;
    ASSERT_TRUE(waitFor([&] {
        return (confirm = dialogButton(QStringLiteral("Confirm"))).has_value();
    })) << screenText();
    input().click(*confirm);
    EXPECT_TRUE(waitFor([&] { return !shown({}, QStringLiteral("file_exists_dialog"), 0s); }, 10s))
        << "the question stayed open";
    EXPECT_TRUE(program_->answers(2s));
    // Escape on a question asked again closes it as well.
    ASSERT_TRUE(pasteInto()) << screenText();
    ASSERT_TRUE(shown({}, QStringLiteral("file_exists_dialog"))) << screenText();
    input().key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([&] { return !shown({}, QStringLiteral("file_exists_dialog"), 0s); }, 10s))
        << "Escape left the question open";
    snapshot(QStringLiteral("conflict-cancelled"));
    EXPECT_TRUE(searchListed(QStringLiteral("Invoice 2024-0003.pdf")));
    EXPECT_TRUE(program_->answers(2s));
}

// Input at the wrong moment: clicks on a row whose item is going, a double click while a folder
// lists, presses while the page switches, a dialog closed twice. Nothing crashes and nothing is
// lost.
TEST_F(SignedInTest, BadInputLeavesTheProgramWhole) {
    ASSERT_NO_FATAL_FAILURE(signedIn());

    // Presses while the page switches: the library's row clicked again and again as its
    // listing replaces the chooser, then the connections switched back and forth.
    const auto library = shown(QStringLiteral("list item"), kInvoices);
    ASSERT_TRUE(library);
    const auto account = accountConnection();
    ASSERT_TRUE(account) << screenText();
    // Four presses in quick succession: two double clicks.
    for (int i = 0; i < 2; ++i) input().doubleClick(library->rect.center());
    for (const QString& name :
         {QStringLiteral("Computer"), account->name, QStringLiteral("Computer"), account->name})
        ASSERT_TRUE(click(QStringLiteral("list item"), name, 10s, XInput::Button::left));
    ASSERT_TRUE(program_->answers(2s));
    ASSERT_TRUE(shown(QStringLiteral("page tab"), QStringLiteral("Invoices"))) << screenText();
    ASSERT_TRUE(waitListed(QStringLiteral("2024"))) << screenText();

    // A double click on a folder's name, and another on the rows of the listing it starts.
    const auto year = nameOf(QStringLiteral("2023"));
    ASSERT_TRUE(year);
    input().doubleClick(*year);
    input().doubleClick(*year);
    ASSERT_TRUE(program_->answers(2s));
    input().key(QStringLiteral("Escape"));
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Finance | Invoices")))
        << screenText();
    ASSERT_TRUE(waitListed(QStringLiteral("2024"))) << screenText();
    const auto into = nameOf(QStringLiteral("2024"));
    ASSERT_TRUE(into);
    input().click(*into);
    ASSERT_TRUE(waitListed(QStringLiteral("Invoice 2024-0003.pdf"))) << screenText();

    // A dialog closed twice: Escape twice, and its "Close" pressed twice.
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("New folder")));
    ASSERT_TRUE(shown({}, QStringLiteral("Create folder"))) << screenText();
    input().key(QStringLiteral("Escape"));
    input().key(QStringLiteral("Escape"));
    ASSERT_TRUE(program_->answers(2s));
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("New folder")));
    std::optional<QPoint> close;
    ASSERT_TRUE(waitFor([&] {
        return (close = dialogButton(QStringLiteral("Close"))).has_value();
    })) << screenText();
    input().click(*close, XInput::Button::left, 2);
    ASSERT_TRUE(program_->answers(2s));
    EXPECT_TRUE(waitFor([&] { return !shown({}, QStringLiteral("Create folder"), 0s); }));

    // Clicks on a row while its item is being deleted: on its name, a double click and a right
    // click, landing on the row or on what takes its place.
    const QString going = QStringLiteral("Invoice 2024-0003.pdf");
    const QString staying = QStringLiteral("Invoice 2024-0006.pdf");
    const auto box = selectionBoxOf(going);
    const auto name = nameOf(going);
    ASSERT_TRUE(box && name);
    input().click(*box);
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Delete"))) << screenText();
    std::optional<QPoint> confirm;
    ASSERT_TRUE(waitFor([&] {
        return (confirm = dialogButton(QStringLiteral("Delete"))).has_value();
    })) << screenText();
    input().click(*confirm);
    input().click(*name);
    input().doubleClick(*name);
    input().rightClick(*name);
    input().key(QStringLiteral("Escape"));
    ASSERT_TRUE(program_->answers(2s));
    for (int i = 0; i < 3; ++i) input().key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitListed(going, false)) << screenText();
    // What was not asked for stays.
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("2024"))) << screenText();
    EXPECT_TRUE(searchListed(staying)) << screenText();
    snapshot(QStringLiteral("after-bad-input"));
    EXPECT_TRUE(program_->answers(2s));
    EXPECT_EQ(program_->close(30s), 0);
}

}  // namespace
}  // namespace corvanta::test
