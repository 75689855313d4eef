/*
 * Runs the name cleaners over tables of inputs and exact expected results. The first test picks
 * the function by the rule named in the row; the second covers safeBaseName, where nullopt stands
 * for a refused name. A new case needs just a new row.
 */
#include "features/file_manager/utils/name_cleaners.h"

#include <gtest/gtest.h>

using namespace corvanta;

TEST(NameCleaners, CleanNamesAsEachRuleSays) {
    struct Case {
        const char* rule;
        QString input;
        QString expected;
    };
    // Built from a QChar because a zero inside a plain string literal would end the text there.
    const QString nul(QChar(0));
    // The literal with \x02 is split before "b": b is a hex digit, so unsplit it would be read as
    // part of the escape.
    const Case cases[] = {
        // File-system names: the nine special characters and every control character go.
        {"fs", "a<b>c:d\"e/f\\g|h?i*", "abcdefghi"},
        {"fs", "tab\tname", "tabname"},
        {"fs", "nul" + nul + "x\x1f", "nulx"},
        {"fs", "../../etc/passwd", "....etcpasswd"},
        {"fs", "Grüße & Ärger #1.pdf", "Grüße & Ärger #1.pdf"},
        // Graph upload names: ten characters become one blank each, "#" stays.
        {"graph", "A&B:C", "A B C"},
        {"graph", "x#y", "x#y"},
        {"graph", "\"*:<>?/\\|&", "          "},
        // Smart-upload names.
        {"invisible", "  Invoice  #12\r\n", "Invoice -12"},
        {"invisible",
         "a\x01\x02"
         "b",
         "ab"},
        // A control run before white space keeps its last character.
        {"invisible", "end\x01\x02 x", "end\x02 x"},
        {"invisible", "a   b\tc", "a bc"},
    };
    for (const Case& c : cases) {
        const QString rule = QString::fromLatin1(c.rule);
        // A rule other than "fs" and "graph" falls through to the smart-upload cleaner.
        const QString out = rule == "fs"      ? replaceSpecialCharactersFs(c.input)
                            : rule == "graph" ? replaceSpecialChars(c.input)
                                              : removeInvisibleCharsExceptSpace(c.input);
        EXPECT_EQ(out, c.expected) << c.rule << " of " << c.input.toStdString();
    }
}

TEST(NameCleaners, SafeBaseNameKeepsHostileNamesInsideTheFolder) {
    struct Case {
        QString input;
        std::optional<QString> expected;
    };
    // Dots are refused only when nothing else is left: "a/../b" loses its separators and stays as
    // "a..b", while "../" shrinks to ".." and gives nullopt.
    const Case cases[] = {
        {"report.pdf", "report.pdf"},
        {"Übersicht 2024 (final).xlsx", "Übersicht 2024 (final).xlsx"},
        {"..", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"/", std::nullopt},
        {"../", std::nullopt},
        {"..\\..\\", std::nullopt},
        {"\x01\x02", std::nullopt},
        {"../../.bashrc", ".....bashrc"},
        {"....", std::nullopt},
        {"C:\\Windows\\system32\\evil.dll", "CWindowssystem32evil.dll"},
        {"/etc/passwd", "etcpasswd"},
        {"a/../b", "a..b"},
        {" spaced.txt ", "spaced.txt"},
        {".hidden", ".hidden"},
    };
    for (const Case& c : cases) {
        const auto out = safeBaseName(c.input);
        EXPECT_EQ(out, c.expected) << c.input.toStdString();
        // The separator checks apply to whatever name came back, independent of the expected text
        // in the row.
        if (out) {
            EXPECT_FALSE(out->contains('/'));
            EXPECT_FALSE(out->contains('\\'));
        }
    }
}
