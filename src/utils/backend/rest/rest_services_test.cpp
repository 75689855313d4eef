/*
 * Checks the back-end client's plain calls, from PDF conversion to host codes and registrations,
 * against one peer that records what reached it. The fixture points the settings at that peer
 * before the client is built; a test then prepares the peer, runs calls and compares the result
 * with what was recorded. The loops over tables reset the peer for each row, so counts and
 * positions there refer to the current row alone.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QNetworkProxy>
#include <QTemporaryDir>
#include <QTimer>

#include "peers/backend/backend_peer.h"
#include "support/fake_backend.h"
#include "support/test_support.h"
#include "utils/backend/backend_client.h"
#include "utils/backend/ocr_client.h"
#include "utils/backend/rest/rest_services.h"
#include "utils/cancel_token.h"
#include "utils/clock.h"
#include "utils/service_settings.h"

using namespace corvanta;
using corvanta::test::runTask;

namespace {

class RestServicesTest : public test::BackendPeerTest {
protected:
    // Runs before the client below is made: its anonymous client takes the back end's host when
    // it is built, so it would otherwise keep the host of a test run before this one.
    bool configure() {
        auto& settings = ServiceSettings::instance();
        settings.setOverride(QLatin1String(BackendClient::kHostSetting), peer.host());
        settings.setOverride(QLatin1String(restSettings::kOcrHost),
                             QStringLiteral("localhost:%1").arg(peer.port()));
        settings.setOverride(QLatin1String(restSettings::kStorageHostSuffix),
                             QStringLiteral("example.test"));
        settings.setOverride(
            QLatin1String(restSettings::kHostCodes),
            QStringLiteral(R"({"dev": "dev.host.example", "Own": "own.example"})"));
        return true;
    }
    // The proxy is set for the whole process, so a test that sets one would otherwise pass it on
    // to the next.
    void TearDown() override { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    QString file(const QString& name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        test::writeFile(path, content);
        return path;
    }

    // Members are initialised in the order they are declared, which is what makes configure() run
    // before `client` is built; moving this line below it would undo that.
    const bool configured = configure();
    test::FakeBackendConnections connections;
    test::FakeBackendTokens tokens;
    SystemClock clock;
    BackendClient client{connections, tokens, clock};
    QTemporaryDir dir;
};

}  // namespace

TEST_F(RestServicesTest, ConversionGivesOnlyAPdf) {
    struct Row {
        const char* name;
        json rule;
        const char* outcome;
    };
    // A null rule leaves the peer at its normal answer. Of the failures only 413 is thrown on to
    // the caller; the others give no value.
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
            outcome = !pdf ? "none" : (OcrClient::isPdf(*pdf) ? "pdf" : "other bytes");
        } catch (const RestServiceError& e) {
            outcome = std::string("throws ") + e.what();
        }
        EXPECT_EQ(outcome, row.outcome);
        // at(0) throws if no request arrived, so a conversion that never asked the service fails
        // the test.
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
    // Asking the peer may run the event loop, and the timer could then fire inside its own
    // handler; the flag stops that.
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
    // 20 seconds lie well below the 30 of the slow answer, so passing means that the cancel, not
    // the answer, ended the call.
    EXPECT_LT(elapsed.elapsed(), 20000);
}

TEST_F(RestServicesTest, HostCodesComeFromTheTableOrAProbeOfOneLabel) {
    // The probe goes over HTTPS, for which an HTTP proxy receives a CONNECT with host and port;
    // the peer can thus record which host was asked for without that name being resolved.
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), peer.proxyPort()));
    struct Row {
        QString code;
        std::optional<QString> host;
        bool probed;
    };
    // "DEV" finds the key "dev" and "own" the key "Own", so letter case does not matter in the
    // table. The last row has 64 letters, one more than a label may have.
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
        // Table hits send nothing. "unknown1" opens a tunnel but no request gets through it, so it
        // counts 0 here, while "acme" counts 1.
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
    // A clientId alone is not enough for a result; the code after this one is not registered at
    // all.
    EXPECT_FALSE(runTask(client.getClientAppRegistration(QStringLiteral("half.example"))));
    EXPECT_FALSE(runTask(client.getClientAppRegistration(QStringLiteral("other.example"))));

    const json sent = peer.requests();
    // One request per lookup, so the two empty results come from answers and not from skipped
    // calls.
    ASSERT_EQ(sent.size(), 3u);
    for (const auto& request : sent) {
        EXPECT_FALSE(request["headers"].contains("authorization"));
        EXPECT_TRUE(request["validationErrors"].empty());
    }
    EXPECT_EQ(sent[0]["body"]["variables"]["code"], "dr.example");
}
