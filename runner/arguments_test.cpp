/*
 * Checks that the arguments keep their order without the program path, and that null or malformed
 * text ends as an empty string.
 */
#include "arguments.h"

#include <gtest/gtest.h>

using corvanta::runner::collectArguments;
using corvanta::runner::toUtf8;

TEST(Arguments, DropsTheProgramPathAndKeepsUtf8) {
    char program[] = "/opt/corvanta/corvanta";
    char link[] = "corvanta://smartupload?C:/Größe.pdf";
    char plain[] = "--flag";
    char* argv[] = {program, link, plain};
    EXPECT_EQ(collectArguments(3, argv),
              (std::vector<std::string>{"corvanta://smartupload?C:/Größe.pdf", "--flag"}));
    // The array still holds three entries, but a count of 1 covers only the program path, so the
    // count decides.
    EXPECT_TRUE(collectArguments(1, argv).empty());
}

TEST(Arguments, InvalidTextBecomesEmpty) {
    struct Case {
        const char* text;
        std::string expected;
    };
    // Valid texts of two-byte and four-byte characters stand beside the broken ones, so a check
    // that rejects too much fails as well.
    const Case cases[] = {
        {"", ""},
        {"Übersicht", "Übersicht"},
        {"\xed\xa0\x80", ""},  // an unpaired surrogate, encoded
        {"abc\xff", ""},       // not UTF-8 at all
        {"\xc0\xaf", ""},      // overlong '/'
        {"\xf0\x9f\x99\x82", "🙂"},
    };
    for (const auto& c : cases) EXPECT_EQ(toUtf8(c.text), c.expected) << c.text;
    EXPECT_EQ(toUtf8(nullptr), "");
}
