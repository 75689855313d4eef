/*
 * The tests turn a real message loop with waitUntil() on the thread that also made the queue, so
 * posted work cannot run before that call. They cover order, closing, and a queue released by its
 * own work, then put two linked messengers on one queue to see when and how often replies arrive.
 */
#include "window_task_queue.h"

#include <gtest/gtest.h>

#include "corvanta_engine/method_channel.h"
#include "win32_test_support.h"

using namespace corvanta::engine;
using corvanta::test::waitUntil;

TEST(WindowTaskQueue, RunsWorkLaterInOrderAndDropsItOnceClosed) {
    auto queue = std::make_shared<WindowTaskQueue>();
    std::vector<int> ran;
    queue->post([&] {
        ran.push_back(1);
        // Posted while the batch of 1 and 2 is already running, so 3 goes into the next batch and
        // comes after 2.
        queue->post([&] { ran.push_back(3); });
    });
    queue->post([&] { ran.push_back(2); });
    EXPECT_TRUE(ran.empty()) << "nothing runs inside post";
    ASSERT_TRUE(waitUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));

    queue->post([&] { ran.push_back(4); });
    queue->close();
    queue->post([&] { ran.push_back(5); });
    // Running into the timeout is the expected end here: 4 was still waiting when the queue closed
    // and 5 came afterwards, so the size stays at three.
    EXPECT_FALSE(waitUntil([&] { return ran.size() > 3; }, std::chrono::milliseconds(200)));
}

TEST(WindowTaskQueue, WorkMayDropTheQueueWhileItsBatchRuns) {
    auto queue = std::make_shared<WindowTaskQueue>();
    int ran = 0;
    queue->post([&] {
        ++ran;
        queue.reset();  // the owner lets go, as an engine that shuts down would
    });
    queue->post([&] { ++ran; });
    // The condition is not looked at inside a batch, so once it sees the empty pointer both tasks
    // have had their turn.
    ASSERT_TRUE(waitUntil([&] { return !queue; }));
    EXPECT_EQ(ran, 2) << "the batch runs to its end on the queue it holds itself";
}

TEST(LinkedMessengerOnTheMessageLoop, AnswersOnceAndNeverInsideTheCall) {
    auto queue = std::make_shared<WindowTaskQueue>();
    LinkedMessenger app(queue);
    LinkedMessenger platform(queue);
    LinkedMessenger::link(app, platform);
    MethodChannel(&platform, "twice")
        .setMethodCallHandler([](const MethodCall&, std::unique_ptr<MethodResult> result) {
            result->success(EncodableValue(int32_t(1)));
            result->success(EncodableValue(int32_t(2)));
        });
    std::vector<MethodResponse> replies;
    const auto collect = [&](const MethodResponse& r) { replies.push_back(r); };
    MethodChannel(&app, "twice").invokeMethod("x", {}, collect);
    MethodChannel(&app, "nobody").invokeMethod("x", {}, collect);
    EXPECT_TRUE(replies.empty());
    ASSERT_TRUE(waitUntil([&] { return replies.size() >= 2; }));
    // Gives a second reply from the doubled success() 100 ms to show itself; without this wait the
    // count of two could be checked too early to notice it.
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].value, EncodableValue(int32_t(1)));
    EXPECT_EQ(replies[1].kind, MethodResponse::Kind::NotImplemented);
}
