// The AI chat in the real program, driven with real mouse and keys: the drawer's "Smart chat",
// a question typed and sent with Enter, the answer streamed from the demo's AI chat peer, then a
// kill in the middle of the next answer after which the thread and its messages are still there;
// the file manager toolbar's "Smart chat" on an AI library.
#include <QDir>
#include <QFile>
#include <nlohmann/json.hpp>

#include "end_to_end/real_input_fixture.h"

using namespace corvanta::test;

namespace {

class RealInputChatTest : public RealInputTest {
protected:
    // A shown element whose name holds `part`; none within the time.
    std::optional<Element> shownHolding(const QString& part, std::chrono::milliseconds deadline) {
        std::optional<Element> found;
        waitFor(
            [&] {
                for (const Element& element : program_->tree())
                    if (element.name.contains(part)) {
                        found = element;
                        return true;
                    }
                return false;
            },
            deadline);
        return found;
    }
    void ask(const QString& question) {
        const auto field = shown(QStringLiteral("text"), QStringLiteral("Message"), 60s);
        ASSERT_TRUE(field) << screenText();
        // The input takes text once a library is chosen and its session is open.
        ASSERT_TRUE(waitFor(
            [&] {
                const auto now = shown(QStringLiteral("text"), QStringLiteral("Message"), 1s);
                return now && AtSpiClient::has(now->states, AtSpiClient::State::sensitive);
            },
            30s))
            << screenText();
        ASSERT_TRUE(focusField(*field));
        input().type(question);
        input().key(QStringLiteral("Return"));
    }
};

TEST_F(RealInputChatTest, AsksStreamsAndKeepsTheThreadAcrossAKill) {
    ASSERT_NO_FATAL_FAILURE(signInAndOpen(QStringLiteral("Smart chat")));
    ASSERT_NO_FATAL_FAILURE(ask(QStringLiteral("How many invoices came in 2023?")));
    ASSERT_TRUE(shownHolding(QStringLiteral("invoices came in"), 60s)) << screenText();
    snapshot(QStringLiteral("answer"));
    EXPECT_TRUE(program_->answers(2s));

    // Killed right after the next question went out, while its answer streams.
    ASSERT_NO_FATAL_FAILURE(ask(QStringLiteral("Was kannst du mir über die Rechnung 12 sagen?")));
    ASSERT_TRUE(shownHolding(QStringLiteral("Rechnung 12"), 30s)) << screenText();
    program_->kill();

    program_ = newProgram();
    ASSERT_TRUE(program_->start(60s));
    ASSERT_TRUE(shown(QStringLiteral("list item"), kInvoices, 120s)) << screenText();
    ASSERT_TRUE(click({}, QStringLiteral("Smart chat"))) << screenText();
    const auto thread =
        shown(QStringLiteral("list item"), QStringLiteral("How many invoices came in 2023?"), 60s);
    ASSERT_TRUE(thread) << screenText();
    ASSERT_TRUE(clickAt(*thread));
    EXPECT_TRUE(shownHolding(QStringLiteral("Rechnung 12"), 30s)) << screenText();
    EXPECT_TRUE(shownHolding(QStringLiteral("invoices came in."), 30s)) << screenText();
    snapshot(QStringLiteral("after-kill"));
    // The store is whole JSON.
    QFile store(QDir(home_.filePath(QStringLiteral("profile")))
                    .filePath(QStringLiteral("config/smart_chats.json")));
    if (store.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(
            nlohmann::json::parse(store.readAll().toStdString(), nullptr, false).is_discarded());
    }
}

// The file manager toolbar's "Smart chat" on an AI library opens the chat page with a new chat
// for that library, which answers.
TEST_F(RealInputChatTest, TheToolbarsSmartChatOpensANewChatForItsLibrary) {
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    // The drawer's entry of the same name is there before any library is open.
    QList<QRect> drawerEntries;
    for (const Element& element : program_->tree())
        if (element.name == QLatin1String("Smart chat")) drawerEntries << element.rect;
    ASSERT_TRUE(click(QStringLiteral("list item"), kInvoices));
    ASSERT_TRUE(waitListed(QStringLiteral("2024"))) << screenText();
    std::optional<Element> entry;
    waitFor(
        [&] {
            for (const Element& element : program_->tree())
                if (element.name == QLatin1String("Smart chat") &&
                    element.role == QLatin1String("push button") &&
                    !drawerEntries.contains(element.rect)) {
                    entry = element;
                    return true;
                }
            return false;
        },
        30s);
    if (entry) {
        ASSERT_TRUE(clickAt(*entry));
    } else {
        // A narrow toolbar keeps it in its overflow menu.
        ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("More items")))
            << screenText();
        ASSERT_TRUE(chooseFromMenu(QStringLiteral("Smart chat"))) << screenText();
    }
    ASSERT_NO_FATAL_FAILURE(ask(QStringLiteral("How many invoices came in 2023?")));
    ASSERT_TRUE(shownHolding(QStringLiteral("invoices came in"), 60s)) << screenText();
    snapshot(QStringLiteral("toolbar-new-chat"));
}

}  // namespace
