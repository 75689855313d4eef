/*
 * Tests the controller against two linked messengers, one for the program and one playing the
 * native side. The native end has no handler until answer installs one, so the same test sees both
 * the failing and the answered load, then checks when dispose sends a call.
 */
#include "overlay_webview/web_view_controller.h"

#include <gtest/gtest.h>

#include "corvanta_engine/engine_messenger.h"
#include "corvanta_engine/method_channel.h"
#include "platform_implementation/method_channel_call.h"
#include "support/test_support.h"

using namespace corvanta;
using engine::EncodableValue;

namespace {

// Turns the channel error into its code, so a test can compare it; an empty result means the call
// was answered, not that a page has loaded.
QCoro::Task<std::string> loadError(WebViewController& c, QUrl url) {
    try {
        co_await c.load(url);
    } catch (const PlatformChannelError& e) {
        co_return e.code();
    }
    co_return "";
}

// A map's entries as plain strings ("?" for what is not text; empty when the value is no map).
std::map<std::string, std::string> texts(const EncodableValue& value) {
    std::map<std::string, std::string> out;
    if (const auto* map = value.getIf<engine::EncodableMap>()) {
        for (const auto& [key, item] : *map) {
            const auto* k = key.getIf<std::string>();
            const auto* v = item.getIf<std::string>();
            // Entries whose keys are not text share the key "?", so the last of them wins.
            out[k ? *k : "?"] = v ? *v : "?";
        }
    }
    return out;
}

class WebViewControllerTest : public testing::Test {
protected:
    // Declared first and so destroyed last, since both messengers are built with its address.
    QObject context;
    engine::EngineMessenger app{&context};
    engine::EngineMessenger native{&context};
    std::vector<engine::MethodCall> calls;
    void SetUp() override { engine::EngineMessenger::link(app, native); }
    void answer() {
        engine::MethodChannel(&native, WebViewController::kChannel)
            .setMethodCallHandler([this](const engine::MethodCall& call,
                                         std::unique_ptr<engine::MethodResult> result) {
                // Calls are kept in order of arrival, and the empty success reply lets the
                // awaiting load finish.
                calls.push_back(call);
                result->success(EncodableValue());
            });
    }
};

TEST_F(WebViewControllerTest, NumbersControllersAndSpeaksLoadAndDispose) {
    WebViewController first(&app);
    WebViewController second(&app);
    // Skips the eight characters of "webview_". The counter belongs to the process, so only the
    // step between two controllers is checked, not a fixed number.
    const int a = first.id().mid(8).toInt();
    EXPECT_TRUE(first.id().startsWith(QStringLiteral("webview_")));
    EXPECT_EQ(second.id(), QStringLiteral("webview_%1").arg(a + 1));
    WebViewController named(&app, QStringLiteral("preview"));
    EXPECT_EQ(named.id(), "preview");

    // No native side in this program: load fails with the channel's error.
    EXPECT_EQ(test::runTask(loadError(first, QUrl(QStringLiteral("https://x.example/a b")))),
              "not_implemented");

    answer();
    EXPECT_EQ(test::runTask(loadError(named, QUrl(QStringLiteral("https://x.example/a b")))), "");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "load");
    EXPECT_EQ(texts(calls[0].arguments),
              (std::map<std::string, std::string>{{"url", "https://x.example/a%20b"},
                                                  {"id", "preview"}}));

    // Dispose speaks only when there is a subscription.
    named.dispose();
    // Gives a call sent by mistake the chance to arrive before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls.size(), 1u);
    named.subscribe();
    named.dispose();
    // Dispose does not wait for its call, so the test has to.
    ASSERT_TRUE(test::waitUntil([&] { return calls.size() == 2; }, 2000));
    EXPECT_EQ(calls[1].method, "dispose");
    EXPECT_EQ(texts(calls[1].arguments), (std::map<std::string, std::string>{{"id", "preview"}}));
    EXPECT_FALSE(named.hasSubscription());
}

}  // namespace
