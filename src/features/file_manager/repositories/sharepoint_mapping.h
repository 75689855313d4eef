#pragma once

// Readers of Microsoft Graph's JSON into the shared records. A value that a reader requires and
// does not find, or finds of another type, raises JsonFieldError naming it.
#include <QSet>
#include <vector>

#include "features/file_manager/models/file_history.h"
#include "features/file_manager/models/file_manager_directory.h"
#include "features/file_manager/models/file_manager_file.h"
#include "features/file_manager/models/file_user.h"
#include "features/file_manager/models/permission.h"
#include "utils/json.h"

namespace corvanta::graph {

FileUser fileUser(const json& user);
FileManagerDirectory directory(const json& item);
FileManagerFile file(const json& item);

// The entries of a listing answer's `value` (required), folders and files apart, in the order
// received. With `known`, entries whose id it holds are left out and the others added to it.
struct ListingPage {
    std::vector<FileManagerDirectory> directories;
    std::vector<FileManagerFile> files;
    std::optional<QString> nextLink;
    std::size_t size() const { return directories.size() + files.size(); }
};
ListingPage listingPage(const json& answer, QSet<QString>* known = nullptr);

Permission permission(const json& entry);
PermissionGrantedToUser grantedToUser(const json& grantedTo);
PermissionGrantedToV2User grantedToV2User(const json& grantedToV2);
PermissionGrantedToV2Group grantedToV2Group(const json& grantedToV2);
std::optional<PermissionGrantedToIdentitiesV2> grantedToIdentity(const json& entry);
PermissionInherited permissionInherited(const json& inheritedFrom);
PermissionLink permissionLink(const json& link);
PermissionTypeSharePoint permissionType(const json& entry);
FileHistory fileHistory(const json& version, const QString& fileId);

}  // namespace corvanta::graph
