#pragma once

#include <QString>
#include <optional>

#include "utils/json.h"
#include "utils/record_declarations.h"

namespace corvanta {

enum class SortDirection { ascending, descending };

// A sort column: a list-view column key name ("name", "lastModified") with a direction.
struct SortColumnDetails {
    QString name;
    SortDirection sortDirection = SortDirection::ascending;
    bool operator==(const SortColumnDetails&) const = default;
    QString toString() const;
};

// {"name": text, "sortDirection": "ascending" | "descending"}: "name" must be a text; a
// "sortDirection" other than exactly "ascending", a missing one included, reads as descending.
CORVANTA_RECORD_FUNCTIONS(SortColumnDetails)

// The stored form {"name": text, "sortDirection": "ascending" | "descending"}, shared by the
// listing state and the app settings.
struct SortColumnDetailsConverter {
    static ordered_json toJson(const std::optional<SortColumnDetails>& column);
    // Null gives none; otherwise the record's form (throws JsonFieldError when "name" is no text).
    static std::optional<SortColumnDetails> fromJson(const json& value);
};

}  // namespace corvanta
