/*
 * Checks the JSON writer against the JSON library: a value goes through the writer, and its text
 * is compared with the library's dump() or parsed back and compared with the expected value. The
 * cases aim at the writer's edges: surrogate pairs and lone surrogates, commas around nested and
 * empty containers, escapes at each offset of an eight-byte word, and a buffer that grows, empties
 * into a sink and passes to the next writer.
 */
#include "utils/json_text_writer.h"

#include <gtest/gtest.h>

#include <limits>

#include "utils/json.h"

using namespace corvanta;

namespace {

// Takes raw code units, so that a case can hold a lone surrogate. QString copies them, which it
// must, as the list's storage ends with the caller's expression.
QString fromUtf16(std::initializer_list<char16_t> units) {
    return QString(reinterpret_cast<const QChar*>(units.begin()), qsizetype(units.size()));
}

std::string written(const QString& text) {
    JsonTextWriter w;
    w.value(text);
    return w.take();
}

TEST(JsonTextWriter, TextsAreValidJsonOfTheSameCharacters) {
    struct Case {
        const char* name;
        QString text;
        std::string utf8;  // what the text reads back as
    };
    // 556 UTF-16 units: 300 letters, 5 for the mixed part (the emoji takes two), 250 three-byte
    // characters and a lone high surrogate. The writer asks for 556 * 6 + 2 = 3338 bytes at once,
    // so its first 64 bytes must grow.
    const QString longMixed = QString(300, QChar('a')) + QStringLiteral("\"é😀\n") +
                              QString(250, QChar(0x4E2D)) + fromUtf16({0xD83D});
    std::string longUtf8 = std::string(300, 'a') + "\"é😀\n";
    for (int i = 0; i < 250; ++i) longUtf8 += "中";
    longUtf8 += "\xEF\xBF\xBD";
    const std::vector<Case> cases = {
        {"empty", QString(), ""},
        {"plain", QStringLiteral("Report 2024.pdf"), "Report 2024.pdf"},
        {"quote and backslash", QStringLiteral(R"(a"b\c)"), R"(a"b\c)"},
        {"control characters", fromUtf16({0x01, '\n', '\t', '\r', 0x08, 0x0C, 0x1F, 0x7F}),
         std::string("\x01\n\t\r\b\f\x1F\x7F")},
        {"two- and three-byte forms", QStringLiteral("äßЖ中€"), "äßЖ中€"},
        {"emoji", QStringLiteral("📄 😀"), "📄 😀"},
        {"lone high surrogate at the end", fromUtf16({'a', 0xD83D}), "a\xEF\xBF\xBD"},
        {"lone low surrogate", fromUtf16({0xDE00, 'b'}),
         "\xEF\xBF\xBD"
         "b"},
        {"high surrogate before a letter", fromUtf16({0xD83D, 'c', 0xD83D, 0xDE00}),
         "\xEF\xBF\xBD"
         "c😀"},
        {"two high surrogates", fromUtf16({0xD83D, 0xD83D, 0xDE00}), "\xEF\xBF\xBD😀"},
        {"longer than the writer's chunk", longMixed, longUtf8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = written(c.text);
        auto parsed = parseJson(text);
        ASSERT_TRUE(parsed) << text;
        ASSERT_TRUE(parsed->is_string());
        EXPECT_EQ(parsed->get<std::string>(), c.utf8);
        // Cases with a lone surrogate are judged only by what they parse back to.
        if (c.text.isValidUtf16()) {
            EXPECT_EQ(text, json(c.text.toStdString()).dump()) << "the JSON library's own form";
        }
    }
}

TEST(JsonTextWriter, NestedValuesKeepTheirOrderAndSeparators) {
    ordered_json tag = ordered_json::object();
    tag["text"] = "Invoice";
    tag["value"] = "inv";
    tag["multiTagItems"] = ordered_json::array({1, "x", nullptr});
    JsonTextWriter w(16);
    w.beginObject();
    w.key("z").value(QStringLiteral("first"));
    w.key("empty object").beginObject().endObject();
    w.key("empty list").beginArray().endArray();
    w.key("numbers").beginArray();
    w.value(0).value(std::numeric_limits<long long>::min());
    w.value(std::numeric_limits<long long>::max()).value(-7L);
    w.value(1.5).value(2.0).value(-0.25e-10);
    w.endArray();
    w.key("flags").beginArray().value(true).value(false).null().endArray();
    w.key("tag").value(tag);
    // A plain json object sorts its keys, so "a" is printed before "b" here, while members written
    // through key() keep the order of the calls.
    w.key("tree").value(json{{"b", 1}, {"a", {1, 2}}});
    w.key("lists").beginArray();
    w.beginArray().value("x").endArray();
    w.beginObject().key("k\"ey\n").value("v").endObject();
    w.endArray();
    w.key("utf8").value(std::string_view("é\"\x01"));
    w.endObject();

    ordered_json expected = ordered_json::object();
    expected["z"] = "first";
    expected["empty object"] = ordered_json::object();
    expected["empty list"] = ordered_json::array();
    expected["numbers"] =
        ordered_json::array({0, std::numeric_limits<long long>::min(),
                             std::numeric_limits<long long>::max(), -7, 1.5, 2.0, -0.25e-10});
    expected["flags"] = ordered_json::array({true, false, nullptr});
    expected["tag"] = tag;
    expected["tree"] = json{{"b", 1}, {"a", {1, 2}}};
    expected["lists"] = ordered_json::array({ordered_json::array({"x"}), {{"k\"ey\n", "v"}}});
    expected["utf8"] = "é\"\x01";
    const std::string text = w.text();
    EXPECT_EQ(text, expected.dump());
    const auto parsed = ordered_json::parse(text);
    EXPECT_EQ(parsed, expected);
    // Index 5 is the 2.0. Its shortest form is "2", which would read back as an integer, so the
    // writer adds ".0".
    EXPECT_TRUE(parsed["numbers"][5].is_number_float()) << "2.0 stays a floating-point number";
}

}  // namespace

// UTF-8 texts and keys are checked eight bytes at a time for characters to escape: each such
// character at every position of texts up to three words long, and bytes above 0x7F beside
// them, come out as the JSON library writes them, also when the writer must grow on the way.
TEST(JsonTextWriter, EscapesAtEveryPositionOfUtf8Texts) {
    for (const char special : {'"', '\\', '\n', '\x01', '\x1F'}) {
        for (std::size_t length = 1; length <= 24; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                std::string text(length, 'k');
                text[at] = special;
                // The word-wise check marks a match in a byte's high bit, which 0xC3 and 0xA9 have
                // set themselves, so they must come through unescaped. With the special character
                // last nothing is inserted, and the text ends on an escape.
                if (at + 1 < length) text.insert(at + 1, "\xC3\xA9");
                JsonTextWriter w(1);  // smaller than any text: every piece grows it
                w.beginObject().key(text).value(std::string_view(text)).endObject();
                const std::string expected = json{{text, text}}.dump();
                ASSERT_EQ(w.take(), expected)
                    << "special " << int(special) << " at " << at << " of " << length;
            }
        }
    }
}

// A writer that hands its text to a sink in pieces, made again with the room of the one before
// (as a store does for every large value): each writes its whole text, in the same block.
TEST(JsonTextWriter, PiecesGoToTheSinkAndTheRoomServesTheNextWriter) {
    constexpr std::size_t kPiece = 1024;
    std::string room;
    const char* block = nullptr;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        json expected = json::array();
        std::string sunk;
        int pieces = 0;
        // sunk is still empty, so the expected size is 0 and the writer starts with 64 bytes,
        // doubling up to 1024. In later rounds this stays within the capacity of the string moved
        // in.
        JsonTextWriter w(
            kPiece,
            [&](std::string_view piece) {
                // A buffer still below the piece size is doubled instead of flushed, hence the
                // bound of twice that size.
                EXPECT_LE(piece.size(), 2 * kPiece);
                sunk.append(piece);
                ++pieces;
                return true;
            },
            sunk.size(), std::move(room));
        w.beginArray();
        for (int i = 0; i < 200 * (round + 1); ++i) {
            const std::string name = "file \"" + std::to_string(i) + "\".pdf";
            w.value(std::string_view(name));
            expected.push_back(name);
        }
        w.endArray();
        // Sends the rest that filled no piece. It must come before take(): the text is then empty
        // and only the string's capacity is handed on.
        ASSERT_TRUE(w.flush());
        EXPECT_GT(pieces, 1);
        EXPECT_EQ(json::parse(sunk), expected);
        room = w.take();
        if (block) {
            EXPECT_EQ(room.data(), block) << "the room was allocated again";
        }
        block = room.data();
    }
}
