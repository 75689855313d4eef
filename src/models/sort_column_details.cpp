/*
 * Converts a sort column to and from its JSON form through one table of fields, which also feeds
 * its text form. Reading forgives an unknown direction but not a missing name, and an optional
 * column maps to JSON null and back.
 */
#include "models/sort_column_details.h"

#include "utils/record_fields.h"

namespace corvanta {
namespace {

using namespace fields;

constexpr EnumTable<SortDirection, 2> kDirections{
    "SortDirection",
    {{{SortDirection::ascending, "ascending"}, {SortDirection::descending, "descending"}}}};

// Only the exact text "ascending" reads as ascending; anything else as descending.
struct DirectionCodec : ByName<kDirections> {
    template <class J>
    static void read(const J& v, SortDirection& out) {
        // The type check must come first, since get_ref throws on a value that is no string;
        // "Ascending", 1 and null give descending.
        out = v.is_string() && v.template get_ref<const std::string&>() == "ascending"
                  ? SortDirection::ascending
                  : SortDirection::descending;
    }
};

// A missing direction gives descending here, although a default-constructed SortColumnDetails is
// ascending.
constexpr auto kSortColumnDetailsFields =
    table("SortColumnDetails", field("name", &SortColumnDetails::name),
          field<DirectionCodec>("sortDirection", &SortColumnDetails::sortDirection, optional,
                                [] { return SortDirection::descending; }));

}  // namespace

QString SortColumnDetails::toString() const {
    return describe(kSortColumnDetailsFields, *this);
}

CORVANTA_RECORD_JSON(SortColumnDetails, kSortColumnDetailsFields)

ordered_json SortColumnDetailsConverter::toJson(const std::optional<SortColumnDetails>& column) {
    return column ? ordered_json(*column) : ordered_json(nullptr);
}

std::optional<SortColumnDetails> SortColumnDetailsConverter::fromJson(const json& value) {
    if (value.is_null()) return std::nullopt;
    return value.get<SortColumnDetails>();
}

}  // namespace corvanta
