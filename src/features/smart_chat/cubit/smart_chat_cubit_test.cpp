/*
 * Tests the chat cubit against a fake client and a fake clock. make() builds the cubit and waits
 * for its init, ready() also selects a drive and waits for the session, and send() runs a prompt
 * to its end. A test then plays the service by sending stream events through the client, and
 * checks the cubit's state, the messages the client stored and the toasts shown. Prompts reach the
 * client only after a connected drive is selected, so most tests begin with ready().
 */
#include "features/smart_chat/cubit/smart_chat_cubit.h"

#include <gtest/gtest.h>

#include "support/fake_chat_client.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "utils/auth/client/http_client_steps.h"

using namespace corvanta;
using corvanta::test::runTaskDriving;
using corvanta::test::waitUntilDriving;

namespace {

class ChatHolder : public testing::Test {
public:
    void make() {
        // `now` is left unset, so the cubit's messages carry no time and compare equal to plain
        // MessageModel values.
        SmartChatHolderServices services;
        services.aiCompatibleLibraries = [this]() { return drives(); };
        services.tenantOfDrive = [](const QString& drive) -> std::optional<QString> {
            // "gone" plays a drive with no connection; any other name belongs to tenant t1.
            if (drive == QLatin1String("gone")) return std::nullopt;
            return QStringLiteral("t1");
        };
        services.showError = [this](const QString& text) { toasts << text; };
        cubit = std::make_unique<SmartChatCubit>(*client, std::move(services), false);
        ASSERT_TRUE(waitUntilDriving(clock, [this] { return cubit->initialised(); }));
    }
    QCoro::Task<QStringList> drives() {
        // List and delay are read before the wait, so a test can change both fields right after
        // starting an init without touching the call under way.
        const QStringList answer = driveList;
        const auto wait = std::chrono::milliseconds(slowNext ? 500 : 100);
        co_await delayOn(clock, wait);
        co_return answer;
    }
    void ready(const QString& drive = QStringLiteral("d1")) {
        make();
        cubit->setSelectedDriveId(drive);
        // setSelectedDriveId does not wait for the session it starts, so the wait is done here.
        ASSERT_TRUE(waitUntilDriving(clock, [this] { return !client->sessions.empty(); }));
    }
    void send(const QString& prompt) { runTaskDriving(clock, cubit->sendMessage(prompt)); }
    const SmartChatState& state() const { return cubit->state(); }
    // Members are destroyed in reverse order, which would take `toasts` and `driveList` before the
    // cubit whose callbacks use them; the cubit therefore goes first.
    ~ChatHolder() override { cubit.reset(); }

    test::FakeClock clock;
    std::unique_ptr<test::FakeChatClient> client = std::make_unique<test::FakeChatClient>();
    std::unique_ptr<SmartChatCubit> cubit;
    QStringList toasts;
    QStringList driveList{"d1", "d2"};
    bool slowNext = false;
};

using E = SmartChatEventType;

TEST_F(ChatHolder, AnAnswerIsShownAndStoredOnce) {
    ready();
    send("first");
    ASSERT_EQ(state().chats.size(), 1u);
    EXPECT_EQ(state().selectedChatId, state().chats[0].id);
    EXPECT_TRUE(state().aiProcessing);
    client->send(E::token, "ignored");  // no answer began: nothing changes
    EXPECT_EQ(state().messages.size(), 1u);
    client->send(E::start, "");
    client->send(E::token, "Twelve");
    client->send(E::end, "Twelve");
    // The first end switched processing off, so the repeated one is dropped and the thread still
    // holds just the question and one answer.
    client->send(E::end, "Twelve");
    EXPECT_FALSE(state().aiProcessing);
    const qint64 id = *state().selectedChatId;
    ASSERT_EQ(client->stored[id].size(), 2u);
    EXPECT_EQ(client->stored[id][1], MessageModel::bot("Twelve"));
    send("second");
    EXPECT_EQ(state().chats.size(), 1u);
    // The 2 is the history sent along: the first question and its answer, without the new prompt.
    EXPECT_EQ(client->prompts.back(), std::make_pair(QStringLiteral("second"), size_t(2)));
}

// How an answer ends: what shows, what is stored, whether the user hears of it.
TEST_F(ChatHolder, EndingsOfAnAnswer) {
    // Both counts include the question "q", so 1 means that no answer was shown or stored, and 2
    // that one was.
    struct Ending {
        const char* name;
        std::function<void(ChatHolder&)> act;
        size_t shown;
        size_t stored;
        bool toast;
    };
    const Ending endings[] = {
        {"end without an answer", [](ChatHolder& h) { h.client->send(E::end, ""); }, 1, 1, false},
        {"error mid-answer",
         [](ChatHolder& h) {
             h.client->send(E::start, "");
             h.client->send(E::token, "Part");
             h.client->send(E::error, "Part");
         },
         2, 2, true},
        {"stop before an answer",
         [](ChatHolder& h) { runTaskDriving(h.clock, h.cubit->cancelMessageProcessing()); }, 1, 1,
         false},
        {"stop mid-answer",
         [](ChatHolder& h) {
             h.client->send(E::start, "");
             h.client->send(E::token, "Par");
             runTaskDriving(h.clock, h.cubit->cancelMessageProcessing());
             // Comes after the stop, so neither the shown nor the stored answer may change to this
             // text.
             h.client->send(E::token, "Partial late");
         },
         2, 2, false},
        {"answer began, never a word",
         [](ChatHolder& h) {
             h.client->send(E::start, "");
             h.client->send(E::error, "");
         },
         1, 1, true},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        // The cubit holds a reference to the client and must be gone before the client is
        // replaced.
        cubit.reset();
        client = std::make_unique<test::FakeChatClient>();
        toasts.clear();
        ready();
        send("q");
        e.act(*this);
        EXPECT_FALSE(state().aiProcessing);
        EXPECT_EQ(state().messages.size(), e.shown);
        EXPECT_EQ(client->stored[*state().selectedChatId].size(), e.stored);
        EXPECT_EQ(!toasts.isEmpty(), e.toast);
    }
}

TEST_F(ChatHolder, AFailedPromptEndsProcessingAndSaysSo) {
    ready();
    client->failPrompt = true;
    send("q");
    EXPECT_FALSE(state().aiProcessing);
    ASSERT_EQ(toasts.size(), 1);
    // The toast has to carry the text of the client's exception, here recognised by its 503.
    EXPECT_TRUE(toasts[0].contains(QStringLiteral("503")));
}

TEST_F(ChatHolder, NoSendWithoutDriveOrConnection) {
    make();
    send("q");
    EXPECT_TRUE(client->prompts.empty());
    EXPECT_FALSE(cubit->sendBlockedReason().isEmpty());
    cubit->setSelectedDriveId(QStringLiteral("gone"));
    send("q");
    EXPECT_TRUE(client->prompts.empty());
    EXPECT_TRUE(client->sessions.empty());
    // One toast for each refused prompt: the first had no drive selected, the second a drive
    // without a connection.
    EXPECT_EQ(toasts.size(), 2);
}

TEST_F(ChatHolder, ANewChatForAnotherLibraryOpensItsSession) {
    ready("d1");
    cubit->openNewChat(QStringLiteral("d2"));
    // The first session is the one for d1 from ready(), the second the one openNewChat starts for
    // d2.
    ASSERT_TRUE(waitUntilDriving(clock, [this] { return client->sessions.size() == 2; }));
    EXPECT_EQ(client->sessions.back().second, QStringLiteral("d2"));
    cubit->setSelectedDriveId(QStringLiteral("d2"));  // the same drive: no new session
    send("q");
    EXPECT_EQ(client->sessions.size(), 2u);
    EXPECT_EQ(client->chats.back().selectedDriveId, QStringLiteral("d2"));
}

TEST_F(ChatHolder, TheNewestInitWinsAndAClosedHolderTakesNothing) {
    make();
    EXPECT_EQ(state().aiDriveIds, (QStringList{"d1", "d2"}));
    driveList = {"late"};
    slowNext = true;
    // This init gets "late" after 500 ms and the next one "newest" after 100 ms. The older answer
    // arrives last and must still not replace the newer.
    cubit->init();
    slowNext = false;
    driveList = {"newest"};
    cubit->init();
    // The condition is never true, so the wait runs to its limit, by which time both answers have
    // arrived.
    waitUntilDriving(
        clock, [] { return false; }, 1500);
    EXPECT_EQ(state().aiDriveIds, (QStringList{"newest"}));

    cubit->setSelectedDriveId(QStringLiteral("d1"));
    ASSERT_TRUE(waitUntilDriving(clock, [this] { return !client->sessions.empty(); }));
    send("q");
    cubit->close();
    client->send(E::start, "");
    // Only the prompt is there: the start event after close() adds no message.
    EXPECT_EQ(state().messages.size(), 1u);
}

TEST_F(ChatHolder, AFailedDeleteBringsTheThreadBack) {
    ready();
    send("q");
    // Ends the processing without an answer, so the thread is idle when it is deleted.
    client->send(E::end, "");
    const ChatModel chat = state().chats[0];
    client->failDelete = true;
    EXPECT_FALSE(runTaskDriving(clock, cubit->deleteChat(chat)));
    ASSERT_EQ(state().chats.size(), 1u);
    EXPECT_EQ(state().chats[0].id, chat.id);
    EXPECT_EQ(toasts.size(), 1);
    client->failDelete = false;
    // Deleting the same thread again shows that the failed attempt left both the list and the
    // store usable.
    EXPECT_TRUE(runTaskDriving(clock, cubit->deleteChat(chat)));
    EXPECT_TRUE(state().chats.empty());
    EXPECT_FALSE(state().selectedChatId);
}

TEST_F(ChatHolder, AThreadOfAGoneLibraryAsksTheFirstAiDrive) {
    make();
    // Put straight into the client after init, so the cubit's own list lacks this thread;
    // selectChat works from the model it is given.
    client->chats.push_back({7, QStringLiteral("old"), QDateTime::currentDateTime(), std::nullopt,
                             QStringLiteral("gone")});
    client->stored[7] = {MessageModel::user("old")};
    runTaskDriving(clock, cubit->selectChat(client->chats.back()));
    // "gone" has no tenant, so the first entry of the drive list, d1, is selected in its place.
    EXPECT_EQ(state().selectedDriveId, QStringLiteral("d1"));
    EXPECT_EQ(state().messages.size(), 1u);
    ASSERT_TRUE(waitUntilDriving(clock, [this] { return !client->sessions.empty(); }));
    EXPECT_EQ(client->sessions.back().second, QStringLiteral("d1"));
}

}  // namespace
