#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

#include "utils/backend/models/back_end_custom_field.h"
#include "utils/backend/models/back_end_document_type.h"
#include "utils/backend/models/backend_enums.h"
#include "utils/record_declarations.h"

namespace corvanta {

// A tag chip or a search suggestion.
struct BackEndQuickResult {
    QString text;
    QString value;
    TagType tagType = TagType::tag;
    std::optional<BackEndcustomFieldResult> customField;
    std::optional<QString> fieldColor;
    std::optional<std::vector<QString>> multiTagItems;
    std::optional<int> id;
    std::optional<BackEndDocumentTypeResult> documentType;

    static BackEndQuickResult fromJson(const json& j);
    ordered_json toJson() const;
    // The chip's colour as 32-bit ARGB. A colour text that is not hexadecimal gives the tag
    // type's colour and a log line, so that one bad chip does not break a list.
    quint32 color() const;
    QString toString() const;
    bool operator==(const BackEndQuickResult&) const = default;
};
CORVANTA_RECORD_FUNCTIONS(BackEndQuickResult)

// Chip colours by tag type.
inline constexpr quint32 kDocumentTypeChipColor = 0xFF4682B4;  // the light scheme's primary
inline constexpr quint32 kCustomFieldChipColor = 0xFF43A047;   // green 600
inline constexpr quint32 kTagChipColor = 0xFF64B5F6;           // blue 300

// Reads a hex colour text ("#1e88e5", "80FF0000"); none when it is not hexadecimal.
std::optional<quint32> parseHexColor(const QString& text);

}  // namespace corvanta
