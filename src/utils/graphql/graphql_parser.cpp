/*
 * Builds a Document tree from GraphQL source by recursive descent, with one method for each
 * grammar rule. The parser holds a single token of lookahead in token_: every rule decides by
 * looking at it, and replaces it from the lexer once it is used up. Each rule starts with token_
 * on its first token and leaves it on the first token after it. The first mismatch throws a
 * SyntaxError, so callers get a whole tree or none.
 */
#include "utils/graphql/graphql_document.h"
#include "utils/graphql/graphql_lexer.h"

namespace corvanta::graphql {
namespace {

class Parser {
    // One level per selection set, list or object value and list type. The parser, the printer
    // and the tree's destructor recurse once per level, so a document nested without bound would
    // overflow the stack; the program's own documents stay below ten.
    static constexpr int kMaxDepth = 128;

    // Counts one level for as long as it lives.
    class Nested {
    public:
        // Level 128 still passes and level 129 fails. When this throws, the destructor does not
        // run and depth_ stays raised, which has no effect because parse() drops the parser along
        // with the exception.
        explicit Nested(Parser& parser) : parser_(parser) {
            if (++parser_.depth_ > kMaxDepth)
                parser_.fail("document nested deeper than " + std::to_string(kMaxDepth) +
                             " levels");
        }
        ~Nested() { --parser_.depth_; }
        // A copy would lower depth_ a second time when destroyed, so copying is ruled out.
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;

    private:
        Parser& parser_;
    };

public:
    // Loads the first token, so even the constructor can throw a SyntaxError.
    explicit Parser(std::string_view source) : lexer_(source) { token_ = lexer_.next(); }

    Document document() {
        Document doc;
        // The body runs at least once, so an empty source fails with "expected a definition, found
        // <end>" instead of giving an empty document.
        do {
            doc.definitions.push_back(definition());
        } while (token_.kind != Token::Kind::End);
        return doc;
    }

private:
    // Points at the start of the token that did not fit, while the lexer's own fail() points at
    // the character it had reached.
    [[noreturn]] void fail(const std::string& message) const {
        throw SyntaxError("GraphQL syntax error at " + std::to_string(token_.line) + ":" +
                          std::to_string(token_.column) + ": " + message);
    }
    std::string describe() const {
        return token_.kind == Token::Kind::End ? "<end>" : "\"" + token_.value + "\"";
    }
    bool peekPunct(char c) const {
        // The kind must be tested as well, since a String token with the value "{" is not a brace.
        // Punctuator values are one character long, so value[0] is the whole of it.
        return token_.kind == Token::Kind::Punctuator && token_.value[0] == c;
    }
    bool peekName(std::string_view name) const {
        return token_.kind == Token::Kind::Name && token_.value == name;
    }
    void expectPunct(char c) {
        if (!peekPunct(c)) {
            const char expected[] = {'"', c, '"', '\0'};
            fail(std::string("expected ") + expected + ", found " + describe());
        }
        token_ = lexer_.next();
    }
    bool skipPunct(char c) {
        if (!peekPunct(c)) return false;
        token_ = lexer_.next();
        return true;
    }
    // Accepts keywords too, so a field may be called "query" or "fragment".
    std::string name() {
        if (token_.kind != Token::Kind::Name) fail("expected a name, found " + describe());
        // The text has to be moved out before the next token overwrites token_.
        std::string value = std::move(token_.value);
        token_ = lexer_.next();
        return value;
    }

    Definition definition() {
        Definition def;
        // The short form "{ ... }" has no keyword, so the other members keep their defaults.
        if (peekPunct('{')) {
            def.selectionSet = selectionSet();
            return def;
        }
        if (peekName("fragment")) {
            token_ = lexer_.next();
            def.kind = Definition::Kind::Fragment;
            // A fragment named "on" could never be spread, because selection() reads "... on" as
            // the start of an inline fragment.
            if (peekName("on")) fail("unexpected \"on\"");
            def.name = name();
            if (!peekName("on")) fail("expected \"on\", found " + describe());
            token_ = lexer_.next();
            def.typeCondition = name();
            def.directives = directives(false);
            def.selectionSet = selectionSet();
            return def;
        }
        if (peekName("query") || peekName("mutation") || peekName("subscription")) {
            // Stores the keyword itself as the operation and steps past it; a name may follow, but
            // need not.
            def.operation = name();
            if (token_.kind == Token::Kind::Name) def.name = name();
            if (peekPunct('(')) def.variables = variableDefinitions();
            def.directives = directives(false);
            def.selectionSet = selectionSet();
            return def;
        }
        fail("expected a definition, found " + describe());
    }

    std::vector<VariableDefinition> variableDefinitions() {
        std::vector<VariableDefinition> out;
        expectPunct('(');
        // At least one variable is needed: "()" fails on the missing "$".
        do {
            VariableDefinition var;
            expectPunct('$');
            var.name = name();
            expectPunct(':');
            var.type = type();
            // Passing true forbids variables inside the default, so "$a: Int = $b" is an error.
            // The directives of a variable definition follow the same rule.
            if (skipPunct('=')) var.defaultValue = value(true);
            var.directives = directives(true);
            out.push_back(std::move(var));
        } while (!skipPunct(')'));
        return out;
    }

    // Returns the type as text without white space. For "[ID!]!" the inner call gives "ID!", the
    // brackets make "[ID!]", and the last "!" is added after the level has ended.
    std::string type() {
        std::string out;
        if (peekPunct('[')) {
            const Nested level(*this);
            token_ = lexer_.next();
            out = "[" + type() + "]";
            expectPunct(']');
        } else {
            out = name();
        }
        if (skipPunct('!')) out += '!';
        return out;
    }

    std::vector<Directive> directives(bool constant) {
        std::vector<Directive> out;
        while (skipPunct('@')) {
            Directive d;
            d.name = name();
            if (peekPunct('(')) d.arguments = arguments(constant);
            out.push_back(std::move(d));
        }
        return out;
    }

    std::vector<Argument> arguments(bool constant) {
        std::vector<Argument> out;
        expectPunct('(');
        // An empty "()" is an error, since name() fails on the closing bracket.
        do {
            Argument a;
            a.name = name();
            expectPunct(':');
            a.value = value(constant);
            out.push_back(std::move(a));
        } while (!skipPunct(')'));
        return out;
    }

    // With constant set, a "$" at any depth is an error, because the flag is handed on to nested
    // lists and objects.
    Value value(bool constant) {
        Value v;
        switch (token_.kind) {
            case Token::Kind::Punctuator:
                if (peekPunct('$') && !constant) {
                    token_ = lexer_.next();
                    v.kind = Value::Kind::Variable;
                    v.text = name();
                    return v;
                }
                if (peekPunct('[') || peekPunct('{')) {
                    // The level ends on return, so siblings do not add up: "[[1], [2]]" uses two
                    // levels, not three.
                    const Nested level(*this);
                    if (skipPunct('[')) {
                        // The end is tested before each element, so "[]" and, below, "{}" are
                        // valid values, unlike empty argument lists or selection sets.
                        v.kind = Value::Kind::List;
                        while (!skipPunct(']')) v.list.push_back(value(constant));
                        return v;
                    }
                    skipPunct('{');
                    v.kind = Value::Kind::Object;
                    while (!skipPunct('}')) {
                        std::string key = name();
                        expectPunct(':');
                        // Fields keep their source order, and a repeated key is stored again.
                        v.fields.emplace_back(std::move(key), value(constant));
                    }
                    return v;
                }
                break;
            case Token::Kind::Int:
            case Token::Kind::Float:
            case Token::Kind::String:
                v.kind = token_.kind == Token::Kind::Int     ? Value::Kind::Int
                         : token_.kind == Token::Kind::Float ? Value::Kind::Float
                                                             : Value::Kind::String;
                // Numbers stay as source text, which the printer writes back unchanged.
                v.text = std::move(token_.value);
                token_ = lexer_.next();
                return v;
            case Token::Kind::Name:
                // The text is kept for booleans and enums alike, as the printer writes them from
                // it.
                v.text = name();
                v.kind = v.text == "true" || v.text == "false" ? Value::Kind::Boolean
                         : v.text == "null"                    ? Value::Kind::Null
                                                               : Value::Kind::Enum;
                return v;
            default:
                break;
        }
        // Reached by every case that breaks out of the switch, such as the end of the source, a
        // stray ":" or a "$" in a constant.
        fail("unexpected " + describe());
    }

    SelectionSet selectionSet() {
        SelectionSet out;
        const Nested level(*this);
        expectPunct('{');
        // An empty "{}" fails here, because selection() finds no name.
        do {
            out.push_back(selection());
        } while (!skipPunct('}'));
        return out;
    }

    Selection selection() {
        Selection s;
        if (token_.kind == Token::Kind::Spread) {
            token_ = lexer_.next();
            // "...Parts" is a spread, while "... on User {" and "... @include(if: $x) {" are
            // inline fragments; the last has no type condition.
            if (token_.kind == Token::Kind::Name && !peekName("on")) {
                s.kind = Selection::Kind::FragmentSpread;
                s.name = name();
                s.directives = directives(false);
                return s;
            }
            s.kind = Selection::Kind::InlineFragment;
            if (peekName("on")) {
                token_ = lexer_.next();
                s.typeCondition = name();
            }
            s.directives = directives(false);
            s.hasSelectionSet = true;
            s.selectionSet = selectionSet();
            return s;
        }
        s.name = name();
        // Only the ":" shows that the first name was an alias: "small: avatar" is first read as
        // the name small, which then moves to alias and makes room for avatar.
        if (skipPunct(':')) {
            s.alias = std::move(s.name);
            s.name = name();
        }
        if (peekPunct('(')) s.arguments = arguments(false);
        s.directives = directives(false);
        if (peekPunct('{')) {
            s.hasSelectionSet = true;
            s.selectionSet = selectionSet();
        }
        return s;
    }

    Lexer lexer_;
    Token token_;
    int depth_ = 0;
};

}  // namespace

// The source has to stay alive only during this call, since tokens copy their text into strings.
Document parse(std::string_view source) {
    return Parser(source).document();
}

// Skips fragments placed before the operation, and returns an empty string when the document holds
// fragments alone.
std::string firstOperationKind(const Document& document) {
    for (const auto& def : document.definitions) {
        if (def.kind == Definition::Kind::Operation) return def.operation;
    }
    return {};
}

}  // namespace corvanta::graphql
