/*
 * Tests the channel facades from call to reply, and the list of volumes. The fixture links two
 * messengers, so that a facade calling through `app` reaches the handler set on `plugins`.
 * answerOn installs a fixed answer and records the calls it gets, and errorCodeOf turns a thrown
 * channel error into a string to compare. The volume tests look first at the machine's real
 * volumes, then at a list set by an override.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "corvanta_engine/engine_messenger.h"
#include "corvanta_engine/method_channel.h"
#include "platform_implementation/i_cloud_connector.h"
#include "platform_implementation/method_channel_call.h"
#include "platform_implementation/tavix_windows.h"
#include "platform_implementation/volumes.h"
#include "support/test_support.h"
#include "utils/service_settings.h"

using namespace corvanta;
using engine::EncodableValue;

namespace {

// The application's end and the plug-ins' end of one engine link.
class ChannelFacadeTest : public testing::Test {
protected:
    // Declared before the messengers that are given its address, so it is destroyed after them.
    QObject context;
    engine::EngineMessenger app{&context};
    engine::EngineMessenger plugins{&context};
    // Grows over the whole test, also when answerOn is called again; hence calls.back() for the
    // latest call.
    std::vector<engine::MethodCall> calls;

    void SetUp() override { engine::EngineMessenger::link(app, plugins); }

    // The plug-in side answers every call with `answer`, or "not implemented" when absent.
    void answerOn(const std::string& channel, std::optional<EncodableValue> answer) {
        // Calling this again for the same channel replaces the handler, which is how a test
        // changes the answer halfway. The handler outlives the temporary MethodChannel it is set
        // through.
        engine::MethodChannel(&plugins, channel)
            .setMethodCallHandler([this, answer](const engine::MethodCall& call,
                                                 std::unique_ptr<engine::MethodResult> result) {
                calls.push_back(call);
                // Without an answer `result` is destroyed unanswered, which the caller sees as
                // "not_implemented".
                if (answer) result->success(*answer);
            });
    }

    // Catches inside a coroutine: waitFor does not return when the awaited task throws.
    template <class T>
    static QCoro::Task<std::string> codeOf(QCoro::Task<T> task) {
        // Only channel errors become a code. The task's value is dropped, and "no error" makes an
        // unexpected success show up in the failed comparison.
        try {
            co_await std::move(task);
        } catch (const PlatformChannelError& e) {
            co_return e.code();
        }
        co_return "no error";
    }
    template <class T>
    std::string errorCodeOf(QCoro::Task<T>&& task) {
        return test::runTask(codeOf(std::move(task)));
    }
};

TEST_F(ChannelFacadeTest, TavixWindowsAsksWhetherAPathIsHidden) {
    MethodChannelTavixWindows tavix(app);
    answerOn("tavix_windows", EncodableValue(true));
    EXPECT_TRUE(test::runTask(tavix.fileAtPathIsHidden(QStringLiteral("/tmp/a b/.x"))));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "isFileHidden");
    EXPECT_EQ(calls[0].arguments, EncodableValue("/tmp/a b/.x"));  // the path, not a map

    answerOn("tavix_windows", EncodableValue());  // an answer of none is an error
    EXPECT_EQ(errorCodeOf(tavix.fileAtPathIsHidden(QStringLiteral("/x"))), "null_result");
    answerOn("tavix_windows", std::nullopt);
    EXPECT_EQ(errorCodeOf(tavix.fileAtPathIsHidden(QStringLiteral("/x"))), "not_implemented");
}

TEST_F(ChannelFacadeTest, PlatformErrorsReachTheCaller) {
    engine::MethodChannel(&plugins, "tavix_windows")
        .setMethodCallHandler(
            [](const engine::MethodCall&, std::unique_ptr<engine::MethodResult> result) {
                // The plug-in's own code has to arrive unchanged, not replaced by a general one.
                result->error("ACCESS", "denied");
            });
    MethodChannelTavixWindows tavix(app);
    EXPECT_EQ(errorCodeOf(tavix.fileAtPathIsHidden(QStringLiteral("/x"))), "ACCESS");
}

TEST_F(ChannelFacadeTest, ICloudConnectorSpeaksBookmarksAndFailsWithoutItsNativeSide) {
    MethodChannelICloudConnector connector(app);
    // These two must run before the first answerOn: they rely on the channel having no handler at
    // all.
    EXPECT_EQ(errorCodeOf(connector.loadUrl()), "not_implemented");
    EXPECT_EQ(errorCodeOf(connector.saveUrl(QStringLiteral("/icloud"))), "not_implemented");

    answerOn("i_cloud_connector", EncodableValue(true));
    EXPECT_EQ(test::runTask(connector.saveUrl(QStringLiteral("/icloud"))), std::optional(true));
    EXPECT_EQ(calls.back().method, "saveBookmark");
    EXPECT_EQ(
        calls.back().arguments,
        EncodableValue(engine::EncodableMap{{EncodableValue("dir"), EncodableValue("/icloud")}}));
    answerOn("i_cloud_connector", EncodableValue("bookmark"));
    EXPECT_EQ(test::runTask(connector.loadUrl()), std::optional(QStringLiteral("bookmark")));
    EXPECT_EQ(calls.back().method, "loadBookmark");
    EXPECT_TRUE(calls.back().arguments.isNull());
    // A null reply is simply no bookmark here, whereas the hidden-file call above treats it as the
    // error "null_result".
    answerOn("i_cloud_connector", EncodableValue());
    EXPECT_EQ(test::runTask(connector.loadUrl()), std::nullopt);
}

TEST(Volumes, EveryVolumeListsItsMountPathsOnce) {
    // Reads the volumes of the machine running the test, so the checks name no particular path and
    // ask only for what should hold on any machine.
    const auto& volumes = Volumes::instance().volumes();
    EXPECT_FALSE(volumes.empty());
    for (const Volume& volume : volumes) {
        QStringList paths = volume.mountPaths;
        // removeDuplicates returns how many entries it removed, so 0 means that no path occurs
        // twice. It changes the list, hence the copy.
        EXPECT_EQ(paths.removeDuplicates(), 0);
        for (const QString& path : volume.mountPaths)
            EXPECT_TRUE(QDir(path).exists()) << path.toStdString();
    }
    EXPECT_TRUE(
        Volumes::instance().getVolumePaths(QStringLiteral("/dev/no-such-device")).isEmpty());
}

// The setting "local.volumes" replaces the mounted file systems: each folder a volume.
TEST(Volumes, ChosenFoldersAreTheVolumes) {
    // Three entries give two volumes: "/a/disk/" loses its trailing slash and "/b//other" its
    // doubled one, after which the third entry equals the first and is dropped.
    ServiceSettings::instance().setOverride(ServiceSettings::kLocalVolumes,
                                            QStringLiteral("/a/disk/:/b//other:/a/disk"));
    const VolumesDefault volumes;
    // Cleared before the checks, so the override does not reach later tests even if one fails;
    // `volumes` keeps the list it was built with.
    ServiceSettings::instance().clearOverrides();
    EXPECT_EQ(volumes.volumes(), (std::vector<Volume>{{{"/a/disk"}}, {{"/b/other"}}}));
    EXPECT_EQ(volumes.getVolumePaths(QStringLiteral("/b/other")), QStringList{"/b/other"});
    // The root folder is not among the chosen ones, so it yields no paths: the setting replaces
    // the mounted file systems and does not add to them.
    EXPECT_TRUE(volumes.getVolumePaths(QStringLiteral("/")).isEmpty());
}

}  // namespace
