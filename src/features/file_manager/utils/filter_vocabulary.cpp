/*
 * Decides which filter operators a custom field offers, rewrites a filter condition when its field
 * changes, and gives operators and sort orders their translated titles. Type numbers go through
 * one range check that turns them into an enum value, and a condition without a custom field
 * counts as text. The operator lists serve two ends: they are the choice offered, and their first
 * entry is the default when a condition moves to a field that lacks its old operator.
 */
#include "features/file_manager/utils/filter_vocabulary.h"

#include <algorithm>

#include "utils/localization.h"

namespace corvanta {

// Numbers below zero or above `people` become text, so the cast only sees numbers in that range.
// An enumerator placed after `people` would also turn into text until the bound is moved.
AutoFormFieldType fieldTypeOf(int typeNumber) {
    if (typeNumber < 0 || typeNumber > int(AutoFormFieldType::people))
        return AutoFormFieldType::string;
    return AutoFormFieldType(typeNumber);
}

// The order matters: withCustomField takes the first entry as the default, so a select field
// starts with "contains" and a text field with "equals". An empty list means the field cannot be
// filtered by.
std::vector<FilterOperator> filterOperatorsForCustomFieldType(AutoFormFieldType kind) {
    using F = FilterOperator;
    switch (kind) {
        case AutoFormFieldType::string:
            return {F::equals, F::contains, F::notEquals, F::notContains};
        case AutoFormFieldType::boolean:
        case AutoFormFieldType::librarySelection:
            return {F::equals};
        case AutoFormFieldType::integer:
        case AutoFormFieldType::doubleNumber:
        case AutoFormFieldType::date:
        case AutoFormFieldType::dateTime:
        case AutoFormFieldType::time:
            return {F::equals, F::notEquals, F::greaterThen, F::smallerThen, F::between};
        case AutoFormFieldType::select:
            return {F::contains, F::equals, F::notEquals, F::notContains};
        case AutoFormFieldType::tags:
            return {F::contains, F::notContains};
        case AutoFormFieldType::people:
            return {};
    }
    return {};
}

QString getFilterOperationLocal(std::optional<FilterOperator> op) {
    if (!op) return {};
    switch (*op) {
        case FilterOperator::between:
            return corvanta::tr("common.between");
        case FilterOperator::contains:
            return corvanta::tr("common.contains");
        case FilterOperator::equals:
            return corvanta::tr("common.equals");
        case FilterOperator::greaterThen:
            return corvanta::tr("common.greaterThen");
        case FilterOperator::smallerThen:
            return corvanta::tr("common.smallerThen");
        case FilterOperator::notEquals:
            return corvanta::tr("common.not_equals");
        case FilterOperator::notContains:
            return corvanta::tr("common.notContains");
    }
    return {};
}

QString getCombineOperationLocal(std::optional<CombineOperartor> op) {
    if (!op) return {};
    return corvanta::tr(*op == CombineOperartor::andOperator ? "common.and" : "common.or");
}

AutoFormFieldType conditionKind(const BackEndFilterOperation& condition) {
    return condition.customField ? fieldTypeOf(condition.customField->typeNumber)
                                 : AutoFormFieldType::string;
}

BackEndFilterOperation withCustomField(const BackEndFilterOperation& condition,
                                       const BackEndcustomFieldResult& field) {
    const AutoFormFieldType kind = fieldTypeOf(field.typeNumber);
    const std::vector<FilterOperator> offered = filterOperatorsForCustomFieldType(kind);
    // A field without operators, such as one of kind `people`, leaves the condition as it was.
    if (offered.empty()) return condition;
    BackEndFilterOperation next = condition;
    // An operator the new field also offers is kept. Moving "contains" from a text field to an
    // integer field gives "equals", the first one offered there.
    if (std::find(offered.begin(), offered.end(), condition.filterOperator) == offered.end())
        next.filterOperator = offered.front();
    next.keyName = field.customFieldId ? QString::number(*field.customFieldId) : QString();
    // Typed values survive only a change between fields of one kind. The old condition is asked
    // for its kind, and without a custom field that is text, so its value carries over to a text
    // field. A boolean restarts at "false" rather than blank.
    if (kind != conditionKind(condition)) {
        const QString reset =
            kind == AutoFormFieldType::boolean ? QStringLiteral("false") : QString();
        next.value1 = reset;
        next.value2 = reset;
    }
    next.customField = field;
    return next;
}

QString firstInputValue(const BackEndFilterOperation& condition) {
    return condition.value1;
}

std::vector<BackEndCustomFieldSelectionItem> firstInputChoices(
    const BackEndFilterOperation& condition) {
    std::vector<BackEndCustomFieldSelectionItem> out;
    if (condition.customField && condition.customField->dropdownItems)
        out = *condition.customField->dropdownItems;
    const bool known = std::any_of(out.begin(), out.end(),
                                   [&](const auto& item) { return item.text == condition.value1; });
    // A stored value that the field's list lacks is added at the end, so it can still be shown as
    // chosen: items "A" and "B" with the value "C" give three choices. An empty list stays empty.
    if (!out.empty() && !condition.value1.isEmpty() && !known) {
        BackEndCustomFieldSelectionItem stored;
        stored.text = condition.value1;
        out.push_back(stored);
    }
    return out;
}

std::vector<QString> firstInputOptions(const BackEndFilterOperation& condition) {
    std::vector<QString> out;
    for (const auto& item : firstInputChoices(condition)) out.push_back(item.text);
    return out;
}

QString orderOperationTitle(const BackEndOrderOperation& order) {
    return corvanta::tr(order.name ? *order.name : order.keyName);
}

}  // namespace corvanta
