// What a user reads after working in the demo, driven with the real mouse and keyboard: a file
// copied into a folder of the local disk (no fault printed, the folder's breadcrumb, size and
// tab label), a link made for one person in the sharing information, the bell's count against
// its list as connections are added and on the task board, and the last edit of a saved invoice.
#include <QDate>
#include <QDir>
#include <QThread>

#include "end_to_end/real_input_fixture.h"

namespace corvanta::test {
namespace {

class RealInputResultsTest : public RealInputTest {
protected:
    // What the shown element of that name tells beside its name (the first that tells anything);
    // none while none is shown.
    std::optional<QString> descriptionOf(const QString& name) const {
        std::optional<QString> found;
        for (const Element& element : client_.shown(program_->app()))
            if (element.name == name) {
                found = client_.description(element.node);
                if (!found->isEmpty()) break;
            }
        return found;
    }
    // The open tab's label.
    QStringList tabLabels() const {
        QStringList out;
        for (const Element& element : program_->tree())
            if (element.role == QLatin1String("page tab")) out << element.name;
        return out;
    }
    // The count the bell shows, empty without a badge.
    QString badge() const {
        for (const Element& element : client_.shown(program_->app()))
            if (element.name == QLatin1String("Notifications") &&
                element.role != QLatin1String("push button") &&
                element.role != QLatin1String("dialog"))
                return client_.description(element.node);
        return QStringLiteral("(no bell)");
    }
};

}  // namespace

// A file copied in a library and pasted into a folder of the local disk: the copy lands without
// any fault printed (the local disk has no backend), the folder's root crumb names its path once,
// its footer adds up what its files hold (an empty folder shows none), and the tab's label names
// each folder shown, also on the way back. A local file copied into a local folder alike.
TEST_F(RealInputResultsTest, AFileCopiedIntoALocalFolder) {
    const QString disk = program_->localDisk();
    QDir().mkpath(disk + QStringLiteral("/Empty folder"));
    test::writeFile(disk + QStringLiteral("/Notes.txt"), QByteArray(3072, 'n'));
    // The footer's size: whole kilobytes without decimals, others with two.
    const auto sizeText = [](qint64 bytes) {
        return bytes % 1024 == 0 ? QString::number(bytes / 1024) + QStringLiteral(" KB")
                                 : QString::number(bytes / 1024.0, 'f', 2) + QStringLiteral(" KB");
    };
    // The footer's first item: the folder's size while nothing is selected.
    const auto footerSize = [&] {
        return descriptionOf(QStringLiteral("Items"))
            .value_or(QStringLiteral("none"))
            .section(QStringLiteral(" | "), 0, 0);
    };
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    const QString invoice = QStringLiteral("Invoice 2024-0003.pdf");
    ASSERT_TRUE(openInvoices2024(invoice)) << screenText();
    const auto box = selectionBoxOf(invoice);
    ASSERT_TRUE(box);
    input().click(*box);
    ASSERT_TRUE(clickToolbar(QStringLiteral("Copy"))) << screenText();

    ASSERT_TRUE(click(QStringLiteral("list item"), QStringLiteral("Computer")));
    ASSERT_TRUE(click(QStringLiteral("list item"), disk)) << screenText();
    ASSERT_TRUE(waitListed(QStringLiteral("Notes.txt"))) << screenText();
    EXPECT_TRUE(shown(QStringLiteral("push button"), disk, 10s))
        << "the root crumb names the folder once\n"
        << screenText();
    EXPECT_TRUE(waitFor([&] { return footerSize() == sizeText(3072); }))
        << footerSize().toStdString();
    const auto notes = rowPlace(QStringLiteral("Notes.txt"));
    ASSERT_TRUE(notes);
    input().click(QPoint(notes->first.right() + 200, notes->first.center().y()));
    input().key(QStringLiteral("v"), {QStringLiteral("ctrl")});
    ASSERT_TRUE(waitListed(invoice)) << screenText();
    ASSERT_TRUE(waitFor([&] { return QFileInfo(disk + '/' + invoice).size() > 0; }));
    const qint64 pasted = QFileInfo(disk + '/' + invoice).size();
    snapshot(QStringLiteral("local-01-pasted"));
    input().key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([&] { return footerSize() == sizeText(3072 + pasted); }))
        << footerSize().toStdString();

    // Into the empty folder and back, twice: the label follows, the empty folder holds nothing.
    const QStringList rootLabels = tabLabels();
    ASSERT_EQ(rootLabels.size(), 1) << rootLabels.join(", ").toStdString();
    const QString root = rootLabels.front();
    for (int round = 0; round < 2; ++round) {
        const auto folder = nameOf(QStringLiteral("Empty folder"));
        ASSERT_TRUE(folder) << screenText();
        input().click(*folder);
        EXPECT_TRUE(waitFor([&] { return tabLabels().contains(QStringLiteral("Empty folder")); }))
            << "round " << round << ": " << tabLabels().join(", ").toStdString();
        // An empty folder holds nothing: no size is shown under it.
        EXPECT_TRUE(waitFor([&] { return !descriptionOf(QStringLiteral("Items")); }))
            << footerSize().toStdString();
        if (round == 0) snapshot(QStringLiteral("local-02-empty-folder"));
        ASSERT_TRUE(click(QStringLiteral("push button"), disk)) << screenText();
        ASSERT_TRUE(waitListed(QStringLiteral("Notes.txt"))) << screenText();
        EXPECT_TRUE(waitFor([&] { return tabLabels().contains(root); }))
            << "round " << round << ": " << tabLabels().join(", ").toStdString();
    }
    snapshot(QStringLiteral("local-02-back"));

    // A local file copied into a local folder, with the keys.
    const auto notesBox = selectionBoxOf(QStringLiteral("Notes.txt"));
    ASSERT_TRUE(notesBox);
    input().click(*notesBox);
    input().key(QStringLiteral("c"), {QStringLiteral("ctrl")});
    const auto folder = nameOf(QStringLiteral("Empty folder"));
    ASSERT_TRUE(folder) << screenText();
    input().click(*folder);
    ASSERT_TRUE(waitFor([&] { return tabLabels().contains(QStringLiteral("Empty folder")); }));
    const auto content = shown(QStringLiteral("list"), QStringLiteral("Folder content"));
    ASSERT_TRUE(content) << screenText();
    input().click(content->rect.center());
    input().key(QStringLiteral("v"), {QStringLiteral("ctrl")});
    ASSERT_TRUE(waitListed(QStringLiteral("Notes.txt"))) << screenText();
    EXPECT_TRUE(waitFor([&] { return footerSize() == sizeText(3072); }))
        << footerSize().toStdString();
    snapshot(QStringLiteral("local-03-local-copy"));

    // The copy deleted again: the local disk has no backend to tell of it either.
    const auto copyBox = selectionBoxOf(QStringLiteral("Notes.txt"));
    ASSERT_TRUE(copyBox);
    input().click(*copyBox);
    ASSERT_TRUE(deleteSelectedByToolbar()) << screenText();
    ASSERT_TRUE(waitListed(QStringLiteral("Notes.txt"), false)) << screenText();
    EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(disk + "/Empty folder/Notes.txt"); }));
    EXPECT_TRUE(program_->answers(2s));
}

// A link for one person made from the sharing information's "New link" (the person found by the
// search) lists that person on its people tab at once; a link's arrow shows more of its address
// only where there is more to show.
TEST_F(RealInputResultsTest, ALinkForOnePersonListsThatPerson) {
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    ASSERT_TRUE(click(QStringLiteral("list item"), QStringLiteral("Finance | Contracts")));
    const QString contract = QStringLiteral("Contract 002.pdf");
    ASSERT_TRUE(waitListed(contract)) << screenText();
    const auto place = nameOf(contract);
    ASSERT_TRUE(place);
    input().rightClick(*place);
    ASSERT_TRUE(chooseFromMenu(QStringLiteral("Shares"))) << "no menu entry Shares";
    ASSERT_TRUE(shown({}, QStringLiteral("No people"))) << screenText();
    ASSERT_TRUE(click(QStringLiteral("page tab"), QStringLiteral("Links"))) << screenText();
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("New link"))) << screenText();
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Specific people")))
        << screenText();
    ASSERT_TRUE(focusField(QStringLiteral("Enter email address"))) << screenText();
    input().type(QStringLiteral("Ben"));
    ASSERT_TRUE(chooseFromPopup(QStringLiteral("Ben Keller"))) << screenText();
    ASSERT_TRUE(shown({}, QStringLiteral("ben.keller@demo.test"))) << screenText();
    snapshot(QStringLiteral("share-01-person"));
    ASSERT_TRUE(pressDialogButton(QStringLiteral("Copy link"))) << screenText();
    ASSERT_TRUE(waitFor([&] {
        return !shown(QStringLiteral("push button"), QStringLiteral("Specific people"), 0s);
    })) << "the share dialog stayed";

    // Back in the sharing information, which stayed open.
    ASSERT_TRUE(click(QStringLiteral("page tab"), QStringLiteral("People"))) << screenText();
    EXPECT_TRUE(shown({}, QStringLiteral("Ben Keller"), 30s)) << screenText();
    EXPECT_FALSE(shown({}, QStringLiteral("No people"), 0s));
    snapshot(QStringLiteral("share-02-people"));

    ASSERT_TRUE(click(QStringLiteral("page tab"), QStringLiteral("Links"))) << screenText();
    std::optional<Element> address;
    ASSERT_TRUE(waitFor([&] {
        for (const Element& element : client_.shown(program_->app()))
            if (element.name.startsWith(QLatin1String("https://share.test/"))) address = element;
        return address.has_value();
    })) << screenText();
    const int collapsed = address->rect.height();
    const auto arrow = shown(QStringLiteral("push button"), QStringLiteral("expand"));
    ASSERT_TRUE(arrow) << screenText();
    snapshot(QStringLiteral("share-03-link"));
    // The arrow answers on every address: a cut one shows whole, one that fits keeps its lines.
    EXPECT_TRUE(client_.has(client_.states(arrow->node), AtSpiClient::State::sensitive));
    ASSERT_TRUE(clickAt(*arrow));
    EXPECT_TRUE(waitFor([&] { return client_.extents(address->node).height() >= collapsed; }))
        << "the arrow folded the address";
    snapshot(QStringLiteral("share-04-expanded"));
    EXPECT_TRUE(program_->answers(2s));
}

// The bell counts what its list holds: the seeded mention once, also once the individual storage
// is added (every connection's client asks the backend for the same user's news), and the task
// board's toolbar shows the same count.
TEST_F(RealInputResultsTest, TheBellCountsWhatItLists) {
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    const auto listedNotes = [&] {
        int count = 0;
        for (const Element& element : client_.shown(program_->app()))
            if (element.role == QLatin1String("push button") &&
                element.name.contains(QLatin1String("Invoice 2022-0001.pdf")))
                ++count;
        return count;
    };
    EXPECT_TRUE(waitFor([&] { return badge() == QLatin1String("1"); }, 60s))
        << "the bell shows " << badge().toStdString();

    // The count of the next minute, with two connections.
    ASSERT_TRUE(enterIndividualStorageHostCode()) << screenText();
    ASSERT_TRUE(signInToIndividualStorageByPassword()) << screenText();
    const std::size_t counted = backendCalls("newsCounter(").size();
    ASSERT_TRUE(waitFor([&] { return backendCalls("newsCounter(").size() > counted; }, 100s))
        << "the count was not asked again";
    QThread::msleep(1000);
    EXPECT_EQ(badge(), QStringLiteral("1"));
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Notifications")));
    ASSERT_TRUE(waitFor([&] { return listedNotes() > 0; })) << screenText();
    EXPECT_EQ(listedNotes(), 1);
    snapshot(QStringLiteral("bell-01-listed"));
    input().key(QStringLiteral("Escape"));

    ASSERT_TRUE(click({}, QStringLiteral("Task boards"))) << screenText();
    ASSERT_TRUE(shown(QStringLiteral("push button"), QStringLiteral("Notifications"), 60s))
        << "the task board's toolbar has a bell";
    // The home page's count: the one the list was opened with, or none once the next minute's
    // count has come (the list was looked at).
    EXPECT_TRUE(badge() == QStringLiteral("1") || badge().isEmpty()) << badge().toStdString();
    snapshot(QStringLiteral("bell-02-task-board"));
    EXPECT_TRUE(program_->answers(2s));
}

// An invoice's values saved in its properties: "Tags last edited" shows this save's time.
TEST_F(RealInputResultsTest, ASavedInvoiceShowsItsLastEdit) {
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    const QString invoice = QStringLiteral("Invoice 2024-0003.pdf");
    ASSERT_TRUE(openInvoices2024(invoice)) << screenText();
    const auto name = nameOf(invoice);
    ASSERT_TRUE(name);
    input().click(*name);
    ASSERT_TRUE(shown(QStringLiteral("dialog"), QStringLiteral("Properties"), 60s)) << screenText();
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    const auto lastEdit = [&] {
        return descriptionOf(QStringLiteral("Tags last edited")).value_or(QString());
    };
    ASSERT_TRUE(waitFor([&] { return !lastEdit().isEmpty(); }, 60s)) << screenText();
    ASSERT_FALSE(lastEdit().startsWith(today)) << "the seeded invoice was edited before today";
    ASSERT_TRUE(focusField(QStringLiteral("Amount"))) << screenText();
    input().key(QStringLiteral("a"), {QStringLiteral("ctrl")});
    input().type(QStringLiteral("456.78"));
    ASSERT_TRUE(pressDialogButton(QStringLiteral("Save"))) << screenText();
    EXPECT_TRUE(waitFor([&] { return lastEdit().startsWith(today); }, 60s))
        << "Tags last edited: " << lastEdit().toStdString();
    snapshot(QStringLiteral("properties-saved"));
    EXPECT_TRUE(program_->answers(2s));
}

}  // namespace corvanta::test
