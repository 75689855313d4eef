/*
 * Checks method calls from end to end, first between two linked messengers and then against a real
 * application module loaded by the engine. Replies arrive asynchronously, so the tests send a
 * call, wait for the callback to fill a local variable and only then look at it. The engine tests
 * need the built test module, which they copy into a temporary data folder.
 */
#include "corvanta_engine/method_channel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "corvanta_engine/engine.h"
#include "corvanta_engine/engine_messenger.h"
#include "support/test_support.h"

using namespace corvanta::engine;
using corvanta::test::waitUntil;

namespace {

// Two linked messengers with a channel of the same name on each: handlers are set on `channel`,
// and calls go out through `callerChannel`. The declaration order matters, because the messengers
// take the address of `context` and the channels take those of the messengers, so each must be
// built before its user and destroyed after it.
class MethodChannelTest : public testing::Test {
protected:
    QObject context;
    EngineMessenger caller{&context};
    EngineMessenger messenger{&context};
    MethodChannel channel{&messenger, "test"};
    MethodChannel callerChannel{&caller, "test"};

    void SetUp() override { EngineMessenger::link(caller, messenger); }

    // Sends one call and waits for its answer. The first check runs before any waiting, so it
    // fails if the reply was delivered from within invokeMethod.
    std::optional<MethodResponse> call(const std::string& method, const EncodableValue& args = {}) {
        std::optional<MethodResponse> response;
        callerChannel.invokeMethod(method, args, [&](const MethodResponse& r) { response = r; });
        EXPECT_FALSE(response) << "a reply must never arrive inside the call";
        EXPECT_TRUE(waitUntil([&] { return response.has_value(); }));
        return response;
    }
};

}  // namespace

TEST_F(MethodChannelTest, AnswersSuccessErrorAndNotImplementedAsynchronously) {
    channel.setMethodCallHandler([](const MethodCall& c, std::unique_ptr<MethodResult> result) {
        if (c.method == "echo") {
            result->success(c.arguments);
        } else if (c.method == "fail") {
            result->error("E", "failed", EncodableValue("why"));
        } else {
            result->notImplemented();
        }
    });
    auto r = call("echo", EncodableValue(EncodableList{1, "a"}));
    EXPECT_EQ(r->kind, MethodResponse::Kind::Success);
    EXPECT_EQ(r->value, EncodableValue(EncodableList{1, "a"}));

    r = call("fail");
    EXPECT_EQ(r->kind, MethodResponse::Kind::Error);
    EXPECT_EQ(r->error.code, "E");
    EXPECT_EQ(r->error.message, "failed");
    EXPECT_EQ(r->error.details, EncodableValue("why"));

    EXPECT_EQ(call("other")->kind, MethodResponse::Kind::NotImplemented);
}

// Covers the three ways a handler can treat its result: answer twice, drop it, or keep it for
// later.
TEST_F(MethodChannelTest, UnansweredOrTwiceAnsweredCallsGetExactlyOneReply) {
    std::unique_ptr<MethodResult> kept;
    channel.setMethodCallHandler([&](const MethodCall& c, std::unique_ptr<MethodResult> result) {
        if (c.method == "twice") {
            result->success(EncodableValue(1));
            result->success(EncodableValue(2));
        } else if (c.method == "later") {
            kept = std::move(result);
        }
        // "drop": the result dies unanswered
    });
    int replies = 0;
    callerChannel.invokeMethod("twice", {}, [&](const MethodResponse& r) {
        ++replies;
        EXPECT_EQ(r.value, EncodableValue(1));
    });
    // Waiting for "drop", sent after "twice", also gives the earlier call time to finish, so a
    // wrongly sent second reply would show in the count.
    EXPECT_EQ(call("drop")->kind, MethodResponse::Kind::NotImplemented);
    EXPECT_EQ(replies, 1);

    std::optional<MethodResponse> late;
    callerChannel.invokeMethod("later", {}, [&](const MethodResponse& r) { late = r; });
    ASSERT_TRUE(waitUntil([&] { return kept != nullptr; }));
    // The handler has returned, but the kept result is still alive, so neither an answer nor the
    // destructor's fallback has been sent.
    EXPECT_FALSE(late);
    kept->success(EncodableValue("done"));
    ASSERT_TRUE(waitUntil([&] { return late.has_value(); }));
    EXPECT_EQ(late->value, EncodableValue("done"));
}

TEST_F(MethodChannelTest, MalformedMessageGetsErrorReplyAndMissingHandlerAnEmptyOne) {
    bool handlerRan = false;
    channel.setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> r) {
        handlerRan = true;
        r->success();
    });
    std::optional<std::vector<uint8_t>> reply;
    // Tag 6 announces a string and 50 its length, but only one byte follows, so decoding the
    // method name throws. The bytes go straight through the messenger because invokeMethod could
    // not produce them.
    const uint8_t garbage[] = {6, 50, 'x'};
    caller.send("test", garbage, sizeof garbage,
                [&](const uint8_t* d, size_t n) { reply.emplace(d, d + n); });
    ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
    EXPECT_FALSE(handlerRan);
    auto response = StandardMethodCodec::decodeEnvelope(reply->data(), reply->size());
    EXPECT_EQ(response.kind, MethodResponse::Kind::Error);
    EXPECT_EQ(response.error.code, "malformed_message");

    MethodChannel nobody(&caller, "nobody");
    std::optional<MethodResponse> r;
    nobody.invokeMethod("x", {}, [&](const MethodResponse& m) { r = m; });
    ASSERT_TRUE(waitUntil([&] { return r.has_value(); }));
    EXPECT_EQ(r->kind, MethodResponse::Kind::NotImplemented);

    // A null handler unregisters the channel, so a name that was served before now gets the same
    // empty reply as "nobody".
    channel.setMethodCallHandler(nullptr);
    EXPECT_EQ(call("x")->kind, MethodResponse::Kind::NotImplemented);
}

TEST(Engine, LoadsTheModuleFromDataAndRunsItsEntryPointWithTheArguments) {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("data"));
    // Copied under the name app.so because that is the file aotLibraryPath() points to inside the
    // data folder.
    ASSERT_TRUE(QFile::copy(corvanta::test::buildPath("tests/engine_test_app.so"),
                            dir.filePath("data/app.so")));
    EngineProject project(dir.filePath("data"));
    EXPECT_EQ(project.aotLibraryPath(), dir.filePath("data/app.so"));
    project.entrypointArguments = {"corvanta://openfile?a", "Grüße"};

    ViewController controller(1280, 720, project);
    ASSERT_TRUE(controller.engine()) << controller.error().toStdString();
    EXPECT_EQ(controller.view()->size(), QSize(1280, 720));
    EXPECT_EQ(controller.engine()->entryResult(), 0) << "the entry point runs queued";

    MethodChannel channel(controller.engine()->platformMessenger(), "test_app");
    std::optional<MethodResponse> r;
    // Sent before the entry point has run. The expected list can come back only if the module has
    // registered its handler by the time the message is delivered.
    channel.invokeMethod("arguments", {}, [&](const MethodResponse& m) { r = m; });
    ASSERT_TRUE(waitUntil([&] { return r.has_value(); }));
    EXPECT_EQ(r->value, EncodableValue(EncodableList{"corvanta://openfile?a", "Grüße"}));
    // The test module's entry point returns 7, which tells a finished run from the initial 0.
    EXPECT_EQ(controller.engine()->entryResult(), 7);
}

// The data folder is never created, so loading fails; the controller must then hold no engine and
// keep the reason in error().
TEST(Engine, MissingModuleLeavesTheControllerWithoutEngine) {
    QTemporaryDir dir;
    ViewController controller(10, 10, EngineProject(dir.filePath("data")));
    EXPECT_EQ(controller.engine(), nullptr);
    EXPECT_FALSE(controller.error().isEmpty());
}
