/*
 * Connects the AI chat to the application's services: one function registers the shared client,
 * the other builds a chat holder on top of it. The client has to be registered first, because each
 * holder is given a reference to it. Both receive closures over registered services, so those
 * services have to outlive the client and the holders.
 */
#include "app/smart_chat_wiring.h"

#include "features/auth/config/auth_configs.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/smart_chat/cubit/smart_chat_cubit.h"
#include "utils/auth/client/http_client_utils.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/preferences_store.h"
#include "utils/service_registry.h"
#include "utils/service_settings.h"
#include "utils/toast_sink.h"

namespace corvanta {

void registerSmartChat(ServiceRegistry& registry, Clock& clock) {
    // These three are required here, and the closures below keep references to them.
    auto& libraries = registry.get<DocumentLibrariesCubit>();
    auto& clients = registry.get<HttpClientUtils>();
    auto& backend = registry.get<BackendClient>();
    SmartChatClientServices services;
    services.connectionClient = [&clients](const QString& tenantId) {
        return clients.getDioClient(tenantId);
    };
    services.connection =
        [&libraries](const QString& tenantId) -> std::optional<SmartChatConnection> {
        // Tenant ids are compared without regard to case, so "T1" finds a connection listed as
        // "t1". The first match wins, and no match gives nullopt.
        for (const TenantInfo& t : libraries.state().connectionList())
            if (t.tenantId.compare(tenantId, Qt::CaseInsensitive) == 0)
                return SmartChatConnection{t.keyText(), AuthConfigs::ofConnection(t).host};
        return std::nullopt;
    };
    services.predictAiData = [&backend](QString prompt) { return backend.predictAiData(prompt); };
    registry.registerSingleton(std::make_unique<SmartChatClient>(
        ServiceSettings::instance().value(QLatin1String(SmartChatClient::kBaseUrlSetting)), clock,
        registry.get<PreferencesStore>(), std::move(services)));
}

std::unique_ptr<SmartChatCubit> makeSmartChatCubit(ServiceRegistry& registry, bool mobile) {
    auto* client = registry.find<SmartChatClient>();
    auto* libraries = registry.find<DocumentLibrariesCubit>();
    auto* backend = registry.find<BackendClient>();
    // Only the client and the libraries are required. The backend, the toasts and the clock are
    // optional, and their hooks stay unset when they are absent.
    if (!client || !libraries) return nullptr;
    SmartChatHolderServices services;
    if (backend)
        services.aiCompatibleLibraries = [backend] { return backend->getAiCompatibleLibraries(); };
    // A drive is resolved in two steps, from drive to library and from library to connection; a
    // miss in either gives nullopt.
    services.tenantOfDrive = [libraries](const QString& driveId) -> std::optional<QString> {
        const auto library = libraries->getLibrary(driveId);
        if (!library) return std::nullopt;
        const auto connection = libraries->state().tryTenantOf(*library);
        if (!connection) return std::nullopt;
        return connection->tenantId;
    };
    if (auto* toasts = registry.find<ToastSink>())
        services.showError = [toasts](const QString& text) {
            toasts->showToast(Toast{Toast::Kind::error, {}, text, std::nullopt});
        };
    if (auto* clock = registry.find<Clock>()) services.now = [clock] { return clock->now(); };
    return std::make_unique<SmartChatCubit>(*client, std::move(services), mobile);
}

}  // namespace corvanta
