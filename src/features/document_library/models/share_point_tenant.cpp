/*
 * Gives a guest tenant its text, JSON and hash forms and reads it back from JSON, using the same
 * four keys in both directions.
 */
#include "features/document_library/models/share_point_tenant.h"

#include "utils/json_fields.h"
#include "utils/record_text.h"

namespace corvanta {

QString SharePointTenant::toString() const {
    return RecordDescription("SharePointTenant")
        .add("tenantId", tenantId)
        .add("displayName", displayName)
        .add("defaultDomain", defaultDomain)
        .add("upn", upn)
        .done();
}

ordered_json SharePointTenant::toJson() const {
    ordered_json j = ordered_json::object();
    j["tenantId"] = tenantId;
    j["displayName"] = displayName;
    j["defaultDomain"] = defaultDomain;
    j["upn"] = upn;
    return j;
}

SharePointTenant SharePointTenant::fromJson(const json& j) {
    requireJsonObject(j, "guest tenant");
    // Filled by position, so these reads must follow the order of the struct's fields. Only upn
    // may be absent.
    return {requiredString(j, "tenantId"), requiredString(j, "displayName"),
            requiredString(j, "defaultDomain"), optionalString(j, "upn")};
}

// Must cover no field that equality ignores, or equal tenants could hash differently.
std::size_t qHash(const SharePointTenant& t, std::size_t seed) {
    return RecordHash(seed)
        .add(t.tenantId)
        .add(t.displayName)
        .add(t.defaultDomain)
        .add(t.upn)
        .value();
}

}  // namespace corvanta
