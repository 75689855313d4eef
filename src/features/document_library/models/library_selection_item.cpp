/*
 * Turns the two selection records into text, JSON and hash values. The three forms of a record
 * cover the same fields in the same order, so a new field belongs in all of them.
 */
#include "features/document_library/models/library_selection_item.h"

#include "utils/record_text.h"

namespace corvanta {
QString LibrarySelectionItem::toString() const {
    return RecordDescription("LibrarySelectionItem")
        .add("tenantId", tenantId)
        .add("id1", id1)
        .add("id2", id2)
        .add("title", title)
        .add("info", info)
        .done();
}

ordered_json LibrarySelectionItem::toJson() const {
    // Keys keep the order in which they are set, here the same as in the text form.
    ordered_json j = ordered_json::object();
    j["tenantId"] = tenantId;
    j["id1"] = id1;
    j["id2"] = id2;
    j["title"] = title;
    j["info"] = info;
    return j;
}

QString TenantLibraryInfo::toString() const {
    return RecordDescription("TenantLibraryInfo")
        .add("isTenantItem", isTenantItem)
        .add("tenantId", tenantId)
        .add("docLibId", docLibId)
        .done();
}

ordered_json TenantLibraryInfo::toJson() const {
    ordered_json j = ordered_json::object();
    j["isTenantItem"] = isTenantItem;
    j["tenantId"] = tenantId;
    j["docLibId"] = docLibId;
    return j;
}

std::size_t qHash(const LibrarySelectionItem& i, std::size_t seed) {
    // The fields are fed in one at a time; leaving one out would only cause more collisions, never
    // unequal hashes for equal items.
    return RecordHash(seed).add(i.tenantId).add(i.id1).add(i.id2).add(i.title).add(i.info).value();
}

std::size_t qHash(const TenantLibraryInfo& i, std::size_t seed) {
    return RecordHash(seed).add(i.isTenantItem).add(i.tenantId).add(i.docLibId).value();
}

}  // namespace corvanta
