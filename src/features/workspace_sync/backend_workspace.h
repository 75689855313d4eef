#pragma once

#include "features/workspace_sync/workspace_sync.h"
#include "utils/backend/backend_client.h"

namespace corvanta {

// The backend's workspace operations for the synchronisation.
class BackendWorkspace : public IWorkspaceBackend {
public:
    explicit BackendWorkspace(std::function<BackendClient*()> backend)
        : backend_(std::move(backend)) {}
    QCoro::Task<std::optional<QString>> getWorkspace() override {
        BackendClient* client = backend_();
        if (!client) co_return std::nullopt;
        co_return co_await client->getWorkspace();
    }
    QCoro::Task<bool> changeWorkspace(QString workspace) override {
        BackendClient* client = backend_();
        if (!client) co_return false;
        QCoro::Task<bool> sending = client->changeWorkspace(std::move(workspace));
        co_return co_await std::move(sending);
    }

private:
    // The backend client of the moment: a workspace reset builds a new one.
    std::function<BackendClient*()> backend_;
};

}  // namespace corvanta
