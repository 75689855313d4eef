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
    ChatScreens() : BackendClientPeerTest(4000) {}
    void SetUp() override {
        BackendClientPeerTest::SetUp();
        connections.list = {test::backendConnection("T1", "", "me@x.test", true)};
        connections.drives = {{"L1", "T1"}};
        window.resize(900, 700);
        window.show();
    }
    void publish(const char* document, const char* content, const char* sender) {
        peer.call("/messages/publish",
                  {{"documentId", document}, {"content", content}, {"sender", {{"uPN", sender}}}});
    }
    int openSessions() {
        return peer.call("/messages/sessions", json::object()).value("sessions", -1);
    }

    QWidget window;
};

}  // namespace

TEST_F(ChatScreens, HistoryPushesSendingAndAFailedMessage) {
    publish("doc-1", "Please check the amount @me", "ben@x.test");
    CorvantaDialog* dialog = makeChatDialog(
        &window, client, {"doc-1", "L1", std::nullopt, "me@x.test", "Invoice.pdf", {}, nullptr});
    dialog->show();
    auto* chat = dialog->findChild<ChatPage*>();
    ASSERT_TRUE(waitUntil([&] { return chat->entries().size() == 1 && openSessions() == 1; }));

    publish("doc-1", "<b>not bold</b> https://x.test", "ben@x.test");
    publish("doc-2", "another document", "ben@x.test");
    publish("doc-1", "my own, pushed back", "ME@x.test");
    ASSERT_TRUE(waitUntil([&] { return chat->entries().size() == 2; }));
    waitUntil([] { return false; }, 300);
    ASSERT_EQ(chat->entries().size(), 2u) << "other documents and one's own pushes are not added";
    EXPECT_EQ(chat->entries()[1].message.content, "<b>not bold</b> https://x.test");

    chat->input()->field()->setPlainText("Done, thanks");
    QTest::keyClick(chat->input()->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        return chat->entries().size() == 3 && chat->entries()[2].status == ChatEntry::Status::sent;
    }));
    EXPECT_TRUE(chat->input()->field()->toPlainText().isEmpty());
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
    EXPECT_TRUE(chat->chat()->model()->at(3).note.contains(tr("common.failed")));
    EXPECT_TRUE(chat->chat()->model()->at(3).noteIsError);
    EXPECT_EQ(chat->chat()->model()->at(1).authorName, "ben@x.test");
    // Ben's two messages came seconds apart: one run, his name over the first bubble only.
    EXPECT_TRUE(chat->chat()->model()->index(0).data(CvChatModel::GroupFirstRole).toBool());
    EXPECT_FALSE(chat->chat()->model()->index(1).data(CvChatModel::GroupFirstRole).toBool());
    EXPECT_FALSE(chat->chat()->model()->index(1).data(CvChatModel::MineRole).toBool());
    EXPECT_TRUE(chat->chat()->model()->index(3).data(CvChatModel::MineRole).toBool());
    peer.setScenario(json::object());
    QListView* view = chat->chat()->view();
    const QRect row = view->visualRect(chat->chat()->model()->index(3));
    // The own bubble stands on the right of its row.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(row.right() - 30, row.center().y()));
    ASSERT_TRUE(waitUntil([&] { return chat->entries()[3].status == ChatEntry::Status::sent; }));

    delete dialog;
    EXPECT_TRUE(waitUntil([&] { return openSessions() == 0; })) << "closing ends the session";
    waitUntil([] { return false; }, 200);
}

// The history reads oldest to newest by the time each message was sent, whatever order the
// backend answers in.
TEST_F(ChatScreens, HistoryReadsOldestToNewest) {
    const auto at = [this](const char* content, const char* sent) {
        peer.call("/messages/publish", {{"documentId", "doc-o"},
                                        {"content", content},
                                        {"sender", {{"uPN", "ben@x.test"}}},
                                        {"sent", sent}});
    };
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

    EXPECT_EQ(mentionQueryStart({"hi @be", 6}), 3);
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
    target.searchUsers = [](QString query) -> QCoro::Task<std::vector<FileUser>> {
        return [](QString q) -> QCoro::Task<std::vector<FileUser>> {
            std::vector<FileUser> all{{QString("ben@x.test"), "u-ben", "Ben Keller", {}, {}},
                                      {std::nullopt, "u-nomail", "Nora NoMail", {}, {}}};
            std::vector<FileUser> out;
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
    ASSERT_TRUE(waitUntil([&] { return chat->input()->suggestions().size() == 1; }));
    EXPECT_TRUE(chat->input()->suggestionList()->isVisible());
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->grab().save(test::screensDir("sharing") + "/chat_mention.png"));
    chat->input()->applySuggestion(chat->input()->suggestions().front());
    EXPECT_EQ(field->toPlainText(), "Hello @ben@x.test ");
    QTest::keyClicks(field, "and @no");
    ASSERT_TRUE(waitUntil([&] { return chat->input()->suggestions().size() == 1; }));
    chat->input()->applySuggestion(chat->input()->suggestions().front());
    EXPECT_EQ(field->toPlainText(), "Hello @ben@x.test and @Nora NoMail ");
    EXPECT_EQ(chat->input()->mentions(), QStringList({"ben@x.test", "u-nomail"}))
        << "a person without e-mail is kept by id";
    // Backspace over the blank, then once more removes the whole mention.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->toPlainText(), "Hello @ben@x.test and ");
    EXPECT_EQ(chat->input()->mentions(), QStringList({"ben@x.test"}));
    // Shift+Enter breaks the line at the caret; Enter sends.
    QTextCursor cursor = field->textCursor();
    cursor.setPosition(5);
    field->setTextCursor(cursor);
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(field->toPlainText(), "Hello\n @ben@x.test and ");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        return !chat->entries().empty() && chat->entries().back().status == ChatEntry::Status::sent;
    }));
    const auto history = test::runTask(client.getMessages("doc-m", "L1", std::nullopt));
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].mentionedUserUpns, QStringList{"ben@x.test"});
    EXPECT_EQ(history[0].content, "Hello\n @ben@x.test and");
    delete dialog;
    // The stop has reached the backend before the client and its clock go with the test.
    EXPECT_TRUE(waitUntil([&] { return openSessions() == 0; }));
    waitUntil([] { return false; }, 200);
}
