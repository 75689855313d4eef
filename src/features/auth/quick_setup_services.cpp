#include "features/auth/quick_setup_services.h"

#include "features/auth/cubit/quick_setup_cubit.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "platform_implementation/protocol_handler.h"
#include "utils/backend/backend_client.h"
#include "utils/service_registry.h"

namespace corvanta {

void registerQuickSetup(ServiceRegistry& registry) {
    auto* protocol = registry.find<ProtocolHandlerDefault>();
    QuickSetupCubit::Services services;
    if (protocol) services.initialLink = [protocol] { return protocol->getInitialUrl(); };
    services.hostsOfCode = [](const QString& code) {
        return BackendClient::hostsOfCodeWithoutProbe(code);
    };
    // Looked up at every use: a workspace load replaces the connection registry.
    services.connectionIds = [&registry] {
        QStringList ids;
        if (auto* libraries = registry.find<DocumentLibrariesCubit>())
            for (const auto& connection : libraries->state().connectionsFiltered())
                ids << connection.tenantId;
        return ids;
    };
    auto& cubit =
        registry.registerSingleton(std::make_unique<QuickSetupCubit>(std::move(services)));
    if (protocol)
        protocol->addListener(&cubit,
                              [&cubit](const QString& link) { cubit.onLinkReceived(link); });
}

}  // namespace corvanta
