/*
 * Tests the ways a link or file path reaches the running application: the link grammar, the
 * registration of the URL scheme, links sent over the engine channel, and the two hand-over files
 * in the listener folder. The channel tests join a program end and an application end in one
 * process. The file tests call the folder event handler by hand under a fake clock, except for one
 * that goes through the real watch. The registration tests write below XDG_CONFIG_HOME and
 * XDG_DATA_HOME, so both must be set before they run.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "corvanta_engine/engine_messenger.h"
#include "corvanta_engine/method_channel.h"
#include "platform_implementation/deep_link.h"
#include "platform_implementation/ipc_controller.h"
#include "platform_implementation/protocol_handler.h"
#include "platform_implementation/smart_upload_watcher_cubit.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

TEST(LinkGrammar, EveryFormAsOneTable) {
    // The record's order differs from the link's, which is site, drive, tenant, document; a parser
    // that filled the members in link order would fail here.
    const DeepLinkStart item{"site", "tenant", "doc", "drive"};  // site, tenant, document, drive
    struct Case {
        const char* link;
        HandOverLink expected;
    };
    const Case cases[] = {
        {"corvanta://smartupload?C%3A%5Cdocs%5Ca%20b.pdf", SmartUploadLink{"C:\\docs\\a b.pdf"}},
        {"corvanta://smartupload/?/home/u/x.pdf", SmartUploadLink{"/home/u/x.pdf"}},
        {"CORVANTA://SmartUpload?/tmp/y.pdf", SmartUploadLink{"/tmp/y.pdf"}},
        {"corvanta://openfile?site?drive?tenant?doc", item},
        {"corvanta://openfile/?site?drive?tenant?doc?extra", item},
        {"corvanta://sp/?site/?drive/?tenant/?doc", item},
        {"Corvanta://SP/?site/?drive/?tenant/?doc", item},
        // Percent-encoded separators are decoded before the split and so split the field.
        {"corvanta://openfile?si%3Fte?drive?tenant?doc",
         DeepLinkStart{"si", "drive", "tenant", "te"}},
        {"corvanta://sp/?site/?drive/?tenant", std::monostate{}},  // three fields
        {"corvanta://openfile?a?b", std::monostate{}},
        {"corvanta://quicksetup_firstconnection?host=abc", std::monostate{}},
        {"https://example.test/", std::monostate{}},
        // The prefix may stand anywhere; the arguments follow its last occurrence.
        {"x corvanta://smartupload?one corvanta://smartupload?two", SmartUploadLink{"two"}},
    };
    for (const Case& c : cases) {
        // The link is printed on failure because the loop gives every row the same source line.
        EXPECT_EQ(parseHandOverLink(QString::fromLatin1(c.link)), c.expected) << c.link;
    }
}

// Covers the two parsers that the table leaves out. The setup host is decoded and its prefix
// matched in any case, while the file's text keeps its escapes. The last check has only four parts
// counting the prefix, one short of the five needed.
TEST(LinkGrammar, QuickSetupHostAndDeepLinkFile) {
    EXPECT_EQ(parseQuickSetupLink("corvanta://quicksetup_firstconnection?host=ab%20c"),
              std::optional<QString>("ab c"));
    EXPECT_EQ(parseQuickSetupLink("CORVANTA://QuickSetup_FirstConnection/?host=XY"),
              std::optional<QString>("XY"));
    EXPECT_EQ(parseQuickSetupLink("corvanta://smartupload?/a"), std::nullopt);
    EXPECT_EQ(parseDeepLinkFile("corvanta://sp/?site/?drive/?tenant/?doc"),
              (DeepLinkStart{"site", "tenant", "doc", "drive"}));
    // Not decoded.
    EXPECT_EQ(parseDeepLinkFile("x/?s%20/?d/?t/?doc/?more")->siteName, QStringLiteral("s%20"));
    EXPECT_EQ(parseDeepLinkFile("corvanta://sp/?site/?drive/?tenant"), std::nullopt);
}

TEST(DesktopEntry, ExecLineIsQuotedAsTheDesktopEntryFormatAsks) {
    EXPECT_EQ(desktopExecArgument("/opt/My Apps/corvanta"),
              std::optional<QString>("\"/opt/My Apps/corvanta\""));
    // Two layers of escaping meet here. Quoting puts a backslash before a quote, dollar sign,
    // backtick or backslash, and the string rule of desktop entries then doubles every backslash.
    // So a quote ends up behind two backslashes, and a single backslash becomes four. The percent
    // sign is doubled because a single one starts a field code such as %u.
    EXPECT_EQ(desktopExecArgument("/opt/a\"b$c`d\\e%f"),
              std::optional<QString>("\"/opt/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e%%f\""));
    // A line break would end the Exec line and turn the rest of the path into a key of its own, so
    // such a path gets no result.
    EXPECT_EQ(desktopExecArgument("/opt/a\nExec=evil"), std::nullopt);
    const QString entry = *desktopEntryFor("corvanta", "/opt/My Apps/corvanta");
    EXPECT_TRUE(entry.contains("Exec=\"/opt/My Apps/corvanta\" %u\n"));
    EXPECT_TRUE(entry.contains("MimeType=x-scheme-handler/corvanta;\n"));
    // Windows puts the link in place of %1; the quotes around both parts keep a path with spaces,
    // or a link, as one argument.
    EXPECT_EQ(windowsOpenCommand("C:\\Program Files\\Corvanta\\corvanta.exe"),
              "\"C:\\Program Files\\Corvanta\\corvanta.exe\" \"%1\"");
}

// Three starting points for the merge: an empty text gets the section and the entry, an existing
// entry for the type is replaced where it stands, and a missing one is added at the end of its
// section, before the next header. The third input also lacks a final line break, which the result
// has.
TEST(DesktopEntry, DefaultHandlerIsMergedIntoMimeapps) {
    const QString type = "x-scheme-handler/corvanta";
    EXPECT_EQ(withDefaultApplication("", type, "c.desktop"),
              "[Default Applications]\nx-scheme-handler/corvanta=c.desktop\n");
    EXPECT_EQ(withDefaultApplication("[Added Associations]\ntext/plain=a.desktop\n"
                                     "[Default Applications]\ntext/html=b.desktop\n"
                                     "x-scheme-handler/corvanta=old.desktop\n[Other]\nk=v\n",
                                     type, "c.desktop"),
              "[Added Associations]\ntext/plain=a.desktop\n[Default Applications]\n"
              "text/html=b.desktop\nx-scheme-handler/corvanta=c.desktop\n[Other]\nk=v\n");
    EXPECT_EQ(withDefaultApplication("[Default Applications]\ntext/html=b.desktop\n[Other]\nk=v",
                                     type, "c.desktop"),
              "[Default Applications]\ntext/html=b.desktop\nx-scheme-handler/corvanta=c.desktop\n"
              "[Other]\nk=v\n");
}

// The program's side and the application's side of one engine link.
class ProtocolHandlerTest : public testing::Test {
protected:
    // Both messengers are built with the address of this object, so it is declared before them and
    // destroyed after them.
    QObject context;
    engine::EngineMessenger program{&context};
    engine::EngineMessenger app{&context};
    void SetUp() override { engine::EngineMessenger::link(program, app); }
};

// Sends one link from the program's end and follows it to a plain listener and to the watcher. The
// watcher must publish two states: first the decoded path, then the empty state again, so a path
// does not stay behind once it has been announced. The listener gets the link as sent, still
// encoded.
TEST_F(ProtocolHandlerTest, ReceivedLinksReachListenersAndTheWatcher) {
    ProtocolHandlerDefault handler(app);
    SmartUploadWatcherCubit watcher(handler);
    std::vector<SmartUploadWatcherState> states;
    QObject::connect(&watcher, &CubitBase::changed, [&] { states.push_back(watcher.state()); });
    std::vector<QString> heard;
    {
        // This listener's context object dies at the end of the block, before the link is sent; if
        // its callback were still run, "gone" would show up in the list of heard links.
        QObject gone;
        handler.addListener(&gone, [&](const QString& url) { heard.push_back("gone " + url); });
    }
    handler.addListener(&context, [&](const QString& url) { heard.push_back(url); });
    engine::MethodChannel(&program, "protocol_handler")
        .invokeMethod("onProtocolUrlReceived",
                      engine::EncodableValue("corvanta://smartupload?/tmp/a%20b.pdf"));
    ASSERT_TRUE(test::waitUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, std::vector<QString>{"corvanta://smartupload?/tmp/a%20b.pdf"});
    // Checked without further waiting: both state changes must be over by the time the listener
    // has heard the link. The assertion also guards the two index accesses below.
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].paths, QStringList{"/tmp/a b.pdf"});
    EXPECT_EQ(states[1], SmartUploadWatcherState{});
}

TEST_F(ProtocolHandlerTest, InitialUrlComesFromTheProgramAndEmptyCountsAsNone) {
    ProtocolHandlerDefault handler(app);
    EXPECT_EQ(test::runTask(handler.getInitialUrl()), std::nullopt);  // nobody answers
    // The handler captures this string by reference, so changing it later changes the next answer
    // without installing a new handler.
    std::string initial = "corvanta://sp/?s/?d/?t/?doc";
    engine::MethodChannel(&program, "protocol_handler")
        .setMethodCallHandler(
            [&](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
                EXPECT_EQ(call.method, "getInitialUrl");
                result->success(engine::EncodableValue(initial));
            });
    EXPECT_EQ(test::runTask(handler.getInitialUrl()),
              std::optional<QString>("corvanta://sp/?s/?d/?t/?doc"));
    SmartUploadWatcherCubit watcher(handler);
    std::optional<DeepLinkStart> seen;
    QObject::connect(&watcher, &CubitBase::changed, [&] {
        // Keeps the last link that was set, since a later change may publish a state without one
        // and the test would then find nothing to compare.
        if (watcher.state().deepLinkStart) seen = watcher.state().deepLinkStart;
    });
    test::runTask(watcher.readInitalDeepLink());
    // From the link's order s, d, t, doc the record becomes site s, tenant t, document doc and
    // drive d.
    EXPECT_EQ(seen, (DeepLinkStart{"s", "t", "doc", "d"}));
    initial.clear();
    EXPECT_EQ(test::runTask(handler.getInitialUrl()), std::nullopt);
}

// Registers for real, through files, and reads back both results: the desktop entry that starts
// the program and the default handler line in mimeapps.list, where the entry of another program
// must survive. A path with a line break makes the registration report failure.
TEST_F(ProtocolHandlerTest, RegistersTheSchemeForTheCurrentUser) {
    ProtocolHandlerDefault handler(app);
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    test::writeFile(config + "/mimeapps.list", "[Default Applications]\ntext/html=b.desktop\n");
    ASSERT_TRUE(test::runTask(handler.registerScheme("corvanta", "/opt/My Apps/corvanta")));
    const QString entry = QString::fromUtf8(test::readFile(
        qEnvironmentVariable("XDG_DATA_HOME") + "/applications/corvanta-url-handler.desktop"));
    EXPECT_TRUE(entry.contains("Exec=\"/opt/My Apps/corvanta\" %u"));
    const QString mimeapps = QString::fromUtf8(test::readFile(config + "/mimeapps.list"));
    EXPECT_TRUE(mimeapps.contains("text/html=b.desktop\n"));
    EXPECT_TRUE(mimeapps.contains("x-scheme-handler/corvanta=corvanta-url-handler.desktop\n"));
    EXPECT_FALSE(test::runTask(handler.registerScheme("corvanta", "/opt/a\nb")));

    // Registering the same program again writes nothing (a rewrite replaces the file); another
    // program path is written.
    const QString entryPath =
        qEnvironmentVariable("XDG_DATA_HOME") + "/applications/corvanta-url-handler.desktop";
    // Identifies the file itself rather than its content: a replacement by rename brings another
    // inode, and a rewrite in place changes the modification time. Equal pairs therefore show that
    // nothing was written, which comparing the text could not.
    const auto fileId = [](const QString& path) {
        struct stat info {};
        ::stat(QFile::encodeName(path).constData(), &info);
        return std::pair(info.st_ino, info.st_mtim.tv_nsec);
    };
    const auto entryBefore = fileId(entryPath);
    const auto mimeappsBefore = fileId(config + "/mimeapps.list");
    ASSERT_TRUE(test::runTask(handler.registerScheme("corvanta", "/opt/My Apps/corvanta")));
    EXPECT_EQ(fileId(entryPath), entryBefore);
    EXPECT_EQ(fileId(config + "/mimeapps.list"), mimeappsBefore);
    ASSERT_TRUE(test::runTask(handler.registerScheme("corvanta", "/opt/other/corvanta")));
    EXPECT_NE(fileId(entryPath), entryBefore);
    EXPECT_TRUE(test::readFile(entryPath).contains("Exec=\"/opt/other/corvanta\" %u"));
    // Each file is put in place whole, by a rename: no part of a write is left beside it.
    EXPECT_EQ(QFileInfo(entryPath).dir().entryList({"corvanta-url-handler.desktop*"}, QDir::Files),
              QStringList{"corvanta-url-handler.desktop"});
    EXPECT_EQ(QDir(config).entryList({"mimeapps.list*"}, QDir::Files),
              QStringList{"mimeapps.list"});
}

// Before the first window nothing is synced: a mimeapps.list made new is written by a rename
// alone, and one that holds other programs' entries is left as it is until the write put off for
// the window, which changes the file as it is then and keeps every other entry.
TEST_F(ProtocolHandlerTest, AMimeappsListOfOtherProgramsIsChangedOnlyOnceTheWindowShows) {
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString path = config + "/mimeapps.list";
    const QString ours = "x-scheme-handler/corvanta=corvanta-url-handler.desktop\n";
    const auto fileId = [&path] {
        struct stat info {};
        ::stat(QFile::encodeName(path).constData(), &info);
        return std::tuple(info.st_ino, info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
    };
    struct Case {
        const char* name;
        std::optional<QByteArray> before;  // none: no file
        bool deferred;                     // the file is left for the window
        QByteArray addedMeanwhile;         // by another program, before the window shows
    };
    // Only the second row puts a write off: with no file there is nothing of others to preserve,
    // and in the third the wanted line is already present.
    const Case cases[] = {
        {"no file", std::nullopt, false, {}},
        {"other programs' entries", QByteArray("[Default Applications]\ntext/html=b.desktop\n"),
         true, "image/png=c.desktop\n"},
        {"registered already",
         QByteArray("[Default Applications]\ntext/html=b.desktop\n") + ours.toUtf8(),
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one path, so each starts by removing what the previous one, or an earlier
        // test, has left.
        QFile::remove(path);
        if (c.before) test::writeFile(path, *c.before);
        // With no file this value means nothing, and the checks below compare it only for rows
        // that had one.
        const auto idBefore = fileId();
        ProtocolHandlerDefault handler(app);
        // The third argument asks for the change to an existing list to be put off; success is
        // reported even though the file does not have the entry yet.
        ASSERT_TRUE(test::runTask(handler.registerScheme("corvanta", "/opt/corvanta", true)));
        EXPECT_EQ(handler.hasDeferredWrite(), c.deferred);
        if (c.deferred) {
            EXPECT_EQ(fileId(), idBefore) << "the file was replaced before the window";
            EXPECT_EQ(test::readFile(path), *c.before);
            // Plays another program that adds its line between registration and the window. A
            // deferred write prepared from the earlier text would lose that line, which the last
            // checks would notice.
            test::writeFile(path, *c.before + c.addedMeanwhile);
        } else if (c.before) {
            EXPECT_EQ(fileId(), idBefore) << "a file that says the same was written again";
        }
        // Called for every row: with nothing put off it must still report success and leave the
        // file right.
        EXPECT_TRUE(handler.writeDeferred());
        EXPECT_FALSE(handler.hasDeferredWrite());
        const QString written = QString::fromUtf8(test::readFile(path));
        // Exactly one, so that neither a lost entry nor a second copy passes.
        EXPECT_EQ(written.count(ours), 1) << written.toStdString();
        if (c.before) {
            EXPECT_TRUE(written.contains("text/html=b.desktop\n"));
        }
        if (!c.addedMeanwhile.isEmpty()) {
            EXPECT_TRUE(written.contains(QString::fromUtf8(c.addedMeanwhile)));
        }
        EXPECT_EQ(QDir(config).entryList({"mimeapps.list*"}, QDir::Files),
                  QStringList{"mimeapps.list"});
    }
}

// Writes each hand-over down as one line of text, so a test can compare the kind, the order and
// the arguments together. The item fields are joined in parameter order, document, drive, site,
// tenant, so swapped arguments show up as a different string.
class RecordingReceiver : public HandOverReceiver {
public:
    std::vector<QString> calls;
    void fileReadyForSmartUpload(const QString& path) override {
        calls.push_back("upload " + path);
    }
    void fileDeepLink(const QString& documentId, const QString& driveId, const QString& siteName,
                      const QString& tenantId) override {
        calls.push_back("item " + documentId + "|" + driveId + "|" + siteName + "|" + tenantId);
    }
};

class IpcControllerTest : public testing::Test {
protected:
    test::FakeClock clock;
    QTemporaryDir data;
    RecordingReceiver receiver;
    // Declared after the clock, the folder and the receiver because it is built from them; reverse
    // destruction then ends it first. The receiver is supplied through a function, not as an
    // object.
    IpcControllerDefault ipc{data.path(), [this] { return &receiver; }, clock};
    int broughtToFront = 0;

    void SetUp() override {
        // Every test starts with the listener running and the fake clock still at the moment of
        // construction, so it has to advance the clock before an event is handled.
        ipc.startSmartUploadListener([this] { ++broughtToFront; });
    }
    void write(const QString& file, const QByteArray& text) { test::writeFile(file, text); }
    QByteArray read(const QString& file) { return test::readFile(file); }
};

TEST_F(IpcControllerTest, StartCreatesTheSmartUploadFileInTheListenerFolder) {
    EXPECT_EQ(ipc.smartUploadFile(), data.filePath("Corvanta/Listener/smartupload.json"));
    EXPECT_EQ(ipc.deepLinkFile(), data.filePath("Corvanta/Listener/deeplink.json"));
    EXPECT_TRUE(QFile::exists(ipc.smartUploadFile()));
    // The file starts out empty, which counts as no upload waiting.
    EXPECT_TRUE(read(ipc.smartUploadFile()).isEmpty());
}

// Walks along the fake clock: an event at 0 ms is dropped, one at 1000 ms is handled, one at 1999
// ms is dropped and one at 2000 ms is handled. The limit is thus inclusive, and it is counted from
// the last handled event, not from the last dropped one.
TEST_F(IpcControllerTest, EventsWithinASecondAreDroppedAndHandledOnesEmptyBothFiles) {
    write(ipc.smartUploadFile(), "/home/u/a%20b.pdf");
    ipc.onFolderEvent("early");  // less than a second after construction
    EXPECT_TRUE(receiver.calls.empty());
    EXPECT_EQ(broughtToFront, 0);

    // The path written before the dropped event is still in the file, so this event delivers it
    // without a new write.
    clock.advance(1000ms);
    ipc.onFolderEvent("change");
    EXPECT_EQ(receiver.calls, std::vector<QString>{"upload /home/u/a%20b.pdf"});  // not decoded
    EXPECT_EQ(broughtToFront, 1);  // the window comes to the front for the hand-over
    EXPECT_TRUE(read(ipc.smartUploadFile()).isEmpty());
    EXPECT_TRUE(QFile::exists(ipc.deepLinkFile()));

    // New content within the second after a handling stays until the next handled event.
    clock.advance(999ms);
    // Emptying the files changes the watched folder and can itself cause an event; the pause keeps
    // the handler from answering its own work.
    write(ipc.deepLinkFile(), "corvanta://sp/?site/?drive/?tenant/?doc");
    ipc.onFolderEvent("own emptying");
    EXPECT_EQ(receiver.calls.size(), 1u);
    clock.advance(1ms);
    ipc.onFolderEvent("later");
    EXPECT_EQ(receiver.calls.back(), "item doc|drive|site|tenant");
    EXPECT_TRUE(read(ipc.deepLinkFile()).isEmpty());
}

// With both files filled, only the upload is handed over, yet both are emptied. In the second half
// the item text has three fields after its prefix, so parsing gives none: the receiver hears
// nothing, and the file is emptied all the same so the text is not tried again.
TEST_F(IpcControllerTest, SmartUploadWinsAndShortItemLinksHandNothingOver) {
    clock.advance(2s);
    write(ipc.smartUploadFile(), "/a.pdf");
    write(ipc.deepLinkFile(), "corvanta://sp/?site/?drive/?tenant/?doc");
    ipc.onFolderEvent("both");
    EXPECT_EQ(receiver.calls, std::vector<QString>{"upload /a.pdf"});
    EXPECT_TRUE(read(ipc.deepLinkFile()).isEmpty());  // the item link is lost

    clock.advance(2s);
    write(ipc.deepLinkFile(), "corvanta://sp/?site/?drive/?tenant");
    ipc.onFolderEvent("short");
    EXPECT_EQ(receiver.calls.size(), 1u);
    EXPECT_TRUE(read(ipc.deepLinkFile()).isEmpty());
}

TEST_F(IpcControllerTest, UnreadableSmartUploadFileEndsTheHandlingWithoutEmptying) {
    clock.advance(2s);
    // A missing file is not the same as an empty one: here handling stops before the item link is
    // used, and the link stays in its file.
    QFile::remove(ipc.smartUploadFile());
    write(ipc.deepLinkFile(), "corvanta://sp/?site/?drive/?tenant/?doc");
    ipc.onFolderEvent("deleted");
    EXPECT_TRUE(receiver.calls.empty());
    EXPECT_FALSE(read(ipc.deepLinkFile()).isEmpty());
    // Later events are handled as usual.
    clock.advance(2s);
    // An empty upload file can be read again, so the item link left over from the failed round is
    // now delivered.
    write(ipc.smartUploadFile(), "");
    ipc.onFolderEvent("again");
    EXPECT_EQ(receiver.calls, std::vector<QString>{"item doc|drive|site|tenant"});
}

TEST_F(IpcControllerTest, AWriterOutsideReachesTheReceiverThroughTheWatch) {
    // The fake clock stands still while the test waits in real time, so without this step the
    // event from the watch would fall into the first second and be dropped.
    clock.advance(2s);
    write(ipc.smartUploadFile(), "/watched.pdf");
    EXPECT_TRUE(test::waitUntil([&] { return !receiver.calls.empty(); }));
    EXPECT_EQ(receiver.calls.front(), "upload /watched.pdf");
}

}  // namespace

// The written forms of the link records, as logs and the JSON writer show them.
TEST(HandOverForms, LinkRecordsHaveTheirJsonAndTextForms) {
    const corvanta::DeepLinkStart link{"Site", "t1", "doc1", "d1"};
    EXPECT_EQ(link.toJson().dump(),
              R"({"siteName":"Site","tenantId":"t1","documentId":"doc1","driveId":"d1"})");
    EXPECT_EQ(link.toString(),
              "DeepLinkStart(siteName: Site, tenantId: t1, documentId: doc1, driveId: d1)");
    corvanta::SmartUploadWatcherState empty;
    EXPECT_EQ(empty.toString(), "SmartUploadWatcherState(paths: null, deepLinkStart: null)");
    corvanta::SmartUploadWatcherState both{QStringList{"C:\\Users\\a.pdf", "/b.pdf"}, link};
    EXPECT_EQ(both.toString(),
              "SmartUploadWatcherState(paths: [C:\\Users\\a.pdf, /b.pdf], deepLinkStart: "
              "DeepLinkStart(siteName: Site, tenantId: t1, documentId: doc1, driveId: d1))");
}
