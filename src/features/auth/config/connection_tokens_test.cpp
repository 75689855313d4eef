/*
 * Checks by address alone, without sending a request, where a DRACOON connection's token may go.
 * One connection is tried against a table of addresses and then again under another key, so that
 * the key is all that changes.
 */
#include "features/auth/config/connection_tokens.h"

#include <gtest/gtest.h>

#include "models/tenant_info.h"
#include "utils/backend/backend_client.h"
#include "utils/service_settings.h"

namespace corvanta {
namespace {

// The token of a DRACOON connection goes to its server and, on the backend, only to the path
// that opens a document-editor session.
TEST(ConnectionTokensOwnsAddress, DracoonTokensReachTheServerAndOneBackendPathOnly) {
    auto& settings = ServiceSettings::instance();
    // The settings outlive this test, so the old host is put back at the end. The checks are
    // EXPECT, not ASSERT, so that a failed one still reaches that step.
    const QString before = settings.value(QLatin1String(BackendClient::kHostSetting));
    settings.setOverride(QLatin1String(BackendClient::kHostSetting),
                         QStringLiteral("backend.test"));
    TenantInfo connection;
    connection.tenantId = QStringLiteral("dms.test");
    connection.key = QStringLiteral("DRACOON");
    connection.authConfig = BaseAuthConfig{};
    connection.authConfig->host = QStringLiteral("dms.test");
    struct Case {
        const char* url;
        bool owned;
    };
    // "backend.test" is taken as an https origin, so the http row fails although host and path
    // fit; the last row has the right path on a foreign host.
    for (const Case& c :
         {Case{"https://dms.test/api/v4/nodes", true},
          Case{"https://backend.test/OnlyOffice/api/DMS/OnlyOfficeSession/a/b", true},
          Case{"https://backend.test/graphql", false},
          Case{"https://backend.test/OnlyOffice/api/DMS/OpenOnlyOffice/t", false},
          Case{"http://backend.test/OnlyOffice/api/DMS/OnlyOfficeSession/a/b", false},
          Case{"https://other.test/OnlyOffice/api/DMS/OnlyOfficeSession/a", false}}) {
        EXPECT_EQ(ConnectionTokens::ownsAddress(connection, QUrl(QString::fromLatin1(c.url))),
                  c.owned)
            << c.url;
    }
    connection.key = QStringLiteral("SP");
    EXPECT_FALSE(ConnectionTokens::ownsAddress(
        connection, QUrl("https://backend.test/OnlyOffice/api/DMS/OnlyOfficeSession/a/b")))
        << "only DRACOON connections";
    settings.setOverride(QLatin1String(BackendClient::kHostSetting), before);
}

}  // namespace
}  // namespace corvanta
