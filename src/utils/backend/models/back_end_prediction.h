#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "utils/json.h"
#include "utils/record_declarations.h"

namespace corvanta {

// A library proposed as the target of an upload.
struct BackEndDrivePrediction {
    QString driveId;
    QString driveName;
    double score = 0;
    // The backend's handle of the file it already read; sent back instead of the file.
    std::optional<qint64> cacheId;

    static BackEndDrivePrediction fromJson(const json& j);
    ordered_json toJson() const;
    QString toString() const;
    bool operator==(const BackEndDrivePrediction&) const = default;
};
CORVANTA_RECORD_FUNCTIONS(BackEndDrivePrediction)

// A proposed value of one custom field.
struct CustomFieldPrediction {
    int customFieldId = 0;
    QString value;
    bool isKeyValue = false;
    std::optional<QString> predictionGuid;
    bool isMappedField = false;
    std::optional<QString> libraryName;

    static CustomFieldPrediction fromJson(const json& j);
    ordered_json toJson() const;
    QString toString() const;
    bool operator==(const CustomFieldPrediction&) const = default;
};
CORVANTA_RECORD_FUNCTIONS(CustomFieldPrediction)

// A document type proposed for a file, with value proposals.
struct BackEndDocTypePrediction {
    int documentTypeId = 0;
    QString mappingId;
    qint64 extractCacheId = 0;
    std::optional<double> score;
    std::vector<CustomFieldPrediction> customFieldPredictions;
    // Predictions among the connection-wide types; the server's answer does not carry it.
    std::optional<bool> isGlobal;

    static BackEndDocTypePrediction fromJson(const json& j);
    ordered_json toJson() const;
    QString toString() const;
    bool operator==(const BackEndDocTypePrediction&) const = default;
};
CORVANTA_RECORD_FUNCTIONS(BackEndDocTypePrediction)

// The answer of a prediction: the entries that could be read, in the server's order, or why
// nothing was predicted (a failed request, a refused file). An empty list without error means
// the backend found nothing.
template <class T>
struct Predicted {
    std::vector<T> items;
    std::optional<QString> error;
    bool failed() const { return error.has_value(); }
    bool operator==(const Predicted&) const = default;
};

// Reads every element of a list answer that is a valid record; others are skipped (logged).
// A value that is no list gives none.
template <class T>
std::vector<T> readValidEntries(const json& list);

}  // namespace corvanta
