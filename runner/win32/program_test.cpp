// The built program corvanta.exe with the stand-in module data\app.so, run under wine. Some
// cases set wine's own settings (the Windows version, the screen DPI) for the program's runs.
#include <gtest/gtest.h>

#include <algorithm>

#include "corvanta_engine/standard_codec.h"
#include "win32_test_support.h"

using namespace corvanta::engine;
using namespace corvanta::test;

namespace {

std::wstring program() {
    return buildFolder() + L"\\corvanta.exe";
}

// A value of the current user's registry, put back as it was at the end.
class RegistryValue {
public:
    RegistryValue(std::wstring key, std::wstring name)
        : key_(std::move(key)), name_(std::move(name)) {
        // On input this is the room in old_, on output the size of the value read. The type and
        // size are kept because the destructor needs both to write the value back.
        DWORD bytes = sizeof old_;
        had_ = RegGetValueW(HKEY_CURRENT_USER, key_.c_str(), name_.c_str(), RRF_RT_ANY, &type_,
                            old_, &bytes) == ERROR_SUCCESS;
        size_ = bytes;
    }
    // A value that was not found at the start is deleted, so a setting made for one test does not
    // reach the next one.
    ~RegistryValue() {
        if (had_)
            RegSetKeyValueW(HKEY_CURRENT_USER, key_.c_str(), name_.c_str(), type_, old_, size_);
        else
            RegDeleteKeyValueW(HKEY_CURRENT_USER, key_.c_str(), name_.c_str());
    }
    void setNumber(DWORD value) {
        RegSetKeyValueW(HKEY_CURRENT_USER, key_.c_str(), name_.c_str(), REG_DWORD, &value,
                        sizeof value);
    }
    // The registry counts a text in bytes and with its terminator: "win10" has 5 characters, so (5
    // + 1) * 2 = 12 bytes are written.
    void setText(const std::wstring& value) {
        RegSetKeyValueW(HKEY_CURRENT_USER, key_.c_str(), name_.c_str(), REG_SZ, value.c_str(),
                        DWORD((value.size() + 1) * sizeof(wchar_t)));
    }

private:
    std::wstring key_;
    std::wstring name_;
    bool had_ = false;
    DWORD type_ = 0;
    DWORD size_ = 0;
    BYTE old_[1024] = {};
};

// What the stand-in module wrote.
class Log {
public:
    explicit Log(std::wstring path) : path_(std::move(path)) {}
    const std::wstring& path() const { return path_; }
    // Reads the file afresh on each call, so lines the program adds while a test is waiting are
    // seen. A file that cannot be read counts as an empty log.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        const std::string text = readFile(path_).value_or("");
        size_t start = 0;
        // Only text that ends in a newline counts. A last line that is still being written is left
        // out until its newline arrives: "a\nb" gives just "a".
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            out.push_back(text.substr(start, end - start));
        return out;
    }
    bool has(const std::string& line) const {
        const auto all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }
    bool waitFor(const std::string& line,
                 std::chrono::seconds timeout = std::chrono::seconds(30)) const {
        return waitUntil([&] { return has(line); }, timeout);
    }
    // Returns what follows the prefix, in the order of the log, so for the prefix "arg " the
    // result is the list of logged arguments.
    std::vector<std::string> starting(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& line : lines())
            if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
        return out;
    }
    // Exactly one line must carry the index. None or two give nullopt, so a call that is answered
    // twice fails a test just as an unanswered one does. The blank after the index keeps "reply 1
    // " from matching the line of reply 10.
    std::optional<std::vector<uint8_t>> reply(int index) const {
        const auto found = starting("reply " + std::to_string(index) + " ");
        if (found.size() != 1) return std::nullopt;
        return fromHex(found[0]);
    }

private:
    std::wstring path_;
};

// The program's main window in a process.
HWND mainWindowOf(DWORD process) {
    // Class and title alone do not identify the window, since another process may have one with
    // the same pair. The search therefore goes on from the previous hit until the owner matches.
    for (HWND window = FindWindowExW(nullptr, nullptr, L"APP_RUNNER_WIN32_WINDOW", L"dorvik");
         window; window = FindWindowExW(nullptr, window, L"APP_RUNNER_WIN32_WINDOW", L"dorvik")) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == process) return window;
    }
    return nullptr;
}

// The message is posted and not sent, so the test does not block on a program that has stopped
// answering. Without a window this only waits. Comparing the result with 0u checks both that the
// program has ended and with which code.
std::optional<DWORD> closeProgram(Process& process) {
    HWND window = mainWindowOf(process.id());
    if (window) PostMessageW(window, WM_CLOSE, 0, 0);
    return process.wait();
}

std::string hexOf(const std::wstring& text) {
    return hex(narrow(text));
}

std::string hexOf(const std::vector<uint8_t>& bytes) {
    return hex(bytes);
}

// A copy of the program in a folder of its own, with or without the module.
void copyProgram(const std::wstring& folder, bool withModule) {
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(copyFile(program(), folder + L"\\corvanta.exe"));
    // The program is bound to this library through its import table, so a copy without it would
    // not even start, with or without the module.
    ASSERT_TRUE(copyFile(buildFolder() + L"\\tavix_windows_plugin.dll",
                         folder + L"\\tavix_windows_plugin.dll"));
    if (withModule) {
        CreateDirectoryW((folder + L"\\data").c_str(), nullptr);
        ASSERT_TRUE(copyFile(buildFolder() + L"\\data\\app.so", folder + L"\\data\\app.so"));
    }
}

class ProgramTest : public ::testing::Test {
protected:
    TempFolder folder;

    // Runs before each test of the fixture. A leftover instance would take over the command line
    // of the program under test, which would then end with 1 for the wrong reason.
    void SetUp() override {
        ASSERT_FALSE(FindWindowW(L"APP_RUNNER_WIN32_WINDOW", L"dorvik"))
            << "another instance still runs";
    }
};

}  // namespace

TEST_F(ProgramTest, HiddenWindowAtTheScaledPlaceShownByTheApplicationAndClosingEndsWithZero) {
    // Outside wine this would change the user's real desktop setting.
    if (!underWine()) GTEST_SKIP() << "sets wine's screen DPI";
    struct Case {
        DWORD dpi;
        const char* rect;
    };
    // The numbers are left, top, right and bottom. The program asks for the place 10, 10 and the
    // size 1280 by 720, which holds as it is at 96 DPI. At 144 DPI everything grows by 144 / 96 =
    // 1.5: the corner is at 15, 15, the right edge at 15 + 1920 = 1935 and the bottom at 15 + 1080
    // = 1095.
    const Case cases[] = {
        {96, "rect 10 10 1290 730"},
        {144, "rect 15 15 1935 1095"},
    };
    for (const auto& c : cases) {
        // Declared before the process and alive for the whole round, so the old setting returns
        // only after the program has closed.
        RegistryValue dpi(L"Control Panel\\Desktop", L"LogPixels");
        dpi.setNumber(c.dpi);
        const Log log(folder.file(L"window" + std::to_wstring(c.dpi) + L".log"));
        Process first(program(), {L"corvanta://quicksetup_firstconnection?host=\u00e4", L"--x"},
                      {{L"CORVANTA_TEST_LOG", log.path()}});
        ASSERT_TRUE(log.waitFor("started")) << c.dpi;
        EXPECT_TRUE(log.has("class APP_RUNNER_WIN32_WINDOW"));
        EXPECT_TRUE(log.has("title dorvik"));
        EXPECT_TRUE(log.has("visible 0")) << "hidden until the application shows it";
        EXPECT_TRUE(log.has(c.rect)) << c.dpi;
        EXPECT_TRUE(log.has("classicon 1"));
        // Exactly the arguments, as UTF-8, without the program path.
        EXPECT_EQ(log.starting("arg "),
                  (std::vector<std::string>{
                      hex(std::string("corvanta://quicksetup_firstconnection?host=ä")),
                      hex(std::string("--x"))}));
        HWND window = mainWindowOf(first.id());
        ASSERT_TRUE(window);
        // The log recorded the window while it was still hidden; by the time "started" is written
        // the application has shown it.
        EXPECT_TRUE(IsWindowVisible(window));

        // A font change reaches the application as its notice.
        DWORD_PTR result = 0;
        // The time limit turns a program that hangs into a failed test instead of a blocked one.
        // Unless the engine's own window procedure answers the message, the window class reacts to
        // it by reloading the system fonts.
        SendMessageTimeoutW(window, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
        EncodableMap notice;
        notice[EncodableValue("type")] = EncodableValue("fontsChange");
        EXPECT_TRUE(
            log.waitFor("system " + hexOf(StandardMessageCodec::encode(EncodableValue(notice)))));

        EXPECT_EQ(closeProgram(first), 0u);
    }
}

TEST_F(ProgramTest, MissingModuleEndsWithOneAndOneInTheCurrentFolderIsNotLoaded) {
    // Two copies of the program are laid out: this one has no data\\app.so, the other one has. The
    // program is started from the first with the second as its current folder, so a module looked
    // up relative to the current folder would be found there and would write the log. The exit
    // code 1 and the absent log together show that it was not.
    const std::wstring installed = folder.file(L"installed");
    copyProgram(installed, false);
    // A link handler's start folder holding a planted module.
    const std::wstring planted = folder.file(L"planted");
    copyProgram(planted, true);
    const Log log(folder.file(L"planted.log"));
    Process start(installed + L"\\corvanta.exe", {L"corvanta://sp/?a"},
                  {{L"CORVANTA_TEST_LOG", log.path()}}, planted);
    EXPECT_EQ(start.wait(), 1u);
    EXPECT_FALSE(readFile(log.path())) << "the planted module ran";
}

TEST_F(ProgramTest, SecondStartHandsOverItsLinkEndsWithOneAndTheWindowComesToTheFront) {
    struct Case {
        const wchar_t* state;
        std::wstring link;
    };
    // The prefix has 26 characters, so the link is exactly 32000 long. That leaves 767 of the
    // 32767 characters Windows allows for the program's path, the quotes and the second argument.
    const std::wstring longLink =
        L"corvanta://smartupload?C:/" + std::wstring(32000 - 26, L'\u00e4');
    // The state is passed to the first start through its environment, so that the hand-over meets
    // a window that is normal, minimized, maximized or hidden.
    const Case cases[] = {
        {L"normal", L"corvanta://smartupload?C:/Gr\u00f6\u00dfe \u00c4rger 1.pdf"},
        {L"minimized", L"corvanta://sp/?site/?drive/?tenant/?doc"},
        {L"maximized", L"corvanta://openfile?s?d?t?\u6587"},
        {L"hidden", L"corvanta://smartupload/?C:/a%20b.pdf"},
        {L"normal", longLink},
    };
    int round = 0;
    for (const auto& c : cases) {
        const std::wstring name = std::to_wstring(++round);
        const Log firstLog(folder.file(L"first" + name + L".log"));
        const Log secondLog(folder.file(L"second" + name + L".log"));
        Process first(
            program(), {},
            {{L"CORVANTA_TEST_LOG", firstLog.path()}, {L"CORVANTA_TEST_WINDOW", c.state}});
        ASSERT_TRUE(firstLog.waitFor("started")) << c.state;
        HWND window = mainWindowOf(first.id());
        ASSERT_TRUE(window);

        // The second argument goes along to show that it does not turn into a link: the first log
        // must hold one link line in the end.
        Process second(program(), {c.link, L"\u00fc"}, {{L"CORVANTA_TEST_LOG", secondLog.path()}});
        EXPECT_EQ(second.wait(), 1u) << c.state;
        EXPECT_FALSE(readFile(secondLog.path())) << "the second start ran the application";
        EXPECT_TRUE(firstLog.waitFor("link " + hexOf(c.link))) << c.state;
        // The program passes the link on before it raises the window, so the log line can appear
        // while the window is still in its old state; hence the wait. A maximized window has to
        // come back to its normal size too.
        EXPECT_TRUE(waitUntil([&] {
            return IsWindowVisible(window) && !IsIconic(window) && !IsZoomed(window);
        })) << c.state;
        EXPECT_EQ(firstLog.starting("link ").size(), 1u);
        EXPECT_EQ(closeProgram(first), 0u);
    }
}

TEST_F(ProgramTest, AForeignWindowAndAForeignSenderAreIgnored) {
    const Log firstLog(folder.file(L"first.log"));
    Process first(program(), {}, {{L"CORVANTA_TEST_LOG", firstLog.path()}});
    ASSERT_TRUE(firstLog.waitFor("started"));

    // Another program's window of the same class and title, made after ours.
    const std::wstring foreignLog = folder.file(L"foreign.log");
    const std::wstring helper = testFolder() + L"\\foreign_window.exe";
    Process foreign(helper, {L"window", foreignLog});
    // The second start must not run before this window exists, or its search for the running
    // instance could not come across it.
    ASSERT_TRUE(waitUntil([&] { return mainWindowOf(foreign.id()) != nullptr; }));

    Process second(program(), {L"corvanta://sp/?a/?b/?c/?d"});
    EXPECT_EQ(second.wait(), 1u);
    EXPECT_TRUE(firstLog.waitFor("link " + hex(std::string("corvanta://sp/?a/?b/?c/?d"))));
    EXPECT_FALSE(readFile(foreignLog)) << "the link went to the foreign window";

    // Another program offers a valid hand-over: nobody takes it.
    Process sender(helper, {L"send"});
    EXPECT_EQ(sender.wait(), 0u) << "windows that took a foreign hand-over";
    // The one line is the link of the second start; the helper has added none.
    EXPECT_EQ(firstLog.starting("link ").size(), 1u);

    PostMessageW(mainWindowOf(foreign.id()), WM_CLOSE, 0, 0);
    EXPECT_EQ(foreign.wait(), 0u);
    EXPECT_EQ(closeProgram(first), 0u);
}

TEST_F(ProgramTest, TwoStartsAtOnceEndWithOneInstanceThatGetsTheOtherLink) {
    const Log aLog(folder.file(L"a.log"));
    const Log bLog(folder.file(L"b.log"));
    Process a(program(), {L"corvanta://sp/?a"}, {{L"CORVANTA_TEST_LOG", aLog.path()}});
    Process b(program(), {L"corvanta://sp/?b"}, {{L"CORVANTA_TEST_LOG", bLog.path()}});
    std::optional<DWORD> aEnd;
    std::optional<DWORD> bEnd;
    ASSERT_TRUE(waitUntil(
        [&] {
            // A wait of zero only asks whether the process has ended; no value means that it is
            // still running.
            aEnd = a.wait(std::chrono::milliseconds(0));
            bEnd = b.wait(std::chrono::milliseconds(0));
            return aEnd.has_value() || bEnd.has_value();
        },
        std::chrono::seconds(40)));
    ASSERT_NE(aEnd.has_value(), bEnd.has_value()) << "exactly one start ends";
    Process& survivor = aEnd ? b : a;
    const Log& survivorLog = aEnd ? bLog : aLog;
    EXPECT_EQ(aEnd ? *aEnd : *bEnd, 1u);
    EXPECT_TRUE(survivorLog.waitFor(
        "link " + hex(std::string(aEnd ? "corvanta://sp/?a" : "corvanta://sp/?b"))));
    EXPECT_EQ(closeProgram(survivor), 0u);
}

TEST_F(ProgramTest, AHungInstanceIsNotWaitedForEver) {
    const Log hungLog(folder.file(L"hung.log"));
    Process hung(program(), {},
                 {{L"CORVANTA_TEST_LOG", hungLog.path()}, {L"CORVANTA_TEST_HANG", L"1"}});
    ASSERT_TRUE(hungLog.waitFor("started"));
    const Log laterLog(folder.file(L"later.log"));
    Process later(program(), {L"corvanta://sp/?x"}, {{L"CORVANTA_TEST_LOG", laterLog.path()}});
    // The limit is longer than the usual 30 seconds, because the later start first has to give up
    // on the hung instance before it starts its own application.
    EXPECT_TRUE(laterLog.waitFor("started", std::chrono::seconds(40)))
        << "the later start runs on its own";
    // The link arrives as the later start's own argument, so it is not lost with the instance that
    // did not answer.
    EXPECT_EQ(laterLog.starting("arg "),
              std::vector<std::string>{hex(std::string("corvanta://sp/?x"))});
    EXPECT_EQ(closeProgram(later), 0u);
    // A hung program does not act on WM_CLOSE, and one left running would fail the SetUp of the
    // next test.
    hung.kill();
}

TEST_F(ProgramTest, RegisterWritesTheSchemeWithTheQuotedPathOfAFolderWithABlank) {
    // Removed first, so the query below cannot find an entry from an earlier run, and again at the
    // end to leave nothing behind.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\corvanta");
    const std::wstring installed = folder.file(L"Corvanta Test");
    copyProgram(installed, true);
    const Log log(folder.file(L"register.log"));
    // Each line of the calls variable is one call with tabs between the channel, the method, the
    // kind of argument and its value; the replies are logged under the line's index, from 0. The
    // first call here registers a proper name, the second a text shaped like a registry path,
    // which must be refused with an error.
    Process start(installed + L"\\corvanta.exe", {},
                  {{L"CORVANTA_TEST_LOG", log.path()},
                   {L"CORVANTA_TEST_CALLS",
                    L"protocol_handler\tregister\ts\tcorvanta\n"
                    L"protocol_handler\tregister\ts\t..\\Software\\Run"},
                   {L"CORVANTA_TEST_CLOSE", L"1"},
                   {L"CORVANTA_TEST_WINDOW", L"hidden"}});
    EXPECT_EQ(start.wait(), 0u);
    EXPECT_EQ(log.reply(0), StandardMethodCodec::encodeSuccessEnvelope());
    EXPECT_EQ(log.reply(1), StandardMethodCodec::encodeErrorEnvelope(
                                "invalid_scheme", "A URL scheme name was expected"));

    const std::wstring output = folder.file(L"reg.txt");
    Process query(L"C:\\windows\\system32\\reg.exe",
                  {L"query", L"HKEY_CURRENT_USER\\Software\\Classes\\corvanta", L"/s"}, {}, {},
                  output);
    EXPECT_EQ(query.wait(), 0u);
    const std::string text = readFile(output).value_or("");
    // The folder's name holds a blank, so the path has to be in quotes or the command would be cut
    // there. The quotes around %1 do the same for a link with blanks.
    const std::string command = "\"" + narrow(installed) + "\\corvanta.exe\" \"%1\"";
    // Nothing between REG_SZ and the line end means that the value exists and is empty.
    EXPECT_NE(text.find("    URL Protocol    REG_SZ    \r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    (Default)    REG_SZ    " + command + "\r\n"), std::string::npos)
        << text;
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\corvanta");
}

TEST_F(ProgramTest, PlatformVersionFollowsTheSystemVersion) {
    if (!underWine()) GTEST_SKIP() << "sets wine's Windows version";
    struct Case {
        const wchar_t* version;
        const char* answer;
    };
    // The answers are compared as encoded bytes, so the blank at the end of the one for vista is
    // part of what is expected.
    const Case cases[] = {
        {L"win10", "Windows 10+"},
        {L"win81", "Windows 8"},
        {L"win7", "Windows 7"},
        {L"vista", "Windows "},
    };
    for (const auto& c : cases) {
        // The key belongs to corvanta.exe alone, so other programs running under wine keep their
        // Windows version.
        RegistryValue version(L"Software\\Wine\\AppDefaults\\corvanta.exe", L"Version");
        version.setText(c.version);
        const Log log(folder.file(std::wstring(c.version) + L".log"));
        Process start(program(), {},
                      {{L"CORVANTA_TEST_LOG", log.path()},
                       {L"CORVANTA_TEST_CALLS", L"tavix_windows\tgetPlatformVersion\tn\t"},
                       {L"CORVANTA_TEST_CLOSE", L"1"},
                       {L"CORVANTA_TEST_WINDOW", L"hidden"}});
        EXPECT_EQ(start.wait(), 0u);
        EXPECT_EQ(log.reply(0),
                  StandardMethodCodec::encodeSuccessEnvelope(EncodableValue(c.answer)))
            << narrow(c.version);
    }
}

TEST_F(ProgramTest, FileIconsAndHiddenFilesThroughTheProgram) {
    const std::wstring files = folder.file(L"files");
    CreateDirectoryW(files.c_str(), nullptr);
    // The files separate the two marks of a hidden file: a name that starts with a dot, and the
    // file attribute. The plain one and the one with umlauts have neither and must be reported as
    // visible.
    ASSERT_TRUE(writeFile(files + L"\\plain.txt", "x"));
    ASSERT_TRUE(writeFile(files + L"\\.versteckt", "x"));
    ASSERT_TRUE(writeFile(files + L"\\marked.txt", "x"));
    SetFileAttributesW((files + L"\\marked.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(writeFile(files + L"\\Gr\u00f6\u00dfe \u00c4rger.txt", "x"));
    const std::string base = narrow(files);
    struct Call {
        std::string line;
        std::vector<uint8_t> expected;  // empty: checked below
    };
    const auto hidden = [](bool value) {
        return StandardMethodCodec::encodeSuccessEnvelope(EncodableValue(value));
    };
    // The order fixes the reply index, and the checks after the loop rely on the first two entries
    // being the icon requests. A missing file and an argument that is not a text count as hidden.
    // So does a path with a null character in it, although the part before the null names a
    // visible file; it is sent as hex because an environment value ends at a null.
    const std::vector<Call> calls = {
        {"tavix_windows\tgetIconForFileType\ts\t.pdf", {}},
        {"tavix_windows\tgetIconForFileType\ts\tx.pdf", {}},
        {"tavix_windows\tgetIconForFileType\ti\t3",
         StandardMethodCodec::encodeErrorEnvelope("ICON_ERROR",
                                                  "Failed to retrieve the icon for the file type")},
        {"tavix_windows\tisFileHidden\ts\t" + base + "\\missing.txt", hidden(true)},
        {"tavix_windows\tisFileHidden\ts\t" + base + "\\.versteckt", hidden(true)},
        {"tavix_windows\tisFileHidden\ts\t" + base + "\\marked.txt", hidden(true)},
        {"tavix_windows\tisFileHidden\ts\t" + base + "\\plain.txt", hidden(false)},
        {"tavix_windows\tisFileHidden\ts\t" + base + "\\Größe Ärger.txt", hidden(false)},
        {"tavix_windows\tisFileHidden\tx\t" + hex(base + std::string("\\plain.txt\0.x", 12)),
         hidden(true)},
        {"tavix_windows\tisFileHidden\ti\t1", hidden(true)},
        {"tavix_windows\tisFileHiddenNow\ts\t" + base, {0xff}},
    };
    std::string script;
    // The newline goes between the calls only, so line i of the script belongs to calls[i] and to
    // reply i.
    for (const auto& call : calls) script += (script.empty() ? "" : "\n") + call.line;
    const Log log(folder.file(L"plugin.log"));
    Process start(program(), {},
                  {{L"CORVANTA_TEST_LOG", log.path()},
                   {L"CORVANTA_TEST_CALLS", widen(script)},
                   {L"CORVANTA_TEST_CLOSE", L"1"},
                   {L"CORVANTA_TEST_WINDOW", L"hidden"}});
    EXPECT_EQ(start.wait(), 0u);
    SetFileAttributesW((files + L"\\marked.txt").c_str(), FILE_ATTRIBUTE_NORMAL);

    for (size_t i = 0; i < calls.size(); ++i) {
        const auto reply = log.reply(int(i));
        ASSERT_TRUE(reply) << "exactly one reply to " << calls[i].line;
        // The single byte 0xff is only a mark in the table for an empty reply and is not itself
        // compared. An entry with no bytes at all, as for the icons, is merely checked for having
        // exactly one reply.
        if (calls[i].expected == std::vector<uint8_t>{0xff}) {
            EXPECT_TRUE(reply->empty()) << "an unknown method has the empty reply";
        } else if (!calls[i].expected.empty()) {
            EXPECT_EQ(*reply, calls[i].expected) << calls[i].line;
        }
    }
    const auto pdf = log.reply(0);
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf, log.reply(1)) << "a name and the bare extension give the same icon";
    const auto response = StandardMethodCodec::decodeEnvelope(pdf->data(), pdf->size());
    ASSERT_EQ(response.kind, MethodResponse::Kind::Success);
    const auto& ico = *response.value.getIf<EncodableBytes>();
    // The size is 6 bytes for the file header, 16 for the entry, 40 for the bitmap header and 8192
    // for the pixels. Those are 32 columns by 64 rows at 4 bytes, as the bitmap in an icon counts
    // the picture and its mask as one height.
    ASSERT_EQ(ico.size(), 8254u);
    // The height in the bitmap header, c0 ff ff ff, is -64, and the entry's 192 is the low byte of
    // the same number. The entry's data size 0x2028 is 8232 = 40 + 8192, and its offset 22 is 6 +
    // 16.
    const std::vector<uint8_t> head = {
        0,  0,   1, 0, 1,  0,                                               // icon file, one image
        32, 192, 0, 0, 1,  0, 32, 0, 0x28, 0x20, 0,    0,    22, 0, 0,  0,  // its entry
        40, 0,   0, 0, 32, 0, 0,  0, 0xc0, 0xff, 0xff, 0xff, 1,  0, 32, 0,  // its header
        0,  0,   0, 0, 0,  0, 0,  0, 0,    0,    0,    0,    0,  0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), ico.begin()));
    // The last 32 rows of 32 * 4 bytes, 4096 in all, are the mask half and stay zero. The picture
    // half begins after the 6 + 16 + 40 = 62 bytes of headers and must not be blank.
    EXPECT_TRUE(std::all_of(ico.end() - 4096, ico.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_FALSE(std::all_of(ico.begin() + 62, ico.begin() + 62 + 4096, [](uint8_t b) {
        return b == 0;
    })) << "the icon has pixels";
}

// The application asks for the acrylic backdrop through the program, in the bytes its facade
// sends (the stand-in encodes them with the application's own code): the window manager's answer
// comes back as true or false, and either way the window stays a normal, shown window that
// closes with 0.
TEST_F(ProgramTest, TheApplicationsAcrylicRequestsAreAnsweredAndTheWindowStaysUsable) {
    const std::vector<std::string> calls = {
        "window_effects\tsetAcrylic\tw\tCC222222",
        "window_effects\tsetAcrylic\tw\t99F0F0F0",
        "window_effects\tdisable\tw\t",
    };
    std::string script;
    for (const auto& call : calls) script += (script.empty() ? "" : "\n") + call;
    const Log log(folder.file(L"effects.log"));
    // Unlike the other scripted runs, this one is not told to hide or close its window, because
    // the window itself is examined afterwards.
    Process start(program(), {},
                  {{L"CORVANTA_TEST_LOG", log.path()}, {L"CORVANTA_TEST_CALLS", widen(script)}});
    // Waits for the end of the script, so that all the replies are in the log before they are
    // read.
    ASSERT_TRUE(log.waitFor("done"));
    for (size_t i = 0; i < calls.size(); ++i) {
        const auto reply = log.reply(int(i));
        ASSERT_TRUE(reply) << calls[i];
        const auto response = StandardMethodCodec::decodeEnvelope(reply->data(), reply->size());
        ASSERT_EQ(response.kind, MethodResponse::Kind::Success) << calls[i];
        // getIf gives a pointer, so this checks only that the answer is a bool. Both true and
        // false pass, since the window manager may refuse the effect.
        EXPECT_TRUE(response.value.getIf<bool>()) << "applied or refused: " << calls[i];
    }
    EXPECT_EQ(log.reply(2), StandardMethodCodec::encodeSuccessEnvelope(EncodableValue(true)))
        << "disabling always succeeds";
    HWND window = mainWindowOf(start.id());
    ASSERT_TRUE(window);
    EXPECT_TRUE(IsWindowVisible(window));
    // Neither style may be left on the window: together they let mouse clicks fall through to
    // whatever lies behind it.
    EXPECT_EQ(GetWindowLongW(window, GWL_EXSTYLE) & (WS_EX_LAYERED | WS_EX_TRANSPARENT), 0);
    EXPECT_EQ(closeProgram(start), 0u);
}
