/*
 * Loads the user's rights and publishes them as one state that the query methods read. A run
 * claims the request slot, checks sign-in, then awaits the three rights calls in turn, and a newer
 * run makes an older one drop out before it publishes. A failure of the current run keeps the old
 * state and arms a timer that starts a run again.
 */
#include "features/permissions/permission_cubit.h"

#include "utils/backend/models/back_end_document_type.h"
#include "utils/logger.h"

namespace corvanta {

PermissionCubit::PermissionCubit(IConnectorRights& rights,
                                 std::function<bool()> allTenantsAuthenticated, Clock& clock,
                                 QObject* parent)
    : Cubit<PermissionState>(PermissionState{}, parent),
      rights_(rights),
      allTenantsAuthenticated_(std::move(allTenantsAuthenticated)),
      clock_(clock) {}

QCoro::Task<void> PermissionCubit::run() {
    const RequestSlot::Request request = runs_.start();
    QCoro::Task<void> loading = load(request);
    co_await std::move(loading);
}

QCoro::Task<void> PermissionCubit::load(RequestSlot::Request request) {
    QPointer<PermissionCubit> self(this);
    if (!allTenantsAuthenticated_()) {
        // Signed out, ownership and the admin flag are reset, but adminTenantIds carries over from
        // the copied state; the connectors are not asked.
        PermissionState next = state();
        next.userIsAdmin = false;
        next.adminDriveIds.clear();
        emit(std::move(next));
        Q_EMIT runEnded();
        co_return;
    }
    try {
        // Each awaited before the next, as the connectors expect; a newer run makes this one
        // drop what it got.
        auto ownerTask = request.guard(rights_.userIsOwner());
        const auto owners = co_await std::move(ownerTask);
        if (!owners) co_return;
        auto adminTask = request.guard(rights_.userIsAnyAdmin());
        const auto anyAdmin = co_await std::move(adminTask);
        if (!anyAdmin) co_return;
        auto tenantsTask = request.guard(rights_.getAdminTenants());
        const auto tenants = co_await std::move(tenantsTask);
        if (!tenants) co_return;
        PermissionState next;
        next.userIsAdmin = *anyAdmin;
        for (const auto& [driveId, owner] : *owners) {
            if (owner) next.adminDriveIds.append(driveId);
        }
        next.adminTenantIds = *tenants;
        if (retry_) retry_->stop();
        emit(std::move(next));
    } catch (const std::exception& e) {
        // Dropped when the cubit is gone or a newer run has begun; self is tested first because
        // the timer and the other members no longer exist after deletion.
        if (!self || !request.isCurrent()) co_return;
        logger().d(QStringLiteral("Exception while loading permissions: ") +
                   QString::fromUtf8(e.what()));
        if (!retry_) retry_ = clock_.createTimer();
        // One retry waits at most; a later failure moves it on.
        retry_->start(kRetryDelay, /*periodic=*/false, [this] { check(); });
    }
    if (self) Q_EMIT self->runEnded();
}

// The flag decides which id counts: a global type of a tenant not administered is refused even
// when its library is owned. A missing id is looked up as an empty string.
bool PermissionCubit::canEditDocumentType(const BackEndDocumentTypeResult& type) const {
    if (!type.isTenantGlobal)
        return state().adminDriveIds.contains(type.documentLibraryGuid.value_or(QString()));
    return state().adminTenantIds.contains(type.tenantId.value_or(QString()));
}

// One shared id is enough; an empty list on either side gives false.
bool PermissionCubit::hasPermissionForAnyDrive(const QStringList& driveIds) const {
    for (const QString& id : state().adminDriveIds) {
        if (driveIds.contains(id)) return true;
    }
    return false;
}

bool PermissionCubit::userIsAdmin(const QString& tenantId) const {
    return state().adminTenantIds.contains(tenantId);
}

}  // namespace corvanta
