#include "utils/backend/models/back_end_quick_result.h"

#include "utils/backend/models/record_reading.h"
#include "utils/logger.h"

namespace corvanta {

using namespace record;

BackEndQuickResult BackEndQuickResult::fromJson(const json& j) {
    BackEndQuickResult q;
    q.text = requiredString(j, "text");
    q.value = requiredString(j, "value");
    q.tagType = tagTypeFromJson(j.value("tagType", json()));
    if (j.contains("customField") && !j["customField"].is_null())
        q.customField = BackEndcustomFieldResult::fromJson(requiredObject(j, "customField"));
    q.fieldColor = optionalString(j, "fieldColor");
    if (optionalArray(j, "multiTagItems")) {
        const QStringList items = requiredStringList(j, "multiTagItems");
        q.multiTagItems = std::vector<QString>(items.begin(), items.end());
    }
    q.id = optionalInt(j, "id");
    if (j.contains("documentType") && !j["documentType"].is_null())
        q.documentType = BackEndDocumentTypeResult::fromJson(requiredObject(j, "documentType"));
    return q;
}

ordered_json BackEndQuickResult::toJson() const {
    ordered_json items;
    if (multiTagItems) {
        items = ordered_json::array();
        for (const auto& i : *multiTagItems) items.push_back(i.toStdString());
    }
    return {
        {"text", text.toStdString()},
        {"value", value.toStdString()},
        {"tagType", tagTypeText(tagType)},
        {"customField", customField ? customField->toJson() : ordered_json()},
        {"fieldColor", fieldColor},
        {"multiTagItems", items},
        {"id", id},
        {"documentType", documentType ? documentType->toJson() : ordered_json()},
    };
}

std::optional<quint32> parseHexColor(const QString& text) {
    QString hex = text.toUpper().remove(QLatin1Char('#'));
    if (hex.size() == 6) hex.prepend(QLatin1String("FF"));
    bool ok = false;
    const quint32 value = hex.isEmpty() || hex.size() > 8 ? 0 : hex.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return value == 0 ? 0xFF000000u : value;
}

quint32 BackEndQuickResult::color() const {
    if (fieldColor) {
        if (const auto parsed = parseHexColor(*fieldColor)) return *parsed;
        logger().e(QStringLiteral("Chip colour is not hexadecimal"), *fieldColor);
    }
    switch (tagType) {
        case TagType::documentType:
            return kDocumentTypeChipColor;
        case TagType::customField:
            return kCustomFieldChipColor;
        case TagType::tag:
            return kTagChipColor;
    }
    return kTagChipColor;
}

}  // namespace corvanta
