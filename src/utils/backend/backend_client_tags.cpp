// Tag chips of listed documents.
#include "utils/backend/backend_client.h"
#include "utils/logger.h"

namespace corvanta {
namespace {

// Fetches custom-field values and document types in one request. Both lists repeat documentGuid,
// which getTags uses to bring them together. The spelling customFieldValuesByDocuementGuid is also
// the key getTags reads, so the two must change together.
constexpr const char* kGetFileTags = R"(
query getFileTags($documentGuids: [String!]!) {
  customFieldValuesByDocuementGuid(docGuids: $documentGuids) {
    value
    customFieldId
    documentGuid
    customField {
      customFieldName
      driveId
      type
      customFieldTypeENumber
      order
      folderGuid
      customFieldId
      tenantId
      required
      numberDisplayFormat
      mailOption
      customNumberPattern
      decimalDigits
      isExifTag
      isAiImageLabelingTag
      exifKey
      customFieldSelectionItems {
        color
        text
        id
        order
      }
    }
  }
  documentTypesByDocIds(docIds: $documentGuids) {
    documentGuid
    documentType {
      name
    }
  }
})";

// The custom-field type number of library-selection fields, whose values are not shown as
// chips.
constexpr int kLibrarySelectionType = 9;

// A list of the answer; an answer of another form fails the read.
const json& listOf(const json& value) {
    // The exception ends up in getTags, which logs it and returns the chips gathered so far.
    if (!value.is_array()) throw std::runtime_error("a list of the answer is not a list");
    return value;
}

// A value that is not a string is given as its JSON text: 7 becomes "7" and null becomes "null".
QString textOf(const json& value) {
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
}

std::vector<QString> pieces(const QString& text) {
    std::vector<QString> out;
    // Empty pieces are dropped but spaces stay: "a,, b" gives "a" and " b".
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.push_back(piece);
    return out;
}

BackEndQuickResult valueChip(const BackEndcustomFieldValueResult& value) {
    BackEndQuickResult chip;
    const QString shown = value.getValueString();
    chip.text = value.field.customFieldName + QStringLiteral(": ") + shown;
    chip.value = shown;
    chip.tagType = TagType::customField;
    chip.customField = value.field;
    if (value.field.dropdownItems) {
        for (const auto& item : *value.field.dropdownItems) {
            // Compares with the stored value, not the shown text. The first matching item gives
            // the colour; without a match the chip has none.
            if (item.text == value.value) {
                chip.fieldColor = item.color;
                break;
            }
        }
    }
    chip.multiTagItems = pieces(shown);
    return chip;
}

}  // namespace

// Maps each document id to its chips. Types are read before field values, so a document's type
// chip comes first in its list.
QCoro::Task<std::map<QString, std::vector<BackEndQuickResult>>> BackendClient::getTags(
    QStringList documentIds, std::optional<QString> tenantId) {
    std::map<QString, std::vector<BackEndQuickResult>> chips;
    try {
        json ids = json::array();
        for (const QString& id : documentIds) ids.push_back(id.toStdString());
        auto client = getClient(tenantId);
        json variables = {{"documentGuids", std::move(ids)}};
        const auto result =
            co_await runDocument(std::move(client), kGetFileTags, std::move(variables));
        // An error answer gives an empty map, whereas an exception further down keeps what was
        // already read.
        if (result.hasException()) co_return decltype(chips){};
        for (const json& entry : listOf(result.data.at("documentTypesByDocIds"))) {
            BackEndQuickResult chip;
            chip.text = chip.value = textOf(entry.at("documentType").at("name"));
            chip.tagType = TagType::documentType;
            chips[textOf(entry.at("documentGuid"))].push_back(std::move(chip));
        }
        for (const json& document : listOf(result.data.at("customFieldValuesByDocuementGuid"))) {
            // The values come as a list of lists, so each inner one must be a list as well.
            for (const json& element : listOf(document)) {
                const auto value = BackEndcustomFieldValueResult::fromBackEnd(element);
                // The entry is created before the type check, so a document with only
                // library-selection values still appears, with an empty list.
                auto& list = chips[value.documentGuid];
                if (value.field.typeNumber == kLibrarySelectionType) continue;
                list.push_back(valueChip(value));
            }
        }
    } catch (const std::exception& e) {
        logger().e(QStringLiteral("Error loading tags"), QString::fromUtf8(e.what()));
    }
    co_return chips;
}

}  // namespace corvanta
