// Smart upload driven with a real mouse and keyboard: the drawer's "Smart upload", a sample
// invoice chosen in the file dialog, the predicted library and document type pressed, and the
// upload filed with its type and values on the backend.
#include <QProcess>
#include <QProcessEnvironment>

#include "end_to_end/real_input_fixture.h"

namespace corvanta::test {
namespace {

// The document types the backend peer was asked to store, as their request texts.
QStringList storedTypes(DemoPeers& peers) {
    QStringList out;
    const nlohmann::json requests = peers.call(peers.text("backend") + "/requests");
    if (!requests.is_array()) return out;
    for (const auto& r : requests) {
        if (!r.contains("body") || !r["body"].is_object()) continue;
        const std::string query = r["body"].value("query", std::string());
        if (query.find("setDocumentTypeByDocId") == std::string::npos) continue;
        out << QString::fromStdString(r["body"]["variables"].dump());
    }
    return out;
}

}  // namespace

TEST_F(RealInputTest, SmartUploadFromTheDrawerFilesAnInvoiceByItsPrediction) {
    const QString samples = home_.filePath(QStringLiteral("samples"));
    const QString source = QProcessEnvironment::systemEnvironment().value(
        QStringLiteral("CORVANTA_SOURCE_DIR"), QStringLiteral("."));
    ASSERT_EQ(QProcess::execute(QStringLiteral("node"),
                                {source + QStringLiteral("/tests/peers/demo/samples.js"), samples}),
              0);
    const QString invoice = samples + QStringLiteral("/Invoice ACME 2024-117.pdf");
    ASSERT_NO_FATAL_FAILURE(signInByClicks());

    ASSERT_TRUE(click({}, QStringLiteral("Smart upload"))) << screenText();
    const auto nameField = shown(QStringLiteral("text"), QStringLiteral("File name:"));
    ASSERT_TRUE(nameField) << screenText();
    ASSERT_TRUE(clickAt(*nameField));
    input().type(invoice);
    input().key(QStringLiteral("Return"));
    ASSERT_TRUE(shown(QStringLiteral("dialog"), QStringLiteral("Smart upload"), 60s))
        << screenText();
    snapshot(QStringLiteral("smart-upload-1-dialog"));

    // The library the backend proposes, then the document type's chip.
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Finance | Invoices"), 60s))
        << screenText();
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Invoice"), 60s))
        << screenText();
    // The values arrive and the name follows the type's template.
    ASSERT_TRUE(shown(QStringLiteral("label"), QStringLiteral("Invoice 2024-117.pdf"), 60s))
        << screenText();
    snapshot(QStringLiteral("smart-upload-2-values"));
    std::optional<QPoint> upload;
    ASSERT_TRUE(waitFor([&] { return (upload = dialogButton(QStringLiteral("Upload"))).has_value(); }))
        << screenText();
    input().click(*upload);
    EXPECT_TRUE(waitFor(
        [&] {
            const QString stored = storedTypes(*peers_).join(QLatin1Char(','));
            return stored.contains(QLatin1String("ACME Ltd")) &&
                   stored.contains(QLatin1String("Invoice"));
        },
        90s))
        << storedTypes(*peers_).join(QLatin1Char(',')).toStdString();
    snapshot(QStringLiteral("smart-upload-3-uploaded"));
    ASSERT_TRUE(program_->answers(2s));
}

}  // namespace corvanta::test
