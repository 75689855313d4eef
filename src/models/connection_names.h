#pragma once

#include <QString>
#include <vector>

#include "models/tenant_info.h"

namespace corvanta {

// The name a list of connections shows for one of them: its custom name when set, else the
// account's name, else its id. Where another connection of the same list shows the same name
// (two services of one account), the service's name follows in parentheses, so that each can
// be told apart; the list shows each connection's service icon beside it.
QString connectionListName(const TenantInfo& connection, const std::vector<TenantInfo>& list);

}  // namespace corvanta
