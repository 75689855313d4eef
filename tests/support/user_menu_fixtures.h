#pragma once

#include <optional>

#include "models/tenant_info.h"

namespace corvanta::test {

// The primary connection the user menu's tests sign in with: Ada Lovelace of connection "t1".
inline std::optional<TenantInfo> adaAsPrimary() {
    TenantInfo t;
    t.tenantId = QStringLiteral("t1");
    t.displayName = QStringLiteral("Ada Lovelace");
    t.login = QStringLiteral("ada@example.test");
    return t;
}

}  // namespace corvanta::test
