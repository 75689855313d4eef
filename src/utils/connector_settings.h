#pragma once

#include <QString>
#include <QUrl>

namespace corvanta {

// Service-setting keys of the connector APIs' service roots (settings.json beside the program).
namespace ConnectorSetting {
inline constexpr const char* resourceManager = "azure.resourceManagerBaseUrl";
inline constexpr const char* atlassianApi = "atlassian.apiBaseUrl";
inline constexpr const char* zohoCrm = "zoho.crmBaseUrl";
}  // namespace ConnectorSetting

// A service root to which relative paths are appended: ends in exactly one "/".
inline QUrl serviceRoot(const QString& address) {
    QString text = address;
    while (text.endsWith(QLatin1Char('/'))) text.chop(1);
    return QUrl(text + QLatin1Char('/'));
}

}  // namespace corvanta
