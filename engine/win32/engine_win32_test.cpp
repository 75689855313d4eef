/*
 * Checks how the engine finds its data folder, loads the application module, queues its entry
 * point and hands out registrars, and how a view controller reports success or failure. Tests that
 * need a running application start the module in the "probe" folder beside the test program and
 * question it over the "probe" channel. The questions leave through the platform messenger, and
 * the answers are awaited by pumping this thread's message loop. Where a test runs an engine
 * itself, its parent window is declared first and so outlives the engine.
 */
#include "corvanta_engine/engine_win32.h"

#include <gtest/gtest.h>

#include "corvanta_engine/method_channel.h"
#include "win32_test_support.h"

using namespace corvanta::engine;
using corvanta::test::buildFolder;
using corvanta::test::TempFolder;
using corvanta::test::testFolder;
using corvanta::test::waitUntil;

namespace {

// Pumps messages until the reply fills `response`, and returns an empty optional when waitUntil
// gives up first. On a freshly started engine the first call also turns the loop, which is what
// lets the queued entry point run.
std::optional<MethodResponse> call(Engine& engine, const std::string& method) {
    std::optional<MethodResponse> response;
    MethodChannel(engine.platformMessenger(), "probe")
        .invokeMethod(method, {}, [&](const MethodResponse& r) { response = r; });
    waitUntil([&] { return response.has_value(); });
    return response;
}

// A plain window handed to the engine as its view. It lacks WS_VISIBLE, so it never appears on
// screen during a test.
struct ViewParent {
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr,
                                  nullptr, nullptr, nullptr);
    ~ViewParent() { DestroyWindow(window); }
};

}  // namespace

TEST(EngineProject, DataFolderIsBesideTheProgramNotInTheCurrentFolder) {
    TempFolder elsewhere;
    wchar_t before[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, before);
    SetCurrentDirectoryW(elsewhere.path().c_str());
    // Built while the current folder is elsewhere, so a path resolved against that folder would
    // show up in the expectations below.
    EngineProject relative(L"data");
    // The current folder belongs to the whole process, and Windows will not remove a folder that
    // is in use as one, so it is restored before `elsewhere` is destroyed.
    SetCurrentDirectoryW(before);
    EXPECT_EQ(relative.dataPath(), testFolder() + L"\\data");
    EXPECT_EQ(relative.aotLibraryPath(), testFolder() + L"\\data\\app.so");
    EXPECT_EQ(relative.icuDataPath(), testFolder() + L"\\data\\icudtl.dat");
    EXPECT_EQ(relative.assetsPath(), testFolder() + L"\\data\\assets");
    EXPECT_EQ(EngineProject(L"D:\\x\\data").dataPath(), L"D:\\x\\data");
}

TEST(EngineProject, FullyQualifiedPaths) {
    struct Case {
        const wchar_t* path;
        bool qualified;
    };
    // "C:data" depends on the current folder of drive C and "\data" on the current drive, so
    // neither names one fixed place. Forward slashes count as separators too.
    const Case cases[] = {
        {L"C:\\data", true},  {L"c:/data", true}, {L"\\\\server\\share", true},
        {L"data", false},     {L"C:data", false}, {L"\\data", false},
        {L"..\\data", false}, {L"", false},       {L"C:", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isFullyQualifiedPath(c.path), c.qualified) << c.path;
}

TEST(Engine, MissingModuleOrEntryPointIsAnErrorNamingIt) {
    TempFolder data;
    ViewParent parent;
    {
        Engine engine(EngineProject{data.path()});
        std::wstring error;
        EXPECT_FALSE(engine.run(parent.window, &error));
        EXPECT_NE(error.find(data.file(L"app.so")), std::wstring::npos);
    }
    // A library without the entry point: the plug-in DLL in the module's place.
    ASSERT_TRUE(corvanta::test::copyFile(buildFolder() + L"\\tavix_windows_plugin.dll",
                                         data.file(L"app.so")));
    // The file now loads, so the failure moves on from the module to the lookup of its entry
    // point.
    Engine engine(EngineProject{data.path()});
    std::wstring error;
    EXPECT_FALSE(engine.run(parent.window, &error));
    EXPECT_EQ(error, L"entry point corvanta_app_main not found");
}

TEST(Engine, EntryPointRunsQueuedWithTheArgumentsAndTheView) {
    ViewParent parent;
    EngineProject project(testFolder() + L"\\probe");
    // A non-ASCII character and an empty string must both reach the application unchanged, the
    // empty one still counting as an argument.
    project.entrypointArguments = {"corvanta://sp/?ä", ""};
    Engine engine(project);
    ASSERT_TRUE(engine.run(parent.window));
    // No message has been pumped since run(), so the result still has its initial 0. The call
    // below turns the loop, after which the probe's return value 7 is there.
    EXPECT_EQ(engine.entryResult(), 0) << "the entry point waits for the loop";
    const auto arguments = call(engine, "arguments");
    ASSERT_TRUE(arguments);
    EXPECT_EQ(engine.entryResult(), 7);
    EXPECT_EQ(arguments->value, EncodableValue(EncodableList{"corvanta://sp/?ä", ""}));
    EXPECT_EQ(call(engine, "hasView")->value, EncodableValue(true));
}

TEST(Engine, FontChangesReachTheApplication) {
    ViewParent parent;
    Engine engine(EngineProject{testFolder() + L"\\probe"});
    ASSERT_TRUE(engine.run(parent.window));
    // Waits until the entry point has run and set its handler on "corvanta/system"; a notice sent
    // earlier would find no listener.
    ASSERT_TRUE(call(engine, "arguments"));
    engine.reloadSystemFonts();
    EncodableMap notice;
    notice[EncodableValue("type")] = EncodableValue("fontsChange");
    // The probe records raw message bytes, so the expected value is the encoded map, not the map
    // itself. The list of one also proves that the notice came exactly once.
    const auto expected = StandardMessageCodec::encode(EncodableValue(notice));
    const auto notices = call(engine, "systemNotices");
    ASSERT_TRUE(notices);
    EXPECT_EQ(notices->value, EncodableValue(EncodableList{EncodableValue(expected)}));
}

TEST(Engine, OneRegistrarPerPluginAndTheTopLevelHookInOrder) {
    // This engine is never run, so the folder need not exist: registrars and window delegates work
    // without a loaded module.
    Engine engine(EngineProject{L"C:\\nowhere"});
    auto* first = windowsRegistrarFromRef(engine.getRegistrarForPlugin("A"));
    EXPECT_EQ(first, windowsRegistrarFromRef(engine.getRegistrarForPlugin("A")));
    auto* second = windowsRegistrarFromRef(engine.getRegistrarForPlugin("B"));
    EXPECT_NE(first, second);
    EXPECT_EQ(first->messenger(), engine.platformMessenger());

    std::vector<std::string> asked;
    const int a = first->registerTopLevelWindowProcDelegate(
        [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            asked.push_back("a");
            if (message == WM_USER + 1) return 11;
            return std::nullopt;
        });
    second->registerTopLevelWindowProcDelegate(
        [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            asked.push_back("b");
            if (message == WM_USER + 2) return 22;
            return std::nullopt;
        });
    EXPECT_EQ(engine.handleTopLevelWindowProc(nullptr, WM_USER + 1, 0, 0), 11);
    EXPECT_EQ(engine.handleTopLevelWindowProc(nullptr, WM_USER + 2, 0, 0), 22);
    EXPECT_EQ(engine.handleTopLevelWindowProc(nullptr, WM_USER + 3, 0, 0), std::nullopt);
    // The first message stops at "a", which answers 11. The second passes "a" and is answered by
    // "b" with 22, and the third passes both, giving a, then a b, then a b.
    EXPECT_EQ(asked, (std::vector<std::string>{"a", "a", "b", "a", "b"}));
    first->unregisterTopLevelWindowProcDelegate(a);
    // With "a" gone, only "b" sees this message and declines it, so the 11 no longer comes back.
    EXPECT_EQ(engine.handleTopLevelWindowProc(nullptr, WM_USER + 1, 0, 0), std::nullopt);
}

TEST(ViewController, MakesAViewOfTheEngineClassOrReportsTheEngineError) {
    TempFolder empty;
    // The folder has no app.so, so the controller keeps no engine and only the error text tells
    // why.
    ViewController failed(100, 50, EngineProject{empty.path()});
    EXPECT_FALSE(failed.engine());
    EXPECT_FALSE(failed.error().empty());

    ViewController controller(100, 50, EngineProject{testFolder() + L"\\probe"});
    ASSERT_TRUE(controller.engine());
    wchar_t className[64] = {};
    GetClassNameW(controller.view(), className, 64);
    EXPECT_STREQ(className, kEngineViewClass);
    RECT frame{};
    // The client area is measured because the requested 100 by 50 must be the drawable size,
    // without any border.
    GetClientRect(controller.view(), &frame);
    EXPECT_EQ(frame.right - frame.left, 100);
    EXPECT_EQ(frame.bottom - frame.top, 50);
    EXPECT_EQ(controller.engine()->view(), controller.view());
}
