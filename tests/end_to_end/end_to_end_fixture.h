#pragma once

// The fixture of the end-to-end tests: the demo organisation's peers, a screen of the test's own,
// the accessibility client and the real program `corvanta` on a profile of the test's own.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <source_location>

#include "support/atspi_client.h"
#include "support/demo_peers.h"
#include "support/demo_program.h"
#include "support/program_session.h"
#include "support/test_support.h"
#include "support/xvfb_display.h"

namespace corvanta::test {

// The chooser of a tab without library names a library by its site and its own name.
inline const QString kInvoices = QStringLiteral("Finance | Invoices");

using namespace std::chrono_literals;

inline const QString kAccount = QStringLiteral("anna.berger@demo.test");

// What a test drives, all inside a folder of its own: a screen, the accessibility client, the
// demo organisation's peers and the program on a profile. Tests that leave the program signed in
// and whole may hand it on to the next such test of the same run (see `EndToEndTest(Share)`),
// which saves the next one its start and sign-in.
struct EndToEndSession {
    QTemporaryDir home;
    XvfbDisplay screen;
    AtSpiClient client;
    // The program's D-Bus session and keyring: programs side by side keep their tokens apart.
    ProgramSession bus{home.filePath(QStringLiteral("session")), client.busAddress()};
    std::unique_ptr<DemoPeers> peers;
    std::unique_ptr<DemoProgram> program;

    // The session handed on by the last test that shared its own, if any.
    static std::unique_ptr<EndToEndSession>& kept() {
        static std::unique_ptr<EndToEndSession> session;
        return session;
    }
};

// Ends a session still kept when the tests are done, while the application lives.
class EndToEndSessionKeeper : public ::testing::Environment {
public:
    void TearDown() override { EndToEndSession::kept().reset(); }
};
inline ::testing::Environment* const kEndToEndSessionKeeper =
    ::testing::AddGlobalTestEnvironment(new EndToEndSessionKeeper);

class EndToEndTest : public ::testing::Test {
protected:
    // Whether the test takes a session another test handed on and hands its own on.
    enum class Share { no, yes };

    explicit EndToEndTest(Share share = Share::no)
        : session_(take(share)),
          share_(share == Share::yes),
          home_(session_->home),
          screen_(session_->screen),
          client_(session_->client),
          peers_(session_->peers),
          program_(session_->program) {}

    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(client_.connected()) << client_.error().toStdString();
        if (!peers_) {
            peers_ = std::make_unique<DemoPeers>(home_.path(), autoLogin());
            program_ = newProgram();
        }
        // The program's log is the profile's own, so tests run side by side.
        logFile_ = program_->logFile();
        logStart_ = QFileInfo(logFile_).size();
        outputStart_ = QFileInfo(program_->outputFile()).size();
        walksBefore_ = program_->walks();
        walkMsBefore_ = program_->walkMs();
    }

    // Whether the test goes on with a program another test left running and signed in.
    bool resumed() const { return program_ && program_->process().state() == QProcess::Running; }

    // The account the OpenID peer signs in without its login form; none makes the test type it.
    virtual QString autoLogin() const { return kAccount; }

    // What the screen showed when a step failed, for the one who reads the failure, and where
    // a program that crashed or hangs was. What the program printed is checked for faults
    // (every program of the test writes into the profile's one output file).
    void TearDown() override {
        if (program_)
            for (const QString& line : program_->faultLines(outputStart_))
                ADD_FAILURE() << "the program printed: " << line.toStdString();
        if (program_)
            std::cerr << "[" << seconds() << "] the test looked at the screen "
                      << program_->walks() - walksBefore_ << " times, for "
                      << (program_->walkMs() - walkMsBefore_) / 1000.0 << " s\n";
        if (!HasFailure()) {
            // A program left whole and running is handed on.
            if (share_ && resumed() && program_->answers(10s))
                EndToEndSession::kept() = std::move(session_);
            return;
        }
        // The waits that ran out, each with what the screen held then (a test's fallbacks
        // among them).
        for (const QString& miss : misses_) std::cerr << miss.toStdString() << "\n";
        if (program_) {
            const auto printTail = [](const char* title, const QString& file, qsizetype lines) {
                const QStringList all = QString::fromUtf8(readFile(file)).split(QLatin1Char('\n'));
                std::cerr << title << "\n"
                          << all.mid(std::max<qsizetype>(0, all.size() - lines))
                                 .join(QLatin1Char('\n'))
                                 .toStdString()
                          << "\n";
            };
            printTail("The program's last output:", program_->outputFile(), 80);
            // The program's own log says what it did (a connection pressed, one selected).
            printTail("The program's last log lines:", program_->logFile(), 40);
        }
        snapshot(QStringLiteral("failed"));
        if (!program_ || program_->answers(2s)) return;
        std::cerr << (program_->crashed() ? "The program crashed:\n"
                                          : "The program ended or hangs:\n")
                  << program_->backtrace().toStdString() << "\n";
    }

    // The seconds since the test began, for the lines it prints.
    std::string seconds() const {
        return QString::number(clock_.elapsed() / 1000.0, 'f', 1).toStdString() + " s";
    }

    // Notes a wait that ran out: what it waited for and where, printed when the test fails. A
    // wait of ten seconds or more (a step's, not a short look of a fallback) also keeps what the
    // screen held and a picture of it.
    void noteMiss(const QString& what, std::chrono::milliseconds waited,
                  const std::source_location& where) {
        QString line = QStringLiteral("[%1] waited %2 s for %3 at %4:%5")
                           .arg(QString::fromStdString(seconds()))
                           .arg(waited.count() / 1000.0)
                           .arg(what, QFileInfo(QString::fromUtf8(where.file_name())).fileName())
                           .arg(where.line());
        // Said at once as well: where a slow run spends its time.
        std::cerr << line.toStdString() << "\n";
        if (waited >= 10s && program_ && program_->process().state() == QProcess::Running) {
            line += QStringLiteral(" (picture %1); the screen held:\n")
                        .arg(snapshot(QStringLiteral("missed-%1").arg(misses_.size() + 1)));
            for (const AtSpiClient::Element& element : program_->tree())
                if (!element.name.isEmpty())
                    line += QStringLiteral("  ") + element.role + QStringLiteral(": ") +
                            element.name.left(200).replace(QLatin1Char('\n'), QLatin1Char(' ')) +
                            QLatin1Char('\n');
        }
        misses_ << line;
    }

    // Saves the screen under build/screens/end_to_end/ as <test>-<what>.png; answers its path.
    QString snapshot(const QString& what) const {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString path =
            screensDir(QStringLiteral("end_to_end")) + QLatin1Char('/') +
            QString::fromUtf8(info->name()).replace(QLatin1Char('/'), QLatin1Char('-')) +
            QLatin1Char('-') + what + QStringLiteral(".png");
        screen_.saveScreen(path);
        return path;
    }

    // True once the program has turned its event loop after the input sent so far (two round
    // trips over the accessibility bus): what a check that something did not happen waits for.
    bool settled() { return program_->answers(10s) && program_->answers(10s); }

    std::unique_ptr<DemoProgram> newProgram() {
        return std::make_unique<DemoProgram>(screen_, client_, home_.filePath("profile"),
                                             peers_->text("settingsFile"), session_->bus.address());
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
        std::optional<AtSpiClient::Node> button, more;
        ASSERT_TRUE(waitUntil(
            [&] {
                return (button = program_->find({}, QStringLiteral("Upload"), 0ms)) ||
                       (more = program_->find(QStringLiteral("push button"),
                                              QStringLiteral("More items"), 0ms));
            },
            60000))
            << client_.describe(program_->app()).toStdString();
        if (button) {
            ASSERT_TRUE(client_.press(*button));
        } else {
            ASSERT_TRUE(client_.press(*more));
            ASSERT_TRUE(program_->press(QStringLiteral("Upload"), 60s))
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

private:
    static std::unique_ptr<EndToEndSession> take(Share share) {
        auto& kept = EndToEndSession::kept();
        if (share == Share::yes && kept) return std::move(kept);
        // Another test's session is not this one's: it ends before this one starts.
        kept.reset();
        return std::make_unique<EndToEndSession>();
    }
    std::unique_ptr<EndToEndSession> session_;
    bool share_ = false;

protected:
    QTemporaryDir& home_;
    XvfbDisplay& screen_;
    AtSpiClient& client_;
    std::unique_ptr<DemoPeers>& peers_;
    std::unique_ptr<DemoProgram>& program_;
    QString logFile_;
    qint64 logStart_ = 0;
    qint64 outputStart_ = 0;
    int walksBefore_ = 0;
    qint64 walkMsBefore_ = 0;
    QElapsedTimer clock_ = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    QStringList misses_;
};

}  // namespace corvanta::test
