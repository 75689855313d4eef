#include "utils/backend/models/back_end_custom_field.h"

#include <algorithm>

#include "utils/backend/models/record_reading.h"
#include "utils/logger.h"

namespace corvanta {

using namespace record;

BackEndCustomFieldSelectionItem BackEndCustomFieldSelectionItem::fromBackEnd(const json& j) {
    return {textForm(j, "text").value_or(QString()), textForm(j, "color"), requiredInt(j, "order"),
            requiredInt(j, "id"), textForm(j, "info")};
}

BackEndCustomFieldSelectionItem BackEndCustomFieldSelectionItem::fromJson(const json& j) {
    return {requiredString(j, "text"), optionalString(j, "color"), optionalInt(j, "order"),
            optionalInt(j, "id"), optionalString(j, "info")};
}

ordered_json BackEndCustomFieldSelectionItem::toJson() const {
    return {{"text", text.toStdString()},
            {"color", color},
            {"order", order},
            {"id", id},
            {"info", info}};
}

json BackEndCustomFieldSelectionItem::toEditorMap() const {
    return {{"text", text.toStdString()},
            {"color", color},
            {"order", order.value_or(0)},
            {"id", id},
            {"info", info}};
}

BackEndcustomFieldResult BackEndcustomFieldResult::fromBackEnd(const json& j) {
    BackEndcustomFieldResult f;
    f.customFieldName = textForm(j, "customFieldName").value_or(QString());
    f.customFieldId = requiredInt(j, "customFieldId");
    f.type = textForm(j, "type").value_or(QString());
    f.typeNumber = requiredInt(j, "customFieldTypeENumber");
    f.tenantId = textForm(j, "tenantId");
    f.docLibId = textForm(j, "driveId");
    f.info = textForm(j, "info");
    std::vector<BackEndCustomFieldSelectionItem> items;
    for (const auto& item : listOrEmpty(j, "customFieldSelectionItems"))
        items.push_back(BackEndCustomFieldSelectionItem::fromBackEnd(item));
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return a.order.value_or(0) < b.order.value_or(0);
    });
    f.dropdownItems = std::move(items);
    f.numberDisplayFormat = numberDisplayFormatFromServer(textForm(j, "numberDisplayFormat"));
    f.customNumberPattern = textForm(j, "customNumberPattern");
    f.decimalDigits = optionalInt(j, "decimalDigits");
    f.isTemplate = false;
    f.isAiImageLabelingTag = optionalBool(j, "isAiImageLabelingTag").value_or(false);
    f.mailOption = emailOptionFromJson(j.value("mailOption", json()));
    f.exifKey = optionalString(j, "exifKey");
    return f;
}

BackEndcustomFieldResult BackEndcustomFieldResult::fromJson(const json& j) {
    BackEndcustomFieldResult f;
    f.customFieldName = requiredString(j, "customFieldName");
    f.customFieldId = optionalInt(j, "customFieldId");
    f.type = requiredString(j, "type");
    f.typeNumber = requiredInt(j, "typeNumber");
    f.tenantId = optionalString(j, "tenantId");
    f.docLibId = optionalString(j, "docLibId");
    f.info = optionalString(j, "info");
    if (const json* list = optionalArray(j, "dropdownItems")) {
        std::vector<BackEndCustomFieldSelectionItem> items;
        for (const auto& item : *list)
            items.push_back(BackEndCustomFieldSelectionItem::fromJson(item));
        f.dropdownItems = std::move(items);
    }
    f.numberDisplayFormat = numberDisplayFormatFromJson(j.value("numberDisplayFormat", json()));
    f.customNumberPattern = optionalString(j, "customNumberPattern");
    f.decimalDigits = optionalInt(j, "decimalDigits");
    f.isTemplate = optionalBool(j, "isTemplate");
    f.isAiImageLabelingTag = optionalBool(j, "isAiImageLabelingTag");
    f.mailOption = emailOptionFromJson(j.value("mailOption", json()));
    f.exifKey = optionalString(j, "exifKey");
    f.groupGuid = optionalString(j, "groupGuid");
    return f;
}

ordered_json BackEndcustomFieldResult::toJson() const {
    ordered_json items;
    if (dropdownItems) {
        items = ordered_json::array();
        for (const auto& i : *dropdownItems) items.push_back(i.toJson());
    }
    return {
        {"customFieldName", customFieldName.toStdString()},
        {"customFieldId", customFieldId},
        {"type", type.toStdString()},
        {"typeNumber", typeNumber},
        {"tenantId", tenantId},
        {"docLibId", docLibId},
        {"info", info},
        {"dropdownItems", items},
        {"numberDisplayFormat", numberDisplayFormat
                                    ? ordered_json(static_cast<int>(*numberDisplayFormat))
                                    : ordered_json()},
        {"customNumberPattern", customNumberPattern},
        {"decimalDigits", decimalDigits},
        {"isTemplate", isTemplate},
        {"isAiImageLabelingTag", isAiImageLabelingTag},
        {"mailOption", mailOption ? ordered_json(static_cast<int>(*mailOption)) : ordered_json()},
        {"exifKey", exifKey},
        {"groupGuid", groupGuid},
    };
}

json BackEndcustomFieldResult::toEditorMap() const {
    json items = json::array();
    if (dropdownItems) {
        for (const auto& i : *dropdownItems) items.push_back(i.toEditorMap());
    }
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

BackEndcustomFieldValueResult BackEndcustomFieldValueResult::fromBackEnd(const json& j) {
    return {textForm(j, "value").value_or(QString()),
            textForm(j, "documentGuid").value_or(QString()),
            BackEndcustomFieldResult::fromBackEnd(requiredObject(j, "customField"))};
}

ordered_json BackEndcustomFieldValueResult::toJson() const {
    return {{"value", value.toStdString()},
            {"documentGuid", documentGuid.toStdString()},
            {"field", field.toJson()}};
}

TypedValue BackEndcustomFieldValueResult::getValue() const {
    return custom_field_value::typedValue(field.typeNumber, value);
}

QString BackEndcustomFieldValueResult::getValueString() const {
    return custom_field_value::displayText(field.typeNumber, value);
}

namespace custom_field_value {

QDateTime parseIsoDate(const QString& text) {
    QString t = text.trimmed();
    // ISO 8601 also allows a blank between date and time.
    if (t.size() > 10 && t[10] == QLatin1Char(' ')) t[10] = QLatin1Char('T');
    QDateTime parsed = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        const QDate date = QDate::fromString(t, Qt::ISODate);
        if (date.isValid()) parsed = QDateTime(date, QTime(0, 0));
    }
    return parsed;
}

namespace {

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

TypedValue typedValue(int typeNumber, const QString& value) {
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

QString displayText(int typeNumber, const QString& value) {
    if (isDateType(typeNumber)) {
        if (value.isEmpty()) return {};
        const QDateTime parsed = parseOrLog(value);
        if (!parsed.isValid()) return {};
        static const char* const formats[] = {"dd.MM.yyyy", "dd.MM.yyyy HH:mm", "HH:mm"};
        return parsed.toString(QLatin1String(formats[typeNumber - 4]));
    }
    if (typeNumber == 9) return {};
    if (typeNumber >= 0 && typeNumber <= 10) return value;
    return {};
}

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
