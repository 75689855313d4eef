/*
 * Drives the OCR client and the back-end client's preview upload against peer services and checks
 * both ends: what the caller gets back and what the peer recorded. Coroutines are run to their end
 * by runTask, and failureOf turns an exception into text, so a refused answer becomes an ordinary
 * comparison. Results land in the shared temporary download folder, which is why tests discard
 * what they made and the failure test compares the folder's file list before and after. Peer modes
 * and scenarios are set before the call they are meant for.
 */
#include "utils/backend/ocr_client.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "peers/backend/backend_peer.h"
#include "peers/ocr/ocr_peer.h"
#include "support/fake_backend.h"
#include "support/pdf_fixtures.h"
#include "support/test_support.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/pdf_utils.h"
#include "utils/temporary_downloads.h"

using namespace corvanta;
using corvanta::test::runTask;

namespace {

// The error of a task as text ("" when it succeeded), so that waiting never hangs on a throw.
template <class T>
QCoro::Task<std::string> failureOf(QCoro::Task<T> task) {
    try {
        // A QCoro task keeps its exception until it is awaited, so this is where a failure
        // surfaces; the task's value is dropped.
        co_await std::move(task);
    } catch (const std::exception& e) {
        // An empty message would read as success, so it becomes "error".
        co_return std::string(e.what()).empty() ? "error" : e.what();
    }
    co_return "";
}

QStringList downloadFolderFiles() {
    QStringList files;
    // Subfolders count: two results with the same file name, as the naming test requires, can only
    // lie in different folders.
    QDirIterator it(temporaryDownloadFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    return files;
}

TEST(OcrClient, ImageOnlyPdfAndImageComeBackSearchable) {
    QTemporaryDir dir;
    test::writeImageOnlyPdf(dir.filePath("scan.pdf"));
    // The fixture must start without text; otherwise the check on the result would pass even if
    // nothing had been recognised.
    ASSERT_FALSE(runTask(PdfUtils::hasText(dir.filePath("scan.pdf"))));
    test::OcrPeer peer;

    // The temporary client lives until the end of the full expression, and runTask has the task's
    // value by then, so the coroutine does not outlive its object.
    const QString result = runTask(OcrClient().readPdf(dir.filePath("scan.pdf")));
    EXPECT_TRUE(result.startsWith(temporaryDownloadFolder())) << result.toStdString();
    EXPECT_TRUE(result.endsWith(QStringLiteral(".pdf")));
    EXPECT_TRUE(runTask(PdfUtils::hasText(result)));
    EXPECT_TRUE(QFileInfo(result).permissions().testFlag(QFileDevice::ReadOwner));
    EXPECT_FALSE(QFileInfo(result).permissions().testFlag(QFileDevice::ReadOther));

    QImage image(600, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(48);
        p.setFont(f);
        p.drawText(30, 150, QStringLiteral("RECEIPT 42"));
    }
    // 5906 dots per metre are 5906 x 0.0254, about 150 dpi, so 600 x 300 pixels stand for 4 x 2
    // inches and the 48 pixel font for about a third of an inch.
    image.setDotsPerMeterX(5906);
    image.setDotsPerMeterY(5906);
    ASSERT_TRUE(image.save(dir.filePath("photo.png")));
    const QString fromImage = runTask(OcrClient().readImage(dir.filePath("photo.png")));
    EXPECT_TRUE(runTask(PdfUtils::hasText(fromImage)));

    // Each result is a new file named after its source: the smart-upload dialog that goes on
    // with it shows and uploads that name, not a temporary one.
    EXPECT_NE(result, fromImage);
    EXPECT_EQ(QFileInfo(result).fileName(), "scan.pdf");
    EXPECT_EQ(QFileInfo(fromImage).fileName(), "photo.pdf");

    const nlohmann::json seen = peer.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]["path"], "/ocr/read");
    EXPECT_EQ(seen[1]["path"], "/ocr/readimage");
    for (const auto& r : seen) {
        EXPECT_EQ(r["field"], "file");
        EXPECT_EQ(r["mimeType"], "application/pdf");  // also for the image
    }
    EXPECT_EQ(seen[1]["fileName"], "photo.png");
    discardTemporaryDownloadFile(result);
    discardTemporaryDownloadFile(fromImage);
}

// The recognised copy keeps its source's name with ".pdf"; the same source read twice gives two
// files that do not replace each other. A name that leaves no stem gets five random characters.
TEST(OcrClient, TheRecognisedCopyIsNamedAfterItsSource) {
    QTemporaryDir dir;
    test::OcrPeer peer;
    struct Case {
        const char* source;
        const char* pattern;
    };
    // Only the last suffix is replaced: "report.v2.pdf" keeps "report.v2", and "notes" without a
    // suffix gets one. In ".png" everything after the leading dot is the suffix, which leaves an
    // empty stem.
    const Case cases[] = {
        {"Scanned invoice 2024-120.png", "^Scanned invoice 2024-120\\.pdf$"},
        {"report.v2.pdf", "^report\\.v2\\.pdf$"},
        {"notes", "^notes\\.pdf$"},
        {".png", "^[A-Za-z0-9]{5}\\.pdf$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const QString source = dir.filePath(QString::fromUtf8(c.source));
        test::writeImageOnlyPdf(source);
        const QString first = runTask(OcrClient().readPdf(source));
        const QString second = runTask(OcrClient().readPdf(source));
        EXPECT_NE(first, second);
        for (const QString& path : {first, second}) {
            EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.pattern))
                            .match(QFileInfo(path).fileName())
                            .hasMatch())
                << path.toStdString();
            // Both paths are checked after the second read, so a second read that removed the
            // first result would show.
            EXPECT_TRUE(QFileInfo::exists(path));
            discardTemporaryDownloadFile(path);
        }
    }
}

TEST(OcrClient, RandomNamesAreFiveLettersOrDigits) {
    const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9]{5}$"));
    QSet<QString> names;
    // 62^5 is 916,132,832, and 200 draws make 19,900 pairs, so even one repeat is expected in only
    // about 1 of 46,000 runs.
    for (int i = 0; i < 200; ++i) {
        const QString name = OcrClient::generateRandomString();
        EXPECT_TRUE(shape.match(name).hasMatch()) << name.toStdString();
        names.insert(name);
    }
    // 62 to the fifth: two hundred draws hardly ever repeat.
    EXPECT_GT(names.size(), 190);
}

TEST(OcrClient, RefusedOrBrokenAnswersFailAndLeaveNothingBehind) {
    QTemporaryDir dir;
    test::writeImageOnlyPdf(dir.filePath("scan.pdf"));
    test::OcrPeer peer;
    // Taken before the first failure: files that other tests left behind are then in both lists
    // and do not count.
    const QStringList before = downloadFolderFiles();
    for (const char* mode : {"500html", "200html", "drop"}) {
        peer.setMode(mode);
        EXPECT_NE(runTask(failureOf(OcrClient().readPdf(dir.filePath("scan.pdf")))), "") << mode;
    }
    // A missing file, a folder and a stalled service (under a short time-out).
    EXPECT_NE(runTask(failureOf(OcrClient().readPdf(dir.filePath("missing.pdf")))), "");
    EXPECT_NE(runTask(failureOf(OcrClient().readPdf(dir.path()))), "");
    peer.setMode("stall");
    // 800 ms replaces the default of ten minutes, which the test would otherwise have to sit out.
    EXPECT_NE(runTask(failureOf(
                  OcrClient({}, std::chrono::milliseconds(800)).readPdf(dir.filePath("scan.pdf")))),
              "");
    peer.stop();
    EXPECT_NE(runTask(failureOf(OcrClient().readPdf(dir.filePath("scan.pdf")))), "");
    EXPECT_EQ(downloadFolderFiles(), before);
}

TEST(BackendPreview, UploadsTheFileAndAnswersThePageOnTheBackendsHost) {
    QTemporaryDir dir;
    test::writeFile(dir.filePath("letter.docx"), QByteArray(200000, 'x'));
    test::writeFile(dir.filePath("empty.docx"), {});
    // Several chunks, each reported as it is sent.
    test::writeFile(dir.filePath("big.docx"), QByteArray(6 * 1024 * 1024, 'b'));
    test::BackendPeer peer;
    // Set before the client below is built, as part of it takes the host at that moment.
    ServiceSettings::instance().setOverride(QLatin1String(BackendClient::kHostSetting),
                                            peer.host());
    test::FakeBackendConnections connections(
        {test::backendConnection("t1", "SP", "ada@example.test", true, "contoso.example")});
    test::FakeBackendTokens tokens;
    SystemClock clock;
    BackendClient client(connections, tokens, clock);
    const QString page =
        QStringLiteral("https://%1/OnlyOfficePreview/api/DMS/OpenOnlyOfficePreview/")
            .arg(peer.host());

    // A scenario without a ticket gets the peer's own numbered one. The expected t1, t4 and t6 fit
    // a count over the rows answered with a ticket, so rows 1, 2, 3 and 6 make four; the status
    // and body rows do not count. Inserting or moving a row can shift these numbers.
    const struct {
        nlohmann::json preview;
        const char* file;
        const char* ticketSegment;  // null: no address
    } cases[] = {
        {nlohmann::json::object(), "letter.docx", "t1"},
        {{{"ticket", 123}}, "letter.docx", "123"},
        {{{"ticket", "../../x?y#z"}}, "letter.docx", "..%2F..%2Fx%3Fy%23z"},
        {{{"status", 500}}, "letter.docx", nullptr},
        {{{"body", "not json"}}, "letter.docx", nullptr},
        {nlohmann::json::object(), "empty.docx", "t4"},
        {{{"ticket", "a/b?c"}}, "letter.docx", "a%2Fb%3Fc"},
        {{{"body", R"({"other": 1})"}}, "letter.docx", nullptr},
        {nlohmann::json::object(), "big.docx", "t6"},
    };
    for (const auto& c : cases) {
        peer.setScenario({{"preview", c.preview}});
        std::vector<std::tuple<double, bool, std::optional<QString>>> reports;
        const auto url = runTask(client.getPreviewUrl(
            dir.filePath(QString::fromLatin1(c.file)), QString::fromLatin1(c.file),
            [&](double p, bool done, std::optional<QString> e) {
                reports.emplace_back(p, done, e);
            }));
        ASSERT_FALSE(reports.empty());
        // A share of 0 bytes out of 0 would be NaN; the row with the empty file covers that.
        for (const auto& [p, done, e] : reports) EXPECT_FALSE(std::isnan(p)) << c.file;
        // Progress only rises, and only the last report ends the upload.
        for (size_t i = 1; i < reports.size(); ++i) {
            EXPECT_GE(std::get<0>(reports[i]), std::get<0>(reports[i - 1])) << c.file;
            EXPECT_FALSE(std::get<1>(reports[i - 1])) << c.file;
        }
        // Strictly between 0 and 100: a single report at the end would satisfy the order checks
        // too, so the 6 MB file has to show a step in between.
        if (QLatin1String(c.file) == QLatin1String("big.docx")) {
            EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](const auto& r) {
                return std::get<0>(r) > 0 && std::get<0>(r) < 100;
            })) << "no progress while sending";
        }
        // Even a refused upload ends at 100 and done; only the error text and the missing address
        // tell it from a success.
        const auto& [last, done, error] = reports.back();
        EXPECT_DOUBLE_EQ(last, 100.0);
        EXPECT_TRUE(done);
        if (c.ticketSegment) {
            EXPECT_EQ(url, page + QString::fromLatin1(c.ticketSegment)) << c.preview.dump();
            EXPECT_EQ(error, std::nullopt);
        } else {
            EXPECT_EQ(url, std::nullopt) << c.preview.dump();
            EXPECT_EQ(error, QStringLiteral("Error while uploading"));
        }
    }
    // The primary connection's headers went along with the file under "fileData".
    const nlohmann::json seen = peer.requests();
    ASSERT_FALSE(seen.empty());
    // The first entry belongs to the "letter.docx" row and the last to "big.docx", following the
    // order of the table.
    const auto& first = seen[0];
    EXPECT_EQ(first["headers"]["corvantaconnection"], "SP");
    EXPECT_EQ(first["headers"]["mapped"], "ada@example.test");
    EXPECT_EQ(first["headers"]["authorization"], "Bearer tok-t1");
    EXPECT_EQ(first["upload"]["fileName"], "letter.docx");
    EXPECT_EQ(first["upload"]["mimeType"], "application/octet-stream");
    EXPECT_EQ(first["upload"]["size"], 200000);
    EXPECT_EQ(seen.back()["upload"]["size"], 6 * 1024 * 1024);

    // A file that cannot be read fails the call and sends nothing.
    EXPECT_NE(runTask(failureOf(client.getPreviewUrl(dir.filePath("missing.docx"),
                                                     QStringLiteral("missing.docx"), {}))),
              "");
    // Compared with the count taken before the failed call; equal counts mean that no request went
    // out.
    EXPECT_EQ(peer.requests().size(), seen.size());

    // A transport failure reaches the caller.
    peer.stop();
    EXPECT_NE(runTask(failureOf(client.getPreviewUrl(dir.filePath("letter.docx"),
                                                     QStringLiteral("letter.docx"), {}))),
              "");
}

}  // namespace
