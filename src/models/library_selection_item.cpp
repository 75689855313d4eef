/*
 * Gives the two picker records their text, JSON and hash forms, all driven by one field table per
 * record. The member functions, the generated writers and qHash read the same table, so the forms
 * can't drift apart.
 */
#include "models/library_selection_item.h"

#include "utils/record_fields.h"

namespace corvanta {
namespace {

using namespace fields;

// A new member must be added here too: the defaulted == would compare it at once, while text, JSON
// and hash would leave it out.
constexpr auto kItemFields =
    table("LibrarySelectionItem", field("tenantId", &LibrarySelectionItem::tenantId),
          field("id1", &LibrarySelectionItem::id1), field("id2", &LibrarySelectionItem::id2),
          field("title", &LibrarySelectionItem::title),
          field("info", &LibrarySelectionItem::info, optional));

constexpr auto kChoiceFields =
    table("TenantLibraryInfo", field("isTenantItem", &TenantLibraryInfo::isTenantItem),
          field("tenantId", &TenantLibraryInfo::tenantId),
          field("docLibId", &TenantLibraryInfo::docLibId, optional));

}  // namespace

QString LibrarySelectionItem::toString() const {
    return describe(kItemFields, *this);
}

ordered_json LibrarySelectionItem::toJson() const {
    // Converts implicitly through the writer generated below from the table.
    return *this;
}

QString TenantLibraryInfo::toString() const {
    return describe(kChoiceFields, *this);
}

ordered_json TenantLibraryInfo::toJson() const {
    return *this;
}

CORVANTA_RECORD_WRITERS(LibrarySelectionItem, kItemFields)
CORVANTA_RECORD_WRITERS(TenantLibraryInfo, kChoiceFields)

std::size_t qHash(const LibrarySelectionItem& i, std::size_t seed) {
    return hash(kItemFields, i, seed);
}

std::size_t qHash(const TenantLibraryInfo& i, std::size_t seed) {
    return hash(kChoiceFields, i, seed);
}

}  // namespace corvanta
