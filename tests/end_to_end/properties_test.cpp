// The properties dialog driven with a real mouse and keyboard: a file's name in the list opens
// it; a refused load of its values is retried; a customer chosen from the suggestions fills its
// linked status; a typed value is saved with "Save and continue", which shows the next invoice's
// values and takes typing, as do the arrows; "Share" and "Version history" open from its
// toolbar; its document type is edited twice from its header and exported. A link to the file
// handed over by a second start opens it on its chat. On the task board a card's attached file
// opens on its preview and a task is deleted. The preview is the first PDF the program shows, so it
// also loads Qt PDF.
#include <QDir>
#include <QFile>

#include "end_to_end/demo_seed.h"
#include "end_to_end/real_input_fixture.h"

namespace corvanta::test {
namespace {

// The values the backend peer was asked to store, as "field id=value" texts.
QStringList storedValues(const std::vector<nlohmann::json>& calls) {
    QStringList out;
    for (const auto& body : calls)
        for (const auto& pair : body["variables"]["input"])
            out << QString::fromStdString(pair.value("key", std::string()) + "=" +
                                          pair.value("value", std::string()));
    return out;
}

// Whether the program's process has a library whose file name contains `name` mapped.
bool mapsLibrary(qint64 pid, const QString& name) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && QString::fromLatin1(maps.readAll()).contains(name);
}

}  // namespace

TEST_F(RealInputTest, PropertiesWalkRetrySuggestionNavigationAndToolbar) {
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    const QString invoice = QStringLiteral("Invoice 2024-0003.pdf");
    ASSERT_TRUE(openInvoices2024(invoice)) << screenText();
    const auto typeInto = [this](const QString& field, const QString& text) {
        if (!focusField(field)) return false;
        input().key(QStringLiteral("a"), {QStringLiteral("ctrl")});
        input().type(text);
        return true;
    };
    const auto saved = [this] {
        return storedValues(backendCalls("setCustomFieldValue(")).join(QLatin1Char(','));
    };

    // The backend cannot read the stored values: the dialog says so and offers "Retry".
    const QString refusal = QDir(home_.path()).filePath(QStringLiteral("peers/refuse-values"));
    {
        QFile marker(refusal);
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    }
    const auto name = nameOf(invoice);
    ASSERT_TRUE(name);
    // Qt PDF comes with the first PDF shown and libexif with the first image read, not with the
    // start.
    const qint64 pid = program_->process().processId();
    EXPECT_FALSE(mapsLibrary(pid, QStringLiteral("libQt6Pdf")));
    EXPECT_FALSE(mapsLibrary(pid, QStringLiteral("libexif")));
    input().click(*name);
    ASSERT_TRUE(shown(QStringLiteral("dialog"), QStringLiteral("Properties"), 60s)) << screenText();
    ASSERT_TRUE(shown(QStringLiteral("push button"), QStringLiteral("Try again"), 60s))
        << screenText();
    EXPECT_FALSE(fieldText(QStringLiteral("Customer")));
    snapshot(QStringLiteral("properties-01-refused"));
    ASSERT_TRUE(QFile::remove(refusal));
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Try again")));
    // The fields show with their stored values.
    ASSERT_TRUE(
        waitFor([&] { return fieldText(QStringLiteral("Customer")).value_or("") != ""; }, 60s))
        << screenText();
    EXPECT_FALSE(shown(QStringLiteral("push button"), QStringLiteral("Try again"), 0s));
    // The preview shows the invoice's page.
    EXPECT_TRUE(shown(QStringLiteral("label"), QStringLiteral("of  1"), 30s)) << screenText();
    EXPECT_TRUE(mapsLibrary(pid, QStringLiteral("libQt6Pdf")));
    snapshot(QStringLiteral("properties-02-retried"));

    // A customer from the suggestions fills the status it is linked to.
    ASSERT_TRUE(typeInto(QStringLiteral("Customer"), QStringLiteral("Nordwind")));
    ASSERT_TRUE(chooseFromPopup(QStringLiteral("Nordwind GmbH"))) << screenText();
    ASSERT_TRUE(waitFor([&] { return fieldText(QStringLiteral("Customer")) == "Nordwind GmbH"; }))
        << screenText();
    snapshot(QStringLiteral("properties-03-linked-status"));
    ASSERT_TRUE(typeInto(QStringLiteral("Amount"), QStringLiteral("123.45")));

    // "Save and continue": stored, and the next invoice shows its own values.
    ASSERT_TRUE(pressDialogButton(QStringLiteral("Save and continue"))) << screenText();
    EXPECT_TRUE(waitFor(
        [&] {
            const QString sent = saved();
            return sent.contains(QLatin1String("=Nordwind GmbH")) &&
                   sent.contains(QLatin1String("=Approved")) &&
                   sent.contains(QLatin1String("=123.45"));
        },
        60s))
        << saved().toStdString();
    ASSERT_TRUE(waitFor(
        [&] {
            for (const Element& element : program_->tree())
                if (element.role == QLatin1String("label") && element.name.startsWith("2 of "))
                    return true;
            return false;
        },
        60s))
        << screenText();
    ASSERT_TRUE(
        waitFor([&] { return fieldText(QStringLiteral("Customer")).value_or("") != ""; }, 60s))
        << "the next invoice's values show\n"
        << screenText();
    EXPECT_NE(fieldText(QStringLiteral("Customer")), QString("Nordwind GmbH"));
    snapshot(QStringLiteral("properties-04-next-invoice"));
    // Typing into the next invoice is a change that can be saved.
    const std::size_t saves = backendCalls("setCustomFieldValue(").size();
    ASSERT_TRUE(typeInto(QStringLiteral("Amount"), QStringLiteral("77")));
    ASSERT_TRUE(pressDialogButton(QStringLiteral("Save"))) << screenText();
    EXPECT_TRUE(waitFor([&] { return backendCalls("setCustomFieldValue(").size() > saves; }, 60s))
        << saved().toStdString();

    // Back with the arrow: the first invoice shows what was saved.
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Previous document")))
        << screenText();
    EXPECT_TRUE(waitFor(
        [&] { return fieldText(QStringLiteral("Customer")) == QString("Nordwind GmbH"); }, 60s))
        << screenText();
    EXPECT_TRUE(waitFor([&] {
        return fieldText(QStringLiteral("Amount")).value_or("").startsWith("123");
    })) << fieldText(QStringLiteral("Amount")).value_or("(none)").toStdString();
    snapshot(QStringLiteral("properties-05-back-to-first"));

    // "Share" and "Version history" from the dialog's toolbar.
    ASSERT_TRUE(clickToolbar(QStringLiteral("Share"))) << screenText();
    ASSERT_TRUE(waitFor([&] { return dialogButton(QStringLiteral("Copy link")).has_value(); }))
        << screenText();
    snapshot(QStringLiteral("properties-06-share"));
    input().key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitFor([&] { return !dialogButton(QStringLiteral("Copy link")).has_value(); }))
        << screenText();
    ASSERT_TRUE(clickToolbar(QStringLiteral("Version history"))) << screenText();
    EXPECT_TRUE(shown(QStringLiteral("cell"), QStringLiteral("1.0"), 30s)) << screenText();
    snapshot(QStringLiteral("properties-07-version-history"));
    input().key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitFor([&] { return !shown(QStringLiteral("cell"), QStringLiteral("1.0"), 0s); }))
        << screenText();

    // The header's pencil edits the invoice's document type twice: first its description, then
    // "Allow subfolders"; the second save keeps the first one's description, and the export
    // writes the type as stored.
    const QString editor = QStringLiteral("Edit document type");
    // The shown control of the editor's dialog with that role and name.
    const auto inEditor = [&](const QString& role, const QString& name) {
        std::optional<Element> found;
        waitFor(
            [&] {
                const QList<Element> all = program_->tree();
                for (const Element& element : all) {
                    if (element.role != role || element.name != name) continue;
                    qsizetype top = element.parent;
                    while (top >= 0 && all[top].parent >= 0) top = all[top].parent;
                    if (top >= 0 && all[top].name == editor) {
                        found = element;
                        return true;
                    }
                }
                return false;
            },
            30s);
        return found;
    };
    const auto saveEditor = [&] {
        const auto save = inEditor(QStringLiteral("push button"), QStringLiteral("Save"));
        if (!save || !clickAt(*save)) return false;
        return waitFor([&] { return !shown(QStringLiteral("dialog"), editor, 0s); }, 60s);
    };
    // The description the backend peer was last asked to store with the type.
    const auto storedType = [this] {
        const auto calls = backendCalls("updateDocumentType(");
        return calls.empty() ? nlohmann::json::object() : calls.back()["variables"]["input"];
    };
    const QString description = QStringLiteral("Checked by accounting");
    ASSERT_TRUE(click(QStringLiteral("push button"), editor)) << screenText();
    ASSERT_TRUE(shown(QStringLiteral("dialog"), editor, 60s)) << screenText();
    const auto descriptionField = inEditor(QStringLiteral("text"), QStringLiteral("Description"));
    ASSERT_TRUE(descriptionField) << screenText();
    ASSERT_TRUE(focusField(*descriptionField));
    input().key(QStringLiteral("a"), {QStringLiteral("ctrl")});
    input().type(description);
    snapshot(QStringLiteral("properties-07c-type-description"));
    ASSERT_TRUE(saveEditor()) << screenText();
    EXPECT_TRUE(waitFor([&] {
        return storedType().value("description", std::string()) == description.toStdString();
    })) << storedType().dump();
    const std::size_t typeSaves = backendCalls("updateDocumentType(").size();
    ASSERT_TRUE(click(QStringLiteral("push button"), editor)) << screenText();
    const auto again = inEditor(QStringLiteral("text"), QStringLiteral("Description"));
    ASSERT_TRUE(again) << screenText();
    EXPECT_EQ(client_.text(again->node), description) << "the second edit starts from the first";
    const auto subfolders =
        inEditor(QStringLiteral("check box"), QStringLiteral("Allow subfolders"));
    ASSERT_TRUE(subfolders) << screenText();
    const bool allowed =
        AtSpiClient::has(client_.states(subfolders->node), AtSpiClient::State::checked);
    ASSERT_TRUE(clickAt(*subfolders));
    snapshot(QStringLiteral("properties-07d-type-subfolders"));
    ASSERT_TRUE(saveEditor()) << screenText();
    ASSERT_TRUE(waitFor([&] { return backendCalls("updateDocumentType(").size() > typeSaves; }))
        << screenText();
    EXPECT_EQ(storedType().value("description", std::string()), description.toStdString())
        << "the second save brought back the old description";
    EXPECT_EQ(storedType().value("allowSubfolders", allowed), !allowed);
    const QString exported = QDir(home_.path()).filePath(QStringLiteral("Invoice type.json"));
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Export"))) << screenText();
    ASSERT_TRUE(shown(QStringLiteral("text"), QStringLiteral("File name:"))) << screenText();
    ASSERT_TRUE(enterFileName(exported)) << screenText();
    QString written;
    EXPECT_TRUE(waitFor(
        [&] {
            QFile file(exported);
            written =
                file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
            return written.contains(description);
        },
        30s))
        << written.toStdString();
    snapshot(QStringLiteral("properties-07e-type-exported"));

    // Saved: "Close" closes at once.
    ASSERT_TRUE(pressDialogButton(QStringLiteral("Close")));
    EXPECT_TRUE(waitFor([&] { return !dialogButton(QStringLiteral("Close")).has_value(); }, 20s))
        << screenText();

    // A link to the invoice, handed over by a second start as the desktop does for a click on
    // it, opens its properties on its chat.
    const QStringList ids = seededIdsOf(invoice);
    ASSERT_EQ(ids.size(), 2) << ids.join(QLatin1Char(' ')).toStdString();
    const QString link =
        QStringLiteral("corvanta://openfile?Finance?%1?%2?%3").arg(ids[0], seededTenant(), ids[1]);
    ASSERT_TRUE(program_->startAgainWith(link, 30s)) << "the second start ended";
    ASSERT_TRUE(shown(QStringLiteral("dialog"), QStringLiteral("Properties"), 60s)) << screenText();
    // The wide layout's segments are check boxes: the chat's is the one checked, and its page
    // with the message field shows.
    const auto segment = [this](const QString& name) {
        const auto box = shown(QStringLiteral("check box"), name, 30s);
        return box && AtSpiClient::has(client_.states(box->node), AtSpiClient::State::checked);
    };
    EXPECT_TRUE(waitFor([&] { return segment(QStringLiteral("Chat")); })) << screenText();
    EXPECT_FALSE(segment(QStringLiteral("Tags")));
    EXPECT_TRUE(shown(QStringLiteral("text"), QStringLiteral("Message"), 30s)) << screenText();
    snapshot(QStringLiteral("properties-07b-link-chat"));
    ASSERT_TRUE(pressDialogButton(QStringLiteral("Close")));
    ASSERT_TRUE(waitFor([&] { return !dialogButton(QStringLiteral("Close")).has_value(); }, 20s));

    // The task board: the card of "Corvanta_Launch" shows its attached invoice, which opens as
    // the document it is, on its preview.
    ASSERT_TRUE(click({}, QStringLiteral("Task boards"))) << screenText();
    const auto revealCard = [this](const QString& title) {
        return RealInputTest::revealCard(QStringLiteral("Open"), title);
    };
    const auto cardOf = [this](const QString& title) {
        return RealInputTest::cardOf(QStringLiteral("Open"), title);
    };
    const auto launch = revealCard(QStringLiteral("Corvanta_Launch"));
    ASSERT_TRUE(launch) << screenText();
    snapshot(QStringLiteral("properties-08-board"));
    // The file's row is the card's last, above its padding.
    input().click(QPoint(launch->left() + 40, launch->bottom() - 28));
    ASSERT_TRUE(shown(QStringLiteral("dialog"), QStringLiteral("Properties"), 60s)) << screenText();
    EXPECT_TRUE(shown(QStringLiteral("label"), QStringLiteral("Invoice 2022-0001.pdf"), 30s))
        << screenText();
    EXPECT_TRUE(waitFor([&] {
        return shown(QStringLiteral("push button"), QStringLiteral("Open in application"), 0s) ||
               shown(QStringLiteral("push button"), QStringLiteral("More items"), 0s);
    })) << "the document's toolbar, not a task's\n"
        << screenText();
    EXPECT_FALSE(shown(QStringLiteral("push button"), QStringLiteral("Generate AI Text"), 0s));
    snapshot(QStringLiteral("properties-09-attached-file"));
    ASSERT_TRUE(pressDialogButton(QStringLiteral("Close")));
    ASSERT_TRUE(waitFor([&] { return !dialogButton(QStringLiteral("Close")).has_value(); }, 20s));

    // The task itself, opened by its card's title, is deleted from the dialog's toolbar and
    // leaves the board.
    const auto task = revealCard(QStringLiteral("Corvanta_Launch"));
    ASSERT_TRUE(task) << screenText();
    input().click(QPoint(task->left() + 40, task->top() + 24));
    ASSERT_TRUE(shown(QStringLiteral("dialog"), QStringLiteral("Properties"), 60s)) << screenText();
    ASSERT_TRUE(clickToolbar(QStringLiteral("Delete"))) << screenText();
    ASSERT_TRUE(pressDialogButton(QStringLiteral("Confirm"))) << screenText();
    EXPECT_TRUE(waitFor(
        [&] {
            for (const auto& body : backendCalls("deleteTaskBoardItem("))
                if (body["variables"].dump().find("demo-task-launch") != std::string::npos)
                    return true;
            return false;
        },
        30s));
    ASSERT_TRUE(waitFor([&] { return !dialogButton(QStringLiteral("Close")).has_value(); }, 30s))
        << "the dialog closes after the delete";
    EXPECT_TRUE(waitFor([&] { return !cardOf(QStringLiteral("Corvanta_Launch")); }, 30s))
        << "the deleted task left the board\n"
        << screenText();
    snapshot(QStringLiteral("properties-10-task-deleted"));
    ASSERT_TRUE(program_->answers(2s));
}

}  // namespace corvanta::test
