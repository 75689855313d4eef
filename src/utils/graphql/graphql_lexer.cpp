/*
 * Turns GraphQL source text into tokens, one for each call of next(). next() skips ignored text,
 * notes where the token starts and picks a reader by the first character; the readers take that
 * noted position for their token. All movement goes through advance(), which keeps the offset,
 * line and column in step, and peek() yields '\0' past the end, so looking ahead needs no bounds
 * check. Any text that fits no token ends in a SyntaxError thrown by fail().
 */
#include "utils/graphql/graphql_lexer.h"

#include <vector>

#include "utils/graphql/graphql_document.h"

namespace corvanta::graphql {
namespace {

bool isNameStart(char c) {
    return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isNameContinue(char c) {
    return isNameStart(c) || isDigit(c);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isBlank(const std::string& line) {
    return line.find_first_not_of(" \t") == std::string::npos;
}

// The value of a block string: common indentation removed, blank first and last lines dropped.
std::string blockStringValue(const std::string& raw) {
    // Example: lines "", "    a", "      b" and "  " have a common indentation of 4, since the
    // blank last line does not count. Removing it and the blank outer lines leaves "a\n  b".
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i <= raw.size(); ++i) {
        // i runs up to raw.size() so that the last line is stored although no line break follows
        // it.
        if (i == raw.size() || raw[i] == '\n' || raw[i] == '\r') {
            lines.push_back(raw.substr(start, i - start));
            // Steps over the LF of a CRLF pair, which would otherwise produce an extra empty line.
            if (i + 1 < raw.size() && raw[i] == '\r' && raw[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    size_t common = std::string::npos;
    // Starts at 1 because the first line follows the opening quotes directly; its indentation is
    // neither counted nor removed.
    for (size_t i = 1; i < lines.size(); ++i) {
        const size_t indent = lines[i].find_first_not_of(" \t");
        if (indent != std::string::npos && indent < common) common = indent;
    }
    if (common != std::string::npos) {
        // A blank line may be shorter than the common indentation; erase() then just empties it.
        for (size_t i = 1; i < lines.size(); ++i) lines[i].erase(0, common);
    }
    while (!lines.empty() && isBlank(lines.front())) lines.erase(lines.begin());
    while (!lines.empty() && isBlank(lines.back())) lines.pop_back();
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        out += lines[i];
    }
    return out;
}

}  // namespace

// Reports the current reading position, which inside a string or number can lie well after the
// start of the token.
void Lexer::fail(const std::string& message) const {
    throw SyntaxError("GraphQL syntax error at " + std::to_string(line_) + ":" +
                      std::to_string(column_) + ": " + message);
}

// Stops at the end of the source, so a count that is too large does no harm. Columns count bytes,
// not characters, and a line starts after '\n', so CRLF counts once.
void Lexer::advance(size_t count) {
    for (size_t i = 0; i < count && pos_ < source_.size(); ++i) {
        if (source_[pos_] == '\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
        ++pos_;
    }
}

void Lexer::skipIgnored() {
    while (pos_ < source_.size()) {
        const char c = peek();
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',') {
            advance();
        } else if (c == '#') {
            while (pos_ < source_.size() && peek() != '\n' && peek() != '\r') advance();
        } else if (static_cast<unsigned char>(c) == 0xEF && peek(1) == '\xBB' &&
                   peek(2) == '\xBF') {
            // The bytes EF BB BF are one byte-order mark; it is skipped wherever it stands between
            // tokens, not just at the start.
            advance(3);
        } else {
            break;
        }
    }
}

// At the end of the source the token keeps its default kind, End, and further calls return End
// again.
Token Lexer::next() {
    skipIgnored();
    tokenLine_ = line_;
    tokenColumn_ = column_;
    Token token;
    token.line = line_;
    token.column = column_;
    if (pos_ >= source_.size()) return token;
    const char c = peek();
    if (std::string_view("!$&():=@[]{}|").find(c) != std::string_view::npos) {
        token.kind = Token::Kind::Punctuator;
        token.value = std::string(1, c);
        advance();
        return token;
    }
    if (c == '.') {
        if (peek(1) == '.' && peek(2) == '.') {
            token.kind = Token::Kind::Spread;
            token.value = "...";
            advance(3);
            return token;
        }
        fail("unexpected \".\"");
    }
    // Keywords such as "query" or "on" are plain Name tokens here; the parser gives them meaning
    // by their position.
    if (isNameStart(c)) {
        const size_t start = pos_;
        while (pos_ < source_.size() && isNameContinue(peek())) advance();
        token.kind = Token::Kind::Name;
        token.value = std::string(source_.substr(start, pos_ - start));
        return token;
    }
    if (c == '-' || isDigit(c)) return readNumber();
    if (c == '"') {
        // An empty string "" has no third quote and so goes to readString().
        if (peek(1) == '"' && peek(2) == '"') return readBlockString();
        return readString();
    }
    fail(std::string("unexpected character \"") + c + "\"");
}

// Checks the form but converts nothing: "-0.5e3" becomes a Float token with exactly that text, so
// no precision is lost. "007", "1." and "1e" are rejected.
Token Lexer::readNumber() {
    Token token;
    token.line = tokenLine_;
    token.column = tokenColumn_;
    token.kind = Token::Kind::Int;
    const size_t start = pos_;
    if (peek() == '-') advance();
    if (peek() == '0') {
        advance();
        if (isDigit(peek())) fail("invalid number, unexpected digit after 0");
    } else if (isDigit(peek())) {
        while (isDigit(peek())) advance();
    } else {
        fail("invalid number");
    }
    if (peek() == '.') {
        token.kind = Token::Kind::Float;
        advance();
        if (!isDigit(peek())) fail("invalid number, expected digit");
        while (isDigit(peek())) advance();
    }
    if (peek() == 'e' || peek() == 'E') {
        token.kind = Token::Kind::Float;
        advance();
        if (peek() == '+' || peek() == '-') advance();
        if (!isDigit(peek())) fail("invalid number, expected digit");
        while (isDigit(peek())) advance();
    }
    // Without this check "3px" would be split into the number 3 and the name px, and "1.2.3" would
    // fail later with a less fitting message.
    if (peek() == '.' || isNameStart(peek())) fail("invalid number");
    token.value = std::string(source_.substr(start, pos_ - start));
    return token;
}

// Writes the code point as one to three or four bytes, with six bits in each byte after the first.
// U+00E9 gives C3 A9: 0xE9 >> 6 is 3, and 0xE9 & 0x3F is 0x29.
void Lexer::appendUtf8(std::string& out, unsigned cp) const {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

Token Lexer::readString() {
    Token token;
    token.line = tokenLine_;
    token.column = tokenColumn_;
    token.kind = Token::Kind::String;
    advance();  // opening quote
    while (true) {
        // An ordinary string must close on its own line; only block strings may hold raw line
        // breaks.
        if (pos_ >= source_.size() || peek() == '\n' || peek() == '\r') fail("unterminated string");
        const char c = peek();
        if (c == '"') {
            advance();
            return token;
        }
        if (c != '\\') {
            // Copying byte by byte keeps UTF-8 text intact, since no byte of a multi-byte
            // character equals a quote or a backslash.
            token.value += c;
            advance();
            continue;
        }
        const char e = peek(1);
        // Consumes the backslash and the escape letter together, so the 'u' case starts at its
        // first hex digit.
        advance(2);
        switch (e) {
            case '"':
                token.value += '"';
                break;
            case '\\':
                token.value += '\\';
                break;
            case '/':
                token.value += '/';
                break;
            case 'b':
                token.value += '\b';
                break;
            case 'f':
                token.value += '\f';
                break;
            case 'n':
                token.value += '\n';
                break;
            case 'r':
                token.value += '\r';
                break;
            case 't':
                token.value += '\t';
                break;
            case 'u': {
                unsigned cp = 0;
                for (int i = 0; i < 4; ++i) {
                    const int h = hexValue(peek());
                    if (h < 0) fail("invalid unicode escape");
                    cp = cp * 16 + static_cast<unsigned>(h);
                    advance();
                }
                appendUtf8(token.value, cp);
                break;
            }
            default:
                fail("invalid escape sequence");
        }
    }
}

Token Lexer::readBlockString() {
    Token token;
    token.line = tokenLine_;
    token.column = tokenColumn_;
    token.kind = Token::Kind::String;
    advance(3);
    std::string raw;
    while (true) {
        if (pos_ >= source_.size()) fail("unterminated block string");
        if (peek() == '"' && peek(1) == '"' && peek(2) == '"') {
            advance(3);
            break;
        }
        // The one escape a block string knows. All four characters are taken at once, or the three
        // quotes would be read as the end of the string. Other backslashes stay as they are, so \n
        // remains two characters.
        if (peek() == '\\' && peek(1) == '"' && peek(2) == '"' && peek(3) == '"') {
            raw += "\"\"\"";
            advance(4);
            continue;
        }
        raw += peek();
        advance();
    }
    token.value = blockStringValue(raw);
    return token;
}

}  // namespace corvanta::graphql
