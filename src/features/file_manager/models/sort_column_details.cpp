/*
 * Turns an optional sort column into its stored JSON and back, with JSON null standing for no
 * column both ways.
 */
#include "features/file_manager/models/sort_column_details.h"

#include "features/file_manager/models/item_json.h"

namespace corvanta {

ordered_json SortColumnDetailsConverter::toJson(const std::optional<SortColumnDetails>& column) {
    if (!column) return nullptr;
    // The ordered object keeps the keys in the order they are set here, so equal columns give the
    // same stored text.
    ordered_json j = ordered_json::object();
    j["name"] = column->name.toStdString();
    j["sortDirection"] =
        column->sortDirection == SortDirection::ascending ? "ascending" : "descending";
    return j;
}

std::optional<SortColumnDetails> SortColumnDetailsConverter::fromJson(const json& value) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_object()) itemjson::fail("sortColumnDetails", "an object");
    SortColumnDetails column;
    column.name = itemjson::reqText(value, "name");
    const auto direction = jsonValue<std::string>(value, "sortDirection");
    column.sortDirection =
        direction == "ascending" ? SortDirection::ascending : SortDirection::descending;
    return column;
}

}  // namespace corvanta
