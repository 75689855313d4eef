// The real program `corvanta` on a screen of the test's own against the demo organisation's
// peers, driven through the accessibility bus as a user would: checks read that tree, the lines
// this run appended to the program's log and the peers' request logs, never pixels.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include "end_to_end/end_to_end_fixture.h"

namespace corvanta::test {
namespace {

// The first run as a new user meets it, with the OpenID peer signing the seeded account in
// without its login form: the welcome page's "Start now" (the accessible name of "START NOW"),
// the add-connection dialog's "Microsoft SharePoint" and "Sign in with Microsoft", the web
// sign-in coming back to the home page, whose drawer shows the connection and whose new tab
// offers the connection's libraries; pressing "Invoices" there opens it in the tab and lists its
// year folders.
TEST_F(EndToEndTest, FirstRunSignsInAndListsTheSeededLibrary) {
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

// A kill right after the first sign-in stored the connection, before the program merged it into
// the backend's copy of the workspace (which for a new user holds none of this program's
// connections) and sent it: the next start comes signed in with the connection, not with
// "Computer" alone.
TEST_F(EndToEndTest, AKillRightAfterTheFirstSignInKeepsTheConnection) {
    ASSERT_TRUE(program_->start(60s)) << "the program never joined the accessibility bus";
    ASSERT_TRUE(program_->press(QStringLiteral("Start now"), 60s));
    ASSERT_TRUE(program_->press(QStringLiteral("Microsoft SharePoint"), 60s));
    ASSERT_TRUE(program_->press(QStringLiteral("Sign in with Microsoft"), 60s));
    // The sign-in stored the connection a second before it turns to the backend's workspace.
    ASSERT_TRUE(waitUntil(
        [&] { return appendedLog().contains(QStringLiteral("First Connection")); }, 120000));
    program_->kill();

    program_ = newProgram();
    ASSERT_TRUE(program_->start(60s));
    EXPECT_TRUE(program_->find(QStringLiteral("list item"), QStringLiteral("Anna Berger"), 60s))
        << client_.describe(program_->app()).toStdString();
    EXPECT_FALSE(program_->find({}, QStringLiteral("Start now"), 0ms)) << "asked to sign in again";
    EXPECT_EQ(program_->close(30s), 0);
}

// A program that crashes is reported with the signal that ended it and the stack it printed, and
// with its core's backtrace where the system writes the core into its working folder: the
// failure of a walk names the place of the crash.
TEST_F(EndToEndTest, ACrashIsReportedWithItsSignalAndItsStack) {
    ASSERT_TRUE(program_->start(60s)) << "the program never joined the accessibility bus";
    ASSERT_TRUE(program_->find({}, QStringLiteral("Start now"), 60s));
    ASSERT_EQ(::kill(pid_t(program_->process().processId()), SIGSEGV), 0);
    ASSERT_TRUE(program_->process().waitForFinished(60000));
    ASSERT_TRUE(program_->crashed());
    const QString report = program_->backtrace();
    EXPECT_TRUE(report.startsWith(QStringLiteral("Program ended by signal %1").arg(SIGSEGV)))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("corvanta: fatal signal %1, stack:").arg(SIGSEGV)))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("corvanta: end of stack"))) << report.toStdString();
}

// How the killed transfer was started: the toolbar's upload, or a cut in a tab of this computer's
// disk pasted into the library's tab.
enum class Transfer { upload, cutAndPaste };

class KillMidTransferTest : public EndToEndTest, public ::testing::WithParamInterface<Transfer> {
protected:
    // The local disk's tab: the computer's connection, its drive (the profile's disk folder) in
    // its tab, then the folders of `path` below it one by one.
    void openLocalFolderOf(const QString& path) {
        // The computer's connection starts with one tab without library.
        ASSERT_TRUE(program_->press(QStringLiteral("Computer"), 30s));
        const QString root = program_->localDisk();
        // A computer without libraries yet offers its drives to pick from.
        const auto drives =
            program_->find(QStringLiteral("list"), QStringLiteral("Select Drive"), 30s);
        ASSERT_TRUE(drives) << client_.describe(program_->app()).toStdString();
        const auto volume = client_.find(*drives, QStringLiteral("list item"), root, 30s);
        ASSERT_TRUE(volume) << client_.describe(program_->app()).toStdString();
        ASSERT_TRUE(client_.press(*volume));
        const QString folder = QFileInfo(path).absolutePath();
        for (const QString& step :
             QDir(root).relativeFilePath(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            const auto row = program_->find(QStringLiteral("list item"), step, 60s);
            ASSERT_TRUE(row) << step.toStdString() << "\n"
                             << client_.describe(program_->app()).toStdString();
            ASSERT_TRUE(client_.press(*row));
        }
        ASSERT_TRUE(program_->find(QStringLiteral("list item"), QFileInfo(path).fileName(), 60s));
    }

    // Selects the file in the local tab, cuts it and pastes it into the library's tab.
    void cutAndPasteIntoInvoices(const QString& path) {
        ASSERT_NO_FATAL_FAILURE(openLocalFolderOf(path));
        const auto row =
            program_->find(QStringLiteral("list item"), QFileInfo(path).fileName(), 30s);
        ASSERT_TRUE(row && client_.doAction(*row, QStringLiteral("Toggle")));
        const auto startsWith = [](const char* text) {
            return [text](const QString& name) { return name.startsWith(QLatin1String(text)); };
        };
        // The toolbar is rebuilt as the selection arrives; a button found just before that is
        // retired and does nothing, so the cut is pressed until the entry counts what it holds.
        bool cutDone = false;
        for (int attempt = 0; attempt < 3 && !cutDone; ++attempt) {
            const auto cut = client_.findIf(program_->app(), QStringLiteral("push button"),
                                            startsWith("Cut"), 30s);
            ASSERT_TRUE(cut) << client_.describe(program_->app()).toStdString();
            client_.press(*cut);
            cutDone =
                client_
                    .findIf(program_->app(), QStringLiteral("push button"), startsWith("Cut ("), 5s)
                    .has_value();
        }
        ASSERT_TRUE(cutDone) << client_.describe(program_->app()).toStdString();
        ASSERT_TRUE(program_->press(QStringLiteral("Anna Berger"), 30s));
        ASSERT_TRUE(program_->press(QStringLiteral("Invoices"), 30s));
        // On a narrow toolbar the entry waits under "More items".
        auto paste = client_.findIf(program_->app(), QStringLiteral("push button"),
                                    startsWith("Paste"), 10s);
        if (!paste) {
            ASSERT_TRUE(program_->press(QStringLiteral("More items"), 10s));
            paste = client_.findIf(program_->app(), {}, startsWith("Paste"), 20s);
        }
        ASSERT_TRUE(paste && client_.press(*paste))
            << client_.describe(program_->app()).toStdString();
    }

    // The storage origin's answered chunk uploads from `from` on.
    std::vector<nlohmann::json> chunks(std::size_t from = 0) {
        std::vector<nlohmann::json> out;
        const auto all = graphRequests("storage");
        for (std::size_t i = from; i < all.size(); ++i)
            if (all[i].value("method", "") == "PUT" && all[i].contains("status"))
                out.push_back(all[i]);
        return out;
    }
};

// A kill in the middle of a 200 MB transfer into "Invoices" (the storage origin slowed so that
// it is caught there) loses nothing: after a restart on the same profile the home page comes
// without sign-in, the tab is restored, the transfer list is empty, no item of that name is in
// the library, the source is still there unchanged, and uploading again stores every byte.
TEST_P(KillMidTransferTest, LosesNothing) {
    // The local tab reaches only the drive the program offers: the profile's disk folder.
    const QString outside = program_->localDisk() + QStringLiteral("/outside");
    const QString source = outside + QStringLiteral("/Big upload.bin");
    QDir().mkpath(outside);
    constexpr qint64 kSize = 200LL << 20;
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray block(1 << 20, '\0');
        for (int i = 0; i < block.size(); ++i) block[i] = char((i * 7) & 0xff);
        for (qint64 i = 0; i < kSize / block.size(); ++i) file.write(block);
    }
    const auto hashOf = [](const QString& path) {
        QFile file(path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
    };
    const QByteArray before = hashOf(source);
    const QString name = QFileInfo(source).fileName();

    startAndSignIn();
    ASSERT_TRUE(program_->press(kInvoices, 30s));
    ASSERT_TRUE(program_->find({}, QStringLiteral("2024"), 60s));
    peers_->call(peers_->text("graph") + "/_control/slow", {{"bytesPerSecond", 4 << 20}});
    if (GetParam() == Transfer::upload)
        ASSERT_NO_FATAL_FAILURE(uploadThroughTheToolbar(source));
    else
        ASSERT_NO_FATAL_FAILURE(cutAndPasteIntoInvoices(source));
    // Killed once the storage origin took the second chunk.
    ASSERT_TRUE(waitUntil([&] { return chunks().size() >= 2; }, 120000));
    program_->kill();

    program_ = newProgram();
    ASSERT_TRUE(program_->start(60s));
    // The library's connection, then its tab.
    ASSERT_TRUE(program_->press(QStringLiteral("Anna Berger"), 60s));
    EXPECT_FALSE(program_->find({}, QStringLiteral("Start now"), 0ms)) << "asked to sign in again";
    ASSERT_TRUE(program_->press(QStringLiteral("Invoices"), 60s)) << "the tab was not restored";
    ASSERT_TRUE(program_->find(QStringLiteral("list item"), QStringLiteral("2024"), 60s));
    EXPECT_FALSE(client_.rows(program_->app()).contains(name));
    EXPECT_EQ(hashOf(source), before) << "the source changed";
    ASSERT_TRUE(program_->press(QStringLiteral("Upload files"), 30s));
    EXPECT_TRUE(program_->find({}, QStringLiteral("No uploads"), 10s)) << "transfers came back";
    program_->press(QStringLiteral("Upload files"), 10s);

    peers_->call(peers_->text("graph") + "/_control/slow", {{"bytesPerSecond", 0}});
    const std::size_t logged = graphRequests("storage").size();
    ASSERT_NO_FATAL_FAILURE(uploadThroughTheToolbar(source));
    ASSERT_TRUE(waitUntil([&] { return client_.rows(program_->app()).contains(name); }, 300000))
        << "the new upload never showed";
    // The new upload's chunks cover the whole file, and the last one made the item (the row may
    // show before the last chunk is through).
    qint64 sent = 0;
    int lastStatus = 0;
    const auto tally = [&] {
        sent = 0;
        lastStatus = 0;
        for (const auto& chunk : chunks(logged)) {
            const QString range =
                QString::fromStdString(chunk.at("headers").value("content-range", std::string()));
            const QStringList parts =
                range.mid(6).split(QRegularExpression(QStringLiteral("[-/]")));
            if (parts.size() != 3) continue;
            EXPECT_EQ(parts[2].toLongLong(), kSize) << range.toStdString();
            lastStatus = chunk.at("status").get<int>();
            if (lastStatus / 100 == 2) sent += parts[1].toLongLong() - parts[0].toLongLong() + 1;
        }
        return sent >= kSize;
    };
    waitUntil(tally, 120000);
    EXPECT_EQ(sent, kSize);
    EXPECT_TRUE(lastStatus == 200 || lastStatus == 201) << lastStatus;
    EXPECT_EQ(program_->close(30s), 0);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, KillMidTransferTest,
                         ::testing::Values(Transfer::upload, Transfer::cutAndPaste),
                         [](const ::testing::TestParamInfo<Transfer>& info) {
                             return info.param == Transfer::upload ? "toolbarUpload"
                                                                   : "cutFromALocalFolder";
                         });

}  // namespace
}  // namespace corvanta::test
