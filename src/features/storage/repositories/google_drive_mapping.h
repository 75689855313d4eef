#pragma once

// Readers of the Google Drive v3 JSON into the shared records, by field tables. A value that a
// reader requires and does not find, or finds of another type (a date that is no date, a size
// that is no decimal number), raises JsonFieldError naming its path.
#include <QByteArray>
#include <optional>
#include <vector>

#include "features/storage/models/file_history.h"
#include "features/storage/models/file_manager_directory.h"
#include "features/storage/models/file_manager_file.h"
#include "features/storage/models/permission.h"
#include "models/file_user.h"
#include "utils/json.h"

namespace corvanta::gdrive {

inline constexpr const char* kFolderType = "application/vnd.google-apps.folder";

// How items are read: who edited an item the service names no editor for, and the web base
// of the direct view links of images.
struct MappingContext {
    FileUser currentUser;
    QString webBase;
};

FileUser fileUser(const json& user);
FileManagerFile file(const json& resource, const MappingContext& context);
FileManagerDirectory directory(const json& resource, const MappingContext& context);

// A listing page: its `files` (required) apart into folders and files, in the order received.
struct ListingPage {
    std::vector<FileManagerDirectory> directories;
    std::vector<FileManagerFile> files;
    std::optional<QString> nextPageToken;
    std::size_t size() const { return directories.size() + files.size(); }
};
ListingPage listingPage(const json& answer, const MappingContext& context);
// The first entry of a listing's `files` (required), if any.
std::optional<json> firstEntry(const json& answer);

// `Permission.fromGoogleDrive`.
Permission permission(const json& entry);
// The answer's `permissions` (required).
std::vector<Permission> permissions(const json& answer);
// The answer's `revisions` (required), numbered from 1 in their order, the newest first.
std::vector<FileHistory> history(const json& answer, const QString& fileId);

// The `message` of an error answer `{"error": {"message": ...}}`; none without one.
std::optional<QString> errorMessage(const QByteArray& body);
// The body as a JSON object; JsonFieldError when it is none.
json objectOf(const QByteArray& body);

// A JSON request body.
QByteArray jsonBody(const json& body);

}  // namespace corvanta::gdrive
