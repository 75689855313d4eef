// The document chat on screen against the backend peer: history, pushes of other users for this
// document only, sending, and a refused message marked failed and sent again.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include "corvanta_ui/dialog.h"
#include "features/document_chat/widget/chat_dialog.h"
#include "features/smart_chat/widget/cv_chat.h"
#include "peers/backend/backend_peer.h"
#include "support/backend_client_peer_test.h"
#include "support/fake_backend.h"
#include "support/test_support.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/localization.h"
#include "utils/service_settings.h"

using namespace corvanta;
using corvanta::test::waitUntil;
using nlohmann::json;

namespace {

class ChatScreens : public test::BackendClientPeerTest {
protected:
    explicit ChatScreens(int timeoutMs = 4000) : BackendClientPeerTest(timeoutMs) {}
    void SetUp() override {
        BackendClientPeerTest::SetUp();
        connections.list = {test::backendConnection("T1", "", "me@x.test", true)};
        connections.drives = {{"L1", "T1"}};
        window.resize(900, 700);
        window.show();
    }
    // Stores a message through the peer's own control call, not through the client under test, so
    // it reaches the page as a push or with the history.
    void publish(const char* document, const char* content, const char* sender) {
        peer.call("/messages/publish",
                  {{"documentId", document}, {"content", content}, {"sender", {{"uPN", sender}}}});
    }
    // An answer without the count gives -1, which matches neither the 1 nor the 0 the tests wait
    // for.
    int openSessions() {
        return peer.call("/messages/sessions", json::object()).value("sessions", -1);
    }

    // A member of the derived fixture, so it is destroyed before what the base class holds.
    QWidget window;
};

// Requests that the backend holds back for a while are waited for.
class ChatWhileLoading : public ChatScreens {
protected:
    ChatWhileLoading() : ChatScreens(30000) {}
};

}  // namespace

TEST_F(ChatScreens, HistoryPushesSendingAndAFailedMessage) {
    // Published before the page exists, so it can only arrive with the history; the messages
    // published below come as pushes.
    publish("doc-1", "Please check the amount @me", "ben@x.test");
    CorvantaDialog* dialog = makeChatDialog(
        &window, client, {"doc-1", "L1", std::nullopt, "me@x.test", "Invoice.pdf", {}, nullptr});
    dialog->show();
    auto* chat = dialog->findChild<ChatPage*>();
    // Both conditions matter: one entry means the history is in place, one open session means that
    // pushes can arrive. Publishing earlier would leave it open which way a message came.
    ASSERT_TRUE(waitUntil([&] { return chat->entries().size() == 1 && openSessions() == 1; }));

    publish("doc-1", "<b>not bold</b> https://x.test", "ben@x.test");
    publish("doc-2", "another document", "ben@x.test");
    // The sender differs from the login in case only, which checks that one's own pushes are
    // recognised in any spelling.
    publish("doc-1", "my own, pushed back", "ME@x.test");
    ASSERT_TRUE(waitUntil([&] { return chat->entries().size() == 2; }));
    // The condition cannot come true, so this simply lets 300 ms pass. The size of 2 may be
    // reached before the later two publications are handled, and a wrongly added one needs time to
    // turn up.
    waitUntil([] { return false; }, 300);
    ASSERT_EQ(chat->entries().size(), 2u) << "other documents and one's own pushes are not added";
    // The markup is kept as typed text in the entry.
    EXPECT_EQ(chat->entries()[1].message.content, "<b>not bold</b> https://x.test");

    // Goes the whole way from the key press through the input's sendRequested signal to
    // ChatPage::send().
    chat->input()->field()->setPlainText("Done, thanks");
    QTest::keyClick(chat->input()->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        return chat->entries().size() == 3 && chat->entries()[2].status == ChatEntry::Status::sent;
    }));
    EXPECT_TRUE(chat->input()->field()->toPlainText().isEmpty());
    // Lets pending layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->grab().save(test::screensDir("sharing") + "/chat.png"));

    // The backend refuses: the message is marked failed, and a press sends it again.
    peer.setScenario({{"data", {{"messagingError", "Chat is down"}}}});
    chat->input()->field()->setPlainText("lost?");
    QTest::keyClick(chat->input()->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        return chat->entries().size() == 4 &&
               chat->entries()[3].status == ChatEntry::Status::failed;
    }));
    // Drawn by the shared chat view: the failed message says so under its bubble, and a press on
    // the bubble sends it again.
    ASSERT_EQ(chat->chat()->model()->rowCount(), 4);
    // Row 3 of the model is entries()[3]: the model counts from the oldest although showEntries()
    // hands the messages over newest first. resend() relies on the two numberings agreeing.
    EXPECT_TRUE(chat->chat()->model()->at(3).note.contains(tr("common.failed")));
    EXPECT_TRUE(chat->chat()->model()->at(3).noteIsError);
    // The message was published without a user name, so the sender's login stands in for it.
    EXPECT_EQ(chat->chat()->model()->at(1).authorName, "ben@x.test");
    // Ben's two messages came seconds apart: one run, his name over the first bubble only.
    EXPECT_TRUE(chat->chat()->model()->index(0).data(CvChatModel::GroupFirstRole).toBool());
    EXPECT_FALSE(chat->chat()->model()->index(1).data(CvChatModel::GroupFirstRole).toBool());
    EXPECT_FALSE(chat->chat()->model()->index(1).data(CvChatModel::MineRole).toBool());
    EXPECT_TRUE(chat->chat()->model()->index(3).data(CvChatModel::MineRole).toBool());
    // The refusal has to be lifted before the press, or the second attempt would fail like the
    // first.
    peer.setScenario(json::object());
    QListView* view = chat->chat()->view();
    // The rectangle is in viewport coordinates, which is why the click goes to the viewport and
    // not to the view.
    const QRect row = view->visualRect(chat->chat()->model()->index(3));
    // The own bubble stands on the right of its row.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(row.right() - 30, row.center().y()));
    // Still index 3: sending again changes the failed entry in place and adds none.
    ASSERT_TRUE(waitUntil([&] { return chat->entries()[3].status == ChatEntry::Status::sent; }));

    // Deleting the dialog deletes its page, whose destructor stops the session.
    delete dialog;
    EXPECT_TRUE(waitUntil([&] { return openSessions() == 0; })) << "closing ends the session";
    waitUntil([] { return false; }, 200);
}

// The history reads oldest to newest by the time each message was sent, whatever order the
// backend answers in.
TEST_F(ChatScreens, HistoryReadsOldestToNewest) {
    // Unlike publish(), this sets the time stamp, so the order of sending can differ from the
    // order of storing.
    const auto at = [this](const char* content, const char* sent) {
        peer.call("/messages/publish", {{"documentId", "doc-o"},
                                        {"content", content},
                                        {"sender", {{"uPN", "ben@x.test"}}},
                                        {"sent", sent}});
    };
    // Stored as third, first, second, so that neither this order nor its reverse (second, first,
    // third) would pass for the sorted one.
    at("third", "2026-02-03T10:00:00.000Z");
    at("first", "2026-02-01T10:00:00.000Z");
    at("second", "2026-02-02T10:00:00.000Z");
    CorvantaDialog* dialog = makeChatDialog(
        &window, client, {"doc-o", "L1", std::nullopt, "me@x.test", "Invoice.pdf", {}, nullptr});
    dialog->show();
    auto* chat = dialog->findChild<ChatPage*>();
    ASSERT_TRUE(waitUntil([&] { return chat->entries().size() == 3; }));
    QStringList order;
    for (const auto& e : chat->entries()) order << e.message.content;
    EXPECT_EQ(order, QStringList({"first", "second", "third"}));
    delete dialog;
    EXPECT_TRUE(waitUntil([&] { return openSessions() == 0; }));
}

// A message sent while the history loads: the history takes the place of what was shown before
// it came, each message listed once, and the send's answer reaches the message sent, also when
// the history came between the send and its answer. A refused slow send marks the message sent,
// never a message of the history, and a press sends that message again.
TEST_F(ChatWhileLoading, AMessageSentWhileTheHistoryLoadsIsListedOnceAndAnsweredItself) {
    struct Case {
        const char* name;
        const char* document;
        // The send waits at the backend until the history has come.
        bool slowSend;
        // The backend refuses the first attempt only; the press later in the case gets through.
        bool refused;
        // The history holds one's own message of the same text, sent two minutes before.
        bool sameTextBefore = false;
    };
    // Each case has its own document id, so messages stored by one case do not appear in the
    // history of the next.
    const Case cases[] = {
        {"the history slower than the send", "doc-h1", false, false},
        {"the send slower than the history", "doc-h2", true, false},
        {"the slow send refused", "doc-h3", true, true},
        {"the slow send, one's own of the same text stored before", "doc-h4", true, false, true},
        {"the slow send refused, one's own of the same text stored before", "doc-h5", true, true,
         true},
        {"the history slower, one's own of the same text stored before", "doc-h6", false, false,
         true},
    };
    const auto contents = [](const ChatPage* chat) {
        QStringList out;
        for (const auto& e : chat->entries()) out << e.message.content;
        return out;
    };
    // The status of the newest message of that text.
    const auto statusOf = [](const ChatPage* chat, const QString& content) {
        // From the back, because an older "mine" from the history may stand further up with the
        // status sent, and would hide the state of the one just sent.
        const auto& entries = chat->entries();
        for (auto e = entries.rbegin(); e != entries.rend(); ++e)
            if (e->message.content == content) return std::optional(e->status);
        // No value while the text is not listed, so that a wait on the status goes on instead of
        // failing.
        return std::optional<ChatEntry::Status>();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two minutes in the past puts this message ahead of "before", which is published right
        // after it; sorting by time then gives "mine", "before".
        if (c.sameTextBefore)
            peer.call("/messages/publish", {{"documentId", c.document},
                                            {"content", "mine"},
                                            {"sender", {{"uPN", "me@x.test"}}},
                                            {"sent", QDateTime::currentDateTimeUtc()
                                                         .addSecs(-120)
                                                         .toString(Qt::ISODateWithMs)
                                                         .toStdString()}});
        publish(c.document, "before", "ben@x.test");
        // History first, then what came while it loaded. The list is the same whether "pushed" is
        // taken from the history or kept from the page, since a message in both is listed once.
        const QStringList listed = c.sameTextBefore
                                       ? QStringList{"mine", "before", "pushed", "mine"}
                                       : QStringList{"before", "pushed", "mine"};
        // A held operation waits at the peer until release() names it, which lets the test choose
        // the order in which the two answers come back.
        json scenario = {
            {"hold", c.slowSend ? json{"messages", "createMessage"} : json{"messages"}}};
        if (c.refused) {
            scenario["fail"] = "graphql";
            scenario["failOperation"] = "createMessage";
            scenario["failTimes"] = 1;
        }
        // Set before the dialog is made, because constructing the page already asks for the
        // history.
        peer.setScenario(scenario);
        CorvantaDialog* dialog = makeChatDialog(
            &window, client,
            {c.document, "L1", std::nullopt, "me@x.test", "Invoice.pdf", {}, nullptr});
        dialog->show();
        auto* chat = dialog->findChild<ChatPage*>();
        // The request for the history has arrived and is held, and the session is open, so a push
        // now meets a page without history.
        ASSERT_TRUE(waitUntil([&] { return peer.held("messages") == 1 && openSessions() == 1; }));
        // While the history is on its way: another's message is pushed, and one is sent.
        publish(c.document, "pushed", "ben@x.test");
        // Waiting for the push first fixes its place ahead of the message sent next.
        ASSERT_TRUE(waitUntil([&] { return chat->entries().size() == 1; }));
        chat->input()->field()->setPlainText("mine");
        QTest::keyClick(chat->input()->field(), Qt::Key_Return);
        // Slow: the send is known to be waiting before the history is let go. Fast: its answer is
        // already in, so the entry is marked sent when the history comes.
        if (c.slowSend)
            ASSERT_TRUE(waitUntil([&] { return peer.held("createMessage") == 1; }));
        else
            ASSERT_TRUE(
                waitUntil([&] { return statusOf(chat, "mine") == ChatEntry::Status::sent; }));
        peer.release("messages");
        // "before" is on the page only through the history, so its appearance tells that the
        // history is in place.
        ASSERT_TRUE(waitUntil([&] { return contents(chat).contains("before"); }));
        EXPECT_EQ(contents(chat), listed);
        if (c.slowSend) {
            // The arrival of the history must not settle the message on its way, even where it
            // brings a stored one of the same text.
            EXPECT_EQ(statusOf(chat, "mine"), ChatEntry::Status::sending);
            peer.release("createMessage");
        }
        const auto answered = c.refused ? ChatEntry::Status::failed : ChatEntry::Status::sent;
        EXPECT_TRUE(waitUntil([&] { return statusOf(chat, "mine") == answered; }))
            << "the send's answer did not reach its message";
        // An answer applied by row instead of by key would land on one of these two, as the
        // history has moved the rows.
        EXPECT_EQ(statusOf(chat, "before"), ChatEntry::Status::sent);
        EXPECT_EQ(statusOf(chat, "pushed"), ChatEntry::Status::sent);
        // Checked a second time because deliver() restamps the message and removes copies of it
        // after the answer.
        EXPECT_EQ(contents(chat), listed);
        if (c.refused) {
            // A press on the marked message sends it again, as one's own.
            QListView* view = chat->chat()->view();
            // The last "mine" is the refused one. An earlier one from the history has the status
            // sent, and a press on it does nothing.
            const int row = int(contents(chat).lastIndexOf("mine"));
            const QRect rect = view->visualRect(chat->chat()->model()->index(row));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              QPoint(rect.right() - 30, rect.center().y()));
            EXPECT_TRUE(
                waitUntil([&] { return statusOf(chat, "mine") == ChatEntry::Status::sent; }));
        }
        // What the backend was asked to store: the message sent, never a message of the history.
        QStringList stored;
        // Counts the attempts, refused ones included: a refused case has the first send and the
        // one by the press, so "mine" twice, the others once.
        for (const auto& r : peer.requests()) {
            const json body = r.value("body", json::object());
            if (body.value("query", std::string()).find("createMessage(") != std::string::npos)
                stored << QString::fromStdString(body["variables"].value("content", std::string()));
        }
        EXPECT_EQ(stored,
                  QStringList(c.refused ? QStringList{"mine", "mine"} : QStringList{"mine"}));
        delete dialog;
        EXPECT_TRUE(waitUntil([&] { return openSessions() == 0; }));
        // The next case counts requests and held operations from zero. The reset waits for the
        // session to close, so that a late stop does not fall into that case.
        peer.reset();
    }
}

// The history replaces what was shown before it: each shown message it holds as well goes,
// the others follow it.
TEST(ChatHistory, ReplacesWhatItHoldsAndKeepsTheRest) {
    const QDateTime t0 = QDateTime::fromString("2026-02-01T10:00:00Z", Qt::ISODate);
    // The key stays 0 for all of them, as withHistory() does not look at keys.
    const auto entry = [](const char* sender, const char* content, QDateTime sent,
                          ChatEntry::Status status = ChatEntry::Status::sent) {
        BackEndMessage m;
        m.upnSender = QString::fromUtf8(sender);
        m.content = QString::fromUtf8(content);
        m.sent = sent;
        return ChatEntry{m, status, 0};
    };
    struct Case {
        const char* name;
        std::vector<ChatEntry> history;
        std::vector<ChatEntry> shown;
        QStringList expected;  // content of each message, oldest first
    };
    // A shown message goes only if it is marked sent and sender, stamp and text agree. A refused
    // "ok" at t0 stays beside a stored "ok" at t0 because of its status, a sent "ok" at t0 plus
    // 3600 seconds because of its stamp.
    const Case cases[] = {
        {"another's push the history holds",
         {entry("ben@x", "a", t0)},
         {entry("ben@x", "a", t0)},
         {"a"}},
        {"another's push after the history was read",
         {entry("ben@x", "a", t0)},
         {entry("ben@x", "b", t0.addSecs(5))},
         {"a", "b"}},
        {"another's older message of the same text",
         {entry("ben@x", "a", t0)},
         {entry("ben@x", "a", t0.addSecs(5))},
         {"a", "a"}},
        {"one's own, answered with the backend's stamp",
         {entry("ME@x", "hi", t0)},
         {entry("me@x", "hi", t0)},
         {"hi"}},
        {"one's own stamped here, minutes from a stored one of the same text",
         {entry("me@x", "hi", t0)},
         {entry("me@x", "hi", t0.addSecs(40))},
         {"hi", "hi"}},
        {"one's own still sending, not stored yet",
         {entry("ben@x", "a", t0)},
         {entry("me@x", "hi", t0, ChatEntry::Status::sending)},
         {"a", "hi"}},
        {"one's own still sending, the text of one's own stored a minute before",
         {entry("me@x", "ok", t0)},
         {entry("me@x", "ok", t0.addSecs(60), ChatEntry::Status::sending)},
         {"ok", "ok"}},
        {"one's own refused, the text of one's own stored at the same second",
         {entry("me@x", "ok", t0)},
         {entry("me@x", "ok", t0, ChatEntry::Status::failed)},
         {"ok", "ok"}},
        {"one's own text sent long before",
         {entry("me@x", "ok", t0)},
         {entry("me@x", "ok", t0.addSecs(3600))},
         {"ok", "ok"}},
        {"twice the same text, once stored",
         {entry("me@x", "ok", t0)},
         {entry("me@x", "ok", t0), entry("me@x", "ok", t0.addSecs(2))},
         {"ok", "ok"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList contents;
        for (const ChatEntry& e : withHistory(c.history, c.shown)) contents << e.message.content;
        EXPECT_EQ(contents, c.expected);
    }
}

// Checks the input's text rules without a widget: a MentionEdit is a text and the caret's position
// in it.
TEST(InputCustomRules, KeysAndMentionsAsATable) {
    struct Case {
        const char* what;
        MentionEdit before;
        MentionEdit after;
    };
    // Line breaks go where the caret stands, not to the end.
    const std::vector<Case> breaks = {
        {"at the end", {"ab", 2}, {"ab\n", 3}},
        {"in the middle", {"abcd", 2}, {"ab\ncd", 3}},
    };
    for (const Case& c : breaks) EXPECT_EQ(insertNewLine(c.before), c.after) << c.what;

    // The result is the position of the "@": in "hi @be" it stands at 3, with the caret behind the
    // query at 6.
    EXPECT_EQ(mentionQueryStart({"hi @be", 6}), 3);
    // A bare "@" starts a query too, with nothing typed yet.
    EXPECT_EQ(mentionQueryStart({"hi @", 4}), 3);
    EXPECT_FALSE(mentionQueryStart({"hi @be x", 8})) << "a blank ends the query";
    EXPECT_FALSE(mentionQueryStart({"no trigger", 5}));

    EXPECT_EQ(applyMentionText({"Hi @be, thanks", 6}, 3, "ben@x.test"),
              (MentionEdit{"Hi @ben@x.test , thanks", 15}))
        << "trigger and query replaced, text around kept, caret after the blank";

    const QStringList shown{"ann@x.test", "ben@x.test"};
    const auto removed = backspaceMention({"Hi @ben@x.test", 14}, shown);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->first, (MentionEdit{"Hi ", 3}));
    EXPECT_EQ(removed->second, 1);
    EXPECT_FALSE(backspaceMention({"Hi @ben@x.test ", 15}, shown)) << "the blank goes first";
    EXPECT_FALSE(backspaceMention({"plain", 5}, shown));
}

TEST_F(ChatScreens, MentionsAreSuggestedInsertedAndSentByKey) {
    ChatTarget target{"doc-m", "L1", std::nullopt, "me@x.test", "Contract.pdf", {}, nullptr};
    // The inner coroutine captures nothing and takes the query by value, so its frame does not
    // depend on either lambda staying alive.
    target.searchUsers = [](QString query) -> QCoro::Task<std::vector<FileUser>> {
        return [](QString q) -> QCoro::Task<std::vector<FileUser>> {
            // The second person has no e-mail, which leads to the id being used for the mention.
            std::vector<FileUser> all{{QString("ben@x.test"), "u-ben", "Ben Keller", {}, {}},
                                      {std::nullopt, "u-nomail", "Nora NoMail", {}, {}}};
            std::vector<FileUser> out;
            // Matches the start of the display name in any case: "be" finds Ben Keller only, "no"
            // only Nora NoMail.
            for (auto& u : all)
                if (u.displayName.startsWith(q, Qt::CaseInsensitive)) out.push_back(u);
            co_return out;
        }(std::move(query));
    };
    CorvantaDialog* dialog = makeChatDialog(&window, client, target);
    dialog->show();
    auto* chat = dialog->findChild<ChatPage*>();
    QPlainTextEdit* field = chat->input()->field();
    field->setFocus();
    QTest::keyClicks(field, "Hello @be");
    // The search is a coroutine, so its result is waited for and not read straight after typing.
    ASSERT_TRUE(waitUntil([&] { return chat->input()->suggestions().size() == 1; }));
    EXPECT_TRUE(chat->input()->suggestionList()->isVisible());
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->grab().save(test::screensDir("sharing") + "/chat_mention.png"));
    chat->input()->applySuggestion(chat->input()->suggestions().front());
    EXPECT_EQ(field->toPlainText(), "Hello @ben@x.test ");
    // Typing goes on behind the blank that the first mention left, so the next "@" begins a query
    // of its own.
    QTest::keyClicks(field, "and @no");
    ASSERT_TRUE(waitUntil([&] { return chat->input()->suggestions().size() == 1; }));
    chat->input()->applySuggestion(chat->input()->suggestions().front());
    // Without an e-mail the text shows the display name, while mentions() carries the id.
    EXPECT_EQ(field->toPlainText(), "Hello @ben@x.test and @Nora NoMail ");
    EXPECT_EQ(chat->input()->mentions(), QStringList({"ben@x.test", "u-nomail"}))
        << "a person without e-mail is kept by id";
    // Backspace over the blank, then once more removes the whole mention.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->toPlainText(), "Hello @ben@x.test and ");
    // Removing the text of a mention also takes its person off the list that is sent.
    EXPECT_EQ(chat->input()->mentions(), QStringList({"ben@x.test"}));
    // Shift+Enter breaks the line at the caret; Enter sends.
    QTextCursor cursor = field->textCursor();
    // Position 5 is between "Hello" and the blank, so the line break goes there although the text
    // continues.
    cursor.setPosition(5);
    field->setTextCursor(cursor);
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(field->toPlainText(), "Hello\n @ben@x.test and ");
    QTest::keyClick(field, Qt::Key_Return);
    // The page may still be empty, and back() on an empty vector is undefined, so the size is
    // tested first.
    ASSERT_TRUE(waitUntil([&] {
        return !chat->entries().empty() && chat->entries().back().status == ChatEntry::Status::sent;
    }));
    // Read back through the client, so this checks what the backend stored and not what the page
    // shows.
    const auto history = test::runTask(client.getMessages("doc-m", "L1", std::nullopt));
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].mentionedUserUpns, QStringList{"ben@x.test"});
    // send() trims the blank at the end; the line break inside the text is kept.
    EXPECT_EQ(history[0].content, "Hello\n @ben@x.test and");
    delete dialog;
    // The stop has reached the backend before the client and its clock go with the test.
    EXPECT_TRUE(waitUntil([&] { return openSessions() == 0; }));
    waitUntil([] { return false; }, 200);
}
