#include "utils/backend/models/back_end_quick_result.h"

#include "utils/backend/models/record_reading.h"
#include "utils/logger.h"

namespace corvanta {

using namespace record;

BackEndQuickResult BackEndQuickResult::fromJson(const json& j) {
    BackEndQuickResult q;
    q.text = requiredText(j, "text");
    q.value = requiredText(j, "value");
    q.tagType = tagTypeFromJson(j.value("tagType", json()));
    if (j.contains("customField") && !j["customField"].is_null())
        q.customField = BackEndcustomFieldResult::fromJson(requiredObject(j, "customField"));
    q.fieldColor = optionalText(j, "fieldColor");
    if (j.contains("multiTagItems") && !j["multiTagItems"].is_null()) {
        std::vector<QString> items;
        for (const auto& item : requiredList(j, "multiTagItems")) {
            if (!item.is_string())
                throw RecordTypeError("type error: \"multiTagItems\" must hold texts");
            items.push_back(QString::fromStdString(item.get<std::string>()));
        }
        q.multiTagItems = std::move(items);
    }
    q.id = optionalInt(j, "id");
    if (j.contains("documentType") && !j["documentType"].is_null())
        q.documentType = BackEndDocumentTypeResult::fromJson(requiredObject(j, "documentType"));
    return q;
}

json BackEndQuickResult::toJson() const {
    json items;
    if (multiTagItems) {
        items = json::array();
        for (const auto& i : *multiTagItems) items.push_back(i.toStdString());
    }
    return {
        {"text", text.toStdString()},
        {"value", value.toStdString()},
        {"tagType", tagTypeText(tagType)},
        {"customField", customField ? customField->toJson() : json()},
        {"fieldColor", record::toJson(fieldColor)},
        {"multiTagItems", items},
        {"id", record::toJson(id)},
        {"documentType", documentType ? documentType->toJson() : json()},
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
