/*
 * Reads an export action's tenant and host from the settings and builds its HTTPS address; the two
 * constructors only supply fixed property values. Nothing is cached here, so a changed setting
 * counts from the next call.
 */
#include "features/extensions/search_view_action_extension.h"

#include "utils/service_settings.h"

namespace corvanta {

QString SearchViewActionExtension::validTenantId() const {
    return ServiceSettings::instance().value(QLatin1String(properties_.tenantSetting));
}

QUrl SearchViewActionExtension::getWebServiceUrl() const {
    const QString host = ServiceSettings::instance().value(QLatin1String(properties_.hostSetting));
    if (host.isEmpty()) return {};
    return QUrl(QStringLiteral("https://") + host + QLatin1String(properties_.path));
}

DorvikSearchViewActionExtension::DorvikSearchViewActionExtension()
    : SearchViewActionExtension({"DATEV Archiv erstellen", "An FiBu übergeben", kTenantSetting,
                                 kHostSetting, "/api/import", false}) {}

QBSearchViewActionExtension::QBSearchViewActionExtension()
    : SearchViewActionExtension({"Multicash-CSV erstellen", "Q-B ER: Zur Zahlung genehmigt",
                                 kTenantSetting, kHostSetting, "/stockwise/automate/invoice_csv",
                                 true}) {}

}  // namespace corvanta
