#pragma once

#include <QMetaType>
#include <QString>
#include <optional>
#include <vector>

#include "utils/backend/models/back_end_custom_field.h"
#include "utils/backend/models/custom_field_type.h"
#include "utils/json.h"

namespace corvanta {

// The kind at a type number; numbers outside the list count as text.
AutoFormFieldType fieldTypeOf(int typeNumber);

enum class FilterOperator {
    greaterThen,
    equals,
    smallerThen,
    contains,
    between,
    notEquals,
    notContains
};
enum class CombineOperartor { orOperator, andOperator };

// One condition of a document search. Its stored and sent forms carry the operators as their
// positions in the enumerations above. An empty `keyName` or `displayValue1` stands for none.
struct BackEndFilterOperation {
    CombineOperartor combineOperator = CombineOperartor::andOperator;
    QString keyName;
    QString displayValue1;
    std::optional<FilterOperator> filterOperator = FilterOperator::equals;
    std::optional<BackEndcustomFieldResult> customField;
    QString value1;
    QString value2;
    bool operator==(const BackEndFilterOperation&) const = default;

    // Both values given (the second only for "between"), a field and an operator chosen.
    bool isValid() const;
    // The generic form: the operators as integers, the custom field's local form.
    ordered_json toJson() const;
    // The form kept inside a saved view, with the shown value.
    ordered_json toSearchRequestMap() const;
    // What a search sends: dates of date, date-time and time fields as "yyyyMMddHHmm", no field
    // and no shown value. Throws JsonFieldError for a date value that is not ISO 8601.
    ordered_json toWireJson() const;
    // Reads the stored form; an operator outside its table or a missing combine operator throws
    // JsonFieldError.
    static BackEndFilterOperation fromJson(const json& j);
    QString toString() const;
};

// One sort key of a document search.
struct BackEndOrderOperation {
    int type = 0;
    QString keyName;
    bool desc = false;
    std::optional<QString> name;
    bool operator==(const BackEndOrderOperation&) const = default;

    // {"type", "keyName", "desc", "name"}; the reader requires the first three.
    ordered_json toJson() const;
    static BackEndOrderOperation fromJson(const json& j);
    // {"type", "keyName", "desc"}: what a search sends.
    ordered_json toBackendJson() const;
    // A key on a custom field: its kind, its id as text, ascending, its name.
    static BackEndOrderOperation fromCustomField(const BackEndcustomFieldResult& field);
    QString toString() const;
};

// The operators offered for a kind, the default first; none for people fields.
std::vector<FilterOperator> filterOperatorsForCustomFieldType(AutoFormFieldType kind);
// Translated labels; none gives the empty text.
QString getFilterOperationLocal(std::optional<FilterOperator> op);
QString getCombineOperationLocal(std::optional<CombineOperartor> op);

// The kind of a condition: its field's, text without a field.
AutoFormFieldType conditionKind(const BackEndFilterOperation& condition);
// The condition after the user chose a field: the operator stays when the new kind offers it,
// else the kind's first; the values reset ("false" for a boolean field) only when the kind
// changed. A field of a kind without operators leaves the condition as it is.
BackEndFilterOperation withCustomField(const BackEndFilterOperation& condition,
                                       const BackEndcustomFieldResult& field);
// What the first value input shows: the stored value, also when it is no option of a select
// field, so that the input and the condition never disagree.
QString firstInputValue(const BackEndFilterOperation& condition);
// The options of the condition's field, with a stored value that is no option added at the end
// so that a select can show it; and the same as texts.
std::vector<BackEndCustomFieldSelectionItem> firstInputChoices(
    const BackEndFilterOperation& condition);
std::vector<QString> firstInputOptions(const BackEndFilterOperation& condition);
// The label of a sort key: its name, else its key, through the translation table.
QString orderOperationTitle(const BackEndOrderOperation& order);

}  // namespace corvanta

Q_DECLARE_METATYPE(corvanta::BackEndFilterOperation)
Q_DECLARE_METATYPE(corvanta::BackEndOrderOperation)
