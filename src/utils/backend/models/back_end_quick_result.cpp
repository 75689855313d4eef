/*
 * Converts tag chips to and from JSON through a field table and works out the colour a chip is
 * drawn in. A colour text on the chip is tried first through parseHexColor; the tag type decides
 * when there is none or it cannot be parsed.
 */
#include "utils/backend/models/back_end_quick_result.h"

#include "utils/backend/models/backend_codecs.h"
#include "utils/logger.h"

namespace corvanta {

namespace {

using namespace backend_codecs;

using Chip = BackEndQuickResult;

// The tag type travels as a name from kTagTypes, and a name outside that list makes the read
// throw.
constexpr auto kBackEndQuickResultFields =
    table("BackEndQuickResult", field("text", &Chip::text), field("value", &Chip::value),
          field<ByName<kTagTypes>>("tagType", &Chip::tagType),
          field("customField", &Chip::customField, optional),
          field("fieldColor", &Chip::fieldColor, optional),
          field("multiTagItems", &Chip::multiTagItems, optional), field("id", &Chip::id, optional),
          field("documentType", &Chip::documentType, optional));

}  // namespace

BackEndQuickResult BackEndQuickResult::fromJson(const json& j) {
    return j.get<Chip>();
}

ordered_json BackEndQuickResult::toJson() const {
    return *this;
}

QString BackEndQuickResult::toString() const {
    return describe(kBackEndQuickResultFields, *this);
}

CORVANTA_RECORD_JSON(BackEndQuickResult, kBackEndQuickResultFields)

std::optional<quint32> parseHexColor(const QString& text) {
    QString hex = text.toUpper().remove(QLatin1Char('#'));
    // Six digits carry no alpha, so full opacity is put in front: "#1e88e5" becomes "FF1E88E5".
    // Eight digits keep their own alpha.
    if (hex.size() == 6) hex.prepend(QLatin1String("FF"));
    bool ok = false;
    // For an empty or overlong text toUInt is not called, so ok stays false and the next line
    // returns none.
    const quint32 value = hex.isEmpty() || hex.size() > 8 ? 0 : hex.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    // Zero, as from "00000000", is returned as opaque black.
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
    // Reached when tagType holds a value that matches none of the cases.
    return kTagChipColor;
}

}  // namespace corvanta
