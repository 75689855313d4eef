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
