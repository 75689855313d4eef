#pragma once

#include <QString>
#include <optional>

namespace corvanta {

// An earlier value of a custom field offered while typing; choosing it may also fill another
// custom field (`mappedCustomField`) with `mappedValue`.
struct BackEndTagSuggestion {
    QString value;
    std::optional<QString> mappedCustomField;
    std::optional<QString> mappedValue;

    bool operator==(const BackEndTagSuggestion&) const = default;
    QString toString() const { return value; }
};

}  // namespace corvanta
