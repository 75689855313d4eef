#pragma once

#include <QString>
#include <optional>

#include "utils/json.h"

namespace corvanta {

enum class SortDirection { ascending, descending };

// A sort column: a list-view column key name ("name", "lastModified") with a direction.
struct SortColumnDetails {
    QString name;
    SortDirection sortDirection = SortDirection::ascending;
    bool operator==(const SortColumnDetails&) const = default;
};

// The stored form {"name": text, "sortDirection": "ascending" | "descending"}, shared by the
// listing state and the app settings.
struct SortColumnDetailsConverter {
    static ordered_json toJson(const std::optional<SortColumnDetails>& column);
    // Null or missing gives none; "name" must be a text (throws otherwise); a "sortDirection"
    // other than exactly "ascending", a missing one included, gives descending.
    static std::optional<SortColumnDetails> fromJson(const json& value);
};

}  // namespace corvanta
