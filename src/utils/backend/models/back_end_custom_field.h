#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "utils/backend/models/backend_enums.h"
#include "utils/json.h"
#include "utils/record_declarations.h"

namespace corvanta {

struct TenantInfo;

// A typed custom-field value: none, text, boolean or date-time.
using TypedValue = std::variant<std::monostate, QString, bool, QDateTime>;

// One option of a select or tags field.
struct BackEndCustomFieldSelectionItem {
    QString text;
    std::optional<QString> color;
    std::optional<int> order;
    std::optional<int> id;
    std::optional<QString> info;

    static BackEndCustomFieldSelectionItem fromBackEnd(const json& j);
    static BackEndCustomFieldSelectionItem fromJson(const json& j);
    ordered_json toJson() const;
    json toEditorMap() const;
    QString toString() const;
    bool operator==(const BackEndCustomFieldSelectionItem&) const = default;
};
CORVANTA_RECORD_FUNCTIONS(BackEndCustomFieldSelectionItem)

// A custom field (a tag in the screens).
struct BackEndcustomFieldResult {
    QString customFieldName;
    std::optional<int> customFieldId;
    QString type;
    int typeNumber = 0;
    std::optional<QString> tenantId;
    std::optional<QString> docLibId;
    std::optional<QString> info;
    std::optional<std::vector<BackEndCustomFieldSelectionItem>> dropdownItems;
    std::optional<NumberDisplayFormat> numberDisplayFormat;
    std::optional<QString> customNumberPattern;
    std::optional<int> decimalDigits;
    std::optional<bool> isTemplate;
    std::optional<bool> isAiImageLabelingTag;
    std::optional<EmailOption> mailOption;
    std::optional<QString> exifKey;
    std::optional<QString> groupGuid;

    static BackEndcustomFieldResult fromBackEnd(const json& j);
    static BackEndcustomFieldResult fromJson(const json& j);
    ordered_json toJson() const;
    json toEditorMap() const;
    // A new unsaved field of the given drive and connection (record_lookups.h finds the
    // connection of a drive).
    static BackEndcustomFieldResult newItem(const std::optional<QString>& driveId = std::nullopt,
                                            const std::optional<QString>& tenantId = std::nullopt);
    QString toString() const;
    bool operator==(const BackEndcustomFieldResult&) const = default;
};
CORVANTA_RECORD_FUNCTIONS(BackEndcustomFieldResult)

// While one lives, BackEndcustomFieldResult::fromBackEnd reads each distinct field once and hands
// out copies after that: an answer listing many documents repeats a field's whole definition
// with every value of it. One answer at a time, on the thread that made it.
class CustomFieldReadCache {
public:
    CustomFieldReadCache();
    ~CustomFieldReadCache();
    CustomFieldReadCache(const CustomFieldReadCache&) = delete;
    CustomFieldReadCache& operator=(const CustomFieldReadCache&) = delete;

private:
    friend struct BackEndcustomFieldResult;
    CustomFieldReadCache* outer_;
    // By field id: each definition read and what it gave.
    std::unordered_map<int, std::vector<std::pair<json, BackEndcustomFieldResult>>> read_;
};

// The value of one custom field on one document.
struct BackEndcustomFieldValueResult {
    QString value;
    QString documentGuid;
    BackEndcustomFieldResult field;

    static BackEndcustomFieldValueResult fromBackEnd(const json& j);
    ordered_json toJson() const;
    // The typed value (dates in local time); a date that does not parse gives none and a log
    // line.
    TypedValue getValue() const;
    // The display text; a date that does not parse gives the empty text and a log line.
    QString getValueString() const;
    QString toString() const;
    bool operator==(const BackEndcustomFieldValueResult&) const = default;
};
CORVANTA_WRITTEN_RECORD_FUNCTIONS(BackEndcustomFieldValueResult)

// Value rules by type number, shared with the field placement's default.
namespace custom_field_value {
// Parses an ISO 8601 date or date-time; an invalid QDateTime when it does not parse.
QDateTime parseIsoDate(const QString& text);
TypedValue typedValue(int typeNumber, const QString& value);
QString displayText(int typeNumber, const QString& value);
TypedValue defaultValue(int typeNumber, const std::optional<QString>& defaultValue);
}  // namespace custom_field_value

}  // namespace corvanta
