/*
 * Checks the channel's replies from the application's side, with two linked messengers in one
 * process and a task queue run by hand. The fixture links both ends before a test builds its host
 * on one of them; call() then sends from the other, drains the queue and returns the collected
 * replies. The registrar is a recording lambda or absent, so nothing is registered on the machine.
 * The name check is also tested alone, without a channel.
 */
#include "protocol_handler_host.h"

#include <gtest/gtest.h>

#include "corvanta_engine/linked_messenger.h"
#include "manual_task_queue.h"

using namespace corvanta::engine;
using corvanta::runner::isValidUrlScheme;
using corvanta::runner::ProtocolHandlerHost;

namespace {

// The program's end and the application's end of the message link, turned by hand.
class ProtocolHandlerHostTest : public ::testing::Test {
protected:
    std::shared_ptr<corvanta::test::ManualTaskQueue> queue =
        std::make_shared<corvanta::test::ManualTaskQueue>();
    LinkedMessenger program{queue};
    LinkedMessenger app{queue};
    std::vector<std::string> registered;

    void SetUp() override { LinkedMessenger::link(program, app); }

    std::vector<MethodResponse> call(const std::string& method, const EncodableValue& args) {
        // The callback fills this local by reference, so the queue has to run before the return. A
        // vector also shows a missing or doubled reply, which a single value would hide.
        std::vector<MethodResponse> replies;
        MethodChannel(&app, "protocol_handler")
            .invokeMethod(method, args, [&](const MethodResponse& r) { replies.push_back(r); });
        queue->runAll();
        return replies;
    }
};

}  // namespace

TEST_F(ProtocolHandlerHostTest, RegisterWritesOnlySchemeNames) {
    bool succeed = true;
    // The lambda reads succeed by reference, so setting it to false below changes the answer of
    // this same host.
    ProtocolHandlerHost host(&program, {}, [&](const std::string& scheme) {
        registered.push_back(scheme);
        return succeed;
    });
    struct Case {
        EncodableValue scheme;
        MethodResponse::Kind kind;
        std::string code;
    };
    const Case cases[] = {
        {EncodableValue("corvanta"), MethodResponse::Kind::Success, ""},
        {EncodableValue("web+corvanta-2.x"), MethodResponse::Kind::Success, ""},
        {EncodableValue("..\\Software\\Run"), MethodResponse::Kind::Error, "invalid_scheme"},
        {EncodableValue("corvanta\\shell"), MethodResponse::Kind::Error, "invalid_scheme"},
        {EncodableValue("2corvanta"), MethodResponse::Kind::Error, "invalid_scheme"},
        {EncodableValue(""), MethodResponse::Kind::Error, "invalid_scheme"},
        {EncodableValue(int32_t(1)), MethodResponse::Kind::Error, "invalid_scheme"},
        {EncodableValue(), MethodResponse::Kind::Error, "invalid_scheme"},
    };
    for (const auto& c : cases) {
        const auto replies = call("register", c.scheme);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].kind, c.kind);
        EXPECT_EQ(replies[0].error.code, c.code);
    }
    // Eight calls were made but two names arrived: a refused value does not reach the registrar.
    EXPECT_EQ(registered, (std::vector<std::string>{"corvanta", "web+corvanta-2.x"}));

    succeed = false;
    const auto failed = call("register", EncodableValue("corvanta"));
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].error.code, "register_failed");
}

TEST_F(ProtocolHandlerHostTest, WithoutARegistrarRegisterIsNotImplemented) {
    ProtocolHandlerHost host(&program, {"corvanta://sp/?a"});
    const auto replies = call("register", EncodableValue("corvanta"));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].kind, MethodResponse::Kind::NotImplemented);
    const auto initial = call("getInitialUrl", EncodableValue());
    ASSERT_EQ(initial.size(), 1u);
    EXPECT_EQ(initial[0].value, EncodableValue("corvanta://sp/?a"));
}

TEST(UrlScheme, NamesAreCheckedByTheirCharacters) {
    EXPECT_TRUE(isValidUrlScheme("corvanta"));
    EXPECT_TRUE(isValidUrlScheme("A.b+c-1"));
    EXPECT_FALSE(isValidUrlScheme("a b"));
    EXPECT_FALSE(isValidUrlScheme("a/b"));
    EXPECT_FALSE(isValidUrlScheme("a:b"));
    // 65 letters are one more than the limit of 64.
    EXPECT_FALSE(isValidUrlScheme(std::string(65, 'a')));
    // No byte of this letter lies in the accepted ASCII ranges, so the first one already fails.
    EXPECT_FALSE(isValidUrlScheme("ä"));
}
