#pragma once

// The repository of one individual-storage library on a local peer, as the connections page
// builds it, for the repository's tests and benchmark.
#include <memory>

#include "features/storage/repositories/dorvik_repository.h"
#include "models/tenant_info.h"
#include "utils/clock.h"

namespace corvanta::test {

// The connection's client is `client`; `services` brings what a caller adds (upload metadata,
// the name-conflict question).
inline std::unique_ptr<DorvikRepository> dorvikRepository(const QString& host,
                                                          const QString& libraryId,
                                                          const QString& libraryName,
                                                          HttpClient* client, Clock& clock,
                                                          RepositoryServices services = {}) {
    DocumentLibraryInfo info;
    info.lib.id = libraryId;
    info.lib.name = libraryName;
    info.tenantId = QStringLiteral("dorvik127.0.0.1");
    TenantInfo connection;
    connection.tenantId = *info.tenantId;
    connection.key = QStringLiteral("dorvik");
    BaseAuthConfig config;
    config.key = QStringLiteral("dorvik");
    config.host = host;
    connection.authConfig = config;
    services.connectionClient = [client](const QString&) { return client; };
    services.clock = &clock;
    services.webAppBaseUrl = QStringLiteral("https://app.test");
    return std::make_unique<DorvikRepository>(info, connection, services);
}

}  // namespace corvanta::test
