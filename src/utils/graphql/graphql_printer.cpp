/*
 * Writes a Document tree back as GraphQL text, and can add __typename to its selection sets.
 * print() goes through the definitions, and the helpers below it append to one shared string,
 * calling each other for nested values and selections. addTypename() changes the tree in place, so
 * it has to run before print() if the added fields are to show up in the text.
 */
#include <cstdio>

#include "utils/graphql/graphql_document.h"

namespace corvanta::graphql {
namespace {

// The tree keeps only decoded text, so a block string comes out as an ordinary string with its
// line breaks written as \n.
void printString(std::string& out, const std::string& s) {
    out += '"';
    for (const char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    // The escape takes six characters and a terminating zero, so it fits.
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void printValue(std::string& out, const Value& v) {
    switch (v.kind) {
        case Value::Kind::Variable:
            out += '$' + v.text;
            break;
        case Value::Kind::String:
            printString(out, v.text);
            break;
        case Value::Kind::Null:
            out += "null";
            break;
        case Value::Kind::List:
            out += '[';
            for (size_t i = 0; i < v.list.size(); ++i) {
                if (i) out += ", ";
                printValue(out, v.list[i]);
            }
            out += ']';
            break;
        case Value::Kind::Object:
            out += '{';
            for (size_t i = 0; i < v.fields.size(); ++i) {
                if (i) out += ", ";
                out += v.fields[i].first + ": ";
                printValue(out, v.fields[i].second);
            }
            out += '}';
            break;
        // Kinds such as numbers, booleans and enums still hold their source text, so it is written
        // as it stands.
        default:
            out += v.text;
    }
}

void printArguments(std::string& out, const std::vector<Argument>& args) {
    // The parser rejects "()", so an empty list must print nothing.
    if (args.empty()) return;
    out += '(';
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) out += ", ";
        out += args[i].name + ": ";
        printValue(out, args[i].value);
    }
    out += ')';
}

void printDirectives(std::string& out, const std::vector<Directive>& directives) {
    for (const auto& d : directives) {
        // Each directive brings its own leading space, so callers add none before it and an empty
        // list leaves no gap.
        out += " @" + d.name;
        printArguments(out, d.arguments);
    }
}

void indent(std::string& out, int depth) {
    out.append(static_cast<size_t>(depth) * 2, ' ');
}

// Declared ahead because selections and selection sets call each other.
void printSelectionSet(std::string& out, const SelectionSet& set, int depth);

void printSelection(std::string& out, const Selection& s, int depth) {
    indent(out, depth);
    switch (s.kind) {
        case Selection::Kind::Field:
            if (!s.alias.empty()) out += s.alias + ": ";
            out += s.name;
            printArguments(out, s.arguments);
            break;
        case Selection::Kind::FragmentSpread:
            out += "..." + s.name;
            break;
        case Selection::Kind::InlineFragment:
            out += "...";
            if (!s.typeCondition.empty()) out += " on " + s.typeCondition;
            break;
    }
    printDirectives(out, s.directives);
    // The flag decides, not the size of the set, so a field without a set prints no braces.
    if (s.hasSelectionSet) {
        out += ' ';
        printSelectionSet(out, s.selectionSet, depth);
    }
}

// The caller has already written the text before the brace, so only the inner lines and the
// closing brace are indented. "{ a { b } }" prints as "{\n  a {\n    b\n  }\n}", with no line
// break at the end.
void printSelectionSet(std::string& out, const SelectionSet& set, int depth) {
    out += "{\n";
    for (const auto& s : set) {
        printSelection(out, s, depth + 1);
        out += '\n';
    }
    indent(out, depth);
    out += '}';
}

// An anonymous query without variables or directives is printed in the short form: "query { a }"
// loses its keyword. Anonymous mutations and subscriptions keep theirs, because the short form
// always means a query.
void printDefinition(std::string& out, const Definition& def) {
    if (def.kind == Definition::Kind::Fragment) {
        out += "fragment " + def.name + " on " + def.typeCondition;
        printDirectives(out, def.directives);
        out += ' ';
    } else if (def.operation != "query" || !def.name.empty() || !def.variables.empty() ||
               !def.directives.empty()) {
        out += def.operation;
        if (!def.name.empty()) out += ' ' + def.name;
        if (!def.variables.empty()) {
            out += '(';
            for (size_t i = 0; i < def.variables.size(); ++i) {
                const auto& var = def.variables[i];
                if (i) out += ", ";
                out += '$' + var.name + ": " + var.type;
                // The default comes before the directives, in the order in which the parser reads
                // them.
                if (var.defaultValue) {
                    out += " = ";
                    printValue(out, *var.defaultValue);
                }
                printDirectives(out, var.directives);
            }
            out += ')';
        }
        printDirectives(out, def.directives);
        out += ' ';
    }
    printSelectionSet(out, def.selectionSet, 0);
}

// An aliased field such as "t: __typename" does not count, since the answer would then have no
// "__typename" key.
bool hasTypename(const SelectionSet& set) {
    for (const auto& s : set) {
        if (s.kind == Selection::Kind::Field && s.name == "__typename" && s.alias.empty())
            return true;
    }
    return false;
}

// self says whether this set gets the field too; nested sets get it either way. A set that already
// has it is left alone, so a second run adds nothing.
void addTypenameTo(SelectionSet& set, bool self) {
    for (auto& s : set) {
        if (s.hasSelectionSet) addTypenameTo(s.selectionSet, true);
    }
    if (self && !hasTypename(set)) {
        Selection typename_;
        typename_.name = "__typename";
        // Inserting moves the elements and invalidates iterators, so it waits until the loop over
        // the set is done.
        set.insert(set.begin(), std::move(typename_));
    }
}

}  // namespace

std::string print(const Document& document) {
    std::string out;
    out.reserve(256);
    for (size_t i = 0; i < document.definitions.size(); ++i) {
        // A blank line separates definitions; none follows the last one.
        if (i) out += "\n\n";
        printDefinition(out, document.definitions[i]);
    }
    return out;
}

void addTypename(Document& document) {
    for (auto& def : document.definitions) {
        // GraphQL allows a subscription just one root field, so __typename is not added at its top
        // level, only in the sets below. Fragments are tested first, as their operation has no
        // meaning here.
        const bool topLevel =
            def.kind == Definition::Kind::Fragment || def.operation != "subscription";
        addTypenameTo(def.selectionSet, topLevel);
    }
}

}  // namespace corvanta::graphql
