/*
 * Converts custom-field definitions, their selection items and their values between JSON and
 * records, and interprets a value's text by its field type. Separate tables describe the server's
 * keys and the local form, and the local ones also drive the text descriptions. Reading a
 * definition from the server adds sorting and, while a cache object is alive on the thread, reuse
 * of definitions already read. A value stays a string in its record; the type number of its
 * definition decides at each call how it becomes typed data or display text.
 */
#include "utils/backend/models/back_end_custom_field.h"

#include <algorithm>

#include "utils/backend/models/backend_codecs.h"
#include "utils/logger.h"

namespace corvanta {

namespace {

using namespace backend_codecs;

using Item = BackEndCustomFieldSelectionItem;
using CustomField = BackEndcustomFieldResult;
using Value = BackEndcustomFieldValueResult;

// In the local form only the text is required. The server table below has it the other way round:
// order and id are required there, while the text may be missing.
constexpr auto kItemFields =
    table("BackEndCustomFieldSelectionItem", field("text", &Item::text),
          field("color", &Item::color, optional), field("order", &Item::order, optional),
          field("id", &Item::id, optional), field("info", &Item::info, optional));

constexpr auto kServerItemFields =
    table("BackEndCustomFieldSelectionItem", field<TextForm>("text", &Item::text, optional),
          field<OptionalTextForm>("color", &Item::color, optional), field("order", &Item::order),
          field("id", &Item::id), field<OptionalTextForm>("info", &Item::info, optional));

// One table serves reading, writing and describing the local form, so changing a key here also
// affects JSON written earlier.
constexpr auto kFieldFields = table(
    "BackEndcustomFieldResult", field("customFieldName", &CustomField::customFieldName),
    field("customFieldId", &CustomField::customFieldId, optional),
    field("type", &CustomField::type), field("typeNumber", &CustomField::typeNumber),
    field("tenantId", &CustomField::tenantId, optional),
    field("docLibId", &CustomField::docLibId, optional),
    field("info", &CustomField::info, optional),
    field("dropdownItems", &CustomField::dropdownItems, optional),
    field<NumberFormatByIndex>("numberDisplayFormat", &CustomField::numberDisplayFormat, optional),
    field("customNumberPattern", &CustomField::customNumberPattern, optional),
    field("decimalDigits", &CustomField::decimalDigits, optional),
    field("isTemplate", &CustomField::isTemplate, optional),
    field("isAiImageLabelingTag", &CustomField::isAiImageLabelingTag, optional),
    field<MailOption>("mailOption", &CustomField::mailOption, optional),
    field("exifKey", &CustomField::exifKey, optional),
    field("groupGuid", &CustomField::groupGuid, optional));

// The server's keys; the options are sorted by their order afterwards, and a field read from
// the server is never a template.
constexpr auto kServerFieldFields = table(
    "BackEndcustomFieldResult",
    field<TextForm>("customFieldName", &CustomField::customFieldName, optional),
    field("customFieldId", &CustomField::customFieldId),
    field<TextForm>("type", &CustomField::type, optional),
    field("customFieldTypeENumber", &CustomField::typeNumber),
    field<OptionalTextForm>("tenantId", &CustomField::tenantId, optional),
    field<OptionalTextForm>("driveId", &CustomField::docLibId, optional),
    field<OptionalTextForm>("info", &CustomField::info, optional),
    field<OptionalOf<std::vector<Item>, ServerList<Item>>>(
        "customFieldSelectionItems", &CustomField::dropdownItems, optional,
        [] { return std::optional<std::vector<Item>>(std::in_place); }),
    field<OptionalOf<NumberDisplayFormat, ServerNumberFormat>>(
        "numberDisplayFormat", &CustomField::numberDisplayFormat, optional),
    field<OptionalTextForm>("customNumberPattern", &CustomField::customNumberPattern, optional),
    field("decimalDigits", &CustomField::decimalDigits, optional),
    field("isAiImageLabelingTag", &CustomField::isAiImageLabelingTag, optional,
          [] { return std::optional<bool>(false); }),
    field<MailOption>("mailOption", &CustomField::mailOption, optional),
    field("exifKey", &CustomField::exifKey, optional));

// The local form is only written.
constexpr auto kValueFields =
    table("BackEndcustomFieldValueResult", field("value", &Value::value),
          field("documentGuid", &Value::documentGuid), field("field", &Value::field));

// The value and the document id may be missing, but the definition may not, because without its
// type number the text cannot be interpreted.
constexpr auto kServerValueFields =
    table("BackEndcustomFieldValueResult", field<TextForm>("value", &Value::value, optional),
          field<TextForm>("documentGuid", &Value::documentGuid, optional),
          field<Server<CustomField>>("customField", &Value::field));

}  // namespace

BackEndCustomFieldSelectionItem BackEndCustomFieldSelectionItem::fromBackEnd(const json& j) {
    return read<Item>(kServerItemFields, j);
}

BackEndCustomFieldSelectionItem BackEndCustomFieldSelectionItem::fromJson(const json& j) {
    return j.get<Item>();
}

ordered_json BackEndCustomFieldSelectionItem::toJson() const {
    return *this;
}

// The editor gets a number for the order even when none is set, with 0 standing in.
json BackEndCustomFieldSelectionItem::toEditorMap() const {
    return {{"text", text.toStdString()},
            {"color", color},
            {"order", order.value_or(0)},
            {"id", id},
            {"info", info}};
}

QString BackEndCustomFieldSelectionItem::toString() const {
    return describe(kItemFields, *this);
}

namespace {
// The innermost cache alive on this thread, or null when definitions are read without one.
thread_local CustomFieldReadCache* currentFieldCache = nullptr;
}  // namespace

// Caches nest like a stack: each remembers the one it replaces and the destructor puts it back.
// They must therefore be destroyed in reverse order and on the thread that made them. A lookup
// uses the innermost cache only and does not go on to the outer ones.
CustomFieldReadCache::CustomFieldReadCache() : outer_(currentFieldCache) {
    currentFieldCache = this;
}

CustomFieldReadCache::~CustomFieldReadCache() {
    currentFieldCache = outer_;
}

// With a cache active, a definition repeated across many values is parsed and sorted once and then
// copied. Without one, or when the id is not an integer, every call reads afresh.
BackEndcustomFieldResult BackEndcustomFieldResult::fromBackEnd(const json& j) {
    CustomFieldReadCache* const cache = currentFieldCache;
    std::vector<std::pair<json, BackEndcustomFieldResult>>* seen = nullptr;
    if (const auto id = j.find("customFieldId");
        cache && id != j.end() && id->is_number_integer()) {
        seen = &cache->read_[id->get<int>()];
        // The id only narrows the search; the whole JSON must be equal. Two differing definitions
        // with the same id thus get an entry each and are not mixed up.
        for (const auto& [definition, field] : *seen)
            if (definition == j) return field;
    }
    BackEndcustomFieldResult f = read<CustomField>(kServerFieldFields, j);
    // Dereferences the list unconditionally, relying on the server table's fallback of an empty
    // list. The stable sort keeps the server's sequence among equal orders: 2, 0, 2 becomes 0,
    // then the first 2, then the second.
    std::stable_sort(
        f.dropdownItems->begin(), f.dropdownItems->end(),
        [](const auto& a, const auto& b) { return a.order.value_or(0) < b.order.value_or(0); });
    f.isTemplate = false;
    // Stored only after sorting and clearing the template flag, so that a hit returns the finished
    // record.
    if (seen) seen->emplace_back(j, f);
    return f;
}

BackEndcustomFieldResult BackEndcustomFieldResult::fromJson(const json& j) {
    return j.get<CustomField>();
}

ordered_json BackEndcustomFieldResult::toJson() const {
    return *this;
}

// Flattens the definition for the editor under its own keys: docLibId goes out as "driveId", the
// items are an array even when there are none, and isExifTag is derived from the presence of an
// exif key.
json BackEndcustomFieldResult::toEditorMap() const {
    json items = json::array();
    if (dropdownItems) {
        for (const auto& i : *dropdownItems) items.push_back(i.toEditorMap());
    }
    // An unset format compares unequal, so it yields 1 just like the other formats.
    const bool dotThousands = numberDisplayFormat == NumberDisplayFormat::dotThousandsCommaDecimals;
    return {
        {"customFieldName", customFieldName.toStdString()},
        {"customFieldId", customFieldId},
        {"typeNumber", typeNumber},
        {"driveId", docLibId},
        {"info", info},
        {"dropdownItems", items},
        {"numberInputFormat", dotThousands ? 0 : 1},
        {"customNumberPattern", customNumberPattern},
        {"decimalDigits", decimalDigits},
        {"isAiImageLabelingTag", isAiImageLabelingTag},
        {"mailOption", mailOption ? json(static_cast<int>(*mailOption)) : json()},
        {"exifKey", exifKey},
        {"isExifTag", exifKey.has_value()},
    };
}

QString BackEndcustomFieldResult::toString() const {
    return describe(kFieldFields, *this);
}

BackEndcustomFieldValueResult BackEndcustomFieldValueResult::fromBackEnd(const json& j) {
    return read<Value>(kServerValueFields, j);
}

ordered_json BackEndcustomFieldValueResult::toJson() const {
    return *this;
}

QString BackEndcustomFieldValueResult::toString() const {
    return describe(kValueFields, *this);
}

// The conversions behind get<>() and "return *this" in the functions above come from here. The
// value record gets writers only, in line with its write-only local table.
CORVANTA_RECORD_JSON(BackEndCustomFieldSelectionItem, kItemFields)
CORVANTA_RECORD_JSON(BackEndcustomFieldResult, kFieldFields)
CORVANTA_RECORD_WRITERS(BackEndcustomFieldValueResult, kValueFields)

TypedValue BackEndcustomFieldValueResult::getValue() const {
    return custom_field_value::typedValue(field.typeNumber, value);
}

QString BackEndcustomFieldValueResult::getValueString() const {
    return custom_field_value::displayText(field.typeNumber, value);
}

namespace custom_field_value {

// Returns an invalid QDateTime when nothing fits, so callers must check isValid(). Text such as
// "2024-03-05 14:30" has its blank at index 10 replaced by T before parsing; a bare date has just
// ten characters, hence the size check.
QDateTime parseIsoDate(const QString& text) {
    QString t = text.trimmed();
    // ISO 8601 also allows a blank between date and time.
    if (t.size() > 10 && t[10] == QLatin1Char(' ')) t[10] = QLatin1Char('T');
    QDateTime parsed = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        // Second attempt with the date alone, which then stands for midnight local time.
        const QDate date = QDate::fromString(t, Qt::ISODate);
        if (date.isValid()) parsed = QDateTime(date, QTime(0, 0));
    }
    return parsed;
}

namespace {

// Types 4 to 6 are the date types; displayText indexes its format list by this range, so widening
// it here needs more formats there.
bool isDateType(int typeNumber) {
    return typeNumber >= 4 && typeNumber <= 6;
}

// A bad date in a list must not take the list down: the neutral value and a log line.
QDateTime parseOrLog(const QString& value) {
    const QDateTime parsed = parseIsoDate(value);
    if (!parsed.isValid())
        logger().e(QStringLiteral("Custom-field date value does not parse"), value);
    return parsed;
}

}  // namespace

// An empty or unparsable date becomes monostate, so callers can tell no date from a real one.
// Types from 0 to 10 without a rule of their own pass the text through, and numbers outside that
// range give an empty string.
TypedValue typedValue(int typeNumber, const QString& value) {
    // Case does not matter, so "True" is true; other text, the empty string included, is false.
    if (typeNumber == 1) return value.toLower() == QLatin1String("true");
    if (isDateType(typeNumber)) {
        if (value.isEmpty()) return std::monostate{};
        const QDateTime parsed = parseOrLog(value);
        if (!parsed.isValid()) return std::monostate{};
        return parsed.toLocalTime();
    }
    if (typeNumber >= 0 && typeNumber <= 10) return value;
    return QString();
}

// The counterpart of typedValue for showing a value: failures become empty text instead of
// monostate, and a boolean keeps its raw text.
QString displayText(int typeNumber, const QString& value) {
    if (isDateType(typeNumber)) {
        if (value.isEmpty()) return {};
        const QDateTime parsed = parseOrLog(value);
        if (!parsed.isValid()) return {};
        static const char* const formats[] = {"dd.MM.yyyy", "dd.MM.yyyy HH:mm", "HH:mm"};
        // Subtracting 4 maps the type to its format: 4 shows the date, 5 date and time, 6 the time
        // only, so 14:30 on 5 March 2024 under type 5 reads "05.03.2024 14:30".
        return parsed.toString(QLatin1String(formats[typeNumber - 4]));
    }
    // Type 9 has no display text, although typedValue hands out its value; this must stand before
    // the range check, which would let it through.
    if (typeNumber == 9) return {};
    if (typeNumber >= 0 && typeNumber <= 10) return value;
    return {};
}

// Works from a field's preset text, which may be absent. Absence gives monostate for the text-like
// and date types but false for type 1, and types without a case give an empty string.
TypedValue defaultValue(int typeNumber, const std::optional<QString>& defaultValue) {
    switch (typeNumber) {
        case 0:
            if (!defaultValue) return std::monostate{};
            return *defaultValue;
        case 1:
            return defaultValue && defaultValue->toLower() == QLatin1String("true");
        case 2:
        case 3:
        case 7:
        case 8:
            if (!defaultValue) return std::monostate{};
            return *defaultValue;
        case 4:
        case 5:
        case 6: {
            if (!defaultValue) return std::monostate{};
            // Parsed without the logging helper, so an unreadable preset quietly counts as no
            // default.
            const QDateTime parsed = parseIsoDate(*defaultValue);
            if (!parsed.isValid()) return std::monostate{};
            return parsed;
        }
        default:
            return QString();
    }
}

}  // namespace custom_field_value
}  // namespace corvanta
