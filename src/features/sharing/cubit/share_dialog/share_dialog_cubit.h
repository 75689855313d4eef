#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QStringList>
#include <memory>
#include <optional>

#include "features/storage/models/file_manager_directory.h"
#include "features/storage/models/file_manager_file.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "utils/cubit.h"

namespace corvanta {

// "AccessibilityOption." and "RoleOption." followed by the value's name.
QString accessibilityOptionText(AccessibilityOption option);
QString roleOptionText(RoleOption option);

// The choices of the share-link dialog for one item.
struct ShareDialogState {
    AccessibilityOption accessibilityOption = AccessibilityOption::anyoneWithTheLink;
    RoleOption roleOption = RoleOption::read;
    // The last day the link is valid (local time); none: no expiry.
    std::optional<QDateTime> expirationDate;
    bool loading = false;
    std::optional<FileManagerFile> file;
    std::optional<FileManagerDirectory> directory;
    std::optional<QString> password;
    // Invited addresses in the order they were added.
    QStringList users;
    // Those of `users` the service's user search did not know.
    QStringList externalUsers;

    // The first record for an item (none: neither file nor folder): link for anyone, read
    // only, valid for 30 days from `now`.
    static ShareDialogState initial(const std::optional<AnyItem>& item, const QDateTime& now);

    // A link for specific people needs at least one address.
    bool canSave() const;
    bool operator==(const ShareDialogState&) const = default;
    // "ShareDialogState(accessibilityOption: ..., ...)". A password shows as "***" only: the
    // text form ends up in logs.
    QString toString() const;
};

// The named arguments of `ShareDialogCubit::updateState`; each left empty keeps the current
// choice. An empty password removes it.
struct ShareDialogUpdate {
    std::optional<AccessibilityOption> accessibilityOption;
    std::optional<QDateTime> expirationDate;
    std::optional<QString> password;
    std::optional<RoleOption> roleOption;
};

// The holder of one share-link dialog: the choices, the invited people, and the link creation
// through the item's repository.
class ShareDialogCubit : public Cubit<ShareDialogState> {
public:
    ShareDialogCubit(std::optional<AnyItem> item,
                     std::shared_ptr<IFileManagerRepository> repository,
                     const QDateTime& now = QDateTime::currentDateTime(),
                     QObject* parent = nullptr);

    IFileManagerRepository& repository() const { return *repository_; }

    void updateState(const ShareDialogUpdate& update);
    // Adds an invited address at once and marks it external when the user search does not know
    // it (exact e-mail comparison). An address removed meanwhile is not marked.
    QCoro::Task<void> addUser(QString email);
    void removeUser(const QString& email);
    void clearExpirationDate();
    // Creates the link at the service and answers its address (empty when none came back).
    // The service's errors are passed on.
    QCoro::Task<QString> copyLink();

    // The id the link is made for: the file's, else the folder's, else empty.
    QString itemId() const;

private:
    std::shared_ptr<IFileManagerRepository> repository_;
};

}  // namespace corvanta
