#pragma once

// The fixture of the end-to-end tests: the demo organisation's peers, a screen of the test's own,
// the accessibility client and the real program `corvanta` on a profile of the test's own.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include "support/atspi_client.h"
#include "support/demo_peers.h"
#include "support/demo_program.h"
#include "support/test_support.h"
#include "support/xvfb_display.h"

namespace corvanta::test {

// The chooser of a tab without library names a library by its site and its own name.
inline const QString kInvoices = QStringLiteral("Finance | Invoices");

using namespace std::chrono_literals;

inline const QString kAccount = QStringLiteral("anna.berger@demo.test");

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(client_.connected()) << client_.error().toStdString();
        peers_ = std::make_unique<DemoPeers>(home_.path(), autoLogin());
        program_ = newProgram();
        // The program's log is the profile's own, so tests run side by side.
        logFile_ = program_->logFile();
        logStart_ = QFileInfo(logFile_).size();
    }

    // The account the OpenID peer signs in without its login form; none makes the test type it.
    virtual QString autoLogin() const { return kAccount; }

    // What the screen showed when a step failed, for the one who reads the failure, and where
    // a program that crashed or hangs was. What the program printed is checked for faults
    // (every program of the test writes into the profile's one output file).
    void TearDown() override {
        if (program_)
            for (const QString& line : program_->faultLines())
                ADD_FAILURE() << "the program printed: " << line.toStdString();
        if (!HasFailure()) return;
        if (program_) {
            const QStringList printed =
                QString::fromUtf8(readFile(program_->outputFile())).split(QLatin1Char('\n'));
            std::cerr << "The program's last output:\n"
                      << printed.mid(std::max<qsizetype>(0, printed.size() - 80))
                             .join(QLatin1Char('\n'))
                             .toStdString()
                      << "\n";
        }
        snapshot(QStringLiteral("failed"));
        if (!program_ || program_->answers(2s)) return;
        std::cerr << (program_->crashed() ? "The program crashed:\n"
                                          : "The program ended or hangs:\n")
                  << program_->backtrace().toStdString() << "\n";
    }

    // Saves the screen under build/screens/end_to_end/ as <test>-<what>.png.
    void snapshot(const QString& what) const {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        screen_.saveScreen(
            screensDir(QStringLiteral("end_to_end")) + QLatin1Char('/') +
            QString::fromUtf8(info->name()).replace(QLatin1Char('/'), QLatin1Char('-')) +
            QLatin1Char('-') + what + QStringLiteral(".png"));
    }

    std::unique_ptr<DemoProgram> newProgram() {
        return std::make_unique<DemoProgram>(screen_, client_, home_.filePath("profile"),
                                             peers_->text("settingsFile"));
    }

    void startAndSignIn() {
        ASSERT_TRUE(program_->start(60s)) << "the program never joined the accessibility bus";
        ASSERT_TRUE(program_->signInFirstRun(kInvoices, 120s))
            << client_.describe(program_->app()).toStdString();
    }

    // The toolbar's "Upload", the file dialog's name field and "Open", then the upload dialog's
    // own "Upload" under the name it proposes.
    void uploadThroughTheToolbar(const QString& source) {
        // On a narrow toolbar (the transfers panel open beside it) the entry waits under "More
        // items".
        if (!program_->press(QStringLiteral("Upload"), 15s)) {
            ASSERT_TRUE(program_->press(QStringLiteral("More items"), 10s));
            ASSERT_TRUE(program_->press(QStringLiteral("Upload"), 15s))
                << client_.describe(program_->app()).toStdString();
        }
        const auto name = program_->find(QStringLiteral("text"), QStringLiteral("File name:"), 30s);
        ASSERT_TRUE(name);
        ASSERT_TRUE(client_.setText(*name, source));
        ASSERT_TRUE(program_->press(QStringLiteral("Open"), 30s));
        const auto dialog =
            program_->find(QStringLiteral("dialog"), QStringLiteral("Upload file"), 30s);
        ASSERT_TRUE(dialog) << client_.describe(program_->app(), 6).toStdString();
        const auto upload =
            client_.find(*dialog, QStringLiteral("push button"), QStringLiteral("Upload"), 10s);
        ASSERT_TRUE(upload && client_.press(*upload));
    }

    // What this run appended to the program's log.
    QString appendedLog() const {
        QFile file(logFile_);
        if (!file.open(QIODevice::ReadOnly)) return {};
        file.seek(logStart_);
        return QString::fromUtf8(file.readAll());
    }

    // Every file of the profile holding `text` (the stored state, settings, caches).
    QStringList profileFilesHolding(const QByteArray& text) const {
        QStringList out;
        QDirIterator it(home_.filePath("profile"), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
                out.append(file.fileName());
        }
        return out;
    }

    // The Graph fake's requests of one origin ("api" or "storage").
    std::vector<nlohmann::json> graphRequests(const std::string& origin) {
        std::vector<nlohmann::json> out;
        const nlohmann::json log = peers_->call(peers_->text("graph") + "/_control/log");
        if (log.is_array())
            for (const auto& entry : log)
                if (entry.value("origin", "") == origin) out.push_back(entry);
        return out;
    }

    static bool accepts(int port) {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
        return socket.waitForConnected(500);
    }

    QTemporaryDir home_;
    XvfbDisplay screen_;
    AtSpiClient client_;
    std::unique_ptr<DemoPeers> peers_;
    std::unique_ptr<DemoProgram> program_;
    QString logFile_;
    qint64 logStart_ = 0;
};

}  // namespace corvanta::test
