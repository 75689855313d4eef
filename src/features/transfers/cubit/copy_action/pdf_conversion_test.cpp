/*
 * Runs the convert-to-PDF upload end to end against local servers: a file is downloaded from a
 * fake remote storage, posted to a TLS route standing in for the conversion service, and the
 * returned PDF is stored next to the source. The fixture wires a clipboard cubit, a backend client
 * and an upload cubit to one action queue, and the test reads the outcome from the queue's newest
 * entry. Each row of the case table sets how the route answers, whether the download breaks and
 * whether the tab closes, together with the expected result.
 */
#include <gtest/gtest.h>

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QSslCertificate>
#include <QSslKey>

#include "features/transfers/cubit/copy_action/conversion_services.h"
#include "features/transfers/cubit/copy_action/paste_test_fixture.h"
#include "features/transfers/cubit/upload/upload_file_cubit.h"
#include "support/fake_backend.h"
#include "support/fake_remote_storage.h"
#include "support/pdf_fixtures.h"
#include "support/test_certificates.h"
#include "utils/backend/backend_client.h"
#include "utils/backend/ocr_client.h"
#include "utils/temporary_downloads.h"

namespace corvanta::test {
namespace {

// The conversion service's route over TLS on 127.0.0.1, at the address of the OCR service
// setting. It answers as told: the PDF, a status, or nothing until the client gives up.
class ConversionRoute {
public:
    enum class Mode { pdf, tooLarge, failure, hang };
    Mode mode = Mode::pdf;
    QByteArray pdf;
    int requests = 0;
    bool sawFileField = false;

    // TLS and the route are in place before listening starts, so the first connection finds both.
    // The handler reads `mode` and `pdf` when a request arrives, which lets the fixture and the
    // test set them after construction.
    ConversionRoute() {
        QFile cert(certificates_.certificateFile());
        QFile key(certificates_.keyFile());
        cert.open(QIODevice::ReadOnly);
        key.open(QIODevice::ReadOnly);
        server_.sslSetup(QSslCertificate(cert.readAll()), QSslKey(key.readAll(), QSsl::Rsa));
        server_.route("/FileUtils/ConvertToPdf", [this](const QHttpServerRequest& request,
                                                        QHttpServerResponder&& responder) {
            // Counted before the answer is chosen, so a hanging request counts too; the cancel
            // case waits for this number.
            ++requests;
            sawFileField = request.body().contains("name=\"file\"");
            switch (mode) {
                case Mode::pdf:
                    responder.write(pdf, "application/pdf");
                    break;
                case Mode::tooLarge:
                    responder.write(QHttpServerResponder::StatusCode::PayloadTooLarge);
                    break;
                case Mode::failure:
                    responder.write(QHttpServerResponder::StatusCode::InternalServerError);
                    break;
                case Mode::hang:
                    // The responder must be moved out, or it would be destroyed when the handler
                    // returns and the request would not stay open.
                    held_.push_back(std::make_unique<QHttpServerResponder>(std::move(responder)));
                    break;
            }
        });
        const quint16 port = server_.listen(QHostAddress::LocalHost, 0);
        ServiceSettings::instance().setOverride(QLatin1String(OcrClient::kHostSetting),
                                                QStringLiteral("127.0.0.1:%1").arg(port));
    }

private:
    TestCertificates certificates_;
    QHttpServer server_;
    // Declared after the server, so the held responders are destroyed before it.
    std::vector<std::unique_ptr<QHttpServerResponder>> held_;
};

// One table row, filled by position. An empty title or status means that the test does not check
// that text.
struct ConversionCase {
    const char* name;
    ConversionRoute::Mode mode;
    bool dropDownload = false;
    bool closeTab = false;
    // Expected: the PDF stored, and otherwise the entry's error title and status.
    bool stored = false;
    const char* errorTitle = "";
    const char* status = "";
};

class PdfConversion : public PasteFixture, public testing::WithParamInterface<ConversionCase> {
protected:
    FakeRemoteServer service;
    std::shared_ptr<FakeRemoteRepository> repo;
    ConversionRoute route;
    ConversionServices conversion;
    // The conversion service's client.
    FakeBackendConnections connections;
    FakeBackendTokens tokens;
    // The backend client runs on real time, while the queue keeps the fixture's fake clock.
    SystemClock wallClock;
    BackendClient backend{connections, tokens, wallClock};
    std::unique_ptr<UploadFileCubit> uploads;

    // Replaces the base setup without calling it, so the clipboard is built here with the
    // conversion hook and no lookup of connection kinds.
    void SetUp() override {
        DocumentLibraryInfo info;
        info.lib.id = QStringLiteral("remote");
        info.tenantId = QStringLiteral("cloud");
        repo = std::make_shared<FakeRemoteRepository>(info, service.baseUrl());
        QTemporaryDir pdfDir;
        writeInvoicePdf(pdfDir.filePath("c.pdf"), 1);
        // The bytes are kept in memory because the temporary folder is removed when this method
        // ends.
        route.pdf = readFile(pdfDir.filePath("c.pdf"));
        conversion.convertToPdf = [this](QString path,
                                         std::shared_ptr<CorvantaCancelToken> cancel) {
            return backend.convertToPdf(std::move(path), std::move(cancel));
        };
        CopyActionServices services{queue, fileExists, clock, nullptr, {}};
        services.conversion = &conversion;
        clipboard = std::make_unique<CopyActionCubit>(std::move(services));
        uploads = std::make_unique<UploadFileCubit>(UploadServices{queue, clock, nullptr, {}, {}});
    }
    // The clipboard belongs to the base class and would outlive `conversion`, to which it was
    // given a pointer, so it has to go first.
    void TearDown() override {
        uploads.reset();
        clipboard.reset();
    }
    // Null when the queue is empty or its newest action is not an upload. The test calls this anew
    // after each wait instead of keeping an old pointer.
    std::shared_ptr<const FileUpload> entry() const {
        if (queue.state().currentActions.empty()) return nullptr;
        return std::dynamic_pointer_cast<const FileUpload>(queue.state().currentActions.back());
    }
};

TEST_P(PdfConversion, TheEntryEndsAsTheServiceAnsweredAndNoTemporaryFileStays) {
    const ConversionCase& c = GetParam();
    writeFile(service.storageRoot() + "/report.final.docx", QByteArray(200 * 1024, 'w'));
    route.mode = c.mode;
    service.faults.dropDownloads = c.dropDownload;
    auto tab = tabShowing(repo, QStringLiteral("root"));
    // Names already in the shared folder are recorded, so leftovers from elsewhere do not fail the
    // final comparison.
    const QStringList before =
        QDir(temporaryDownloadFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    auto started = clipboard->runPDFConvertionUpload(QStringLiteral("report.final.docx"), repo,
                                                     c.closeTab ? nullptr : tab);
    // A screen closed during the work does not stop it.
    if (c.closeTab) tab.reset();
    runTask(std::move(started));
    ASSERT_TRUE(entry());
    // Only the last suffix is replaced: "report.final.docx" gives "report.final.pdf", not
    // "report.pdf".
    EXPECT_EQ(entry()->filename, "report.final.pdf");
    if (c.mode == ConversionRoute::Mode::hang && !c.dropDownload) {
        // Waiting for the request makes the cancel land during the conversion, not during the
        // download before it.
        ASSERT_TRUE(waitUntil([&] { return route.requests == 1; }, 10000));
        uploads->cancelUpload(entry()->id);
        ASSERT_TRUE(waitUntil([&] { return !queue.handleCount(); }, 10000));
        EXPECT_TRUE(entry()->isCanceled);
        EXPECT_TRUE(entry()->isFinished);
    }
    ASSERT_TRUE(waitUntil([&] { return entry()->ended(); }, 20000));
    ASSERT_TRUE(waitUntil([&] { return !queue.handleCount(); }, 20000));
    // A dropped download ends the work before the service is asked. Otherwise exactly one request
    // is expected, so a retry after an error status would fail here.
    EXPECT_EQ(route.requests, c.dropDownload ? 0 : 1);
    if (route.requests) {
        EXPECT_TRUE(route.sawFileField);
    }
    const QString stored = service.storageRoot() + "/report.final.pdf";
    if (c.stored) {
        EXPECT_FALSE(entry()->failure) << entry()->failure->toString().toStdString();
        ASSERT_TRUE(entry()->file);
        EXPECT_EQ(entry()->file->name, "report.final.pdf");
        EXPECT_EQ(readFile(stored), route.pdf);
        if (tab) {
            // The open tab must pick up the new file by itself: the source document plus the PDF
            // make 2.
            EXPECT_TRUE(waitUntil([&] { return tab->state().dir()->files.size() == 2; }));
        }
    } else {
        EXPECT_FALSE(QFileInfo::exists(stored));
        if (*c.errorTitle) {
            ASSERT_TRUE(entry()->failure);
            EXPECT_EQ(entry()->failure->title(), c.errorTitle);
        }
        if (*c.status) {
            EXPECT_EQ(entry()->statusText.value_or(""), c.status);
        }
    }
    const QStringList after =
        QDir(temporaryDownloadFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    // Compared after the entry has ended and the queue holds no handles, in failed and cancelled
    // cases as well as successful ones.
    EXPECT_EQ(after, before);
}

using M = ConversionRoute::Mode;
// For example, "tooLarge" makes the route answer 413, expects nothing stored and checks both
// texts, while "serviceFailure" checks the title alone. The row names become test name suffixes,
// so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, PdfConversion,
    testing::Values(ConversionCase{"converted", M::pdf, false, false, true},
                    ConversionCase{"screenClosed", M::pdf, false, true, true},
                    ConversionCase{"tooLarge", M::tooLarge, false, false, false,
                                   "Could not convert file to PDF", "The file is too large"},
                    ConversionCase{"serviceFailure", M::failure, false, false, false,
                                   "Could not convert file to PDF", ""},
                    ConversionCase{"hungThenCancelled", M::hang, false, false, false, "", ""},
                    ConversionCase{"downloadDropped", M::pdf, true, false, false, "",
                                   "File could not be downloaded"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvanta::test
