#pragma once

#include <QString>
#include <cstddef>
#include <optional>

#include "utils/json.h"
#include "utils/record_declarations.h"

namespace corvanta {

// A Microsoft tenant in which the signed-in user is a guest.
struct SharePointTenant {
    QString tenantId;
    QString displayName;
    QString defaultDomain;
    // The user's principal name in that tenant.
    std::optional<QString> upn;

    bool operator==(const SharePointTenant&) const = default;
    QString toString() const;
    ordered_json toJson() const;
    static SharePointTenant fromJson(const json& j);
};

CORVANTA_RECORD_FUNCTIONS(SharePointTenant)
std::size_t qHash(const SharePointTenant& tenant, std::size_t seed = 0);

}  // namespace corvanta
