/*
 * Tests the file viewer with real widgets in a real window, on a fake clock that the tests advance
 * by hand. The first group checks the view chosen for each file and the course of text
 * recognition, with a stub or with a peer that plays the OCR service. The second runs the
 * backend's preview, first with a scripted coroutine, then with a real client, a peer server and
 * the web engine. Network and page events need real waiting through waitUntil(), while the
 * viewer's own pause passes only through clock.advance(). The tests delete their viewers
 * themselves, and most save a picture of the window on the way.
 */
#include "widgets/file_viewer/file_viewer.h"

#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
#include "peers/backend/backend_peer.h"
#include "peers/ocr/ocr_peer.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"
#include "support/pdf_fixtures.h"
#include "support/test_support.h"
#include "utils/backend/backend_client.h"
#include "utils/backend/ocr_client.h"
#include "utils/localization.h"
#include "utils/log_utils.h"
#include "utils/pdf_utils.h"
#include "utils/temporary_downloads.h"
#include "utils/widgets/flushbar.h"
#include "widgets/file_viewer/image_viewer.h"
#include "widgets/file_viewer/mac_os_pdf_viewer.h"
#include "widgets/pdf_viewer/toolbar_pdf_viewer.h"

using namespace corvanta;

namespace {

// Qt WebEngine wants shared OpenGL contexts before the application object exists.
const bool kSharedContexts = [] {
    // Only the side effect of this initialiser counts: a constant at namespace scope is set up
    // before main() can build the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// Compared before and after a run, this list shows whether a recognition left a result file
// behind.
QStringList downloadFolderFiles() {
    QStringList files;
    QDirIterator it(temporaryDownloadFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    return files;
}

// Members are destroyed in reverse order, so the window, and any viewer that a failed ASSERT left
// in it, goes before the clock that the viewer's timer came from, and before the folder with its
// files.
class FileViewerTest : public testing::Test {
protected:
    QTemporaryDir dir;
    test::FakeClock clock;
    QWidget window;
    QStringList finished;
    QStringList errors;

    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // The default services without a backend, so no preview can be requested. showError notes the
    // message for the test and still shows the toast, which a test can then look for in the
    // window.
    FileViewerServices services() {
        FileViewerServices s = defaultFileViewerServices(clock, nullptr);
        s.showError = [this](QWidget* context, const QString& message) {
            errors << message;
            CorvantaFlushbarHelper::createError(message)->show(context, clock);
        };
        return s;
    }

    // Returns a viewer that has settled. The viewer starts its text test from a zero timer, so
    // events must be processed once after construction before hasText() or the recognition button
    // can be relied on. The viewer is a child of the window, but a test that makes several deletes
    // each one first.
    FileViewer* make(const QString& path, bool previewOnly, FileViewerServices s) {
        window.resize(1000, 760);
        auto* viewer = new FileViewer(
            path, previewOnly, [this](const QString& p) { finished << p; }, std::nullopt,
            std::move(s), &window);
        viewer->setGeometry(window.rect());
        window.show();
        viewer->show();
        QApplication::processEvents();  // the text test
        clock.advance(std::chrono::milliseconds(200));
        QApplication::processEvents();
        return viewer;
    }

    void save(const char* name) {
        // Lets pending layout and deferred deletions happen, so that the picture shows the current
        // state.
        QApplication::processEvents();
        window.grab().save(test::screensDir(QStringLiteral("file_viewer")) + QLatin1Char('/') +
                           QLatin1String(name) + ".png");
    }
};

TEST_F(FileViewerTest, EachKindOfFileGetsItsView) {
    // The extension is in capitals to show that the kind of a file does not depend on its case.
    test::writeInvoicePdf(file("report.PDF"), 2);
    test::writeImageOnlyPdf(file("scan.pdf"));
    QImage img(320, 200, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    img.save(file("photo.jpg"));
    test::writeFile(file("archive.zip"), "PK\x03\x04");
    const struct {
        const char* name;
        bool previewOnly;
        FileViewKind kind;
        bool button;
    } cases[] = {
        {"report.PDF", false, FileViewKind::pdf, false},
        {"scan.pdf", false, FileViewKind::pdf, true},
        {"scan.pdf", true, FileViewKind::pdf, false},
        {"photo.jpg", false, FileViewKind::image, true},
        {"archive.zip", false, FileViewKind::noPreview, false},
    };
    for (const auto& c : cases) {
        FileViewer* v = make(file(c.name), c.previewOnly, services());
        ASSERT_NE(v->view(), nullptr) << c.name;
        EXPECT_EQ(v->choice().kind, c.kind) << c.name;
        switch (c.kind) {
            case FileViewKind::pdf:
                EXPECT_NE(dynamic_cast<MacOsPdfViewer*>(v->view()), nullptr) << c.name;
                break;
            case FileViewKind::image:
                EXPECT_NE(dynamic_cast<ImageViewer*>(v->view()), nullptr) << c.name;
                break;
            // Only the noPreview row gets here, and its view is a plain label.
            default:
                EXPECT_NE(qobject_cast<QLabel*>(v->view()), nullptr) << c.name;
        }
        EXPECT_EQ(v->ocrButton() != nullptr, c.button) << c.name;
        if (c.button) {
            EXPECT_TRUE(v->ocrButton()->isEnabled()) << c.name;
        }
        // The suffix keeps the two pictures of the same file apart: view_scan.pdf and
        // view_scan.pdf_preview_only.
        save((QStringLiteral("view_") + QString::fromLatin1(c.name) +
              (c.previewOnly ? QStringLiteral("_preview_only") : QString()))
                 .toLatin1()
                 .constData());
        delete v;
    }
}

// Follows one run through its states: the click, the blank reload pause, then the result. The stub
// counts its calls, so a second run would show.
TEST_F(FileViewerTest, RecognitionShowsItsResultAfterOneSecondAndHandsItOnOnce) {
    test::writeImageOnlyPdf(file("scan.pdf"));
    const QString result = createTemporaryDownloadFile(QStringLiteral("scan.pdf"));
    test::writeInvoicePdf(result, 1);
    FileViewerServices s = services();
    int calls = 0;
    bool sawImage = true;
    // The stub answers without suspending. The result is passed to the inner coroutine as a
    // parameter, so its frame holds a copy and needs no capture.
    s.recognise = [&calls, &sawImage, result](QString, bool isImage) -> QCoro::Task<QString> {
        ++calls;
        sawImage = isImage;
        return [](QString r) -> QCoro::Task<QString> { co_return r; }(result);
    };
    FileViewer* v = make(file("scan.pdf"), false, s);
    ASSERT_NE(v->ocrButton(), nullptr);
    v->ocrButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(sawImage);
    EXPECT_TRUE(v->isReloading());
    EXPECT_EQ(v->choice().kind, FileViewKind::blank);
    EXPECT_FALSE(v->ocrButton()->isEnabled());
    // Tests the edge of the one-second pause: after 999 ms nothing has been handed on, and one
    // more millisecond completes it.
    clock.advance(std::chrono::milliseconds(999));
    EXPECT_TRUE(finished.isEmpty());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(finished, QStringList{result});
    EXPECT_EQ(v->filePath(), result);
    EXPECT_EQ(v->choice().kind, FileViewKind::pdf);
    EXPECT_FALSE(v->ocrButton()->isEnabled());  // one successful run per viewer
    // The button is disabled by now, so this click must have no effect and the count stays at 1.
    v->ocrButton()->click();
    EXPECT_EQ(calls, 1);
    clock.advance(std::chrono::milliseconds(300));
    save("ocr_result");
    delete v;
    // The result was handed on, so deleting the viewer leaves the file in place and the test has
    // to remove it.
    discardTemporaryDownloadFile(result);
}

// The same course with the real OCR client, which sends the file to the peer and gets a PDF back.
TEST_F(FileViewerTest, RecognitionAgainstTheOcrPeer) {
    test::writeImageOnlyPdf(file("scan.pdf"));
    test::OcrPeer peer;
    FileViewer* v = make(file("scan.pdf"), false, services());
    ASSERT_NE(v->ocrButton(), nullptr);
    save("ocr_strip");
    v->ocrButton()->click();
    // True without any event processing, because the coroutine runs inside the click up to its
    // first wait.
    EXPECT_TRUE(v->isOcrRunning());
    // The answer takes real time, hence the long limit; the pause after it is on the fake clock
    // and is skipped by the next line.
    ASSERT_TRUE(test::waitUntil([v] { return v->isReloading(); }, 60000));
    clock.advance(std::chrono::seconds(1));
    ASSERT_EQ(finished.size(), 1);
    // The stub test cannot show this: the file handed on really has a text layer, as the viewer's
    // own test judges it.
    EXPECT_TRUE(test::runTask(PdfUtils::hasText(finished[0])));
    EXPECT_FALSE(v->isOcrRunning());
    EXPECT_TRUE(errors.isEmpty());
    delete v;
    discardTemporaryDownloadFile(finished[0]);
}

// Each way of failing must end alike: one message, an enabled button, no result and no call of the
// callback.
TEST_F(FileViewerTest, FailedRecognitionSaysSoAndCanBeTriedAgain) {
    test::writeImageOnlyPdf(file("scan.pdf"));
    test::OcrPeer peer;
    const QStringList before = downloadFolderFiles();
    // "down" has to be last, as it stops the peer for good and the other modes need it running.
    for (const char* mode : {"500html", "200html", "drop", "down"}) {
        errors.clear();
        if (QByteArray(mode) == "down")
            peer.stop();
        else
            peer.setMode(mode);
        FileViewer* v = make(file("scan.pdf"), false, services());
        v->ocrButton()->click();
        // The viewer clears isOcrRunning_ and reports the error in one go, with no wait between,
        // so the message is already there when this returns.
        ASSERT_TRUE(test::waitUntil([v] { return !v->isOcrRunning(); }, 30000)) << mode;
        EXPECT_EQ(errors, QStringList{corvanta::tr("file_viewer.ocr_failed")}) << mode;
        EXPECT_TRUE(v->ocrButton()->isEnabled()) << mode;
        EXPECT_FALSE(v->ocrResultPath()) << mode;
        EXPECT_TRUE(finished.isEmpty()) << mode;
        EXPECT_NE(window.findChild<Flushbar*>(), nullptr) << mode;
        if (QByteArray(mode) == "500html") save("ocr_failed");
        delete v;
    }
    // Checked once after all the modes: none of the failed runs may leave a file in the download
    // folder.
    EXPECT_EQ(downloadFolderFiles(), before);
}

// The OCR service, noting when its answer has arrived.
QCoro::Task<QString> recogniseNoting(QString path, bool* answered) {
    // The flag is set only after the client has its result file, so a test that sees it knows
    // there is a file to be removed. The flag must outlive this coroutine.
    const QString result = co_await OcrClient().readPdf(path);
    *answered = true;
    co_return result;
}

// Covers the branch in which the coroutine resumes without its viewer and has to discard the file
// itself.
TEST_F(FileViewerTest, AViewerClosedDuringRecognitionDropsTheResult) {
    test::writeImageOnlyPdf(file("scan.pdf"));
    test::OcrPeer peer;
    const QStringList before = downloadFolderFiles();
    peer.setMode("ok", 300);
    bool answered = false;
    FileViewerServices s = services();
    s.recognise = [&answered](QString path, bool) { return recogniseNoting(path, &answered); };
    QPointer<FileViewer> v = make(file("scan.pdf"), false, s);
    v->ocrButton()->click();
    // Waits until the request has reached the peer, so that the viewer is deleted with the
    // recognition really under way.
    ASSERT_TRUE(test::waitUntil([&] { return peer.requests().size() == 1; }, 10000));
    delete v;
    // The answer still arrives; nobody takes it and its file is gone.
    ASSERT_TRUE(test::waitUntil([&] { return answered; }, 60000));
    // The viewer's coroutine goes on only after the service's has set the flag; this gives it its
    // turn to remove the file.
    QApplication::processEvents();
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(downloadFolderFiles(), before);
}

// Checks both sides of the 4096-pixel limit: an image within it keeps its size, one beyond it is
// scaled down or refused.
TEST_F(FileViewerTest, LargeImagesAreDecodedScaledDown) {
    // A PNG header that declares 30,000 x 30,000 pixels.
    QImage small(3000, 300, QImage::Format_RGB32);
    small.fill(Qt::red);
    small.save(file("wide.png"));
    const QImage wide = ImageViewer::decode(file("wide.png"));
    // The bound works out as 3000 x 300, the image's own size: decoding must not enlarge it to the
    // limit.
    EXPECT_EQ(wide.size(), QSize(4096, 410).boundedTo(QSize(3000, 300)));
    QByteArray huge = test::readFile(file("wide.png"));
    // Width and height of the IHDR chunk.
    const auto put = [&huge](int at, quint32 v) {
        // PNG stores numbers with the highest byte first: 30000 is 0x7530 and is written as 00 00
        // 75 30.
        for (int i = 0; i < 4; ++i) huge[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    // The header's fields follow 8 bytes of signature, 4 of length and 4 of chunk type, so the
    // width is at 16 and the height at 20.
    put(16, 30000);
    put(20, 30000);
    test::writeFile(file("huge.png"), huge);
    const QImage decoded = ImageViewer::decode(file("huge.png"));
    // The chunk's checksum and the pixel data no longer fit the header, so a decoder may also
    // refuse the file; what counts is that no image beyond the limit comes out.
    EXPECT_TRUE(decoded.isNull() || (decoded.width() <= 4096 && decoded.height() <= 4096));
    EXPECT_TRUE(ImageViewer::decode(file("missing.png")).isNull());
    // A folder can be named but not read as a picture, and must give a null image just like a
    // missing file.
    EXPECT_TRUE(ImageViewer::decode(dir.path()).isNull());
}

// ---- the backend's preview ----

class ScriptedPreview {
public:
    // The callback that the viewer passed in, kept so that the test can report upload progress at
    // moments of its choosing.
    PreviewProgress progress;
    bool started = false;
    // Stands in for the backend's preview request: it starts, then waits until the test calls
    // finish(). It uses the object's fields after the wait, so the object must outlive the
    // request.
    QCoro::Task<std::optional<QString>> run(QString, QString, PreviewProgress p) {
        progress = std::move(p);
        started = true;
        // The object's name serves as a gate: the coroutine sleeps until the name changes.
        co_await qCoro(gateObject, &QObject::objectNameChanged);
        if (fail) throw std::runtime_error("connection reset");
        co_return answer;
    }
    // The answer and the failure flag are set before the name, because the name's signal may
    // resume the coroutine at once. A repeated call would not change the name and so would send no
    // signal: each object serves one request.
    void finish(std::optional<QString> a, bool f = false) {
        answer = std::move(a);
        fail = f;
        gateObject->setObjectName(QStringLiteral("go"));
    }
    ~ScriptedPreview() { delete gateObject; }
    QObject* gateObject = new QObject;
    std::optional<QString> answer;
    bool fail = false;
};

// Runs twice, as a request can fail in two ways: by answering without an address, and by throwing.
// Both must end in the same error state.
TEST_F(FileViewerTest, UploadProgressThenNoPreviewOnFailure) {
    test::writeFile(file("letter.docx"), "x");
    for (const bool transport : {false, true}) {
        auto* script = new ScriptedPreview;
        FileViewerServices s = services();
        s.previewUrl = [script](QString p, QString n, PreviewProgress pr) {
            return script->run(std::move(p), std::move(n), std::move(pr));
        };
        FileViewer* v = make(file("letter.docx"), false, s);
        auto* preview = qobject_cast<UploadPreview*>(v->view());
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(script->started);
        EXPECT_EQ(preview->shownState(), "loading");
        // The strip is there, without a button.
        EXPECT_EQ(v->ocrButton(), nullptr);
        EXPECT_TRUE(v->choice().ocrStrip);
        // A share of 37.6 is shown rounded, as 38%.
        script->progress(37.6, false, std::nullopt);
        EXPECT_EQ(preview->shownState(), "progress");
        EXPECT_EQ(preview->progressText(), "38%");
        save("upload_progress");
        script->progress(std::nan(""), false, std::nullopt);  // a zero-byte upload
        // Zero bytes of zero give not-a-number, which must be shown as 0% and not reach the text.
        EXPECT_EQ(preview->progressText(), "0%");
        script->finish(std::nullopt, transport);
        QApplication::processEvents();
        EXPECT_EQ(preview->shownState(), "error") << transport;
        EXPECT_TRUE(preview->hasError());
        // The viewer goes first, since its request refers to the script.
        delete v;
        delete script;
    }
}

// Runs the preview through the real backend client against a peer. The client is declared last and
// so is destroyed first, before the connections and tokens it was given by reference.
class PreviewPeerTest : public FileViewerTest {
protected:
    test::BackendPeer peer;
    test::FakeBackendConnections connections;
    test::FakeBackendTokens tokens;
    std::unique_ptr<BackendClient> client;

    void SetUp() override {
        // The host is overridden before the client is made, so that its requests go to the peer.
        // The file name holds markup, a space and an ampersand, to show whether it passes through
        // unchanged.
        ServiceSettings::instance().setOverride(QLatin1String(BackendClient::kHostSetting),
                                                peer.host());
        client = std::make_unique<BackendClient>(connections, tokens, clock);
        test::writeFile(file("Q3 <b>report & co.docx"), QByteArray(5000, 'd'));
    }

    // Hands the viewer back through the reference, as the test must delete it, and returns the
    // preview inside it. The result is null if the viewer chose another view; the EXPECT then
    // records the failure but does not stop the test.
    UploadPreview* openPreview(FileViewer*& viewer) {
        viewer = make(file("Q3 <b>report & co.docx"), false,
                      defaultFileViewerServices(clock, client.get()));
        auto* preview = qobject_cast<UploadPreview*>(viewer->view());
        EXPECT_NE(preview, nullptr);
        return preview;
    }

    // The peer's pages report what they saw in their title, such as "popup:true", so a test can
    // read it without running a script.
    QString title(UploadPreview* preview) { return preview->webPage()->title(); }
};

TEST_F(PreviewPeerTest, ShowsThePeersPageAndRefusesPopUps) {
    FileViewer* v = nullptr;
    UploadPreview* preview = openPreview(v);
    ASSERT_TRUE(test::waitUntil([&] { return preview->shownState() == "page"; }, 20000))
        << preview->shownState().toStdString();
    QSignalSpy loaded(preview, &UploadPreview::pageLoaded);
    // The page writes its title from a script, some time after the viewer has begun to show it, so
    // this is a wait of its own.
    ASSERT_TRUE(test::waitUntil([&] { return title(preview).startsWith("popup:"); }, 30000))
        << title(preview).toStdString();
    EXPECT_EQ(title(preview), "popup:true");  // window.open gave nothing
    EXPECT_EQ(preview->webPage()->url().host(), QStringLiteral("127.0.0.1"));
    // The file name is shown as text, not markup.
    QString shownName;
    // The script's answer comes later through the callback, which writes to a local variable; the
    // wait below keeps that variable alive until then.
    preview->webPage()->runJavaScript(QStringLiteral("document.getElementById('name').textContent"),
                                      [&](const QVariant& v) { shownName = v.toString(); });
    ASSERT_TRUE(test::waitUntil([&] { return !shownName.isEmpty(); }, 10000));
    EXPECT_EQ(shownName, "Q3 <b>report & co.docx");
    save("preview_page");
    delete v;
}

// A PDF the viewer cannot read for its text test is reported to the backend's log.
TEST_F(PreviewPeerTest, APdfThatCannotBeReadIsReportedToTheBackendsLog) {
    // The log looks its client up through a function at the time of use, here the client of this
    // test.
    LogUtils reports([this] { return client.get(); });
    test::writeFile(file("broken.pdf"), QByteArray("%PDF-1.4 this is not a document"));
    FileViewer* v =
        make(file("broken.pdf"), false, defaultFileViewerServices(clock, client.get(), &reports));
    // Looks through everything the peer has received. contains() comes first, so that the entry is
    // read only in requests that carry one.
    const auto reported = [&] {
        for (const auto& request : peer.requests())
            if (request["body"]["variables"].contains("logInput") &&
                request["body"]["variables"]["logInput"]["eventName"] == "PDF Extract")
                return true;
        return false;
    };
    ASSERT_TRUE(test::waitUntil(reported)) << peer.requests().dump();
    // The answer comes once the backend has taken the report.
    EXPECT_TRUE(test::waitUntil([&] { return !v->hasText(); }));
    delete v;
}

// The ticket holds characters that would change the path, the query and the fragment if they were
// put into the address as they are.
TEST_F(PreviewPeerTest, AHostileTicketStaysOnThePeer) {
    peer.setScenario({{"preview", {{"ticket", "../../../evil?x=1#y"}}}});
    FileViewer* v = nullptr;
    UploadPreview* preview = openPreview(v);
    ASSERT_TRUE(test::waitUntil([&] { return preview->previewUrl().has_value(); }, 20000));
    const QUrl url(*preview->previewUrl());
    EXPECT_EQ(url.host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(url.port(), peer.port());
    // Encoded, the ticket stays a single path segment: each slash becomes %2F, the question mark
    // %3F, the equals sign %3D and the hash %23, while the dots stay and mean nothing without
    // their slashes.
    EXPECT_TRUE(
        url.toString(QUrl::FullyEncoded)
            .endsWith(QStringLiteral("/OpenOnlyOfficePreview/..%2F..%2F..%2Fevil%3Fx%3D1%23y")));
    delete v;
}

// Here the failure comes from the peer's answer, through the real client, and must end in the same
// error state as the scripted ones.
TEST_F(PreviewPeerTest, RefusedSessionShowsNoPreview) {
    peer.setScenario({{"preview", {{"status", 500}}}});
    FileViewer* v = nullptr;
    UploadPreview* preview = openPreview(v);
    ASSERT_TRUE(test::waitUntil([&] { return preview->hasError(); }, 20000));
    EXPECT_EQ(preview->shownState(), "error");
    save("preview_refused");
    delete v;
}

// Takes a page's request through the dialog for each possible reaction, and checks both the answer
// that the viewer signals and what the page learns of it. Closing the dialog counts as unknown,
// and for that case nothing is expected of the page's title.
TEST_F(PreviewPeerTest, PermissionRequestsAskTheUser) {
    const struct {
        const char* choice;  // "allow", "deny" or "dismiss"
        PermissionAnswer answer;
        const char* pageSees;
    } cases[] = {
        {"allow", PermissionAnswer::allow, "permission:granted"},
        {"deny", PermissionAnswer::deny, "permission:denied"},
        {"dismiss", PermissionAnswer::unknown, nullptr},
    };
    for (const auto& c : cases) {
        peer.setScenario({{"preview", {{"askPermission", true}}}});
        FileViewer* v = nullptr;
        UploadPreview* preview = openPreview(v);
        // Connected before the dialog is waited for, so that no answer can be missed.
        QSignalSpy answered(preview, &UploadPreview::permissionAnswered);
        ASSERT_TRUE(test::waitUntil([&] { return preview->permissionDialog() != nullptr; }, 30000))
            << c.choice;
        CorvantaDialog* dialog = preview->permissionDialog();
        const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
        bool named = false;
        for (QLabel* l : labels)
            named |=
                l->text() == QStringLiteral("WebView has requested permission 'Notifications'");
        EXPECT_TRUE(named);
        if (QByteArray(c.choice) == "allow") save("permission_dialog");
        if (QByteArray(c.choice) == "dismiss") {
            dialog->reject();
        } else {
            // The buttons are found by object name, which, unlike their labels, does not depend on
            // the language.
            for (QWidget* w : dialog->actionWidgets())
                if (w->objectName() == QLatin1String(c.choice))
                    static_cast<QAbstractButton*>(w)->click();
        }
        ASSERT_TRUE(test::waitUntil([&] { return answered.size() == 1; }, 5000)) << c.choice;
        // The answer is the signal's second argument.
        EXPECT_EQ(answered[0][1].value<PermissionAnswer>(), c.answer);
        if (c.pageSees) {
            // The engine passes the decision to the page on its own time, so the title follows the
            // signal with a delay.
            EXPECT_TRUE(
                test::waitUntil([&] { return title(preview) == QLatin1String(c.pageSees); }, 10000))
                << c.choice << " " << title(preview).toStdString();
        }
        delete v;
    }
}

}  // namespace
