// Smart upload driven with a real mouse and keyboard: the drawer's "Smart upload", a sample
// invoice chosen in the file dialog, the predicted library and document type pressed, and the
// upload filed with its type and values on the backend.
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include "end_to_end/real_input_fixture.h"

namespace corvanta::test {
namespace {

// The document types the backend peer was asked to store, as their request texts.
QStringList storedTypes(const std::vector<nlohmann::json>& calls) {
    QStringList out;
    for (const auto& body : calls) out << QString::fromStdString(body["variables"].dump());
    return out;
}

}  // namespace

// Then a people field offers a colleague, and a task of the invoice board takes an attachment
// through smart upload, which then shows on its card.
TEST_F(RealInputTest, SmartUploadFromTheDrawerFilesAnInvoiceByItsPrediction) {
    const QString samples = home_.filePath(QStringLiteral("samples"));
    ASSERT_TRUE(writeDemoSamples(samples));
    const QString invoice = samples + QStringLiteral("/Invoice ACME 2024-117.pdf");
    ASSERT_NO_FATAL_FAILURE(signInAndOpen(QStringLiteral("Smart upload")));
    ASSERT_TRUE(enterFileName(invoice)) << screenText();
    ASSERT_TRUE(shown(QStringLiteral("dialog"), QStringLiteral("Smart upload"), 60s))
        << screenText();
    snapshot(QStringLiteral("smart-upload-1-dialog"));

    // The library the backend proposes, then the document type's chip.
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Finance - Invoices"), 60s))
        << screenText();
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Invoice"), 60s))
        << screenText();
    // The values arrive and the name follows the type's template.
    ASSERT_TRUE(shown(QStringLiteral("label"), QStringLiteral("Invoice 2024-117.pdf"), 60s))
        << screenText();
    snapshot(QStringLiteral("smart-upload-2-values"));
    // The people field offers the organisation's people: typing "Ben" finds the colleague. One
    // click puts the caret into it, and it stays there while the values and the autofill arrive.
    const auto approver = shown(QStringLiteral("text"), QStringLiteral("Approver"), 30s);
    ASSERT_TRUE(approver) << screenText();
    ASSERT_TRUE(clickAt(*approver));
    const auto focusedApprover = [&] {
        const auto field = shown(QStringLiteral("text"), QStringLiteral("Approver"), 1s);
        return field && AtSpiClient::has(field->states, AtSpiClient::State::focused);
    };
    ASSERT_TRUE(waitFor(focusedApprover, 30s)) << screenText();
    // Whatever the values' arrival still sets off has run: the caret stays.
    ASSERT_TRUE(settled() && settled());
    ASSERT_TRUE(focusedApprover()) << "the click was kept\n" << screenText();
    input().type(QStringLiteral("Ben"));
    ASSERT_TRUE(shown(QStringLiteral("list item"), QStringLiteral("Ben Keller"), 30s))
        << screenText();
    snapshot(QStringLiteral("smart-upload-2b-people"));
    ASSERT_TRUE(click(QStringLiteral("list item"), QStringLiteral("Ben Keller"))) << screenText();
    ASSERT_TRUE(pressDialogButton(QStringLiteral("Upload"))) << screenText();
    EXPECT_TRUE(waitFor(
        [&] {
            const QString stored =
                storedTypes(backendCalls("setDocumentTypeByDocId")).join(QLatin1Char(','));
            return stored.contains(QLatin1String("ACME Ltd")) &&
                   stored.contains(QLatin1String("Invoice"));
        },
        90s))
        << storedTypes(backendCalls("setDocumentTypeByDocId")).join(QLatin1Char(',')).toStdString();
    snapshot(QStringLiteral("smart-upload-3-uploaded"));

    // The task "Corvanta_Launch" of the board "Invoice approval": a file chosen on its files
    // segment and saved goes through smart upload for the task.
    ASSERT_TRUE(click({}, QStringLiteral("Task boards"))) << screenText();
    const auto card = revealCard(QStringLiteral("Open"), QStringLiteral("Corvanta_Launch"));
    ASSERT_TRUE(card) << screenText();
    input().click(QPoint(card->left() + 40, card->top() + 24));
    ASSERT_TRUE(shown(QStringLiteral("dialog"), QStringLiteral("Properties"), 60s)) << screenText();
    ASSERT_TRUE(click(QStringLiteral("check box"), QStringLiteral("Files"))) << screenText();
    ASSERT_TRUE(
        click(QStringLiteral("push button"), QStringLiteral("Select a file or drop it here")))
        << screenText();
    ASSERT_TRUE(enterFileName(samples + QStringLiteral("/Invoice Globex 2024-118.pdf")))
        << screenText();
    ASSERT_TRUE(pressDialogButton(QStringLiteral("Save"))) << screenText();
    ASSERT_TRUE(shown(QStringLiteral("dialog"), QStringLiteral("Smart upload"), 60s))
        << screenText();
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Finance - Invoices"), 60s))
        << screenText();
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Invoice"), 60s))
        << screenText();
    ASSERT_TRUE(shown(QStringLiteral("label"), QStringLiteral("Invoice 2024-118.pdf"), 60s))
        << screenText();
    snapshot(QStringLiteral("smart-upload-4-task"));
    ASSERT_TRUE(pressDialogButton(QStringLiteral("Upload"))) << screenText();
    EXPECT_TRUE(waitFor(
        [&] {
            for (const auto& body : backendCalls("mapDocumentToTaskItem"))
                if (body["variables"].dump().find("demo-task-launch") != std::string::npos)
                    return true;
            return false;
        },
        90s));
    // On the card, the new file is its last row: pressed, it opens as that file.
    if (dialogButton(QStringLiteral("Close"))) {
        ASSERT_TRUE(pressDialogButton(QStringLiteral("Close")));
    }
    std::optional<QRect> grown;
    ASSERT_TRUE(waitFor(
        [&] {
            grown = cardOf(QStringLiteral("Open"), QStringLiteral("Corvanta_Launch"));
            return grown && grown->height() > card->height();
        },
        60s))
        << screenText();
    snapshot(QStringLiteral("smart-upload-5-card"));
    input().click(QPoint(grown->left() + 40, grown->bottom() - 28));
    ASSERT_TRUE(shown(QStringLiteral("dialog"), QStringLiteral("Properties"), 60s)) << screenText();
    EXPECT_TRUE(shown(QStringLiteral("label"), QStringLiteral("Invoice 2024-118.pdf"), 30s))
        << screenText();
    // Filed with its type and values, it shows them: the invoice's fields with what the upload
    // stored.
    EXPECT_TRUE(waitFor([&] { return fieldText(QStringLiteral("Customer")) == "Globex"; }, 60s))
        << fieldText(QStringLiteral("Customer")).value_or("(no field)").toStdString() << "\n"
        << screenText();
    EXPECT_TRUE(fieldText(QStringLiteral("Amount")).value_or("").startsWith("99"))
        << fieldText(QStringLiteral("Amount")).value_or("(no field)").toStdString();
    snapshot(QStringLiteral("smart-upload-6-filed-values"));
    ASSERT_TRUE(program_->answers(2s));
}

// "Smart upload" of a file stored in a library, from the toolbar and from the item's menu: the
// file is fetched and the dialog opens for it.
TEST_F(RealInputTest, SmartUploadOfAStoredFileFromTheToolbarAndTheItemMenu) {
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    const QString invoice = QStringLiteral("Invoice 2024-0003.pdf");
    ASSERT_TRUE(openInvoices2024(invoice)) << screenText();
    const auto box = selectionBoxOf(invoice);
    ASSERT_TRUE(box);
    input().click(*box);
    // The toolbar's "Smart Upload" (the drawer's "Smart upload" is the picker).
    ASSERT_TRUE(clickToolbar(QStringLiteral("Smart Upload"))) << screenText();
    ASSERT_TRUE(shown(QStringLiteral("dialog"), QStringLiteral("Smart upload"), 60s))
        << screenText();
    // The header's second line names the fetched copy.
    EXPECT_TRUE(shown(QStringLiteral("label"), invoice, 30s)) << screenText();
    snapshot(QStringLiteral("smart-upload-stored-1-toolbar"));
    ASSERT_TRUE(pressDialogButton(QStringLiteral("Cancel"))) << screenText();
    ASSERT_TRUE(waitFor([&] { return !dialogButton(QStringLiteral("Cancel")).has_value(); }, 20s))
        << screenText();

    const auto name = nameOf(invoice);
    ASSERT_TRUE(name);
    input().click(*name, XInput::Button::right);
    ASSERT_TRUE(chooseFromMenu(QStringLiteral("Smart Upload"))) << screenText();
    ASSERT_TRUE(shown(QStringLiteral("dialog"), QStringLiteral("Smart upload"), 60s))
        << screenText();
    EXPECT_TRUE(shown(QStringLiteral("label"), invoice, 30s)) << screenText();
    snapshot(QStringLiteral("smart-upload-stored-2-menu"));
    ASSERT_TRUE(pressDialogButton(QStringLiteral("Cancel"))) << screenText();
    ASSERT_TRUE(program_->answers(2s));
}

// Three invoices chosen together: the type chosen from the list and the AI's values, the buttons
// step through the files, and the missing-values warning leads to the invoice whose amount and
// due date are missing. Then a scanned invoice's text is recognised.
TEST_F(RealInputTest, SmartUploadOfThreeFilesLeadsToTheOneWithMissingValues) {
    const QString samples = home_.filePath(QStringLiteral("samples"));
    ASSERT_TRUE(writeDemoSamples(samples));
    ASSERT_NO_FATAL_FAILURE(signInAndOpen(QStringLiteral("Smart upload")));
    // Into the samples' folder, then the three names at once.
    ASSERT_TRUE(enterFileName(samples)) << screenText();
    ASSERT_TRUE(shown({}, QStringLiteral("Invoice Initech 2024-119.pdf"))) << screenText();
    ASSERT_TRUE(enterFileName(
        QStringLiteral("\"Invoice ACME 2024-117.pdf\" \"Invoice Globex 2024-118.pdf\" "
                       "\"Invoice Initech 2024-119.pdf\"")))
        << screenText();
    ASSERT_TRUE(shown(QStringLiteral("dialog"), QStringLiteral("Smart upload"), 60s))
        << screenText();
    // A batch is typed by hand (no prediction of library or type), then the AI fills the values
    // of every file.
    ASSERT_TRUE(click(QStringLiteral("list item"), QStringLiteral("Invoice"), 60s)) << screenText();
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("AI suggestions"), 30s))
        << screenText();
    ASSERT_TRUE(shown(QStringLiteral("label"), QStringLiteral("Invoice 2024-117.pdf"), 60s))
        << screenText();
    snapshot(QStringLiteral("smart-upload-batch-1-first"));

    // Next steps to the second file.
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Next document")))
        << screenText();
    ASSERT_TRUE(shown(QStringLiteral("label"), QStringLiteral("Invoice Globex 2024-118.pdf"), 30s))
        << screenText();
    // The warning leads to the file that lacks values.
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Missing required tags"), 60s))
        << screenText();
    ASSERT_TRUE(shown(QStringLiteral("label"), QStringLiteral("Invoice Initech 2024-119.pdf"), 30s))
        << screenText();
    snapshot(QStringLiteral("smart-upload-batch-2-missing"));

    // Upload with the values missing says which they are; a typed value is not dropped by one
    // Escape: the question comes first, and "Discard" closes smart upload.
    ASSERT_TRUE(pressDialogButton(QStringLiteral("Upload"))) << screenText();
    const auto missingNamed = [&] {
        for (const AtSpiClient::Element& element : program_->tree())
            if (element.role == QLatin1String("label") &&
                element.name.startsWith(QLatin1String("Please fill in: ")) &&
                element.name.contains(QLatin1String("Amount")))
                return true;
        return false;
    };
    ASSERT_TRUE(waitFor(missingNamed, 30s)) << screenText();
    snapshot(QStringLiteral("smart-upload-batch-3-missing-named"));
    const auto amount = shown(QStringLiteral("text"), QStringLiteral("Amount"), 30s);
    ASSERT_TRUE(amount) << screenText();
    ASSERT_TRUE(clickAt(*amount));
    input().type(QStringLiteral("120"));
    ASSERT_TRUE(settled());
    input().key(QStringLiteral("Escape"));
    ASSERT_TRUE(shown(QStringLiteral("dialog"), QStringLiteral("Unsaved changes"), 30s))
        << "Escape dropped the typed value\n"
        << screenText();
    EXPECT_TRUE(dialogButton(QStringLiteral("Upload"))) << "smart upload stays while it asks";
    snapshot(QStringLiteral("smart-upload-batch-4-discard-question"));
    ASSERT_TRUE(pressDialogButton(QStringLiteral("Discard"))) << screenText();

    // A scanned invoice is a picture only: its text is recognised by the text recognition
    // service, and the backend proposes the invoices' library from that text.
    ASSERT_TRUE(waitFor([&] { return !dialogButton(QStringLiteral("Cancel")).has_value(); }, 20s))
        << screenText();
    ASSERT_TRUE(click({}, QStringLiteral("Smart upload"))) << screenText();
    ASSERT_TRUE(enterFileName(samples + QStringLiteral("/Scanned invoice 2024-120.png")))
        << screenText();
    ASSERT_TRUE(shown(QStringLiteral("dialog"), QStringLiteral("Smart upload"), 60s))
        << screenText();
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Text recognition (OCR)"), 60s))
        << screenText();
    ASSERT_TRUE(shown(QStringLiteral("push button"), QStringLiteral("Finance - Invoices"), 600s))
        << screenText();
    snapshot(QStringLiteral("smart-upload-scan-recognised"));
    // The recognised copy keeps the scan's own name in the dialog's header, not a temporary one.
    EXPECT_TRUE(shown(QStringLiteral("label"), QStringLiteral("Scanned invoice 2024-120.pdf"), 10s))
        << screenText();
    ASSERT_TRUE(pressDialogButton(QStringLiteral("Cancel"))) << screenText();
    ASSERT_TRUE(program_->answers(2s));
}

// A document the backend shows as a web page: when the page comes into the dialog, the dialog
// stays over the program's window and keeps that window blocked: a click on the upload status
// pane's "Close" beside the dialog closes it only once the dialog is cancelled.
TEST_F(RealInputTest, SmartUploadOfADocumentKeepsItsDialogWhenThePreviewPageComes) {
    const QString samples = home_.filePath(QStringLiteral("samples"));
    ASSERT_TRUE(writeDemoSamples(samples));
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    const auto paneShown = [&] {
        return shown(QStringLiteral("list"), QStringLiteral("Upload status"), 0s).has_value();
    };
    std::optional<QPoint> paneClose;
    {
        const QList<AtSpiClient::Element> all = program_->tree();
        for (const AtSpiClient::Element& element : all) {
            if (element.role != QLatin1String("push button") ||
                element.name != QLatin1String("Close"))
                continue;
            for (qsizetype up = element.parent; up >= 0; up = all[up].parent)
                if (all[up].name == QLatin1String("Upload status"))
                    paneClose = element.rect.center();
        }
    }
    ASSERT_TRUE(paneClose && paneShown()) << screenText();

    ASSERT_TRUE(click({}, QStringLiteral("Smart upload"))) << screenText();
    ASSERT_TRUE(enterFileName(samples + QStringLiteral("/Meeting notes.docx"))) << screenText();
    ASSERT_TRUE(shown(QStringLiteral("dialog"), QStringLiteral("Smart upload"), 60s))
        << screenText();
    const auto pageAsked = [&] {
        const nlohmann::json requests = peers_->call(peers_->text("backend") + "/requests");
        if (requests.is_array())
            for (const auto& r : requests)
                if (r.value("previewPage", false)) return true;
        return false;
    };
    ASSERT_TRUE(waitFor(pageAsked, 60s)) << screenText();
    // The page drawn in the preview (the view named after the file, larger than a line of it).
    ASSERT_TRUE(waitFor([&] {
        for (const AtSpiClient::Element& element : program_->tree())
            if (element.name == QLatin1String("Meeting notes.docx") &&
                element.visible().height() > 200 && drawnIn(element.visible()))
                return true;
        return false;
    })) << screenText();
    snapshot(QStringLiteral("smart-upload-preview-page"));
    // The program's window: the first one listed.
    QRect window;
    for (const AtSpiClient::Element& element : program_->tree())
        if (element.parent < 0 && window.isEmpty() && element.role != QLatin1String("dialog"))
            window = element.rect;
    const auto dialog = shown(QStringLiteral("dialog"), QStringLiteral("Smart upload"), 0s);
    ASSERT_TRUE(dialog) << screenText();
    EXPECT_TRUE(window.contains(dialog->rect)) << "the dialog left the window";
    ASSERT_FALSE(dialog->rect.contains(*paneClose));
    input().click(*paneClose);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(paneShown()) << "the window behind the dialog took the click";

    ASSERT_TRUE(pressDialogButton(QStringLiteral("Cancel"))) << screenText();
    ASSERT_TRUE(waitFor([&] { return !dialogButton(QStringLiteral("Cancel")).has_value(); }, 10s))
        << screenText();
    input().click(*paneClose);
    EXPECT_TRUE(waitFor([&] { return !paneShown(); }, 10s)) << screenText();
    ASSERT_TRUE(program_->answers(2s));
}

}  // namespace corvanta::test
