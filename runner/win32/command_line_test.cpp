/*
 * Checks the conversion and the splitting against tables of inputs with exact results, then sends
 * one very long link through both.
 */
#include "command_line.h"

#include <gtest/gtest.h>

using corvanta::runner::collectArguments;
using corvanta::runner::toUtf8;

TEST(CommandLine, ToUtf8ConvertsWholeUtf16AndNothingElse) {
    struct Case {
        std::wstring text;
        std::string utf8;
    };
    // The last three texts hold half of a surrogate pair alone, after a letter and before a valid
    // pair; the conversion is strict, so one bad unit empties the whole text.
    const Case cases[] = {
        {L"", ""},
        {L"corvanta://sp/?a", "corvanta://sp/?a"},
        {L"Gr\u00f6\u00dfe \u00c4rger", "Größe Ärger"},
        {L"\U0001F642", "🙂"},
        {std::wstring(1, wchar_t(0xD83D)), ""},         // a high surrogate alone
        {L"a" + std::wstring(1, wchar_t(0xDE42)), ""},  // a low surrogate alone
        {std::wstring(1, wchar_t(0xDE42)) + L"\U0001F642", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(toUtf8(c.text.c_str()), c.utf8);
    EXPECT_EQ(toUtf8(nullptr), "");
}

TEST(CommandLine, SplitsByTheShellRulesAndDropsTheProgramPath) {
    struct Case {
        std::wstring commandLine;
        std::vector<std::string> arguments;
    };
    // Inside a command line the half pair empties only its own argument: x with it becomes "", and
    // y stays second.
    const std::wstring unpaired(1, wchar_t(0xD800));
    const Case cases[] = {
        {L"\"C:\\Program Files\\Corvanta\\corvanta.exe\"", {}},
        {L"\"C:\\Program Files\\Corvanta\\corvanta.exe\" "
         L"\"corvanta://smartupload?C:/Gr\u00f6\u00dfe "
         L"1.pdf\"",
         {"corvanta://smartupload?C:/Größe 1.pdf"}},
        {L"corvanta.exe a \"b c\" \"d\\\"e\" \"\"", {"a", "b c", "d\"e", ""}},
        {L"corvanta.exe x" + unpaired + L" y", {"", "y"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(collectArguments(c.commandLine.c_str()), c.arguments);
    }
    EXPECT_TRUE(collectArguments(nullptr).empty());
}

TEST(CommandLine, LongestCommandLineComesThroughWhole) {
    const std::wstring link = L"corvanta://smartupload?C:/" + std::wstring(32000, L'\u00e4');
    const auto arguments = collectArguments((L"corvanta.exe \"" + link + L"\"").c_str());
    ASSERT_EQ(arguments.size(), 1u);
    EXPECT_EQ(
        arguments[0], "corvanta://smartupload?C:/" + [] {
            std::string s;
            for (int i = 0; i < 32000; ++i) s += "ä";
            return s;
        }());
}
