#pragma once

#include "features/permissions/permission_cubit.h"

namespace corvanta::test {

// Rights that the services never grant: a test sets what the user may do by emitting the
// permission holder's state itself.
struct NoConnectorRights : IConnectorRights {
    QCoro::Task<std::vector<std::pair<QString, bool>>> userIsOwner() override { co_return {}; }
    QCoro::Task<bool> userIsAnyAdmin() override { co_return false; }
    QCoro::Task<QStringList> getAdminTenants() override { co_return {}; }
};

}  // namespace corvanta::test
