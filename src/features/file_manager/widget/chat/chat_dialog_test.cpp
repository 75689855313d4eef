// The document chat on screen against the backend peer: history, pushes of other users for this
// document only, sending, and a refused message marked failed and sent again.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "corvanta_ui/dialog.h"
#include "features/file_manager/widget/chat/chat_dialog.h"
#include "peers/backend/backend_peer.h"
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

// The client holds references to the connections, tokens and clock, so it is declared after them
// and destroyed before them.
class ChatScreens : public test::BackendPeerTest {
protected:
    void SetUp() override {
        BackendPeerTest::SetUp();
        ServiceSettings::instance().setOverride(QLatin1String(BackendClient::kHostSetting),
                                                peer.host());
        ServiceSettings::instance().setOverride(QLatin1String(BackendClient::kTimeoutSetting),
                                                QStringLiteral("4000"));
        connections.list = {test::backendConnection("T1", "", "me@x.test", true)};
        connections.drives = {{"L1", "T1"}};
        window.resize(900, 700);
        window.show();
    }
    // Posts through the peer under any sender, which stands for a message that did not come from
    // this client's input.
    void publish(const char* document, const char* content, const char* sender) {
        peer.call("/messages/publish",
                  {{"documentId", document}, {"content", content}, {"sender", {{"uPN", sender}}}});
    }
    // A reply without the count gives -1, which matches neither the 1 nor the 0 that the test
    // waits for.
    int openSessions() {
        return peer.call("/messages/sessions", json::object()).value("sessions", -1);
    }

    test::FakeBackendConnections connections;
    test::FakeBackendTokens tokens;
    SystemClock clock;
    BackendClient client{connections, tokens, clock};
    QWidget window;
};

}  // namespace

TEST_F(ChatScreens, HistoryPushesSendingAndAFailedMessage) {
    // Posted before the dialog exists, so this one can only arrive with the history.
    publish("doc-1", "Please check the amount @me", "ben@x.test");
    CorvantaDialog* dialog =
        makeChatDialog(&window, client, {"doc-1", "L1", std::nullopt, "me@x.test", "Invoice.pdf"});
    dialog->show();
    auto* chat = dialog->findChild<ChatPage*>();
    // Both are awaited, since the pushes below need an open session and a loaded history to be
    // counted from.
    ASSERT_TRUE(waitUntil([&] { return chat->entries().size() == 1 && openSessions() == 1; }));

    publish("doc-1", "<b>not bold</b> https://x.test", "ben@x.test");
    publish("doc-2", "another document", "ben@x.test");
    // The sender differs from the own login in case only, which must still count as one's own.
    publish("doc-1", "my own, pushed back", "ME@x.test");
    ASSERT_TRUE(waitUntil([&] { return chat->entries().size() == 2; }));
    // The condition never holds, so this waits out its whole limit and gives unwanted pushes time
    // to show up.
    waitUntil([] { return false; }, 300);
    ASSERT_EQ(chat->entries().size(), 2u) << "other documents and one's own pushes are not added";
    EXPECT_EQ(chat->entries()[1].message.content, "<b>not bold</b> https://x.test");

    chat->input()->setText("Done, @Ben");
    QTest::keyClick(chat->input(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        // Index 2 follows the history message at 0 and the accepted push at 1.
        return chat->entries().size() == 3 && chat->entries()[2].status == ChatEntry::Status::sent;
    }));
    EXPECT_TRUE(chat->input()->text().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->grab().save(test::screensDir("sharing") + "/chat.png"));

    // The backend refuses: the message is marked failed, and a press sends it again.
    peer.setScenario({{"data", {{"messagingError", "Chat is down"}}}});
    chat->input()->setText("lost?");
    QTest::keyClick(chat->input(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        return chat->entries().size() == 4 &&
               chat->entries()[3].status == ChatEntry::Status::failed;
    }));
    EXPECT_TRUE(chat->list()->item(3)->text().contains(tr("common.failed")));
    // The refusal is lifted before the press, or the second attempt would fail as well.
    peer.setScenario(json::object());
    // The item's rectangle is in viewport coordinates, so the click goes to the viewport and not
    // to the list.
    const QRect row = chat->list()->visualItemRect(chat->list()->item(3));
    QTest::mouseClick(chat->list()->viewport(), Qt::LeftButton, {}, row.center());
    // The resend starts from a zero timer, so the status changes only once the event loop has run.
    ASSERT_TRUE(waitUntil([&] { return chat->entries()[3].status == ChatEntry::Status::sent; }));

    // Deleting the dialog destroys the page inside it, whose destructor stops the session.
    delete dialog;
    EXPECT_TRUE(waitUntil([&] { return openSessions() == 0; })) << "closing ends the session";
}
