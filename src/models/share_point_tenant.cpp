/*
 * Gives the tenant record its text, JSON and hash forms from a single field table, which also
 * drives reading, so what toJson writes and fromJson expects stay in step.
 */
#include "models/share_point_tenant.h"

#include "utils/record_fields.h"

namespace corvanta {
namespace {

using namespace fields;

constexpr auto kSharePointTenantFields =
    table("SharePointTenant", field("tenantId", &SharePointTenant::tenantId),
          field("displayName", &SharePointTenant::displayName),
          field("defaultDomain", &SharePointTenant::defaultDomain),
          field("upn", &SharePointTenant::upn, optional));

}  // namespace

QString SharePointTenant::toString() const {
    return describe(kSharePointTenantFields, *this);
}

ordered_json SharePointTenant::toJson() const {
    return *this;
}

SharePointTenant SharePointTenant::fromJson(const json& j) {
    // Goes through the reader generated below from the table, where upn alone is marked optional.
    return j.get<SharePointTenant>();
}

CORVANTA_RECORD_JSON(SharePointTenant, kSharePointTenantFields)

std::size_t qHash(const SharePointTenant& t, std::size_t seed) {
    return hash(kSharePointTenantFields, t, seed);
}

}  // namespace corvanta
