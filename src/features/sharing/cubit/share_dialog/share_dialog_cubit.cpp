/*
 * Holds the choices of a share dialog and turns them into a link. Edits copy the current state,
 * change the copy and emit it, so listeners get whole states. Adding a person emits at once and
 * afterwards looks the address up in the repository, marking it as external if nobody matches.
 * copyLink reads the state as it stands when called, and the dialog may close while the lookup is
 * under way.
 */
#include "features/sharing/cubit/share_dialog/share_dialog_cubit.h"

#include <QPointer>

namespace corvanta {
namespace {

QString shareListText(const QStringList& list) {
    return QLatin1Char('[') + list.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace

QString accessibilityOptionText(AccessibilityOption option) {
    switch (option) {
        case AccessibilityOption::anyoneWithTheLink:
            return QStringLiteral("AccessibilityOption.anyoneWithTheLink");
        case AccessibilityOption::inOrganisation:
            return QStringLiteral("AccessibilityOption.inOrganisation");
        case AccessibilityOption::specificPeople:
            return QStringLiteral("AccessibilityOption.specificPeople");
    }
    return {};
}

QString roleOptionText(RoleOption option) {
    return option == RoleOption::read ? QStringLiteral("RoleOption.read")
                                      : QStringLiteral("RoleOption.write");
}

ShareDialogState ShareDialogState::initial(const std::optional<AnyItem>& item,
                                           const QDateTime& now) {
    ShareDialogState state;
    // 2592000 seconds are 30 times 86400, so a new link starts with 30 days: opened on 1 June, it
    // ends on 1 July.
    state.expirationDate = now.addSecs(2592000);
    if (item) {
        if (const auto* file = std::get_if<FileManagerFile>(&*item))
            state.file = *file;
        else
            state.directory = std::get<FileManagerDirectory>(*item);
    }
    return state;
}

bool ShareDialogState::canSave() const {
    // Blocks saving just for specific people with an empty list; the other options need no
    // addresses.
    return !(accessibilityOption == AccessibilityOption::specificPeople && users.isEmpty());
}

QString ShareDialogState::toString() const {
    // All texts go into one arg call, so a file name containing "%2" is not taken for a
    // placeholder. The password appears as asterisks, keeping it out of logs.
    return QStringLiteral(
               "ShareDialogState(accessibilityOption: %1, roleOption: %2, expirationDate: %3, "
               "loading: %4, file: %5, directory: %6, password: %7, users: %8, "
               "externalUsers: %9)")
        .arg(accessibilityOptionText(accessibilityOption), roleOptionText(roleOption),
             expirationDate ? expirationDate->toString(Qt::ISODate) : QStringLiteral("null"),
             loading ? QStringLiteral("true") : QStringLiteral("false"),
             file ? file->name : QStringLiteral("null"),
             directory ? directory->name : QStringLiteral("null"),
             password ? QStringLiteral("***") : QStringLiteral("null"), shareListText(users),
             shareListText(externalUsers));
}

ShareDialogCubit::ShareDialogCubit(std::optional<AnyItem> item,
                                   std::shared_ptr<IFileManagerRepository> repository,
                                   const QDateTime& now, QObject* parent)
    : Cubit(ShareDialogState::initial(item, now), parent), repository_(std::move(repository)) {}

// Absent fields keep their value, and an empty password removes the current one. Accessibility is
// applied after the password, so an update with both a password and inOrganisation ends without a
// password.
void ShareDialogCubit::updateState(const ShareDialogUpdate& update) {
    ShareDialogState next = state();
    if (update.password) {
        if (update.password->isEmpty())
            next.password.reset();
        else
            next.password = update.password;
    }
    if (update.accessibilityOption) {
        next.accessibilityOption = *update.accessibilityOption;
        if (*update.accessibilityOption != AccessibilityOption::anyoneWithTheLink)
            next.password.reset();
    }
    if (update.expirationDate) next.expirationDate = update.expirationDate;
    if (update.roleOption) next.roleOption = *update.roleOption;
    next.loading = false;
    emit(std::move(next));
}

// The address is listed before the search starts, so the dialog shows it without waiting; a
// duplicate changes nothing.
QCoro::Task<void> ShareDialogCubit::addUser(QString email) {
    if (state().users.contains(email)) co_return;
    ShareDialogState added = state();
    added.users.append(email);
    emit(std::move(added));
    // The cubit can be destroyed during the search, so after the wait it is reached through this
    // pointer once that is known to be non-null.
    QPointer<ShareDialogCubit> self(this);
    // The repository outlives this call even when the dialog closes meanwhile.
    std::shared_ptr<IFileManagerRepository> repository = repository_;
    std::vector<FileUser> found;
    try {
        found = co_await repository->searchUsers(email);
    } catch (...) {
        // Unknown whether the person is outside: no mark.
        co_return;
    }
    if (!self) co_return;
    // A found person with exactly this address is known, so no mark is set.
    for (const FileUser& user : found)
        if (user.email && *user.email == email) co_return;
    // Only an address still invited is marked; one removed meanwhile stays removed.
    if (!self->state().users.contains(email) || self->state().externalUsers.contains(email))
        co_return;
    ShareDialogState marked = self->state();
    marked.externalUsers.append(email);
    self->emit(std::move(marked));
}

// Clears both lists, so no external mark outlives its address.
void ShareDialogCubit::removeUser(const QString& email) {
    ShareDialogState next = state();
    next.users.removeAll(email);
    next.externalUsers.removeAll(email);
    emit(std::move(next));
}

void ShareDialogCubit::clearExpirationDate() {
    ShareDialogState next = state();
    next.expirationDate.reset();
    emit(std::move(next));
}

// A file with an empty id falls through to the directory; with neither, the id is empty.
QString ShareDialogCubit::itemId() const {
    if (state().file && !state().file->id.isEmpty()) return state().file->id;
    if (state().directory) return state().directory->id;
    return {};
}

QCoro::Task<QString> ShareDialogCubit::copyLink() {
    const ShareDialogState& s = state();
    std::optional<QString> expiry;
    // The day comes first, as in 05.03.2030. Without an expiration date the optional stays empty.
    if (s.expirationDate) expiry = s.expirationDate->date().toString(QStringLiteral("dd.MM.yyyy"));
    // This copy keeps the repository alive until the link arrives, even if the cubit goes first.
    std::shared_ptr<IFileManagerRepository> repository = repository_;
    co_return co_await repository->createCustomSharableLink(itemId(), expiry, s.password,
                                                            s.accessibilityOption, s.roleOption,
                                                            s.users, s.directory.has_value());
}

}  // namespace corvanta
