/*
 * Loads and holds what the sharing-information dialog lists for one item: its links, and the
 * people and groups with access. Each load asks the repository through its own request slot,
 * waits, then changes a fresh copy of the state and emits it, so overlapping loads do not undo
 * each other's results. People and groups come from the same permission listing, sorted by
 * `peopleOf` and `groupsOf`. A deletion runs the link load again before it reports its outcome.
 * Failures of the repository end up as texts in the state.
 */
#include "features/sharing/cubit/share_dialog_info/share_dialog_info_cubit.h"

#include <QPointer>

#include "features/file_manager/cubit/listing_error.h"
#include "features/storage/repositories/google_drive_repository.h"

namespace corvanta {
namespace {

QString infoOptional(const std::optional<QString>& value) {
    return value ? *value : QStringLiteral("null");
}

QString linkText(const ShareableLink& link) {
    return QStringLiteral("ShareableLink(id: %1, url: %2)").arg(link.id, link.url);
}

QString userText(const UserPermissionInfo& user) {
    return QStringLiteral("UserPermissionInfo(roles: [%1], displayName: %2, email: %3)")
        .arg(user.roles.join(QStringLiteral(", ")), user.displayName, user.email);
}

QString groupText(const GroupPermissionInfo& group) {
    return QStringLiteral("GroupPermissionInfo(name: %1, roles: [%2])")
        .arg(group.name, group.roles.join(QStringLiteral(", ")));
}

template <class T, class Text>
QString joinedText(const std::vector<T>& list, Text text) {
    QStringList parts;
    for (const T& entry : list) parts << text(entry);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString errorTextOf(std::exception_ptr error) {
    return describeListingError(std::move(error)).message;
}

}  // namespace

// The three "loaded" flags are left out, so two states that differ only there read the same. The
// texts go into one `arg` call, because chained calls would replace a "%2" that happens to stand
// inside a link or name.
QString ShareDialogInfoState::toString() const {
    return QStringLiteral(
               "ShareDialogInfoState(loadingList: %1, linkList: %2, userPermissionInfoList: %3, "
               "groupPermissionInfoList: %4, linksError: %5, peopleError: %6, groupsError: %7, "
               "deleteError: %8)")
        .arg(loadingList ? QStringLiteral("true") : QStringLiteral("false"),
             joinedText(linkList, linkText), joinedText(userPermissionInfoList, userText),
             joinedText(groupPermissionInfoList, groupText), infoOptional(linksError),
             infoOptional(peopleError), infoOptional(groupsError), infoOptional(deleteError));
}

std::vector<UserPermissionInfo> peopleOf(const std::vector<Permission>& permissions,
                                         bool isGoogleDrive) {
    std::vector<UserPermissionInfo> people;
    for (const Permission& p : permissions) {
        // A list that is present decides alone: with identities "First" and "Second" and a user as
        // well, "First" is taken. An empty one ends this entry without falling back to the user.
        if (p.grantedToIdentitiesV2) {
            if (p.grantedToIdentitiesV2->empty()) continue;
            const auto& first = p.grantedToIdentitiesV2->front();
            people.push_back({p.roles, first.displayName, first.email});
        } else if (p.grantedToV2User) {
            people.push_back({p.roles, p.grantedToV2User->displayName, p.grantedToV2User->email});
        } else if (p.grantedToUser) {
            if (isGoogleDrive && p.grantedToUser->userid != QLatin1String("anyoneWithLink"))
                people.push_back({p.roles, p.grantedToUser->displayName, p.grantedToUser->email});
        }
    }
    return people;
}

// Looks at the group fields alone, so a permission that names a group and a user can give an entry
// here and another in `peopleOf`.
std::vector<GroupPermissionInfo> groupsOf(const std::vector<Permission>& permissions) {
    std::vector<GroupPermissionInfo> groups;
    for (const Permission& p : permissions) {
        if (p.grantedToV2Group)
            groups.push_back({p.grantedToV2Group->displayName, p.roles});
        else if (p.grantedToGroup)
            groups.push_back({p.grantedToGroup->displayName, p.roles});
    }
    return groups;
}

ShareDialogInfoCubit::ShareDialogInfoCubit(std::shared_ptr<IFileManagerRepository> repository,
                                           AnyItem item, QObject* parent)
    : Cubit(ShareDialogInfoState{}, parent),
      repository_(std::move(repository)),
      item_(std::move(item)) {}

QString ShareDialogInfoCubit::itemId() const {
    return std::visit([](const auto& entry) { return entry.id; }, item_);
}

// Nothing in `getAllLinks` resets this flag, so whoever switches it on must switch it off too,
// also after a failed load.
void ShareDialogInfoCubit::triggerLoadingList(bool loading) {
    ShareDialogInfoState next = state();
    next.loadingList = loading;
    emit(std::move(next));
}

QCoro::Task<void> ShareDialogInfoCubit::getAllLinks() {
    const RequestSlot::Request request = links_.start();
    std::optional<std::vector<ShareableLink>> links;
    QString error;
    try {
        links = co_await request.guard(repository_->getAllShareableLinks(itemId(), isFolder()),
                                       repository_);
        if (!links) co_return;  // a newer load or the dialog's end
    } catch (...) {
        error = errorTextOf(std::current_exception());
    }
    // Read after the wait, so that what other loads emitted meanwhile is kept. On failure the
    // links of the last good load stay in `linkList` beside the error.
    ShareDialogInfoState next = state();
    next.linksLoaded = true;
    if (links) {
        next.linkList = std::move(*links);
        next.linksError.reset();
    } else {
        next.linksError = error;
    }
    emit(std::move(next));
}

// No value has two meanings, told apart by `error`: an empty text when the answer was dropped, a
// message when the call failed. `error` is written after the wait, so the caller must keep its
// target alive until then.
QCoro::Task<std::optional<std::vector<Permission>>> ShareDialogInfoCubit::permissions(
    RequestSlot& slot, QString* error) {
    const RequestSlot::Request request = slot.start();
    try {
        auto answer = co_await request.guard(repository_->listPermissions(itemId()), repository_);
        if (!answer) co_return std::nullopt;
        // A service that gives no answer has nothing granted.
        co_return answer->value_or(std::vector<Permission>{});
    } catch (...) {
        *error = errorTextOf(std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<void> ShareDialogInfoCubit::getAllPeople() {
    QPointer<ShareDialogInfoCubit> self(this);
    auto error = std::make_shared<QString>();
    const auto answer = co_await permissions(people_, error.get());
    // `self` is tested first, since `state()` must not be reached once the holder is gone. A
    // dropped answer, with no error text, leaves the state as it is.
    if (!self || (!answer && error->isEmpty())) co_return;
    ShareDialogInfoState next = state();
    next.peopleLoaded = true;
    if (answer) {
        next.userPermissionInfoList =
            peopleOf(*answer, dynamic_cast<GoogleDriveRepository*>(repository_.get()) != nullptr);
        next.peopleError.reset();
    } else {
        next.peopleError = *error;
    }
    emit(std::move(next));
}

QCoro::Task<void> ShareDialogInfoCubit::getAllGroups() {
    QPointer<ShareDialogInfoCubit> self(this);
    auto error = std::make_shared<QString>();
    const auto answer = co_await permissions(groups_, error.get());
    if (!self || (!answer && error->isEmpty())) co_return;
    ShareDialogInfoState next = state();
    next.groupsLoaded = true;
    if (answer) {
        next.groupPermissionInfoList = groupsOf(*answer);
        next.groupsError.reset();
    } else {
        next.groupsError = *error;
    }
    emit(std::move(next));
}

QCoro::Task<void> ShareDialogInfoCubit::deleteLink(ShareableLink link) {
    ShareDialogInfoState loading = state();
    loading.loadingList = true;
    loading.deleteError.reset();
    emit(std::move(loading));
    const RequestSlot::Request request = deletion_.alongside();
    // Kept local until the reload is over, so that the message and the end of the loading flag
    // reach the screen in one emit.
    std::optional<QString> failure;
    try {
        if (!co_await request.guard(repository_->deleteSharingLink(link.id, itemId()), repository_))
            co_return;
    } catch (...) {
        failure = errorTextOf(std::current_exception());
    }
    // A failure gets past the `guard` check above by way of the catch, so the request is tested
    // once more before the state is touched.
    if (!request.isCurrent()) co_return;
    // The list is read again whether or not the deletion went through: it shows what the service
    // really has.
    QPointer<ShareDialogInfoCubit> self(this);
    co_await getAllLinks();
    if (!self) co_return;
    // Copied anew, as the reload has changed the links; the state from before the deletion would
    // bring the old list back.
    ShareDialogInfoState done = state();
    done.loadingList = false;
    done.deleteError = failure;
    emit(std::move(done));
}

}  // namespace corvanta
