/*
 * Runs the chat client over a preferences file in a temporary directory, with a fake clock, to
 * check what reaches the disk and how it is read back. The fixture tests drive the client's
 * coroutines to their end with runTaskDriving, then look at the result through the same client, a
 * reopened one, or the raw JSON. Thread ids and change times come from the clock, so moving it is
 * part of the test input. The last test needs no store and checks only how messages turn to JSON
 * and back.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "features/smart_chat/api/smart_chat_client.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "utils/preferences_store.h"

using namespace corvanta;
using corvanta::test::runTaskDriving;

namespace {

class ChatStoreFile : public testing::Test {
protected:
    // A second call builds a fresh PreferencesStore over the same prefs.ini, so what the new
    // client returns must have come from disk, not from the earlier objects.
    std::unique_ptr<SmartChatClient> openClient() {
        preferences = std::make_unique<PreferencesStore>(dir.filePath("prefs.ini"));
        return std::make_unique<SmartChatClient>(QStringLiteral("https://chat.invalid"), clock,
                                                 *preferences, SmartChatClientServices{});
    }
    // Declared first and so destroyed last: the directory outlives the preferences store that has
    // its file in it.
    QTemporaryDir dir;
    test::FakeClock clock;
    std::unique_ptr<PreferencesStore> preferences;
};

TEST_F(ChatStoreFile, OperationsAndANewClientOnTheSameFile) {
    auto client = openClient();
    EXPECT_TRUE(runTaskDriving(clock, client->loadChatThreads()).empty());
    const ChatModel first = runTaskDriving(clock, client->createNewChatThread("How many?", "d1"));
    EXPECT_EQ(first.title, QStringLiteral("How many?"));
    // The id is the creation time in milliseconds times 1000: a clock at 5 ms gives 5000.
    EXPECT_EQ(first.id, clock.now().toMSecsSinceEpoch() * 1000);
    // Without this step the save would carry the creation time, and the checks on lastUpdated
    // could not tell the two apart.
    clock.advance(std::chrono::seconds(5));
    const auto saved = runTaskDriving(
        clock,
        client->saveMessageToChat(
            first.id,
            MessageModel::bot("Twelve", {SmartChatSourceDocument{
                                            "doc", "t1", "d1", std::nullopt, "a.pdf", std::nullopt,
                                            QStringLiteral("c1"), QStringLiteral("x\ny\nz")}})));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->lastUpdated, clock.now());
    // No thread has the id 42: saving to it gives an empty result and makes no thread.
    EXPECT_FALSE(runTaskDriving(clock, client->saveMessageToChat(42, MessageModel::user("lost"))));

    // A drive change keeps a newer change time stored meanwhile.
    ChatModel moved = first;
    // A copy of the thread as it was returned before the answer was saved, so it knows nothing of
    // the change five seconds later.
    moved.selectedDriveId = QStringLiteral("d2");
    runTaskDriving(clock, client->updateChatThread(moved));

    client = openClient();
    const auto chats = runTaskDriving(clock, client->loadChatThreads());
    ASSERT_EQ(chats.size(), 1u);
    EXPECT_EQ(chats[0].selectedDriveId, QStringLiteral("d2"));
    EXPECT_EQ(chats[0].lastUpdated, saved->lastUpdated);
    const auto messages = runTaskDriving(clock, client->loadMessages(first.id));
    ASSERT_EQ(messages.size(), 2u);
    // The first question is kept with the time the thread was made, as an answer is.
    EXPECT_EQ(messages[0], MessageModel::user("How many?").withTime(first.createdAt));
    // The content was stored as three lines, "x", "y" and "z"; getContentText gives back only the
    // last.
    EXPECT_EQ(messages[1].files().at(0).getContentText(), QStringLiteral("z"));

    // Deleting takes the messages along with the thread, and loading them afterwards gives an
    // empty list, not an exception.
    runTaskDriving(clock, client->deleteChatThread(first.id));
    EXPECT_TRUE(runTaskDriving(clock, client->loadChatThreads()).empty());
    EXPECT_TRUE(runTaskDriving(clock, client->loadMessages(first.id)).empty());
}

TEST_F(ChatStoreFile, AClockSetBackNeverRepeatsAnId) {
    auto client = openClient();
    const ChatModel a = runTaskDriving(clock, client->createNewChatThread("a", "d"));
    // An id taken from the clock alone would now be 3,600,000,000 lower than a.id, so the client
    // has to count on from the highest id instead.
    clock.setNow(clock.now().addSecs(-3600));
    const ChatModel b = runTaskDriving(clock, client->createNewChatThread("b", "d"));
    EXPECT_EQ(b.id, a.id + 1);
    EXPECT_EQ(runTaskDriving(clock, client->loadMessages(b.id)).size(), 1u);
    EXPECT_EQ(runTaskDriving(clock, client->loadMessages(a.id)).size(), 1u);
}

TEST_F(ChatStoreFile, UnreadableTextIsKeptAsideAndTheChatsStartEmpty) {
    // In turn: text that is no JSON, a message of an unknown kind, a message with no kind, and a
    // thread key that is no number.
    const char* unreadable[] = {
        "{not json",
        R"({"chats":[],"messages":{"1":[{"message":"x","runtimeType":"robot"}]}})",
        R"({"chats":[],"messages":{"1":[{"message":"x"}]}})",
        R"({"chats":[],"messages":{"abc":[]}})",
    };
    for (const char* text : unreadable) {
        SCOPED_TRACE(text);
        // The rounds share one directory. Both files must go, or chats and the kept text of the
        // round before would be read again.
        QFile::remove(dir.filePath("prefs.ini"));
        QFile::remove(dir.filePath("smart_chats.json"));
        {
            // The block closes the seeding store before the client opens its own on the same file.
            PreferencesStore seed(dir.filePath("prefs.ini"));
            seed.writeAndSync(SmartChatStore::kKey, QString::fromUtf8(text));
        }
        auto client = openClient();
        EXPECT_TRUE(runTaskDriving(clock, client->loadChatThreads()).empty());
        EXPECT_FALSE(client->storeProblem().isEmpty());
        // Creating a thread writes the store anew; the text kept aside must come through that
        // write, and the new thread must be readable after it.
        runTaskDriving(clock, client->createNewChatThread("new", "d"));
        // A second unreadable text never replaces the one kept.
        EXPECT_EQ(preferences->getString(SmartChatStore::kAsideKey), QString::fromUtf8(text));
        EXPECT_EQ(runTaskDriving(clock, client->loadChatThreads()).size(), 1u);
    }
    EXPECT_NE(QString::fromStdString(UnionTypeError("runtimeType", "MessageModel", "robot").what())
                  .indexOf(QStringLiteral("Invalid union type \"robot\"!")),
              -1);
}

TEST_F(ChatStoreFile, UnknownKeysStay) {
    {
        PreferencesStore seed(dir.filePath("prefs.ini"));
        seed.writeAndSync(SmartChatStore::kKey, R"({"chats":[],"future":{"a":1}})");
    }
    auto client = openClient();
    // The new thread forces a rewrite, so "future" has to survive being read and written, not just
    // lie untouched on disk.
    runTaskDriving(clock, client->createNewChatThread("q", "d"));
    // The text moved from the preferences to a file of its own.
    EXPECT_FALSE(preferences->containsKey(SmartChatStore::kKey));
    QFile file(dir.filePath("smart_chats.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto stored = nlohmann::json::parse(file.readAll().toStdString());
    EXPECT_EQ(stored["future"], nlohmann::json({{"a", 1}}));
    EXPECT_EQ(stored["chats"].size(), 1u);
}

// New messages carry their time; messages stored before times were kept, and unreadable times,
// read without one and lose nothing else.
TEST(ChatMessageTimes, StoredWithTheMessageAndOptionalWhenRead) {
    // The 250 ms matter: a format that stored whole seconds would fail the comparison below.
    const QDateTime at = QDateTime::fromString("2026-03-01T10:00:00.250Z", Qt::ISODateWithMs);
    for (const MessageModel& timed :
         {MessageModel::user("q").withTime(at), MessageModel::bot("a", {}).withTime(at)}) {
        const MessageModel back = MessageModel::fromJson(timed.toJson());
        ASSERT_TRUE(back.sentAt());
        EXPECT_EQ(back.sentAt()->toMSecsSinceEpoch(), at.toMSecsSinceEpoch());
        EXPECT_EQ(back.message(), timed.message());
    }
    struct Case {
        const char* name;
        nlohmann::json stored;
    };
    for (const Case& c :
         {Case{"stored without a time", {{"message", "old"}, {"runtimeType", "user"}}},
          Case{"unreadable time",
               {{"message", "old"},
                {"runtimeType", "bot"},
                {"files", nlohmann::json::array()},
                {"sentAt", "soon"}}},
          Case{"time of another type",
               {{"message", "old"}, {"runtimeType", "user"}, {"sentAt", 5}}}}) {
        const MessageModel m = MessageModel::fromJson(c.stored);
        EXPECT_FALSE(m.sentAt()) << c.name;
        EXPECT_EQ(m.message(), "old") << c.name;
        // A missing time is left out of the JSON altogether, so an old message written again still
        // reads as one without a time.
        EXPECT_FALSE(m.toJson().contains("sentAt")) << c.name;
    }
}

}  // namespace
