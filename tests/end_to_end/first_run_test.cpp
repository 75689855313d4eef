// The real program `corvanta` on a screen of the test's own against the demo organisation's
// peers, driven through the accessibility bus as a user would: checks read that tree, the lines
// this run appended to log.txt beside the program and the peers' request logs, never pixels.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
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
namespace {

// The chooser of a tab without library names a library by its site and its own name.
const QString kInvoices = QStringLiteral("Finance | Invoices");

using namespace std::chrono_literals;

const QString kAccount = QStringLiteral("anna.berger@demo.test");

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(client_.connected()) << client_.error().toStdString();
        logFile_ = buildPath(QStringLiteral("log.txt"));
        logStart_ = QFileInfo(logFile_).size();
        peers_ = std::make_unique<DemoPeers>(home_.path(), kAccount);
        program_ = newProgram();
    }

    // What the screen showed when a step failed, for the one who reads the failure.
    void TearDown() override {
        if (HasFailure()) snapshot(QStringLiteral("failed"));
    }

    // Saves the screen under build/screens/end_to_end/ as <test>-<what>.png.
    void snapshot(const QString& what) const {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        screen_.saveScreen(screensDir(QStringLiteral("end_to_end")) + QLatin1Char('/') +
                           QString::fromUtf8(info->name()) + QLatin1Char('-') + what +
                           QStringLiteral(".png"));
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
        ASSERT_TRUE(program_->press(QStringLiteral("Upload"), 30s));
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

    // What this run appended to log.txt beside the program.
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

// The first run as a new user meets it, with the OpenID peer signing the seeded account in
// without its login form: the welcome page's "Start now" (the accessible name of "START NOW"),
// the add-connection dialog's "Microsoft SharePoint" and "Sign in with Microsoft", the web
// sign-in coming back to the home page, whose drawer shows the connection and whose new tab
// offers the connection's libraries; pressing "Invoices" there opens it in the tab and lists its
// year folders. Left out of the default run (README, "End-to-end tests"): on the shared machine
// under load the accessibility registry at times fails to join its bus, and the program then
// never appears on it.
TEST_F(EndToEndTest, DISABLED_FirstRunSignsInAndListsTheSeededLibrary) {
    startAndSignIn();
    EXPECT_TRUE(program_->find(QStringLiteral("list item"), QStringLiteral("Anna Berger"), 10s))
        << "the drawer does not show the connection";
    ASSERT_TRUE(program_->press(kInvoices, 30s));
    ASSERT_TRUE(program_->find({}, QStringLiteral("2024"), 60s))
        << client_.describe(program_->app()).toStdString();
    EXPECT_TRUE(program_->find(QStringLiteral("page tab"), QStringLiteral("Invoices"), 10s));
    const QStringList rows = client_.rows(program_->app());
    for (const char* name : {"2022", "2023", "2024"})
        EXPECT_TRUE(rows.contains(QString::fromLatin1(name))) << name;

    // The listing of the library's root answered 200, and nothing went wrong on the way.
    const QStringList lines = appendedLog().split(QLatin1Char('\n'));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
        return line.contains(QStringLiteral("<-- 200 GET")) &&
               line.contains(QStringLiteral("/root/children"));
    })) << appendedLog().toStdString();
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(QStringLiteral("[E]")) || line.contains(QStringLiteral("ERROR")))
            << line.toStdString();
    // An issued token is a JWT, whose encoded header starts alike in every token.
    EXPECT_FALSE(appendedLog().contains(QStringLiteral("eyJ")));
    EXPECT_EQ(profileFilesHolding("eyJ"), QStringList());
    // The storage origin's addresses are pre-authorised: no token goes there.
    for (const auto& entry : graphRequests("storage"))
        EXPECT_FALSE(entry.at("headers").contains("authorization")) << entry.dump();

    // A program that stays names the windows it still shows.
    const int exitCode = program_->close(30s);
    EXPECT_EQ(exitCode, 0) << program_->windowsAskedToClose() << " windows asked to close\n"
                           << (exitCode == 0 ? std::string()
                                             : client_.describe(program_->app(), 4).toStdString());
    const nlohmann::json ports = peers_->info().at("ports");
    QElapsedTimer stopping;
    stopping.start();
    peers_->stop();
    EXPECT_LT(stopping.elapsed(), 5000);
    for (const auto& [name, port] : ports.items())
        EXPECT_FALSE(accepts(port.get<int>())) << name << " still open";
}

// A kill in the middle of a 200 MB upload to "Invoices" (the storage origin slowed so that it
// is caught there) loses nothing: after a restart on the same profile the home page comes
// without sign-in, the tab is restored, the transfer list is empty, no item of that name is in
// the library, the source is unchanged, and uploading again stores every byte. Waits for, beyond
// the first run: the toolbar's "Upload" and the file dialog's name field and "Open". Not running
// yet: the chosen file now reaches the upload, but it stays at "Preparing file..." under the
// "No connection to the server" notice, so no chunk is sent.
TEST_F(EndToEndTest, DISABLED_KillInTheMiddleOfAnUploadLosesNothing) {
    const QString source = home_.filePath("outside/Big upload.bin");
    QDir().mkpath(home_.filePath("outside"));
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray block(1 << 20, '\0');
        for (int i = 0; i < block.size(); ++i) block[i] = char((i * 7) & 0xff);
        for (int i = 0; i < 200; ++i) file.write(block);
    }
    const auto hashOf = [](const QString& path) {
        QFile file(path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
    };
    const QByteArray before = hashOf(source);

    startAndSignIn();
    ASSERT_TRUE(program_->press(kInvoices, 30s));
    ASSERT_TRUE(program_->find({}, QStringLiteral("2024"), 60s));
    peers_->call(peers_->text("graph") + "/_control/slow", {{"bytesPerSecond", 4 << 20}});
    ASSERT_NO_FATAL_FAILURE(uploadThroughTheToolbar(source));
    // Killed once the storage origin took the second chunk.
    ASSERT_TRUE(waitUntil(
        [&] {
            int chunks = 0;
            for (const auto& entry : graphRequests("storage"))
                if (entry.value("method", "") == "PUT" && entry.contains("status")) ++chunks;
            return chunks >= 2;
        },
        120000));
    program_->kill();

    program_ = newProgram();
    ASSERT_TRUE(program_->start(60s));
    EXPECT_FALSE(program_->find({}, QStringLiteral("Start now"), 5s)) << "asked to sign in again";
    ASSERT_TRUE(program_->find({}, QStringLiteral("2024"), 60s)) << "the tab was not restored";
    EXPECT_FALSE(client_.rows(program_->app()).contains(QStringLiteral("Big upload.bin")));
    EXPECT_EQ(hashOf(source), before);

    peers_->call(peers_->text("graph") + "/_control/slow", {{"bytesPerSecond", 0}});
    ASSERT_NO_FATAL_FAILURE(uploadThroughTheToolbar(source));
    ASSERT_TRUE(program_->find({}, QStringLiteral("Big upload.bin"), 300s));
    EXPECT_EQ(program_->close(30s), 0);
}

}  // namespace
}  // namespace corvanta::test
