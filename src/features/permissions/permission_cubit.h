#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "features/document_library/interfaces/document_library_services.h"
#include "utils/clock.h"
#include "utils/cubit.h"
#include "utils/request_slot.h"

namespace corvanta {

struct BackEndDocumentTypeResult;

// The user's rights as the connector layer reports them over all cloud connections.
class IConnectorRights {
public:
    virtual ~IConnectorRights() = default;
    // Library id to an owner flag, in the connectors' order.
    virtual QCoro::Task<std::vector<std::pair<QString, bool>>> userIsOwner() = 0;
    virtual QCoro::Task<bool> userIsAnyAdmin() = 0;
    // Tenant ids of the connections the user administers.
    virtual QCoro::Task<QStringList> getAdminTenants() = 0;
};

struct PermissionState {
    bool userIsAdmin = false;
    QStringList adminDriveIds;
    QStringList adminTenantIds;
    bool operator==(const PermissionState&) const = default;
};

// The connections the signed-in user administers and the libraries the user owns; gates editing
// of document types and the management entries of the workspace menu. Starts empty and is
// filled by `check`. Only the newest run publishes; a failed run is tried again after 30
// seconds, with one retry waiting at most and none once the holder is gone.
class PermissionCubit : public Cubit<PermissionState>, public IPermissionCheck {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kRetryDelay{30};

    PermissionCubit(IConnectorRights& rights, std::function<bool()> allTenantsAuthenticated,
                    Clock& clock, QObject* parent = nullptr);

    // IPermissionCheck: starts a run without waiting.
    void check() override { run(); }
    QCoro::Task<void> run();

    bool canEditDocumentType(const BackEndDocumentTypeResult& type) const;
    bool hasPermissionForAnyDrive(const QStringList& driveIds) const;
    bool userIsAdmin(const QString& tenantId) const;
    bool retryWaiting() const { return retry_ && retry_->isActive(); }

Q_SIGNALS:
    // A run ended: it published, failed or was overtaken by a newer one.
    void runEnded();

private:
    QCoro::Task<void> load(RequestSlot::Request request);

    IConnectorRights& rights_;
    std::function<bool()> allTenantsAuthenticated_;
    Clock& clock_;
    RequestSlot runs_{this};
    std::unique_ptr<Timer> retry_;
};

}  // namespace corvanta
