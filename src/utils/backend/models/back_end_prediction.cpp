/*
 * Maps three kinds of prediction record to and from JSON through one field table each. The
 * fromJson and toJson members only start the JSON library's conversions, which the
 * CORVANTA_RECORD_JSON lines at the end tie to the tables; toString walks the same table.
 * readValidEntries builds on fromJson to read a whole list while leaving out the elements that
 * throw.
 */
#include "utils/backend/models/back_end_prediction.h"

#include <QDebug>

#include "utils/record_fields.h"

namespace corvanta {
namespace {

using namespace fields;

// The fields marked optional in these tables are the ones declared std::optional in the header.
// Keep the two in step when a field is added.
constexpr auto kDrivePredictionFields =
    table("BackEndDrivePrediction", field("driveId", &BackEndDrivePrediction::driveId),
          field("driveName", &BackEndDrivePrediction::driveName),
          field("score", &BackEndDrivePrediction::score),
          field("cacheId", &BackEndDrivePrediction::cacheId, optional));

constexpr auto kCustomFieldPredictionFields =
    table("CustomFieldPrediction", field("customFieldId", &CustomFieldPrediction::customFieldId),
          field("value", &CustomFieldPrediction::value),
          field("isKeyValue", &CustomFieldPrediction::isKeyValue),
          field("predictionGuid", &CustomFieldPrediction::predictionGuid, optional),
          field("isMappedField", &CustomFieldPrediction::isMappedField),
          field("libraryName", &CustomFieldPrediction::libraryName, optional));

constexpr auto kDocTypePredictionFields = table(
    "BackEndDocTypePrediction", field("documentTypeId", &BackEndDocTypePrediction::documentTypeId),
    field("mappingId", &BackEndDocTypePrediction::mappingId),
    field("extractCacheId", &BackEndDocTypePrediction::extractCacheId),
    field("score", &BackEndDocTypePrediction::score, optional),
    field("customFieldPredictions", &BackEndDocTypePrediction::customFieldPredictions),
    field("isGlobal", &BackEndDocTypePrediction::isGlobal, optional));

}  // namespace

BackEndDrivePrediction BackEndDrivePrediction::fromJson(const json& j) {
    return j.get<BackEndDrivePrediction>();
}
ordered_json BackEndDrivePrediction::toJson() const {
    // The return type makes this an implicit conversion of the record to ordered_json.
    return *this;
}
QString BackEndDrivePrediction::toString() const {
    return describe(kDrivePredictionFields, *this);
}

CustomFieldPrediction CustomFieldPrediction::fromJson(const json& j) {
    return j.get<CustomFieldPrediction>();
}
ordered_json CustomFieldPrediction::toJson() const {
    return *this;
}
QString CustomFieldPrediction::toString() const {
    return describe(kCustomFieldPredictionFields, *this);
}

BackEndDocTypePrediction BackEndDocTypePrediction::fromJson(const json& j) {
    return j.get<BackEndDocTypePrediction>();
}
ordered_json BackEndDocTypePrediction::toJson() const {
    return *this;
}
QString BackEndDocTypePrediction::toString() const {
    return describe(kDocTypePredictionFields, *this);
}

template <class T>
std::vector<T> readValidEntries(const json& list) {
    std::vector<T> out;
    // A range-for over a JSON object would visit its values, so a single record or an error object
    // must be turned away before the loop.
    if (!list.is_array()) return out;
    out.reserve(list.size());
    for (const json& element : list) {
        try {
            // Each element has its own try block, so a failure costs one entry. Of three elements
            // with a bad second one, the first and third are returned, and positions no longer
            // match those in the list.
            out.push_back(T::fromJson(element));
        } catch (const std::exception& e) {
            qDebug() << "Skipped a prediction that cannot be read:" << e.what();
        }
    }
    return out;
}
// The template's body is visible only in this source file, so other sources can link only against
// the types instantiated here. A new record type needs its own line.
template std::vector<BackEndDrivePrediction> readValidEntries(const json&);
template std::vector<CustomFieldPrediction> readValidEntries(const json&);
template std::vector<BackEndDocTypePrediction> readValidEntries(const json&);

CORVANTA_RECORD_JSON(BackEndDrivePrediction, kDrivePredictionFields)
CORVANTA_RECORD_JSON(CustomFieldPrediction, kCustomFieldPredictionFields)
CORVANTA_RECORD_JSON(BackEndDocTypePrediction, kDocTypePredictionFields)

}  // namespace corvanta
