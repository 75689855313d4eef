#include "utils/name_cleaners.h"

#include <gtest/gtest.h>

using namespace corvanta;

TEST(NameCleaners, CleanNamesAsEachRuleSays) {
    struct Case {
        const char* rule;
        QString input;
        QString expected;
    };
    const QString nul(QChar(0));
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
        {"graph", "a\"*:<>?/\\|&b", "a          b"},
        // Smart-upload names.
        {"invisible", "  Invoice  #12\r\n", "Invoice -12"},
        {"invisible",
         "a\x01\x02"
         "b",
         "ab"},
        // A control run before white space keeps its last character.
        {"invisible", "end\x01\x02 x", "end\x02 x"},
        {"invisible", "a   b\tc", "a bc"},
        // One left before white space that the cleaning takes away goes as well.
        {"invisible", "x\x01 ", "x"},
        {"invisible", "x\x01\r\ny", "xy"},
        {"invisible", "x\x01 \x01 ", "x"},
    };
    for (const Case& c : cases) {
        const QString rule = QString::fromLatin1(c.rule);
        const QString out = rule == "fs"      ? replaceSpecialCharactersFs(c.input)
                            : rule == "graph" ? replaceSpecialChars(c.input)
                                              : removeInvisibleCharsExceptSpace(c.input);
        EXPECT_EQ(out, c.expected) << c.rule << " of " << c.input.toStdString();
        // A smart-upload name is cleaned when it is planned and again when it is made.
        if (rule == "invisible") {
            EXPECT_EQ(removeInvisibleCharsExceptSpace(out), out)
                << "again: " << c.input.toStdString();
        }
    }
}

TEST(NameCleaners, SafeBaseNameKeepsHostileNamesInsideTheFolder) {
    struct Case {
        QString input;
        std::optional<QString> expected;
    };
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
        if (out) {
            EXPECT_FALSE(out->contains('/'));
            EXPECT_FALSE(out->contains('\\'));
        }
    }
}

TEST(NameCleaners, WindowsDevicesAndTrailingDotsOrBlanksAreReducedOrRefused) {
    struct Case {
        QString input;
        QString reduced;  // by every cleaner
        bool plain;       // isPlainName of the input
    };
    const Case cases[] = {
        // Device names in any case, with or without an extension, blanks before the dot too.
        {"CON", "CON_", false},
        {"con", "con_", false},
        {"Nul.txt", "Nul_.txt", false},
        {"prn.tar.gz", "prn_.tar.gz", false},
        {"AUX ", "AUX_", false},
        {"aux .txt", "aux_ .txt", false},
        {"COM1", "COM1_", false},
        {"com9.log", "com9_.log", false},
        {"LPT1", "LPT1_", false},
        {"lpt5.pdf", "lpt5_.pdf", false},
        {"COM0", "COM0_", false},
        {"LPT\u00B9", "LPT\u00B9_", false},
        // A dot or blank at the end: Windows drops it and would reach another file.
        {"report.pdf.", "report.pdf", false},
        {"report.pdf ", "report.pdf", false},
        {"report.pdf. . ", "report.pdf", false},
        {"CON.", "CON_", false},
        // Names that only look alike stay as they are.
        {"CONSOLE", "CONSOLE", true},
        {"CON_", "CON_", true},
        {"COM10", "COM10", true},
        {"LPT", "LPT", true},
        {"xcon.txt", "xcon.txt", true},
        {"report.con", "report.con", true},
        {".hidden", ".hidden", true},
        {"report.pdf", "report.pdf", true},
        {"Übersicht", "Übersicht", true},
    };
    for (const Case& c : cases) {
        const std::string name = c.input.toStdString();
        EXPECT_EQ(isPlainName(c.input), c.plain) << name;
        EXPECT_EQ(replaceSpecialCharactersFs(c.input), c.reduced) << name;
        EXPECT_EQ(replaceSpecialChars(c.input), c.reduced) << name;
        EXPECT_EQ(removeInvisibleCharsExceptSpace(c.input), c.reduced.trimmed()) << name;
        EXPECT_EQ(safeBaseName(c.input), c.reduced.trimmed()) << name;
        // What a cleaner gives is a plain name, and cleaning it again changes nothing.
        const QString once = *safeBaseName(c.input);
        EXPECT_TRUE(isPlainName(once)) << name;
        EXPECT_EQ(safeBaseName(once), once) << name;
    }
    // The entries that name no entry of their own, or another folder.
    for (const QString& bad :
         {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
          QStringLiteral("a\\b"), QStringLiteral("a") + QChar(0)})
        EXPECT_FALSE(isPlainName(bad)) << bad.toStdString();
    // The characters the Graph cleaner turns into blanks leave no blank at the end.
    EXPECT_EQ(replaceSpecialChars("\"*:<>?/\\|&"), "");
    EXPECT_EQ(replaceSpecialChars("notes?"), "notes");
    EXPECT_EQ(safeBaseName("..."), std::nullopt);
    EXPECT_EQ(safeBaseName(". ."), std::nullopt);
}
