#pragma once

// The syntax tree of an executable GraphQL document (operations and fragments), as far as the
// client needs it: parse, add `__typename`, print.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvanta::graphql {

struct Value {
    enum class Kind { Variable, Int, Float, String, Boolean, Null, Enum, List, Object };
    Kind kind = Kind::Null;
    // The variable or enum name, the number's digits, the string's value, "true" or "false".
    std::string text;
    std::vector<Value> list;
    std::vector<std::pair<std::string, Value>> fields;
};

struct Argument {
    std::string name;
    Value value;
};

struct Directive {
    std::string name;
    std::vector<Argument> arguments;
};

struct Selection;
using SelectionSet = std::vector<Selection>;

struct Selection {
    enum class Kind { Field, FragmentSpread, InlineFragment };
    Kind kind = Kind::Field;
    std::string alias;          // fields only; empty when none
    std::string name;           // field or fragment name
    std::string typeCondition;  // inline fragments only; empty when none
    std::vector<Argument> arguments;
    std::vector<Directive> directives;
    bool hasSelectionSet = false;
    SelectionSet selectionSet;
};

struct VariableDefinition {
    std::string name;
    std::string type;  // as written, e.g. "[String!]!"
    std::optional<Value> defaultValue;
    std::vector<Directive> directives;
};

struct Definition {
    enum class Kind { Operation, Fragment };
    Kind kind = Kind::Operation;
    std::string operation = "query";  // "query", "mutation" or "subscription"
    std::string name;                 // empty for an anonymous operation
    std::string typeCondition;        // fragments only
    std::vector<VariableDefinition> variables;
    std::vector<Directive> directives;
    SelectionSet selectionSet;
};

struct Document {
    std::vector<Definition> definitions;
};

// A document that does not follow the grammar; the message names line and column.
class SyntaxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses an executable document; throws SyntaxError.
Document parse(std::string_view source);

// Prints the document in the canonical layout (two-blank indent, one selection per line).
std::string print(const Document& document);

// Puts the field `__typename` first into every selection set that lacks it, except the
// top-level selection of a subscription (which must hold its one root field only).
void addTypename(Document& document);

// The kind of the first operation definition ("query", "mutation", "subscription"), empty when
// the document has none.
std::string firstOperationKind(const Document& document);

}  // namespace corvanta::graphql
