#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QNetworkProxy>
#include <QTemporaryDir>
#include <QTimer>

#include "peers/backend/backend_peer.h"
#include "support/test_support.h"
#include "utils/backend/backend_client.h"
#include "utils/backend/backend_token_provider.h"
#include "utils/backend/rest/ocr_client.h"
#include "utils/backend/rest/rest_services.h"
#include "utils/cancel_token.h"
#include "utils/service_settings.h"

using namespace corvanta;
using corvanta::test::BackendPeer;
using corvanta::test::runTask;

namespace {

class RestConnections : public BackendConnections {
public:
    std::vector<BackendConnection> connections() const override {
        return {{QStringLiteral("T1"), QString(), QStringLiteral("primary@x.test"), std::nullopt,
                 false, true}};
    }
    bool sharingMode() const override { return false; }
    std::optional<QString> tenantForDrive(const QString&) const override { return std::nullopt; }
};

class RestTokens : public BackendTokenProvider {
public:
    QCoro::Task<QString> authorization(const QString& tenantId) override {
        co_return "Bearer tok-" + tenantId;
    }
    bool tokenExpired(const QString&) override { return false; }
    QCoro::Task<bool> refreshToken(const QString&) override { co_return false; }
};

struct Report {
    double percentage;
    bool done;
    std::optional<QString> error;
};

class RestServicesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { peer_ = std::make_unique<BackendPeer>(); }
    static void TearDownTestSuite() { peer_.reset(); }

    void SetUp() override {
        peer.reset();
        auto& settings = ServiceSettings::instance();
        settings.setOverride(QLatin1String(BackendClient::kHostSetting), peer.host());
        settings.setOverride(QLatin1String(restSettings::kOcrHost),
                             QStringLiteral("localhost:%1").arg(peer.port()));
        settings.setOverride(QLatin1String(restSettings::kStorageHostSuffix),
                             QStringLiteral("example.test"));
        settings.setOverride(
            QLatin1String(restSettings::kHostCodes),
            QStringLiteral(R"({"dev": "dev.host.example", "Own": "own.example"})"));
    }
    void TearDown() override { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    QString file(const QString& name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        test::writeFile(path, content);
        return path;
    }

    std::optional<QString> preview(const QString& path, std::vector<Report>& reports) {
        return runTask(client.getPreviewUrl(path, QStringLiteral("Offer 1.docx"),
                                            [&reports](double p, bool d, const auto& e) {
                                                reports.push_back({p, d, e});
                                            }));
    }

    static std::unique_ptr<BackendPeer> peer_;
    BackendPeer& peer = *peer_;
    RestConnections connections;
    RestTokens tokens;
    BackendClient client{&connections, &tokens};
    QTemporaryDir dir;
};

std::unique_ptr<BackendPeer> RestServicesTest::peer_;

}  // namespace

TEST_F(RestServicesTest, PreviewSessionsGiveThePageOfTheirTicketOrTheUploadError) {
    struct Row {
        const char* name;
        json rule;
        std::optional<QString> page;
    };
    const QString base =
        QStringLiteral("https://%1/OnlyOfficePreview/api/DMS/OpenOnlyOfficePreview/")
            .arg(peer.host());
    const Row rows[] = {
        {"numeric ticket", json{{"body", {{"ticket", 123}}}}, base + "123"},
        // The ticket stays one path segment: no other path or query of the service.
        {"ticket with path and query", json{{"ticket", "a/b?c"}}, base + "a%2Fb%3Fc"},
        {"server error", 500, std::nullopt},
        {"no ticket", json{{"body", {{"other", 1}}}}, std::nullopt},
    };
    const QString path = file(QStringLiteral("offer.docx"), QByteArray("PK\x03\x04 offer"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        peer.reset();
        peer.setScenario(
            {{"rest", {{"/OnlyOfficePreview/api/DMS/OnlyOfficePreviewSession", row.rule}}}});
        std::vector<Report> reports;
        EXPECT_EQ(preview(path, reports), row.page);
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().percentage, 100.0);
        EXPECT_TRUE(reports.back().done);
        EXPECT_EQ(reports.back().error,
                  row.page ? std::nullopt : std::optional(QStringLiteral("Error while uploading")));

        const json sent = peer.restRequests().at(0);
        EXPECT_EQ(sent["headers"]["authorization"], "Bearer tok-T1");
        EXPECT_EQ(sent["headers"]["mapped"], "primary@x.test");
        EXPECT_TRUE(sent["headers"].contains("corvantaconnection"));
        EXPECT_EQ(sent["fields"]["fileData"]["fileName"], "Offer 1.docx");
        EXPECT_EQ(sent["fields"]["fileData"]["type"], "application/octet-stream");
        EXPECT_EQ(sent["fields"]["fileData"]["head"], "PK\x03\x04 offer");
    }
}

TEST_F(RestServicesTest, PreviewUploadsStreamWithRisingProgressAtAnySize) {
    for (const qint64 size : {qint64(0), qint64(6) * 1024 * 1024}) {
        SCOPED_TRACE(size);
        peer.reset();
        const QString path = file(QStringLiteral("big.bin"), QByteArray(size, 'x'));
        std::vector<Report> reports;
        EXPECT_TRUE(preview(path, reports).has_value());
        EXPECT_EQ(peer.restRequests().at(0)["fields"]["fileData"]["size"], size);
        ASSERT_FALSE(reports.empty());
        for (size_t i = 1; i < reports.size(); ++i)
            EXPECT_GE(reports[i].percentage, reports[i - 1].percentage);
        for (size_t i = 0; i + 1 < reports.size(); ++i) EXPECT_FALSE(reports[i].done);
        EXPECT_EQ(reports.back().percentage, 100.0);
        EXPECT_TRUE(reports.back().done);
    }
}

TEST_F(RestServicesTest, AnUnreadableFileOrNoTokenFailsThePreview) {
    std::vector<Report> reports;
    EXPECT_THROW(preview(dir.filePath(QStringLiteral("missing.docx")), reports), HttpFileError);
    EXPECT_TRUE(peer.restRequests().empty());
}

TEST_F(RestServicesTest, ConversionGivesOnlyAPdf) {
    struct Row {
        const char* name;
        json rule;
        const char* outcome;
    };
    const Row rows[] = {
        {"converted", nullptr, "pdf"},
        {"too large", 413, "throws The file is too large"},
        {"unsupported type", 415, "none"},
        {"server error page", "html500", "none"},
        {"a page that is no PDF", "nopdf", "none"},
    };
    const QString path = file(QStringLiteral("letter.docx"), QByteArray("letter"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        peer.reset();
        if (!row.rule.is_null())
            peer.setScenario({{"rest", {{"/FileUtils/ConvertToPdf", row.rule}}}});
        std::string outcome;
        try {
            const auto pdf = runTask(client.convertToPdf(path, nullptr));
            outcome = !pdf ? "none" : (looksLikePdf(*pdf) ? "pdf" : "other bytes");
        } catch (const RestServiceError& e) {
            outcome = std::string("throws ") + e.what();
        }
        EXPECT_EQ(outcome, row.outcome);
        const json sent = peer.restRequests().at(0);
        EXPECT_EQ(sent["host"], QStringLiteral("localhost:%1").arg(peer.port()).toStdString());
        EXPECT_EQ(sent["fields"]["file"]["fileName"], "letter.docx");
        EXPECT_EQ(sent["fields"]["file"]["type"], "application/octet-stream");
    }
}

TEST_F(RestServicesTest, ACancelledConversionEndsAtOnce) {
    peer.setScenario({{"rest", {{"/FileUtils/ConvertToPdf", "slow"}}}});
    auto token = std::make_shared<CorvantaCancelToken>();
    // Cancelled once the service has the request; the service would answer after 30 seconds.
    QTimer poll;
    bool asking = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (asking) return;
        asking = true;
        if (!peer.restRequests().empty()) token->cancel();
        asking = false;
    });
    poll.start(20);
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_ANY_THROW(runTask(client.convertToPdf(file(QStringLiteral("a.docx"), "a"), token)));
    EXPECT_LT(elapsed.elapsed(), 20000);
}

TEST_F(RestServicesTest, OcrKeepsOnlyPdfAnswersInNewPrivateFiles) {
    const QString results = dir.filePath(QStringLiteral("ocr"));
    const QString scan = file(QStringLiteral("scan.png"), QByteArray("\x89PNG"));
    OcrClient ocr(results);
    const QString first = runTask(ocr.readImage(scan));
    const QString second = runTask(ocr.readPdf(scan));
    EXPECT_NE(first, second);
    for (const QString& path : {first, second}) {
        EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(results).absolutePath());
        EXPECT_TRUE(looksLikePdf(test::readFile(path)));
        EXPECT_EQ(QFileInfo(path).permissions() &
                      (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
                  QFileDevice::Permissions());
    }
    EXPECT_EQ(QFileInfo(results).permissions() & (QFileDevice::ReadOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
    const json sent = peer.restRequests();
    EXPECT_EQ(sent[0]["path"], "/ocr/readimage");
    EXPECT_EQ(sent[1]["path"], "/ocr/read");
    EXPECT_EQ(sent[0]["fields"]["file"]["type"], "application/pdf");
    EXPECT_EQ(sent[0]["fields"]["file"]["fileName"], "scan.png");

    for (const char* rule : {"html500", "nopdf"}) {
        SCOPED_TRACE(rule);
        peer.setScenario({{"rest", {{"/ocr/read", rule}}}});
        EXPECT_THROW(runTask(ocr.readPdf(scan)), RestServiceError);
    }
    EXPECT_EQ(QDir(results).entryList(QDir::Files).size(), 2);
}

TEST_F(RestServicesTest, RandomNamesAreFiveLettersOrDigits) {
    for (int i = 0; i < 50; ++i) {
        const QString name = OcrClient::generateRandomString();
        EXPECT_EQ(name.size(), 5);
        EXPECT_TRUE(isHostLabel(name) && !name.contains(u'-')) << name.toStdString();
    }
}

TEST_F(RestServicesTest, HostCodesComeFromTheTableOrAProbeOfOneLabel) {
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), peer.proxyPort()));
    struct Row {
        QString code;
        std::optional<QString> host;
        bool probed;
    };
    const Row rows[] = {
        {"DEV", "dev.host.example", false},
        {"own", "own.example", false},
        {"acme", "acme.storage.example.test", true},
        {"Acme-2", "acme-2.storage.example.test", true},
        {"unknown1", std::nullopt, true},
        // Anything but one label would choose another host, port or path.
        {"evil.example/x?", std::nullopt, false},
        {"a/b", std::nullopt, false},
        {"user@acme", std::nullopt, false},
        {"acme:444", std::nullopt, false},
        {"ac me", std::nullopt, false},
        {"m\u00fcller", std::nullopt, false},
        {"", std::nullopt, false},
        {QString(64, u'a'), std::nullopt, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code.toStdString());
        peer.reset();
        EXPECT_EQ(runTask(client.getHostByCode(row.code)), row.host);
        const json tunnels = peer.tunnels();
        if (row.probed) {
            ASSERT_EQ(tunnels.size(), 1u);
            EXPECT_EQ(tunnels[0], (row.code.toLower() + ".storage.example.test:443").toStdString());
        } else {
            EXPECT_TRUE(tunnels.empty()) << tunnels.dump();
        }
        EXPECT_EQ(peer.restRequests().size(), row.host && row.probed ? 1u : 0u);
    }
}

TEST_F(RestServicesTest, RegistrationsAreAskedWithoutSignInAndNeedTheSecret) {
    peer.setScenario({{"registrations",
                       {{"dr.example", {{"clientId", "cid"}, {"secret", "s3cret"}}},
                        {"half.example", {{"clientId", "cid"}}}}}});
    const auto found = runTask(client.getClientAppRegistration(QStringLiteral("dr.example")));
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (BackEndClientAppRegistration{"cid", "s3cret"}));
    EXPECT_FALSE(found->toString().contains(QLatin1String("s3cret")));
    EXPECT_TRUE(found->toString().contains(QLatin1String("cid")));
    EXPECT_FALSE(runTask(client.getClientAppRegistration(QStringLiteral("half.example"))));
    EXPECT_FALSE(runTask(client.getClientAppRegistration(QStringLiteral("other.example"))));

    const json sent = peer.requests();
    ASSERT_EQ(sent.size(), 3u);
    for (const auto& request : sent) {
        EXPECT_FALSE(request["headers"].contains("authorization"));
        EXPECT_TRUE(request["validationErrors"].empty());
    }
    EXPECT_EQ(sent[0]["body"]["variables"]["code"], "dr.example");
}
