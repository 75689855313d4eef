#pragma once

#include <string>
#include <string_view>

namespace corvanta::graphql {

struct Token {
    enum class Kind { End, Punctuator, Spread, Name, Int, Float, String };
    Kind kind = Kind::End;
    std::string value;  // the punctuator, name, number or decoded string value
    int line = 1;
    int column = 1;
};

// Splits GraphQL source into tokens; skips white space, commas, comments and a byte-order mark.
class Lexer {
public:
    explicit Lexer(std::string_view source) : source_(source) {}
    // The next token; throws SyntaxError on a character or string the grammar does not allow.
    Token next();

private:
    [[noreturn]] void fail(const std::string& message) const;
    void skipIgnored();
    Token readNumber();
    Token readString();
    Token readBlockString();
    void appendUtf8(std::string& out, unsigned codePoint) const;
    char peek(size_t ahead = 0) const {
        return pos_ + ahead < source_.size() ? source_[pos_ + ahead] : '\0';
    }
    void advance(size_t count = 1);

    std::string_view source_;
    size_t pos_ = 0;
    int line_ = 1;
    int column_ = 1;
    int tokenLine_ = 1;
    int tokenColumn_ = 1;
};

}  // namespace corvanta::graphql
