/*
 * Decides which operators a custom field offers, keeps a filter condition consistent when its
 * field changes, and converts conditions and sort orders to and from JSON. An editor's choice
 * passes through `withCustomField`, which adjusts operator and values to the kind of the new
 * field; `isValid` then tells whether the condition is complete. Conditions have three written
 * forms: one with the custom field, one that adds the display value, and a wire form with
 * converted dates and no custom field. Reading checks numbers before turning them into
 * enumerators.
 */
#include "models/filter_vocabulary.h"

#include <algorithm>

#include "utils/json_fields.h"
#include "utils/localization.h"

namespace corvanta {

// Unknown numbers are treated as text, so a field of an unfamiliar kind can still be filtered. The
// check relies on `people` being the last enumerator; a kind added after it would be read as text.
AutoFormFieldType fieldTypeOf(int typeNumber) {
    if (typeNumber < 0 || typeNumber > int(AutoFormFieldType::people))
        return AutoFormFieldType::string;
    return AutoFormFieldType(typeNumber);
}

// The order matters: `withCustomField` takes the first entry as default, so a selection starts
// with contains and a number with equals. An empty list means the kind cannot be filtered.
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

// No operator gives an empty text, not a placeholder.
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

// A condition without a field counts as text, so assigning it a text field is no change of kind
// and keeps its values.
AutoFormFieldType conditionKind(const BackEndFilterOperation& condition) {
    return condition.customField ? fieldTypeOf(condition.customField->typeNumber)
                                 : AutoFormFieldType::string;
}

// Returns an adjusted copy. Moving from a number field with greaterThen to a selection, for
// example, gives contains and empty values, since greaterThen is not offered there.
BackEndFilterOperation withCustomField(const BackEndFilterOperation& condition,
                                       const BackEndcustomFieldResult& field) {
    const AutoFormFieldType kind = fieldTypeOf(field.typeNumber);
    const std::vector<FilterOperator> offered = filterOperatorsForCustomFieldType(kind);
    // A people field offers no operators, so the condition keeps its previous field and values.
    if (offered.empty()) return condition;
    BackEndFilterOperation next = condition;
    // An operator the new kind also offers is kept, so switching between two number fields does
    // not lose the choice.
    if (!condition.filterOperator ||
        std::find(offered.begin(), offered.end(), *condition.filterOperator) == offered.end())
        next.filterOperator = offered.front();
    // A field without an id leaves the key empty, and `isValid` then rejects the condition.
    next.keyName = field.customFieldId ? QString::number(*field.customFieldId) : QString();
    // Has to compare with the old condition; once `next` holds the new field the kinds would
    // always agree.
    if (kind != conditionKind(condition)) {
        // A boolean starts as "false" rather than empty, because an empty first value counts as
        // incomplete.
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

// Offers the field's options, plus the stored value if it is no longer among them: options "a" and
// "b" with the value "c" give "a", "b", "c". A field without options gets an empty list even when
// a value is stored.
std::vector<BackEndCustomFieldSelectionItem> firstInputChoices(
    const BackEndFilterOperation& condition) {
    std::vector<BackEndCustomFieldSelectionItem> out;
    if (condition.customField && condition.customField->dropdownItems)
        out = *condition.customField->dropdownItems;
    const bool known = std::any_of(out.begin(), out.end(),
                                   [&](const auto& item) { return item.text == condition.value1; });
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

namespace {

// Upper limit for stored operator numbers; it has to follow if an operator is added after
// `notContains`.
constexpr int kLastFilterOperator = int(FilterOperator::notContains);

// Empty text is written as null, and `optionalText` turns null back into empty, so the round trip
// loses nothing.
ordered_json orderedTextOrNull(const QString& text) {
    return text.isEmpty() ? ordered_json(nullptr) : ordered_json(text.toStdString());
}

// An optional text of a stored row: absent and null read as empty.
QString optionalText(const json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return {};
    if (!it->is_string()) throw JsonFieldError(key, "expected a text");
    return QString::fromStdString(it->get<std::string>());
}

// A fraction, a text or a boolean is refused, not converted; a missing key fails in the same way.
int integerAt(const json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) throw JsonFieldError(key, "expected an integer");
    return it->get<int>();
}

// A condition's value of a date kind as the backend's "yyyyMMddHHmm"; the parsed value's own
// wall time, without a conversion between zones.
QString wireDate(const QString& value) {
    // Seconds are dropped: "2026-07-01T23:59:01" becomes "202607012359". A bare day counts as
    // midnight, so "2026-07-01" becomes "202607010000".
    QDateTime parsed = QDateTime::fromString(value, Qt::ISODateWithMs);
    if (!parsed.isValid()) parsed = QDateTime::fromString(value, Qt::ISODate);
    if (!parsed.isValid()) {
        const QDate day = QDate::fromString(value, Qt::ISODate);
        if (day.isValid()) parsed = QDateTime(day, QTime(0, 0));
    }
    if (!parsed.isValid())
        throw JsonFieldError("value1", "expected an ISO 8601 date: " + value.toStdString());
    return parsed.toString(QStringLiteral("yyyyMMddHHmm"));
}

bool isDateKind(const BackEndFilterOperation& row) {
    if (!row.customField) return false;
    const int t = row.customField->typeNumber;
    return t == int(AutoFormFieldType::date) || t == int(AutoFormFieldType::dateTime) ||
           t == int(AutoFormFieldType::time);
}

}  // namespace

// The second value is required for between alone; other operators are complete without it.
bool BackEndFilterOperation::isValid() const {
    if (value1.isEmpty() || keyName.isEmpty() || !filterOperator) return false;
    return *filterOperator != FilterOperator::between || !value2.isEmpty();
}

// Leaves out `displayValue1`, so a row read back from this form has none; `toSearchRequestMap`
// includes it.
ordered_json BackEndFilterOperation::toJson() const {
    ordered_json out;
    out["combineOperator"] = int(combineOperator);
    out["keyName"] = orderedTextOrNull(keyName);
    // Operators are stored by number, so reordering the enumerators would change the meaning of
    // rows already stored.
    out["filterOperator"] = filterOperator ? ordered_json(int(*filterOperator)) : ordered_json();
    out["customField"] = customField ? customField->toJson() : ordered_json();
    out["value1"] = value1.toStdString();
    out["value2"] = value2.toStdString();
    return out;
}

ordered_json BackEndFilterOperation::toSearchRequestMap() const {
    ordered_json out;
    out["combineOperator"] = int(combineOperator);
    out["keyName"] = orderedTextOrNull(keyName);
    out["filterOperator"] = filterOperator ? ordered_json(int(*filterOperator)) : ordered_json();
    out["value1"] = value1.toStdString();
    out["value2"] = value2.toStdString();
    out["displayValue1"] = orderedTextOrNull(displayValue1);
    out["customField"] = customField ? customField->toJson() : ordered_json();
    return out;
}

// A row of a date kind needs a readable first value, otherwise this throws; an empty one is not
// skipped.
ordered_json BackEndFilterOperation::toWireJson() const {
    // Works on a copy, so the condition keeps its ISO dates for further editing.
    BackEndFilterOperation row = *this;
    if (isDateKind(row)) {
        row.value1 = wireDate(row.value1);
        if (!row.value2.isEmpty()) row.value2 = wireDate(row.value2);
    }
    ordered_json out = row.toJson();
    // Removed last, because the custom field is what tells whether the values are dates.
    out.erase("customField");
    return out;
}

BackEndFilterOperation BackEndFilterOperation::fromJson(const json& j) {
    if (!j.is_object()) throw JsonFieldError("expected an object");
    BackEndFilterOperation row;
    const int combine = integerAt(j, "combineOperator");
    if (combine < 0 || combine > 1)
        throw JsonFieldError("combineOperator", "no such combine operator");
    row.combineOperator = CombineOperartor(combine);
    row.keyName = optionalText(j, "keyName");
    row.displayValue1 = optionalText(j, "displayValue1");
    // Missing or null must mean no operator, whatever a new row starts with.
    row.filterOperator.reset();
    if (const auto it = j.find("filterOperator"); it != j.end() && !it->is_null()) {
        const int op = integerAt(j, "filterOperator");
        // Checked before the cast, which would accept a number that has no enumerator.
        if (op < 0 || op > kLastFilterOperator)
            throw JsonFieldError("filterOperator", "no such filter operator");
        row.filterOperator = FilterOperator(op);
    }
    if (const auto it = j.find("customField"); it != j.end() && !it->is_null())
        row.customField = BackEndcustomFieldResult::fromJson(*it);
    row.value1 = optionalText(j, "value1");
    row.value2 = optionalText(j, "value2");
    return row;
}

QString BackEndFilterOperation::toString() const {
    // The texts go into one `arg` call, which replaces their places in a single pass; chained
    // calls would also replace a "%5" typed by a user into a value.
    return QStringLiteral(
               "BackEndFilterOperation(combineOperator: %1, keyName: %2, "
               "displayValue1: %3, filterOperator: %4, customField: %5, value1: %6, "
               "value2: %7)")
        .arg(int(combineOperator))
        .arg(keyName, displayValue1,
             filterOperator ? QString::number(int(*filterOperator)) : QStringLiteral("null"),
             customField ? customField->toString() : QStringLiteral("null"), value1, value2);
}

// Extends the backend form with the name, so keys common to both are defined in one place.
ordered_json BackEndOrderOperation::toJson() const {
    ordered_json out = toBackendJson();
    out["name"] = name ? ordered_json(name->toStdString()) : ordered_json();
    return out;
}

ordered_json BackEndOrderOperation::toBackendJson() const {
    ordered_json out;
    out["type"] = type;
    out["keyName"] = keyName.toStdString();
    out["desc"] = desc;
    return out;
}

// Type, key and direction are required. The name is for display, so a missing or non-text one is
// ignored instead of failing the read.
BackEndOrderOperation BackEndOrderOperation::fromJson(const json& j) {
    if (!j.is_object()) throw JsonFieldError("expected an object");
    BackEndOrderOperation order;
    order.type = integerAt(j, "type");
    const auto key = j.find("keyName");
    if (key == j.end() || !key->is_string()) throw JsonFieldError("keyName", "expected a text");
    order.keyName = QString::fromStdString(key->get<std::string>());
    const auto desc = j.find("desc");
    if (desc == j.end() || !desc->is_boolean()) throw JsonFieldError("desc", "expected a boolean");
    order.desc = desc->get<bool>();
    if (const auto it = j.find("name"); it != j.end() && it->is_string())
        order.name = QString::fromStdString(it->get<std::string>());
    return order;
}

// Starts ascending. The key is the field's id as text, so id 42 gives "42", and the field's name
// is kept for the title.
BackEndOrderOperation BackEndOrderOperation::fromCustomField(
    const BackEndcustomFieldResult& field) {
    BackEndOrderOperation order;
    order.type = field.typeNumber;
    order.keyName = field.customFieldId ? QString::number(*field.customFieldId) : QString();
    order.desc = false;
    order.name = field.customFieldName;
    return order;
}

QString BackEndOrderOperation::toString() const {
    return QStringLiteral("BackEndOrderOperation(type: %1, keyName: %2, desc: %3, name: %4)")
        .arg(type)
        .arg(keyName, desc ? QStringLiteral("true") : QStringLiteral("false"),
             name ? *name : QStringLiteral("null"));
}

// Without a name the key is looked up as the title instead.
QString orderOperationTitle(const BackEndOrderOperation& order) {
    return corvanta::tr(order.name ? *order.name : order.keyName);
}

}  // namespace corvanta
