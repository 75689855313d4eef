/*
 * Drives the AI chat widgets with simulated mouse, wheel and key input and checks what they show,
 * send and open. The SmartChatScreens tests put real widgets on a real cubit whose client and
 * clock are fakes; they feed answers in as client events and read the results from widgets,
 * prompts and recorded calls. The CvChat tests leave the cubit out and hand message lists straight
 * to the chat view to check grouping, row heights and scrolling. Message lists go in newest first,
 * while the model's rows run oldest first, so the expected values are written in row order.
 * Several tests also save a picture of the widget.
 */
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QWheelEvent>
#include <set>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
#include "features/smart_chat/cubit/smart_chat_cubit.h"
#include "features/smart_chat/widget/chunk_dialog.h"
#include "features/smart_chat/widget/cv_chat.h"
#include "features/smart_chat/widget/empty_chat.h"
#include "features/smart_chat/widget/smart_chat_page.h"
#include "features/smart_chat/widget/smart_chats_panel.h"
#include "support/fake_chat_client.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "utils/localization.h"
#include "utils/preferences_store.h"

using namespace corvanta;
using corvanta::test::waitUntil;
using corvanta::test::waitUntilDriving;

namespace {

// Mixes one usable source link with raw HTML, an image that points at a local file and a
// javascript link. One test renders it as a bare document, another sends it through the page as an
// answer.
const QString kHostileAnswer = QStringLiteral(
    "There are **12** invoices: <img src=\"file:///etc/passwd\"> <script>alert(1)</script>\n\n"
    "![secret](file:///etc/hosts) See [Invoice 7](https://x.test/?chunkId=c7) and "
    "[evil](javascript:alert(1)).");

// Gives each test a ready cubit and a set of screen services that record calls instead of acting.
// Web addresses, property requests and missing-library notices land in `opened`, the last two with
// a prefix, so one list shows both which path was taken and in what order. Error texts from holder
// and screens share `toasts`.
class SmartChatScreens : public testing::Test {
public:
    void SetUp() override {
        SmartChatHolderServices holder;
        // The lambda reads the member at the time of the call, so a test can change `drives` and
        // run init() again to get another set.
        holder.aiCompatibleLibraries = [this]() -> QCoro::Task<QStringList> { co_return drives; };
        holder.tenantOfDrive = [](const QString&) -> std::optional<QString> { return "t1"; };
        holder.showError = [this](const QString& text) { toasts << text; };
        holder.now = [this] { return clock.now(); };
        cubit = std::make_unique<SmartChatCubit>(client, std::move(holder), false);
        // Tests start from a cubit that has finished its first load. If that does not happen, the
        // fatal failure in SetUp() keeps the test body from running.
        ASSERT_TRUE(waitUntilDriving(clock, [this] { return cubit->initialised(); }));
        services = std::make_unique<SmartChatScreenServices>(*cubit, clock);
        services->indexingLibraries = [](QStringList ids) -> QCoro::Task<QStringList> {
            co_return ids;  // every drive still indexing
        };
        // The id "gone" stands for a library that is not connected; other ids count as connected.
        services->driveConnected = [](const QString& drive) { return drive != "gone"; };
        services->openUrl = [this](const QUrl& url) {
            opened << url.toString();
            return true;
        };
        services->openProperties = [this](QWidget*, const SmartChatSourceDocument& s) {
            opened << QStringLiteral("properties:") + s.id;
        };
        services->showMissingLibrary = [this](QWidget*, const QString& site) {
            opened << QStringLiteral("missing:") + site;
        };
        services->showError = [this](const QString& text) { toasts << text; };
    }
    // The widgets are locals of the test bodies, so they are already gone when the cubit they read
    // is dropped here.
    void TearDown() override { cubit.reset(); }
    // The light branding theme, as the program sets it on its window.
    static void themed(QWidget* w) {
        setCvTheme(w, &cvThemeLight());
        w->setPalette(cvPalette(cvThemeLight()));
        w->setAutoFillBackground(true);
    }
    void save(QWidget* w, const char* name) {
        w->grab().save(test::screensDir(QStringLiteral("smart_chat")) + "/" + name + ".png");
    }
    // Brings the cubit to the middle of an answer: choose d1, wait for the session, send a
    // question, then deliver an empty start event and one token event with the whole text. No end
    // event is sent, so the answer still counts as running until the caller ends or stops it. A
    // failed ASSERT in here leaves this helper but not the calling test.
    void answer(const QString& text, std::vector<SmartChatSourceDocument> files = {}) {
        cubit->setSelectedDriveId(QStringLiteral("d1"));
        ASSERT_TRUE(waitUntilDriving(clock, [this] { return !client.sessions.empty(); }));
        test::runTaskDriving(clock,
                             cubit->sendMessage(QStringLiteral("How many invoices came in 2023?")));
        Q_EMIT client.chatEvent({SmartChatResponse{QString(), files}, SmartChatEventType::start});
        Q_EMIT client.chatEvent({SmartChatResponse{text, files}, SmartChatEventType::token});
    }

    // The clock and the client come before the cubit because the cubit works with both; members
    // are destroyed in reverse order.
    test::FakeClock clock;
    test::FakeChatClient client;
    std::unique_ptr<SmartChatCubit> cubit;
    std::unique_ptr<SmartChatScreenServices> services;
    QStringList drives{"d1"};
    QStringList toasts;
    QStringList opened;
};

TEST_F(SmartChatScreens, EmptyChatCardsAndNoDrivesHint) {
    // The two widths sit on either side of the limit: at 649 the first two cards must differ in y,
    // at 650 they must share it.
    for (int width : {649, 650}) {
        EmptyChat empty(*services, false);
        themed(&empty);
        empty.resize(width, 560);
        empty.show();
        QApplication::processEvents();
        auto* examples = empty.findChild<ExampleMessages*>();
        ASSERT_TRUE(examples && examples->isVisible());
        // The cards widget is given the test width directly, so the limit is checked on its own
        // width and not on what the surrounding layout leaves for it.
        examples->resize(width, 200);
        const auto items = examples->items();
        ASSERT_EQ(items.size(), 4);
        // One card a row below 650 pixels, two from there.
        EXPECT_EQ(items[0]->y() == items[1]->y(), width >= 650);
        EXPECT_TRUE(empty.findChild<ChatIndexingIndicator*>() == nullptr);  // no drive chosen
        if (width == 650) save(&empty, "cards");
    }
    // A press sends its prompt.
    cubit->setSelectedDriveId(QStringLiteral("d1"));
    // The session for the chosen drive has to exist before a card is pressed, because the press
    // goes straight on to sending.
    ASSERT_TRUE(waitUntilDriving(clock, [this] { return !client.sessions.empty(); }));
    EmptyChat empty(*services, false);
    themed(&empty);
    empty.resize(700, 500);
    empty.show();
    QApplication::processEvents();
    // The second card is pressed, and the prompt that reaches the client must be the full text
    // expected below.
    QTest::mouseClick(empty.findChild<ExampleMessages*>()->items()[1], Qt::LeftButton);
    ASSERT_TRUE(waitUntilDriving(clock, [this] { return !client.prompts.empty(); }));
    EXPECT_EQ(client.prompts[0].first,
              QStringLiteral("Was kannst du mir über die Rechnung 1234 sagen?"));

    drives = {};
    // init() asks for the drives again and now gets an empty list, which turns the state into
    // noDrives(). A widget built on that state shows the hint in place of the cards.
    cubit->init();
    ASSERT_TRUE(waitUntilDriving(clock, [this] { return cubit->state().noDrives(); }));
    EmptyChat none(*services, false);
    themed(&none);
    none.resize(700, 500);
    none.show();
    QApplication::processEvents();
    EXPECT_TRUE(none.findChild<QLabel*>("noDrivesHint")->isVisible());
    EXPECT_FALSE(none.findChild<ExampleMessages*>()->isVisible());
    save(&none, "no_drives");
}

TEST_F(SmartChatScreens, StreamingAnswerWithBannerAndStop) {
    SmartChatPage page(*services);
    themed(&page);
    page.resize(1100, 700);
    page.show();
    answer(QStringLiteral(
        "In 2023 **12** invoices came in.\n\nFor example [Invoice 7](https://x.test/?chunkId=c7)"));
    QApplication::processEvents();
    auto* chat = page.conversation();
    // One row is the question and one the answer. The answer already has text, so the typing line
    // is gone, while the stop button and the locked editor show that it is still running.
    EXPECT_EQ(chat->chat()->model()->rowCount(), 2);
    EXPECT_FALSE(chat->chat()->typingLine()->isVisible());
    EXPECT_TRUE(chat->input()->stopButton()->isVisible());
    EXPECT_FALSE(chat->input()->edit()->isEnabled());
    auto* banner = chat->findChild<ChatIndexingIndicator*>();
    ASSERT_TRUE(banner);
    // The indicator learns the drive's state from an asynchronous call, so the test waits for it
    // instead of reading it at once.
    EXPECT_TRUE(waitUntil([banner] { return banner->indexing(); }));
    save(&page, "streaming");
    // The click runs the whole path: button, stopRequested, cancelMessageProcessing(), a new
    // state, and a redraw that unlocks the editor.
    QTest::mouseClick(chat->input()->stopButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntilDriving(clock, [this] { return !cubit->state().aiProcessing; }));
    EXPECT_TRUE(chat->input()->edit()->isEnabled());
    // Typing and Enter send; Shift+Enter breaks the line.
    QTest::keyClicks(chat->input()->edit(), "line one");
    QTest::keyClick(chat->input()->edit(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(chat->input()->edit(), "two");
    QTest::keyClick(chat->input()->edit(), Qt::Key_Return);
    // The first prompt is the question sent by answer(), so the typed text is the second one, at
    // index 1.
    ASSERT_TRUE(waitUntilDriving(clock, [this] { return client.prompts.size() == 2; }));
    EXPECT_EQ(client.prompts[1].first, QStringLiteral("line one\ntwo"));
    EXPECT_TRUE(chat->input()->edit()->toPlainText().isEmpty());
}

TEST_F(SmartChatScreens, HostileMarkdownLoadsNothingAndShowsNoHtml) {
    // The document is built without a page or a client, so the checks concern the Markdown
    // rendering alone.
    ChatMarkdownDocument doc(kHostileAnswer, QApplication::font());
    const QString text = doc.toPlainText();
    // The tag has to survive as visible characters, which shows that raw HTML is treated as text
    // and not as markup.
    EXPECT_TRUE(text.contains(QStringLiteral("<script>"))) << text.toStdString();
    EXPECT_FALSE(doc.toHtml().contains(QStringLiteral("<img src=\"file:///etc/passwd")));
    // An invalid variant means that the document handed out no data for the image address.
    EXPECT_FALSE(doc.resource(QTextDocument::ImageResource, QUrl("file:///etc/hosts")).isValid());
}

TEST_F(SmartChatScreens, SourceLinksOpenTheDialogAndBothDocumentPaths) {
    const SmartChatSourceDocument linked{"doc-7",
                                         "t1",
                                         "d1",
                                         QStringLiteral("Invoices"),
                                         "Invoice 7.pdf",
                                         QStringLiteral("https://sp.test/7"),
                                         QStringLiteral("c7"),
                                         QStringLiteral("Invoice 7\n---\nTotal 70 EUR\nDue May")};
    // This copy differs from the linked source in two ways: it has no web address, and its own
    // chunk id lets a link in the answer tell the two apart.
    SmartChatSourceDocument unlinked = linked;
    unlinked.link.reset();
    unlinked.chunkId = QStringLiteral("c8");
    SmartChatPage page(*services);
    themed(&page);
    page.resize(1100, 700);
    page.show();
    answer(kHostileAnswer + QStringLiteral(" Also [Invoice 8](https://x.test/?chunkId=c8)."),
           {linked, unlinked});
    Q_EMIT client.chatEvent(
        {SmartChatResponse{kHostileAnswer, {linked, unlinked}}, SmartChatEventType::end});
    QApplication::processEvents();
    CvChat* chat = page.conversation()->chat();
    // Row 1 is the answer, as row 0 holds the question. The rectangle is in the coordinates of the
    // view's viewport, so its centre can be clicked there.
    const QRect link = chat->linkRect(1, QStringLiteral("https://x.test/?chunkId=c7"));
    ASSERT_FALSE(link.isEmpty());
    QTest::mouseClick(chat->view()->viewport(), Qt::LeftButton, {}, link.center());
    ASSERT_TRUE(waitUntil([] {
        return QApplication::activeModalWidget() != nullptr ||
               qApp->findChild<QDialog*>("chunkDialog");
    }));
    QDialog* dialog = nullptr;
    // The dialog is a window of its own, so it is looked up by object name among the top-level
    // widgets and taken once it is visible.
    ASSERT_TRUE(waitUntil([&dialog] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("chunkDialog") && w->isVisible())
                dialog = static_cast<QDialog*>(w);
        return dialog != nullptr;
    }));
    auto* content = dialog->findChild<QPlainTextEdit*>("chunkContent");
    // The chunk text reads "Invoice 7", a line of dashes, then two lines. The dialog is expected
    // to leave out the part up to and including the dashes.
    EXPECT_EQ(content->toPlainText(), QStringLiteral("Total 70 EUR\nDue May"));
    themed(dialog);
    save(dialog, "source_dialog");
    QTest::mouseClick(dialog->findChild<QAbstractButton*>("chunkOpen"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{"https://sp.test/7"});

    // The javascript link does nothing; the unlinked source opens the properties, or the
    // missing-library notice when its library is gone.
    const QRect evil = chat->linkRect(1, QStringLiteral("javascript:alert(1)"));
    // The renderer may produce no link at all for the javascript address, in which case there is
    // nothing to click. Either way the list of opened items must stay at its one entry.
    if (!evil.isEmpty())
        QTest::mouseClick(chat->view()->viewport(), Qt::LeftButton, {}, evil.center());
    QApplication::processEvents();
    EXPECT_EQ(opened.size(), 1);
    // The three calls skip the dialog and go to the opening step directly. A source without a link
    // asks for its properties, the same one on an unconnected drive asks for the missing-library
    // notice, and a javascript address opens nothing and gives the single toast checked at the
    // end.
    openSourceDocument(&page, *services, unlinked);
    unlinked.driveId = QStringLiteral("gone");
    openSourceDocument(&page, *services, unlinked);
    SmartChatSourceDocument hostile = linked;
    hostile.link = QStringLiteral("javascript:alert(1)");
    openSourceDocument(&page, *services, hostile);
    EXPECT_EQ(opened, (QStringList{"https://sp.test/7", "properties:doc-7", "missing:Invoices"}));
    EXPECT_EQ(toasts.size(), 1);
}

// An answer's words are selected with the mouse, its links still work under the selectable text,
// and days get their header line.
TEST_F(SmartChatScreens, AnswerTextIsSelectableAndTimedMessagesGetDateHeaders) {
    const SmartChatSourceDocument source{"doc-7",
                                         "t1",
                                         "d1",
                                         QStringLiteral("Invoices"),
                                         "Invoice 7.pdf",
                                         std::nullopt,
                                         QStringLiteral("c7"),
                                         QStringLiteral("Invoice 7\n---\nTotal 70 EUR")};
    const QString link = QStringLiteral("https://x.test/?chunkId=c7");
    SmartChatPage page(*services);
    themed(&page);
    page.resize(1100, 700);
    page.show();
    answer(QStringLiteral("In 2023 twelve invoices came in, see [Invoice 7](%1).").arg(link),
           {source});
    // The end event carries the word "done", yet the check further down still expects the words
    // that were streamed.
    Q_EMIT client.chatEvent(
        {SmartChatResponse{QStringLiteral("done"), {source}}, SmartChatEventType::end});
    QApplication::processEvents();
    CvChat* chat = page.conversation()->chat();
    ASSERT_EQ(chat->model()->rowCount(), 2);
    // Both messages carry the time they were written: the first one opens the day.
    EXPECT_NE(chat->model()->at(0).createdAt, 0);
    EXPECT_TRUE(chat->model()->index(0).data(CvChatModel::DateHeaderRole).toBool());
    EXPECT_FALSE(chat->model()->index(1).data(CvChatModel::DateHeaderRole).toBool());

    const QRect at = chat->linkRect(1, link);
    ASSERT_FALSE(at.isEmpty());
    // Moving the mouse over the answer brings up the text browser that allows selecting; it
    // appears with a delay, hence the wait.
    QTest::mouseMove(chat->view()->viewport(), at.center());
    QTextBrowser* text = chat->selectableText();
    ASSERT_TRUE(waitUntil([text] { return text->isVisible(); }));
    EXPECT_TRUE(text->toPlainText().startsWith(QStringLiteral("In 2023 twelve invoices")));
    EXPECT_TRUE(text->geometry().contains(at.center()));
    // A drag over the first words selects them.
    const QPoint start = text->viewport()->mapFrom(chat->view()->viewport(), at.center()) -
                         QPoint(at.center().x() - text->geometry().left() - 2, 0);
    // `start` is on the link's line, two pixels inside the left edge of the text. With the text at
    // x 40 and the link's centre at 300, 258 is subtracted, which gives 42 in the view's
    // coordinates.
    QTest::mousePress(text->viewport(), Qt::LeftButton, {}, start);
    for (int dx = 10; dx <= 60; dx += 10) {
        const QPointF to = start + QPoint(dx, 0);
        // The moves are built by hand so that they carry the pressed left button, which is what
        // makes the text widget see a drag. Six steps of 10 pixels lead to the release point at
        // 60.
        QMouseEvent drag(QEvent::MouseMove, to, text->viewport()->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(text->viewport(), &drag);
    }
    QTest::mouseRelease(text->viewport(), Qt::LeftButton, {}, start + QPoint(60, 0));
    EXPECT_TRUE(text->textCursor().hasSelection());
    const QString selected = text->textCursor().selectedText();
    // The length is checked as well because an empty selection would also count as contained in
    // the expected words.
    EXPECT_TRUE(selected.size() >= 5 && QStringLiteral("In 2023 twelve").contains(selected))
        << selected.toStdString();
    save(&page, "selected_answer");
    // The link under the selectable text opens its passage.
    QTest::mouseClick(text->viewport(), Qt::LeftButton, {},
                      text->viewport()->mapFrom(chat->view()->viewport(), at.center()));
    QDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&dialog] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("chunkDialog") && w->isVisible())
                dialog = static_cast<QDialog*>(w);
        return dialog != nullptr;
    }));
    // The dialog is closed because the same chat gets a new list of messages next.
    dialog->reject();

    // Stored messages without a time show no header; a timed one after them, and one more than
    // a quarter of an hour after the one before, do.
    const qint64 t = QDateTime::fromString("2026-03-01T10:00:00Z", Qt::ISODate).toMSecsSinceEpoch();
    std::vector<CvChatMessage> newestFirst;
    // Given newest first, these become rows with the times none, none, t, t plus 1 minute and t
    // plus 20 minutes. The third row opens the day. The fourth follows after one minute and gets
    // no header; the fifth comes 19 minutes after the fourth, which is over a quarter of an hour.
    for (const qint64 when : {t + 20 * 60000, t + 60000, t, qint64(0), qint64(0)}) {
        CvChatMessage m;
        m.text = QStringLiteral("m");
        m.createdAt = when;
        newestFirst.push_back(m);
    }
    chat->setMessages(newestFirst);
    QList<bool> headers;
    for (int row = 0; row < chat->model()->rowCount(); ++row)
        headers << chat->model()->index(row).data(CvChatModel::DateHeaderRole).toBool();
    EXPECT_EQ(headers, (QList<bool>{false, false, true, false, true}));
}

TEST_F(SmartChatScreens, GroupedPanelAndNarrowDrawer) {
    const QDateTime now = clock.now();
    client.chats = {
        {1, QStringLiteral("How many invoices came in 2023?"), now.addDays(-400), now, "d1"},
        {2, QStringLiteral("Invoice 1234"), now.addDays(-1), std::nullopt, "d1"},
        {3, QStringLiteral("Contracts ending this year"), now.addDays(-500), std::nullopt, "d1"},
        {4, QStringLiteral("A very long question about the tags of every document in the library"),
         now.addDays(-3), std::nullopt, "d1"},
    };
    cubit->init();
    ASSERT_TRUE(waitUntilDriving(clock, [this] { return cubit->state().chats.size() == 4; }));
    SmartChatsPanel panel(*services, false);
    themed(&panel);
    panel.resize(260, 500);
    panel.show();
    QApplication::processEvents();
    // The four threads fall into four different groups, so the model holds four header rows
    // besides the four thread rows.
    EXPECT_EQ(panel.model()->rowCount(), 4 + 4);
    save(&panel, "panel");

    // Hover shows the bin; deleting asks first.
    const QModelIndex row = panel.model()->index(1, 0);
    // Row 0 is a header, so row 1 is the first thread and the first row on which the bin can
    // appear.
    QTest::mouseMove(panel.list()->viewport(), panel.list()->visualRect(row).center());
    QApplication::processEvents();
    EXPECT_TRUE(panel.deleteButton()->isVisible());

    // A thread chosen inside the drawer closes it.
    bool closed = false;
    // Set before the drawer is built, so that the drawer finds it whether it copies the services
    // or refers to them.
    services->closeEndDrawer = [&closed] { closed = true; };
    SmartChatPanelDrawer drawer(*services);
    themed(&drawer);
    drawer.resize(260, 600);
    drawer.show();
    QApplication::processEvents();
    save(&drawer, "narrow_drawer");
    QTest::mouseClick(
        drawer.panel()->list()->viewport(), Qt::LeftButton, {},
        drawer.panel()->list()->visualRect(drawer.panel()->model()->index(1, 0)).center());
    EXPECT_TRUE(waitUntil([&closed] { return closed; }));
    // The click has to do both: close the drawer and select the thread in the cubit.
    EXPECT_TRUE(cubit->state().selectedChatId.has_value());
}

// The times of a thread's messages show with it, also where another thread shown before had
// messages at the same places.
TEST_F(SmartChatScreens, EachThreadShowsItsOwnMessageTimes) {
    const QDateTime now = clock.now();
    const std::vector<ChatModel> threads = {{1, QStringLiteral("First"), now, std::nullopt, "d1"},
                                            {2, QStringLiteral("Second"), now, std::nullopt, "d1"}};
    // Builds a question dated `days` ago, its answer 30 seconds later and a third message without
    // a time.
    const auto stored = [&now](int days) {
        return std::vector<MessageModel>{
            MessageModel::user(QStringLiteral("Question")).withTime(now.addDays(-days)),
            MessageModel::bot(QStringLiteral("Answer"), {})
                .withTime(now.addDays(-days).addSecs(30)),
            MessageModel::user(QStringLiteral("Without a time"))};
    };
    SmartChatPage page(*services);
    themed(&page);
    page.resize(1100, 700);
    page.show();
    CvChatModel* model = page.conversation()->chat()->model();
    // The order is first thread, second thread, first thread again. The same rows get other times
    // at each step, so a time kept from the thread shown before would be noticed at the second and
    // the third step.
    for (const int days : {3, 40, 3}) {
        const std::vector<MessageModel> shown = stored(days);
        const ChatModel& thread = threads[days == 3 ? 0 : 1];
        // The client hands its list over when it is loaded.
        client.stored[thread.id] = shown;
        test::runTaskDriving(clock, cubit->selectChat(thread));
        QApplication::processEvents();
        ASSERT_EQ(model->rowCount(), 3) << days;
        // A message without a time must come out as 0, also in a place where the conversation
        // keeps converted times for its neighbours.
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(model->at(row).createdAt,
                      shown[row].sentAt() ? shown[row].sentAt()->toMSecsSinceEpoch() : 0)
                << days << " days, row " << row;
    }
}

// A thread read back from the store after a restart opens its day above the question, where it
// stood while the thread was written, also for threads stored without the question's time.
TEST_F(SmartChatScreens, ARestoredThreadOpensItsDayAboveTheQuestion) {
    QTemporaryDir dir;
    ChatModel thread;
    {
        // The inner block ends the writing client and its store before the same file is opened
        // again, which is how the test plays a restart.
        PreferencesStore preferences(dir.filePath("prefs.ini"));
        // Host names ending in .invalid are reserved and do not resolve, so this client cannot
        // reach a server; the calls made on it here concern stored threads.
        SmartChatClient writer(QStringLiteral("https://chat.invalid"), clock, preferences, {});
        thread = test::runTaskDriving(
            clock, writer.createNewChatThread(QStringLiteral("How many invoices?"), "d1"));
        // Puts 20 seconds between the creation of the thread and its answer, so the two times can
        // be told apart.
        clock.advance(std::chrono::seconds(20));
        ASSERT_TRUE(test::runTaskDriving(
            clock,
            writer.saveMessageToChat(
                thread.id, MessageModel::bot(QStringLiteral("Twelve")).withTime(clock.now()))));
    }
    PreferencesStore preferences(dir.filePath("prefs.ini"));
    SmartChatClient reader(QStringLiteral("https://chat.invalid"), clock, preferences, {});
    const std::vector<MessageModel> restored =
        test::runTaskDriving(clock, reader.loadMessages(thread.id));
    // Just the answer was saved by hand. The second message is the question, which
    // createNewChatThread() stores from the title.
    ASSERT_EQ(restored.size(), 2u);
    SmartChatPage page(*services);
    themed(&page);
    page.resize(1100, 700);
    page.show();
    CvChatModel* model = page.conversation()->chat()->model();
    struct Case {
        const char* name;
        bool questionTimed;
    };
    // Both cases must look the same on screen. The second one rebuilds the question from its text
    // alone and so loses its time, as in threads stored without it.
    for (const Case& c : {Case{"as stored now", true}, Case{"stored without its time", false}}) {
        SCOPED_TRACE(c.name);
        std::vector<MessageModel> history = restored;
        if (!c.questionTimed) history[0] = MessageModel::user(history[0].message());
        client.chats = {thread};
        client.stored[thread.id] = history;
        test::runTaskDriving(clock, cubit->selectChat(thread));
        QApplication::processEvents();
        ASSERT_EQ(model->rowCount(), 2);
        QList<bool> headers;
        for (int row = 0; row < model->rowCount(); ++row)
            headers << model->index(row).data(CvChatModel::DateHeaderRole).toBool();
        // If the question stayed without a time, the header would move down to the answer and the
        // list would be false, true.
        EXPECT_EQ(headers, (QList<bool>{true, false}));
        // The question shows the time at which the thread was created, in the second case too,
        // where the message itself has none.
        EXPECT_EQ(model->at(0).createdAt, thread.createdAt.toMSecsSinceEpoch());
    }
    save(&page, "restored_thread");
}

// Threads renamed or added in the store show in the panel at once, latest change first under
// their groups.
TEST_F(SmartChatScreens, PanelShowsRenamedAndAddedThreadsInOrder) {
    const QDateTime now = clock.now();
    std::vector<ChatModel> stored;
    // The threads lie nine hours apart: thread 1 is 9 hours old, thread 300 is 2700 hours, or
    // 112.5 days. With the latest change first, the ids therefore run upwards through the panel.
    for (qint64 id = 1; id <= 300; ++id)
        stored.push_back({id, QStringLiteral("Thread %1").arg(id), now.addSecs(-id * 9 * 3600),
                          std::nullopt, "d1"});
    // The client hands its list over when it is loaded.
    client.chats = stored;
    cubit->init();
    ASSERT_TRUE(waitUntilDriving(clock, [this] { return cubit->state().chats.size() == 300; }));
    SmartChatsPanel panel(*services, false);
    themed(&panel);
    panel.resize(260, 500);
    panel.show();
    QApplication::processEvents();
    // Reads the titles in panel order and leaves out the group headers, so that positions can be
    // compared between threads.
    const auto threads = [&panel] {
        QStringList titles;
        for (int row = 0; row < panel.model()->rowCount(); ++row)
            if (!panel.model()->at(row).header)
                titles << panel.model()->index(row).data().toString();
        return titles;
    };
    ASSERT_EQ(threads().size(), 300);
    EXPECT_EQ(threads().front(), QStringLiteral("Thread 1"));
    EXPECT_EQ(threads().back(), QStringLiteral("Thread 300"));

    // Index 199 holds thread 200, as the ids start at 1. Its new change time, a minute ago, has to
    // lift it above thread 1.
    stored[199].title = QStringLiteral("Renamed");
    stored[199].lastUpdated = now.addSecs(-60);
    stored.push_back({301, QStringLiteral("Added"), now.addSecs(-30 * 3600), std::nullopt, "d1"});
    client.chats = stored;
    cubit->init();
    // The wait looks at the panel's own rows and not at the cubit's state, so it ends when the
    // panel has followed.
    ASSERT_TRUE(waitUntilDriving(clock, [&threads] { return threads().size() == 301; }));
    const QStringList titles = threads();
    EXPECT_EQ(titles.front(), QStringLiteral("Renamed"));
    EXPECT_FALSE(titles.contains(QStringLiteral("Thread 200")));
    // 30 hours ago lies between the third thread (27 hours) and the fourth (36 hours).
    EXPECT_EQ(titles.indexOf(QStringLiteral("Added")),
              titles.indexOf(QStringLiteral("Thread 3")) + 1);
    // Row 0 is the header over the renamed thread, which was changed a minute ago and so belongs
    // to today.
    EXPECT_EQ(panel.model()->index(0).data().toString(), corvanta::tr("common.today"));
    save(&panel, "panel_renamed_and_added");
}

// One author's messages less than a minute apart form a run: the name over its first bubble,
// the avatar beside its last, and the bubbles close together.
TEST(CvChatGroups, OneAuthorsMessagesLessThanAMinuteApartFormARun) {
    // The name is set equal to the author id, so a name line has something to show; a time of 0
    // stands for a message without one.
    const auto message = [](const char* author, qint64 at) {
        CvChatMessage m;
        m.authorId = QString::fromUtf8(author);
        m.authorName = m.authorId;
        m.createdAt = at;
        m.text = QStringLiteral("hello");
        return m;
    };
    constexpr qint64 base = 1'700'000'000'000;
    struct Case {
        const char* what;
        CvChatMessage earlier, later;
        bool grouped;
    };
    // The limit itself is outside the run: 59,999 ms joins and 60,000 ms does not. A missing time
    // on either side, or on both, prevents joining, even for the same author. The last case shows
    // that the distance counts and not its sign, since the later message is ten seconds older.
    const Case cases[] = {
        {"same author, 59.999 s", message("ben", base), message("ben", base + 59'999), true},
        {"same author, same time", message("ben", base), message("ben", base), true},
        {"same author, exactly a minute", message("ben", base), message("ben", base + 60'000),
         false},
        {"same author, an hour", message("ben", base), message("ben", base + 3'600'000), false},
        {"another author, 1 s", message("ben", base), message("ann", base + 1'000), false},
        {"earlier without a time", message("ben", 0), message("ben", base), false},
        {"later without a time", message("ben", base), message("ben", 0), false},
        {"both without a time", message("ben", 0), message("ben", 0), false},
        {"out of order, 10 s", message("ben", base + 10'000), message("ben", base), true},
    };
    for (const Case& c : cases) EXPECT_EQ(cvChatSameGroup(c.earlier, c.later), c.grouped) << c.what;

    // Ben twice within a minute, then Ann, then Ben again after two minutes.
    const std::vector<CvChatMessage> oldestFirst = {
        message("ben", base), message("ben", base + 30'000), message("ann", base + 40'000),
        message("ben", base + 160'000)};
    // The first flag marks the start of a run, the second its end. Ben's messages at 0 and 30
    // seconds share one run, so each has one flag. Ann stands alone. Ben's last message follows
    // hers and is a run of its own, with both flags set.
    const std::vector<CvChatGroupPlace> places = {
        {true, false}, {false, true}, {true, true}, {true, true}};
    // The first message has no earlier neighbour and the last no later one; both are passed as
    // null.
    for (size_t i = 0; i < oldestFirst.size(); ++i)
        EXPECT_EQ(cvChatGroupPlace(i > 0 ? &oldestFirst[i - 1] : nullptr, oldestFirst[i],
                                   i + 1 < oldestFirst.size() ? &oldestFirst[i + 1] : nullptr),
                  places[i])
            << i;

    // Drawn: the run's second bubble has no name line and sits closer, and appending a message
    // to a run takes the avatar from the row before.
    test::FakeClock groupClock;
    CvChatOptions options;
    // The user is neither Ben nor Ann, so Ben's bubbles are drawn as those of somebody else, with
    // a name line.
    options.currentUserId = QStringLiteral("me");
    options.showUserNames = true;
    CvChat chat(options, groupClock);
    chat.resize(600, 500);
    chat.setMessages({oldestFirst[1], oldestFirst[0]});
    CvChatModel* model = chat.model();
    QStyleOptionViewItem item;
    item.rect = QRect(0, 0, 600, 0);
    auto* delegate = chat.view()->itemDelegate();
    const int firstHeight = delegate->sizeHint(item, model->index(0)).height();
    const int secondHeight = delegate->sizeHint(item, model->index(1)).height();
    EXPECT_LT(secondHeight, firstHeight);
    EXPECT_TRUE(model->index(1).data(CvChatModel::GroupLastRole).toBool());
    // Starts at a value that no row has, so a signal that does not come is noticed as well.
    int changedRow = -1;
    QObject::connect(model, &QAbstractItemModel::dataChanged,
                     [&changedRow](const QModelIndex& from) { changedRow = from.row(); });
    // Fifteen seconds after Ben's second message, so it joins the run. Row 1 stops being the last
    // of it and has to be announced as changed, or the view would keep its avatar; row 2 takes
    // over the end.
    CvChatMessage third = message("ben", base + 45'000);
    chat.setMessages({third, oldestFirst[1], oldestFirst[0]});
    EXPECT_EQ(changedRow, 1);
    EXPECT_FALSE(model->index(1).data(CvChatModel::GroupLastRole).toBool());
    EXPECT_TRUE(model->index(2).data(CvChatModel::GroupLastRole).toBool());
}

// ---- Long conversations: only the rows in sight are measured

// Newest first, as the page hands them over: questions and Markdown answers of many lengths,
// runs of one author, a new day now and then and a note on some.
std::vector<CvChatMessage> longConversation(int count) {
    constexpr qint64 base = 1'700'000'000'000;
    std::vector<CvChatMessage> newestFirst;
    // The number i serves as the id and as the model row the message ends up in, so tests can
    // compare rows with counts directly.
    for (int i = count - 1; i >= 0; --i) {
        CvChatMessage m;
        m.id = QString::number(i);
        // Every third message is the user's, which leaves two answers in a row between them, such
        // as 1 and 2.
        const bool mine = i % 3 == 0;
        m.authorId = mine ? QStringLiteral("me") : QStringLiteral("bot");
        m.authorName = m.authorId;
        m.kind = mine ? CvChatMessage::Kind::text : CvChatMessage::Kind::markdown;
        // Steps of 40 seconds stay under the minute, so neighbouring answers form runs. After each
        // 50 messages an hour is added: message 49 is at 1,960 seconds and message 50 at 5,600, a
        // gap that calls for a new date header.
        m.createdAt = base + i * 40'000LL + (i / 50) * 3'600'000LL;
        QString text = QStringLiteral("Message %1.").arg(i);
        // The number of phrases jumps between 0 and 22 from one message to the next: message 3
        // gets 21, message 4 gets 5. Neighbouring rows thus differ in height, and a wrong guess
        // for a row shows.
        for (int words = 0; words < (i * 7) % 23; ++words)
            text += QStringLiteral(" Some more words about invoice %1").arg(words);
        // Some answers also get a list with a link and a bold line, so that Markdown blocks count
        // in the heights too.
        if (!mine && i % 4 == 1)
            text += QStringLiteral(
                        "\n\n- [Invoice %1](https://x.test/?chunkId=c%1)\n- a point\n\n"
                        "**Total:** %1 EUR")
                        .arg(i);
        m.text = text;
        if (i % 11 == 0) m.note = QStringLiteral("sent");
        newestFirst.push_back(std::move(m));
    }
    return newestFirst;
}

// The rows in sight, top to bottom, each checked to be laid out with its measured height: a row
// laid out with a wrong height cuts its bubble or leaves a gap under it.
std::vector<int> rowsShown(CvChat& chat) {
    QListView* view = chat.view();
    CvChatModel* model = chat.model();
    auto* delegate = static_cast<CvChatDelegate*>(view->itemDelegate());
    std::vector<int> rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row);
        const QRect rect = view->visualRect(index);
        // Rows outside the viewport are passed over without a check, since they may still be
        // unmeasured.
        if (!rect.intersects(view->viewport()->rect())) continue;
        rows.push_back(row);
        // A measurement belongs to one text width, so the current width is part of the question;
        // one made for an older width would not count.
        EXPECT_TRUE(model->measured(row, delegate->textWidth())) << "row " << row;
        const QRect bubble = delegate->bubbleRect(rect, index);
        EXPECT_TRUE(bubble.top() >= rect.top() && bubble.bottom() <= rect.bottom())
            << "row " << row << " cuts its bubble";
        // The distance between the tops of two neighbouring rows is the height the view really
        // gave the upper one. It must equal what the delegate now asks for. The last row has no
        // neighbour below and is left out.
        if (row + 1 < model->rowCount()) {
            EXPECT_EQ(view->visualRect(model->index(row + 1)).top() - rect.top(),
                      delegate->sizeHint(QStyleOptionViewItem(), index).height())
                << "row " << row << " is laid out with another height";
        }
    }
    return rows;
}

// The newest message is whole at the bottom of the view.
bool newestWholeAtTheBottom(CvChat& chat) {
    QListView* view = chat.view();
    const QRect newest = view->visualRect(chat.model()->index(chat.model()->rowCount() - 1));
    // Two things must hold: the scroll bar is at its end, and the newest row lies completely
    // inside the viewport. The second can be true only for a message that is no taller than the
    // view.
    return view->verticalScrollBar()->value() == view->verticalScrollBar()->maximum() &&
           newest.top() >= 0 && newest.bottom() < view->viewport()->height();
}

// Turns the mouse wheel over the middle of the messages by `notches` (positive: up).
void turnWheel(CvChat& chat, int notches) {
    QWidget* viewport = chat.view()->viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    // Qt counts 120 units for one notch, so -2 notches send -240 and scroll down. The events are
    // processed afterwards, so layout work triggered by the turn is done when the caller looks.
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    QApplication::processEvents();
}

CvChatOptions longConversationOptions() {
    CvChatOptions options;
    // Must be the author id that longConversation() gives to the user's messages.
    options.currentUserId = QStringLiteral("me");
    options.showUserNames = true;
    return options;
}

// From the newest message up to the first one and back with the wheel: every message shows, in
// order, each row with its own height, and what is in sight moves by the wheel's step alone
// while rows above are measured.
TEST(CvChatLongConversation, TheWheelShowsEveryMessageInOrder) {
    constexpr int count = 400;
    test::FakeClock clock;
    CvChat chat(longConversationOptions(), clock);
    chat.resize(520, 420);
    chat.show();
    chat.setMessages(longConversation(count));
    QApplication::processEvents();
    QListView* view = chat.view();
    QScrollBar* bar = view->verticalScrollBar();
    std::vector<int> rows = rowsShown(chat);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), count - 1);
    EXPECT_TRUE(newestWholeAtTheBottom(chat));
    std::set<int> seen(rows.begin(), rows.end());
    // First up to the oldest message, then down to the newest again.
    for (const int direction : {1, -1}) {
        // The upper bound keeps a scroll bar that does not reach its end from hanging the test;
        // normally the break below ends the loop.
        for (int turn = 0; turn < 5000; ++turn) {
            if (direction > 0 ? bar->value() == 0 : bar->value() == bar->maximum()) break;
            // The tracked row is the one farthest from where new rows come in: the lowest when
            // going up, the topmost when going down. It is still in sight after one turn, and it
            // would jump if measuring the new rows moved the content.
            const int tracked = direction > 0 ? rows.back() : rows.front();
            const int top = view->visualRect(chat.model()->index(tracked)).top();
            // One notch moves a Qt scroll bar by its single step times the system's wheel lines,
            // but by no more than a page.
            const int step =
                std::min(bar->pageStep(), bar->singleStep() * QApplication::wheelScrollLines());
            // Near the end the bar has less room than a full step. With a step of 60 and 25 left,
            // the content may move by 25.
            const int room = direction > 0 ? bar->value() : bar->maximum() - bar->value();
            turnWheel(chat, direction);
            // Scrolling up moves the rows down, so the change in the row's top has the same sign
            // as the direction.
            EXPECT_EQ(view->visualRect(chat.model()->index(tracked)).top() - top,
                      direction * std::min(step, room))
                << "row " << tracked << " jumped at turn " << turn;
            rows = rowsShown(chat);
            ASSERT_FALSE(rows.empty());
            seen.insert(rows.begin(), rows.end());
        }
        if (direction > 0) {
            // At the upper end the first message must start exactly at the viewport's edge;
            // corrected heights must leave neither a gap above it nor a hidden part.
            EXPECT_EQ(bar->value(), 0);
            EXPECT_EQ(rows.front(), 0);
            EXPECT_EQ(view->visualRect(chat.model()->index(0)).top(), 0);
        }
    }
    // The set holds each row once, so its size reaches 400 only if no message was skipped on the
    // way.
    EXPECT_EQ(int(seen.size()), count);
    EXPECT_EQ(rows.back(), count - 1);
    EXPECT_TRUE(newestWholeAtTheBottom(chat));
}

// A message pushed after the first page and an answer streaming in show whole at the bottom;
// scrolled up, the answer grows below without moving what is read.
TEST(CvChatLongConversation, PushedMessagesAndAGrowingAnswerShow) {
    test::FakeClock clock;
    CvChat chat(longConversationOptions(), clock);
    chat.resize(600, 400);
    chat.show();
    std::vector<CvChatMessage> messages = longConversation(300);
    chat.setMessages(messages);
    QApplication::processEvents();
    // Adds the message at the front, where the newest belongs. Its id is the number of messages
    // before it, 300 for the first push, which is also its row.
    const auto push = [&messages](const QString& author, CvChatMessage::Kind kind) {
        CvChatMessage m;
        m.id = QString::number(messages.size());
        m.authorId = author;
        m.kind = kind;
        m.text = QStringLiteral("Pushed");
        messages.insert(messages.begin(), m);
    };
    push(QStringLiteral("me"), CvChatMessage::Kind::text);
    chat.setMessages(messages);
    QApplication::processEvents();
    EXPECT_EQ(rowsShown(chat).back(), 300);
    EXPECT_TRUE(newestWholeAtTheBottom(chat));

    push(QStringLiteral("bot"), CvChatMessage::Kind::markdown);
    // Ten rounds of 13 words play the stream of an answer. A list item is added in the rounds that
    // start at 0, 39, 78 and 117, so the height grows by whole blocks as well as by wrapped lines.
    for (int words = 0; words < 120; words += 13) {
        for (int w = 0; w < 13; ++w)
            messages.front().text += QStringLiteral(" word%1").arg(words + w);
        if (words % 39 == 0) messages.front().text += QStringLiteral("\n\n- a new point");
        // The number of messages stays the same and just the newest text differs, so the view has
        // to measure that row again and stay at the bottom.
        chat.setMessages(messages);
        QApplication::processEvents();
        EXPECT_EQ(rowsShown(chat).back(), 301) << words;
        EXPECT_TRUE(newestWholeAtTheBottom(chat)) << words;
    }

    // Leaves the bottom of the view. From here on, growth of the answer must not pull the reader
    // back down.
    turnWheel(chat, 6);
    const std::vector<int> read = rowsShown(chat);
    ASSERT_FALSE(read.empty());
    const int top = chat.view()->visualRect(chat.model()->index(read.front())).top();
    messages.front().text += QStringLiteral("\n\nAnd a last paragraph with more words.");
    chat.setMessages(messages);
    QApplication::processEvents();
    // The same rows must be in sight and the first of them at the same height, so text added below
    // has moved nothing.
    EXPECT_EQ(rowsShown(chat), read);
    EXPECT_EQ(chat.view()->visualRect(chat.model()->index(read.front())).top(), top);
}

// Messages set while the chat is hidden, then the chat shown and made narrower and wider: the
// rows are laid out again for each width, the newest whole at the bottom, or, scrolled up, the
// first row read staying the first in sight.
TEST(CvChatLongConversation, ANewWidthLaysTheRowsOutAgain) {
    test::FakeClock clock;
    CvChat chat(longConversationOptions(), clock);
    chat.resize(900, 500);
    // The list is set before the widget is shown, so the rows have to be laid out correctly once
    // the chat appears.
    chat.setMessages(longConversation(300));
    chat.show();
    QApplication::processEvents();
    EXPECT_EQ(rowsShown(chat).back(), 299);
    EXPECT_TRUE(newestWholeAtTheBottom(chat));
    // The widths go down, up and down again, because a narrower view makes rows taller and a wider
    // one makes them shorter.
    for (const int width : {380, 700, 900, 300}) {
        chat.resize(width, 500);
        QApplication::processEvents();
        EXPECT_EQ(rowsShown(chat).back(), 299) << width;
        EXPECT_TRUE(newestWholeAtTheBottom(chat)) << width;
    }
    // Forty turns of ten notches lead far away from the newest message, so the second half tests
    // the position of a reader and not the stick to the bottom.
    for (int turn = 0; turn < 40; ++turn) turnWheel(chat, 10);
    const int first = rowsShown(chat).front();
    for (const int width : {700, 420}) {
        chat.resize(width, 500);
        QApplication::processEvents();
        // The row numbers are compared and not pixel positions, since rows above and in sight
        // change their height with the width.
        EXPECT_EQ(rowsShown(chat).front(), first) << width;
    }
    chat.grab().save(test::screensDir(QStringLiteral("smart_chat")) + "/long_conversation.png");
}

}  // namespace
