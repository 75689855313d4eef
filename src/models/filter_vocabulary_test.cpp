/*
 * Pins down the filter vocabulary through its free functions: first the fixed tables of operators,
 * type numbers and labels, then the rules that rewrite a condition when its field changes, and
 * last what the first value input shows. The conditions come from one local builder and the fields
 * from filterField, so a table row holds just the values that matter to it. The label checks
 * compare with the translation table rather than with fixed words, so they don't depend on the
 * wording of a label.
 */
#include "models/filter_vocabulary.h"

#include <gtest/gtest.h>

#include "models/filter_test_fields.h"
#include "utils/localization.h"

using namespace corvanta;
using namespace corvanta::test;
using F = FilterOperator;
using K = AutoFormFieldType;

namespace {

// Fills combineOperator and displayValue1 with values that differ from their defaults, so a
// function that rebuilds a condition instead of changing it is caught when these two get lost. An
// omitted v2 stays empty, as for operators that take one value.
BackEndFilterOperation condition(std::optional<BackEndcustomFieldResult> f, F op, QString v1,
                                 QString v2 = {}) {
    BackEndFilterOperation c;
    c.combineOperator = CombineOperartor::orOperator;
    c.displayValue1 = "shown";
    c.customField = std::move(f);
    c.filterOperator = op;
    c.value1 = std::move(v1);
    c.value2 = std::move(v2);
    return c;
}

}  // namespace

TEST(FilterVocabulary, OperatorsAndLabels) {
    EXPECT_EQ(filterOperatorsForCustomFieldType(K::string),
              (std::vector<F>{F::equals, F::contains, F::notEquals, F::notContains}));
    // Order counts here: the first entry is the operator a condition falls back to, so text starts
    // with equals but select with contains.
    EXPECT_EQ(filterOperatorsForCustomFieldType(K::select),
              (std::vector<F>{F::contains, F::equals, F::notEquals, F::notContains}));
    EXPECT_EQ(
        filterOperatorsForCustomFieldType(K::time),
        (std::vector<F>{F::equals, F::notEquals, F::greaterThen, F::smallerThen, F::between}));
    EXPECT_EQ(filterOperatorsForCustomFieldType(K::tags),
              (std::vector<F>{F::contains, F::notContains}));
    EXPECT_EQ(filterOperatorsForCustomFieldType(K::librarySelection), (std::vector<F>{F::equals}));
    EXPECT_TRUE(filterOperatorsForCustomFieldType(K::people).empty());
    EXPECT_EQ(fieldTypeOf(8), K::tags);
    // Numbers beyond both ends of the list, 42 and -1, must fall back to text instead of failing.
    EXPECT_EQ(fieldTypeOf(42), K::string);
    EXPECT_EQ(fieldTypeOf(-1), K::string);
    EXPECT_EQ(getFilterOperationLocal(F::notEquals), corvanta::tr("common.not_equals"));
    EXPECT_EQ(getFilterOperationLocal(std::nullopt), QString());
    EXPECT_EQ(getCombineOperationLocal(CombineOperartor::andOperator), corvanta::tr("common.and"));
    EXPECT_EQ(getCombineOperationLocal(std::nullopt), QString());
    EXPECT_EQ(orderOperationTitle({0, "created", false, std::nullopt}), "created");
    EXPECT_EQ(orderOperationTitle({0, "x", false, QString("common.asc")}),
              corvanta::tr("common.asc"));
}

TEST(FilterVocabulary, ChoosingAFieldOfAnotherKind) {
    struct Case {
        const char* name;
        BackEndFilterOperation before;
        BackEndcustomFieldResult chosen;
        F op;
        QString v1, v2;
    };
    const auto text1 = filterField(1, K::string);
    // Each row starts from a condition and names the field then chosen. Going from text to date
    // loses contains, which dates don't offer, so the operator becomes equals and "a", "b" are
    // cleared. Going from date to integer keeps between, yet "1", "2" still go, because the kind
    // changed.
    const std::vector<Case> cases{
        {"text contains to date", condition(text1, F::contains, "a", "b"), filterField(2, K::date),
         F::equals, "", ""},
        {"text to text keeps", condition(text1, F::contains, "a", "b"), filterField(3, K::string),
         F::contains, "a", "b"},
        {"no field counts as text", condition(std::nullopt, F::notContains, "a"),
         filterField(3, K::string), F::notContains, "a", ""},
        {"to boolean", condition(text1, F::contains, "a", "b"), filterField(4, K::boolean),
         F::equals, "false", "false"},
        {"date between to int keeps between and clears",
         condition(filterField(2, K::date), F::between, "1", "2"), filterField(5, K::integer),
         F::between, "", ""},
        {"to select keeps notEquals", condition(text1, F::notEquals, "x"),
         filterField(6, K::select), F::notEquals, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BackEndFilterOperation after = withCustomField(c.before, c.chosen);
        EXPECT_EQ(after.filterOperator, c.op);
        EXPECT_EQ(after.value1, c.v1);
        EXPECT_EQ(after.value2, c.v2);
        // The key is the field's id as decimal text, so filterField has to give its fields an id.
        EXPECT_EQ(after.keyName, QString::number(*c.chosen.customFieldId));
        EXPECT_EQ(after.customField, c.chosen);
        EXPECT_EQ(after.combineOperator, CombineOperartor::orOperator);
        EXPECT_EQ(after.displayValue1, "shown");
    }
    // Compares whole conditions: with no operator to offer, the old field must stay along with the
    // operator and values.
    const auto before = condition(text1, F::contains, "a");
    EXPECT_EQ(withCustomField(before, filterField(9, K::people)), before)
        << "people offer no operator";
}

TEST(FilterVocabulary, ASelectShowsTheStoredValueEvenWhenItIsNoOption) {
    const auto select = filterField(7, K::select, {"Red", "Green"});
    struct Case {
        QString stored;
        std::vector<QString> options;
    };
    // "Blue" is no option and is appended after the real ones; the empty value means none and must
    // not add a blank entry.
    const std::vector<Case> cases{
        {"Green", {"Red", "Green"}},
        {"Blue", {"Red", "Green", "Blue"}},
        {"", {"Red", "Green"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        const auto cond = condition(select, F::equals, c.stored);
        EXPECT_EQ(firstInputValue(cond), c.stored) << "the input shows what the filter uses";
        EXPECT_EQ(firstInputOptions(cond), c.options);
    }
}
