#include "utils/graphql/graphql_document.h"

#include <gtest/gtest.h>

using namespace corvanta::graphql;

namespace {

std::string withTypename(const std::string& source) {
    Document doc = parse(source);
    addTypename(doc);
    return print(doc);
}

}  // namespace

TEST(GraphQLDocument, AddsTypenameFirstToEverySelectionSetThatLacksIt) {
    struct Case {
        const char* source;
        const char* printed;
    };
    const Case cases[] = {
        {"{ me { uPN } }", "{\n  __typename\n  me {\n    __typename\n    uPN\n  }\n}"},
        // Already present (not aliased): left alone, also at the top.
        {"query { __typename me { uPN __typename } }",
         "{\n  __typename\n  me {\n    uPN\n    __typename\n  }\n}"},
        // An aliased __typename does not count.
        {"{ me { t: __typename } }",
         "{\n  __typename\n  me {\n    __typename\n    t: __typename\n  }\n}"},
        // A subscription's top level keeps its single root field.
        {"subscription S($s: String!) { ticks(sessionSecret: $s) { value } }",
         "subscription S($s: String!) {\n  ticks(sessionSecret: $s) {\n    __typename\n    value\n"
         "  }\n}"},
        // Fragments, spreads and inline fragments.
        {"query Q { me { ...U ... on User { uPN } } } fragment U on User { externalId }",
         "query Q {\n  __typename\n  me {\n    __typename\n    ...U\n    ... on User {\n"
         "      __typename\n      uPN\n    }\n  }\n}\n\nfragment U on User {\n  __typename\n"
         "  externalId\n}"},
        // Leaf fields get nothing.
        {"mutation M($w: String!) { changeWorkspace(input: {jsonWorkspace: $w}) { "
         "workspaceConfiguration } }",
         "mutation M($w: String!) {\n  __typename\n  changeWorkspace(input: {jsonWorkspace: $w}) "
         "{\n    __typename\n    workspaceConfiguration\n  }\n}"},
    };
    for (const auto& c : cases) EXPECT_EQ(withTypename(c.source), c.printed) << c.source;
}

TEST(GraphQLDocument, PrintsWhatItParsesAndReparsesToTheSameText) {
    const std::string source = R"(
        # a comment, commas and a BOM-free source
        query Search($ids: [String!]! = ["a", "b"], $n: Int = -12, $f: Float = 1.5e3,
                     $e: Kind = ALL, $o: In = {a: null, b: [true, false]}) @live(on: true) {
          first: echo(text: "quote \" backslash \\ tab \t unicode \u00e9", number: $n,
                      list: $ids) @include(if: true) {
            args
          }
          block: echo(text: """
              first line
                indented
          """) { args }
        })";
    const std::string printed = print(parse(source));
    EXPECT_EQ(printed,
              "query Search($ids: [String!]! = [\"a\", \"b\"], $n: Int = -12, $f: Float = 1.5e3, "
              "$e: Kind = ALL, $o: In = {a: null, b: [true, false]}) @live(on: true) {\n"
              "  first: echo(text: \"quote \\\" backslash \\\\ tab \\t unicode \xC3\xA9\", "
              "number: $n, list: $ids) @include(if: true) {\n    args\n  }\n"
              "  block: echo(text: \"first line\\n  indented\") {\n    args\n  }\n}");
    EXPECT_EQ(print(parse(printed)), printed);
    EXPECT_EQ(firstOperationKind(parse("fragment F on T { a } subscription { s }")),
              "subscription");
}

TEST(GraphQLDocument, RejectsTextOutsideTheGrammarWithItsPosition) {
    const char* bad[] = {
        "",                             // no definition
        "{ me { uPN }",                 // unclosed
        "query ($a Int) { a }",         // missing colon
        "{ a(x: $) }",                  // variable without name
        "{ a(x: \"open) }",             // unterminated string
        "{ a(x: 01) }",                 // leading zero
        "{ a } %",                      // stray character
        "query Q($a: Int = $b) { a }",  // variable in a constant
        "fragment on on T { a }",
    };
    for (const char* source : bad) EXPECT_THROW(parse(source), SyntaxError) << source;
    try {
        parse("{\n  me {\n    uPN\n  ");
        FAIL();
    } catch (const SyntaxError& e) {
        EXPECT_NE(std::string(e.what()).find("4:3"), std::string::npos) << e.what();
    }
}

namespace {

std::string repeat(const std::string& part, int times) {
    std::string out;
    out.reserve(part.size() * size_t(times));
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

// `levels` selection sets, one inside the other: "{ a { a { … a } … } }".
std::string nestedSelections(int levels) {
    return repeat("{ a ", levels - 1) + "{ a" + repeat(" }", levels);
}

// A field argument whose value nests `levels` lists or objects.
std::string nestedValue(int levels, bool lists) {
    const std::string open = lists ? "[" : "{k: ";
    const std::string close = lists ? "]" : "}";
    return "{ a(x: " + repeat(open, levels) + "1" + repeat(close, levels) + ") }";
}

// A variable whose type nests `levels` lists.
std::string nestedType(int levels) {
    return "query Q($v: " + repeat("[", levels) + "Int" + repeat("]", levels) + ") { a }";
}

// Inline fragments, one inside the other.
std::string nestedInlineFragments(int levels) {
    return "{ " + repeat("... on T { ", levels) + "a" + repeat(" }", levels) + " }";
}

// `count` fragment definitions, each spreading the next: long, but never deep.
std::string fragmentChain(int count) {
    std::string out = "query Q { ...F0 }\n";
    for (int i = 0; i < count; ++i) {
        out += "fragment F" + std::to_string(i) + " on T { a";
        if (i + 1 < count) out += " ...F" + std::to_string(i + 1);
        out += " }\n";
    }
    return out;
}

}  // namespace

TEST(GraphQLDocument, RefusesDocumentsNestedBeyondTheBoundAndKeepsDeepButFairOnes) {
    struct Case {
        const char* shape;
        std::string source;
        bool accepted;
    };
    // The parser, printer and destructor recurse once per level: 30,000 levels would overflow
    // the stack if they were let through.
    const Case cases[] = {
        {"selections at the bound", nestedSelections(128), true},
        {"selections past the bound", nestedSelections(129), false},
        {"selections 30,000 deep", nestedSelections(30000), false},
        {"lists at the bound", nestedValue(127, true), true},
        {"lists 30,000 deep", nestedValue(30000, true), false},
        {"objects at the bound", nestedValue(127, false), true},
        {"objects 30,000 deep", nestedValue(30000, false), false},
        {"list type 30,000 deep", nestedType(30000), false},
        {"list type at the bound", nestedType(127), true},
        {"inline fragments 30,000 deep", nestedInlineFragments(30000), false},
        {"unclosed, 30,000 deep", repeat("{ a ", 30000), false},
        {"fragment chain of 5,000", fragmentChain(5000), true},
    };
    for (const Case& c : cases) {
        if (c.accepted) {
            Document doc;
            ASSERT_NO_THROW(doc = parse(c.source)) << c.shape;
            // What is accepted also prints, gets its `__typename`s and parses again.
            addTypename(doc);
            EXPECT_NO_THROW(parse(print(doc))) << c.shape;
        } else {
            try {
                parse(c.source);
                ADD_FAILURE() << c.shape << " was accepted";
            } catch (const SyntaxError& e) {
                EXPECT_NE(std::string(e.what()).find("nested deeper"), std::string::npos)
                    << c.shape << ": " << e.what();
            }
        }
    }
    // The depth is counted along one path, not over the whole document.
    std::string wide = "{ ";
    for (int i = 0; i < 2000; ++i) wide += "f" + std::to_string(i) + " { a { b } } ";
    wide += "}";
    EXPECT_NO_THROW(parse(wide));
}
