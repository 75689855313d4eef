#pragma once

// Readers of Microsoft Graph's JSON into the shared records, by field tables. A value that a
// reader requires and does not find, or finds of another type, raises JsonFieldError naming its
// path.
#include <QSet>
#include <vector>

#include "features/storage/models/file_history.h"
#include "features/storage/models/file_manager_directory.h"
#include "features/storage/models/file_manager_file.h"
#include "features/storage/models/permission.h"
#include "models/file_user.h"
#include "utils/json.h"
#include "utils/record_fields.h"

namespace corvanta::graph {

// A nested object of a plain struct, read by its own table.
template <auto& T>
struct ByTable {
    template <class J, class R>
    static void read(const J& v, R& out) {
        fields::read(T, v, out);
    }
};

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
// The same read from the answer's text, entry by entry without keeping the parsed entries; none
// when the text is not a JSON object.
std::optional<ListingPage> listingPage(const QByteArray& text, QSet<QString>* known = nullptr);

Permission permission(const json& entry);
PermissionGrantedToUser grantedToUser(const json& grantedTo);
PermissionGrantedToV2User grantedToV2User(const json& grantedToV2);
PermissionGrantedToV2Group grantedToV2Group(const json& grantedToV2);
std::optional<PermissionGrantedToIdentitiesV2> grantedToIdentity(const json& entry);
PermissionInherited permissionInherited(const json& inheritedFrom);
PermissionLink permissionLink(const json& link);
PermissionTypeSharePoint permissionType(const json& entry);
FileHistory fileHistory(const json& version, const QString& fileId);

// The entries of an answer's list `value` (required), as they are or read as the records.
std::vector<json> entries(const json& answer);
std::vector<FileUser> fileUsers(const json& answer);
std::vector<Permission> permissions(const json& answer);
std::vector<FileHistory> fileHistories(const json& answer, const QString& fileId);

// The `message` of an error answer `{"error": {"message": ...}}`; none when it has none (or,
// for a body of text, when it is no JSON).
std::optional<QString> errorMessage(const json& body);
std::optional<QString> errorMessage(const QByteArray& body);

// The `parentReference` (required) of an item answer.
struct ParentReference {
    std::optional<QString> id, path;
};
ParentReference parentReference(const json& item);

}  // namespace corvanta::graph
