/*
 * Picks the label of a connection within its list, adding the service's name only when another
 * entry would read the same.
 */
#include "models/connection_names.h"

namespace corvanta {
namespace {

// An empty custom name counts as none.
QString plainName(const TenantInfo& connection) {
    const QString custom = connection.customName.value_or(QString());
    if (!custom.isEmpty()) return custom;
    return connection.displayName.isEmpty() ? connection.tenantId : connection.displayName;
}

}  // namespace

QString connectionListName(const TenantInfo& connection, const std::vector<TenantInfo>& list) {
    const QString name = plainName(connection);
    // Entries are skipped by id, so the list may contain the connection itself; "Anna" and "anna"
    // count as the same name.
    for (const TenantInfo& other : list)
        if (other.tenantId != connection.tenantId &&
            plainName(other).compare(name, Qt::CaseInsensitive) == 0)
            return name + QStringLiteral(" (") + connection.connectionTypeDisplayName() +
                   QLatin1Char(')');
    return name;
}

}  // namespace corvanta
