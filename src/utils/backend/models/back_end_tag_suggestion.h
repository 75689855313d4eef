#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "utils/json.h"
#include "utils/record_declarations.h"

namespace corvanta {

// An earlier value of a custom field offered while typing; choosing it may also fill another
// custom field (`mappedCustomField`, its id) with `mappedValue`.
struct BackEndTagSuggestion {
    QString value;
    std::optional<int> mappedCustomField;
    std::optional<QString> mappedValue;

    static BackEndTagSuggestion fromJson(const json& j);
    ordered_json toJson() const;
    bool operator==(const BackEndTagSuggestion&) const = default;
    QString toString() const { return value; }
};
CORVANTA_RECORD_FUNCTIONS(BackEndTagSuggestion)

// One recorded change of a document's metadata. A rename or move has no `type` and a value
// "old name -> new name\nold folder -> new folder".
struct BackEndTagHistory {
    QString changedByUserUpn;
    QDateTime createdTime;
    QString documentId;
    std::optional<int> customFieldId;
    std::optional<QString> type;
    QString customFieldName;
    QString value;
    int revision = 0;
    QString changedByUser;

    static BackEndTagHistory fromJson(const json& j);
    ordered_json toJson() const;
    QString toString() const;
    bool operator==(const BackEndTagHistory&) const = default;
};
CORVANTA_RECORD_FUNCTIONS(BackEndTagHistory)

}  // namespace corvanta
