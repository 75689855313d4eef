/*
 * Converts tag suggestions and tag history entries to and from JSON, each through a table that
 * pairs keys with members. The fromJson and toJson members go through the JSON library's
 * conversions, which the lines at the end connect to the tables.
 */
#include "utils/backend/models/back_end_tag_suggestion.h"

#include "utils/record_fields.h"

namespace corvanta {
namespace {

using namespace fields;

constexpr auto kSuggestionFields =
    table("BackEndTagSuggestion", field("value", &BackEndTagSuggestion::value),
          field("mappedCustomField", &BackEndTagSuggestion::mappedCustomField, optional),
          field("mappedValue", &BackEndTagSuggestion::mappedValue, optional));

// "type" has to stay optional, because a rename or move is recorded without one and would
// otherwise fail to read.
constexpr auto kHistoryFields = table(
    "BackEndTagHistory", field("changedByUserUpn", &BackEndTagHistory::changedByUserUpn),
    field("createdTime", &BackEndTagHistory::createdTime),
    field("documentId", &BackEndTagHistory::documentId),
    field("customFieldId", &BackEndTagHistory::customFieldId, optional),
    field("type", &BackEndTagHistory::type, optional),
    field("customFieldName", &BackEndTagHistory::customFieldName),
    field("value", &BackEndTagHistory::value), field("revision", &BackEndTagHistory::revision),
    field("changedByUser", &BackEndTagHistory::changedByUser));

}  // namespace

BackEndTagSuggestion BackEndTagSuggestion::fromJson(const json& j) {
    return j.get<BackEndTagSuggestion>();
}

ordered_json BackEndTagSuggestion::toJson() const {
    return *this;
}

BackEndTagHistory BackEndTagHistory::fromJson(const json& j) {
    return j.get<BackEndTagHistory>();
}

ordered_json BackEndTagHistory::toJson() const {
    return *this;
}

QString BackEndTagHistory::toString() const {
    // Uses the same table as the JSON, so a field added there also shows up in this text.
    return describe(kHistoryFields, *this);
}

CORVANTA_RECORD_JSON(BackEndTagSuggestion, kSuggestionFields)
CORVANTA_RECORD_JSON(BackEndTagHistory, kHistoryFields)

}  // namespace corvanta
