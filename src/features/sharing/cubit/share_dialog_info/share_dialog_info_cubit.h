#pragma once

#include <qcoro/qcorotask.h>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "features/storage/repositories/i_file_manager_repository.h"
#include "utils/cubit.h"
#include "utils/request_slot.h"

namespace corvanta {

// One person with access to an item.
struct UserPermissionInfo {
    QStringList roles;
    QString displayName;
    QString email;
    bool operator==(const UserPermissionInfo&) const = default;
};

// One group with access to an item.
struct GroupPermissionInfo {
    QString name;
    QStringList roles;
    bool operator==(const GroupPermissionInfo&) const = default;
};

// What the sharing-information dialog shows. A list whose load failed keeps its error; the
// screens show it instead of an empty list.
struct ShareDialogInfoState {
    // The link list is being reloaded (after a new link or a deletion).
    bool loadingList = false;
    std::vector<ShareableLink> linkList;
    std::vector<UserPermissionInfo> userPermissionInfoList;
    std::vector<GroupPermissionInfo> groupPermissionInfoList;
    // Each list has had its first answer (or failure).
    bool linksLoaded = false;
    bool peopleLoaded = false;
    bool groupsLoaded = false;
    std::optional<QString> linksError;
    std::optional<QString> peopleError;
    std::optional<QString> groupsError;
    // A failed deletion of a link.
    std::optional<QString> deleteError;

    bool operator==(const ShareDialogInfoState&) const = default;
    // "ShareDialogInfoState(loadingList: ..., linkList: [...], ...)".
    QString toString() const;
};

// The people and the groups among an item's permissions, in their order. People: the first
// identity of a list, else the user of the second format, else (Google Drive only, not the
// "anyoneWithLink" grant) the user of the first format. Groups: the group of the second format,
// else of the first. An empty identity list is skipped.
std::vector<UserPermissionInfo> peopleOf(const std::vector<Permission>& permissions,
                                         bool isGoogleDrive);
std::vector<GroupPermissionInfo> groupsOf(const std::vector<Permission>& permissions);

// The holder of one sharing-information dialog. Loads never touch a holder that is gone, and of
// several link loads only the newest one's answer is kept.
class ShareDialogInfoCubit : public Cubit<ShareDialogInfoState> {
public:
    ShareDialogInfoCubit(std::shared_ptr<IFileManagerRepository> repository, AnyItem item,
                         QObject* parent = nullptr);

    IFileManagerRepository& repository() const { return *repository_; }
    std::shared_ptr<IFileManagerRepository> repositoryPtr() const { return repository_; }
    const AnyItem& item() const { return item_; }
    bool isFolder() const { return std::holds_alternative<FileManagerDirectory>(item_); }
    QString itemId() const;

    QCoro::Task<void> getAllLinks();
    QCoro::Task<void> getAllPeople();
    QCoro::Task<void> getAllGroups();
    // Deletes the link at the service and lists the links again; a failure is kept in
    // `deleteError` and the list is reloaded all the same. The reload flag is on meanwhile.
    QCoro::Task<void> deleteLink(ShareableLink link);
    void triggerLoadingList(bool loading);

private:
    QCoro::Task<std::optional<std::vector<Permission>>> permissions(RequestSlot& slot,
                                                                    QString* error);

    std::shared_ptr<IFileManagerRepository> repository_;
    AnyItem item_;
    RequestSlot links_{this};
    RequestSlot people_{this};
    RequestSlot groups_{this};
    RequestSlot deletion_{this};
};

}  // namespace corvanta
