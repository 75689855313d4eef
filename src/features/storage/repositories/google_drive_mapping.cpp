/*
 * Turns the JSON answers of Google Drive into the application's files, folders, users, permissions
 * and version history, and builds the JSON bytes of requests. An answer's bytes pass through
 * objectOf(), a field table then reads them into a plain struct, and a second step maps that
 * struct to the result. Files and folders share one resource struct and one helper for their
 * common members. Nothing is kept between calls: what a resource may lack comes from the context
 * passed in. Malformed answers are reported as JsonFieldError, and errorMessage() gives no message
 * for a body that isn't a JSON object.
 */
#include "features/storage/repositories/google_drive_mapping.h"

#include <QUrl>

#include "features/storage/models/date_time_codec.h"
#include "utils/record_fields.h"

namespace corvanta::gdrive {
namespace {

using namespace fields;

// The service's dates, read as local times of the same instant.
struct LocalDate {
    template <class J>
    static void read(const J& v, DateTime& out) {
        Codec<DateTime>::read(v, out);
        // Rebuilt from the same microseconds, so the instant stays and just its presentation
        // changes: 12:00 UTC reads as 14:00 where local time is two hours ahead.
        out = DateTime::fromMicroseconds(out.microsecondsSinceEpoch(), false);
    }
};

// Sizes come as decimal text.
struct DecimalText {
    template <class J>
    static void read(const J& v, qint64& out) {
        // The service sends 64-bit numbers as text, so a plain JSON number is refused here.
        if (!v.is_string()) expected("a decimal text", v);
        bool ok = false;
        out = QString::fromStdString(v.template get_ref<const std::string&>()).toLongLong(&ok);
        // ok is needed because a failed conversion also yields 0, which is a valid size. "1024"
        // gives 1024, while "12a", "-1" and a number too large for qint64 are refused.
        if (!ok || out < 0) throw JsonFieldError("expected a decimal size");
    }
};

struct DriveUser {
    std::optional<QString> emailAddress, displayName, photoLink;
};
constexpr auto kUserFields =
    table("GoogleDriveUser", field("emailAddress", &DriveUser::emailAddress, optional),
          field("displayName", &DriveUser::displayName, optional),
          field("photoLink", &DriveUser::photoLink, optional));

struct DriveResource {
    QString id, name;
    std::optional<QString> mimeType, webViewLink;
    DateTime modified, created;
    // Stays 0 when the service gives no size, as for folders and its native documents.
    qint64 size = 0;
    std::vector<QString> parents;
    // Kept as raw JSON so that common() can pass over a value that isn't an object instead of
    // failing the whole resource.
    std::optional<json> lastModifyingUser;
};
constexpr auto kResourceFields =
    table("GoogleDriveFile", field("name", &DriveResource::name), field("id", &DriveResource::id),
          field<LocalDate>("modifiedTime", &DriveResource::modified),
          field<LocalDate>("createdTime", &DriveResource::created),
          field<DecimalText>("size", &DriveResource::size, optional),
          field("mimeType", &DriveResource::mimeType, optional),
          field("webViewLink", &DriveResource::webViewLink, optional),
          field("parents", &DriveResource::parents, optional),
          field("lastModifyingUser", &DriveResource::lastModifyingUser, optional));

// The entries stay raw JSON and are read one by one later, so an error can tell which entry was at
// fault.
struct DriveListing {
    std::vector<json> files;
    std::optional<QString> nextPageToken;
};
constexpr auto kListingFields =
    table("GoogleDriveFileList", field("files", &DriveListing::files),
          field("nextPageToken", &DriveListing::nextPageToken, optional));

struct DrivePermission {
    std::optional<QString> id, role, type, emailAddress, displayName;
};
constexpr auto kPermissionFields =
    table("GoogleDrivePermission", field("id", &DrivePermission::id, optional),
          field("role", &DrivePermission::role, optional),
          field("type", &DrivePermission::type, optional),
          field("emailAddress", &DrivePermission::emailAddress, optional),
          field("displayName", &DrivePermission::displayName, optional));
struct DrivePermissions {
    std::vector<json> permissions;
};
constexpr auto kPermissionListFields =
    table("GoogleDrivePermissionList", field("permissions", &DrivePermissions::permissions));

struct DriveRevision {
    QString id;
    DateTime modified;
    qint64 size = 0;
    std::optional<DriveUser> user;
};
struct RevisionUser {
    template <class J>
    static void read(const J& v, std::optional<DriveUser>& out) {
        out = fields::read<DriveUser>(kUserFields, v);
    }
};
constexpr auto kRevisionFields =
    table("GoogleDriveRevision", field("id", &DriveRevision::id),
          field<LocalDate>("modifiedTime", &DriveRevision::modified),
          // Native documents of the service have revisions without a size.
          field<DecimalText>("size", &DriveRevision::size, optional),
          field<RevisionUser>("lastModifyingUser", &DriveRevision::user, optional));
struct DriveRevisions {
    std::vector<json> revisions;
};
constexpr auto kRevisionListFields =
    table("GoogleDriveRevisionList", field("revisions", &DriveRevisions::revisions));

struct DriveErrorBody {
    std::optional<QString> message;
};
constexpr auto kErrorFields =
    table("GoogleDriveError", field("message", &DriveErrorBody::message, optional));

DriveResource resourceOf(const json& v) {
    return fields::read<DriveResource>(kResourceFields, v);
}

// A resource without a type counts as a file.
bool isFolder(const DriveResource& r) {
    return r.mimeType && *r.mimeType == QLatin1String(kFolderType);
}

// The members that folders and files read alike.
template <class Item>
void common(DriveResource& in, Item& out, const MappingContext& context) {
    // Moves the name and id out of the resource, so callers must take whatever they need from
    // those two before calling this.
    out.name = std::move(in.name);
    out.id = std::move(in.id);
    out.lastModified = in.modified;
    out.creatad = in.created;
    std::optional<FileUser> editor;
    if (in.lastModifyingUser && in.lastModifyingUser->is_object())
        editor = fileUser(*in.lastModifyingUser);
    // An editor without an email is replaced by the current user, even if a display name was
    // given, because the email also serves as the user's id.
    out.lastModifiedBy = editor && editor->email ? *editor : context.currentUser;
    out.isNew = false;
}

// The first parent alone counts. Without one the item is placed under the alias "root", which the
// service accepts in place of the root's id.
QString parentOf(const DriveResource& in) {
    return in.parents.empty() ? QStringLiteral("root") : in.parents.front();
}

FileManagerFile fileOf(DriveResource&& in, const MappingContext& context) {
    FileManagerFile out;
    out.size = in.size;
    out.parentId = parentOf(in);
    const bool image = in.mimeType && in.mimeType->contains(QLatin1String("image"));
    // Images get a link that shows the picture itself: for the id X it is the web address followed
    // by /uc?export=view&id=X. Other files keep the link the service gave, if there is one.
    if (image)
        out.webViewLink = context.webBase + QStringLiteral("/uc?export=view&id=") +
                          QString::fromLatin1(QUrl::toPercentEncoding(in.id));
    else
        out.webViewLink = std::move(in.webViewLink);
    // Comes last because it moves in.id away, which the image link above still reads.
    common(in, out, context);
    return out;
}

FileManagerDirectory directoryOf(DriveResource&& in, const MappingContext& context) {
    FileManagerDirectory out;
    out.parentId = parentOf(in);
    common(in, out, context);
    out.size = 0;
    out.isRoot = false;
    return out;
}

}  // namespace

FileUser fileUser(const json& user) {
    DriveUser in = fields::read<DriveUser>(kUserFields, user);
    FileUser out;
    // Absent values stay absent (empty for the display name), never the text "null".
    out.email = in.emailAddress;
    // The email doubles as the id; the id the service itself gives a user isn't asked for.
    out.id = in.emailAddress.value_or(QString());
    out.displayName = in.displayName.value_or(QString());
    out.photoLink = std::move(in.photoLink);
    return out;
}

FileManagerFile file(const json& resource, const MappingContext& context) {
    return fileOf(resourceOf(resource), context);
}

FileManagerDirectory directory(const json& resource, const MappingContext& context) {
    return directoryOf(resourceOf(resource), context);
}

// Splits one mixed listing into folders and files, keeping the service's order within each. The
// next page's token is passed on as received and is absent on the last page.
ListingPage listingPage(const json& answer, const MappingContext& context) {
    DriveListing listing = fields::read<DriveListing>(kListingFields, answer);
    ListingPage page;
    // An upper bound, since folders among the entries go to the other list.
    page.files.reserve(listing.files.size());
    std::size_t index = 0;
    for (const json& entry : listing.files) {
        try {
            DriveResource in = resourceOf(entry);
            if (isFolder(in))
                page.directories.push_back(directoryOf(std::move(in), context));
            else
                page.files.push_back(fileOf(std::move(in), context));
        } catch (JsonFieldError& e) {
            // The error's location is built from the inside out: first the entry's position, then
            // the list that holds it. The count goes up after an entry has been read, so here it
            // still points at the failing one.
            e.within(index);
            e.within("files");
            throw;
        }
        ++index;
    }
    page.nextPageToken = std::move(listing.nextPageToken);
    return page;
}

// Hands the entry back unmapped, because the search behind it already knows whether it asked for a
// folder or a file.
std::optional<json> firstEntry(const json& answer) {
    DriveListing listing = fields::read<DriveListing>(kListingFields, answer);
    if (listing.files.empty()) return std::nullopt;
    return std::move(listing.files.front());
}

Permission permission(const json& entry) {
    DrivePermission in = fields::read<DrivePermission>(kPermissionFields, entry);
    Permission out;
    out.id = in.id.value_or(QString());
    // The list always has one element, an empty text if the service gave no role.
    out.roles = QStringList{in.role.value_or(QString())};
    out.permissionType = in.type;
    const QString type = in.type.value_or(QString());
    // Fills the grant that fits the type. For other types, such as "anyone", both grants stay
    // unset and permissionType alone tells who has access.
    if (type == QLatin1String("user"))
        out.grantedToUser = PermissionGrantedToUser{out.id, in.emailAddress.value_or(QString()),
                                                    in.displayName.value_or(QString())};
    else if (type == QLatin1String("group"))
        out.grantedToGroup = PermissionGrantedToGroup{out.id, in.emailAddress.value_or(QString()),
                                                      in.displayName.value_or(QString())};
    return out;
}

std::vector<Permission> permissions(const json& answer) {
    std::vector<Permission> out;
    for (const json& entry :
         fields::read<DrivePermissions>(kPermissionListFields, answer).permissions)
        out.push_back(permission(entry));
    return out;
}

// Numbers the versions by their place in the answer, since the service's revision ids are no
// running count, and returns them in reverse.
std::vector<FileHistory> history(const json& answer, const QString& fileId) {
    const auto list = fields::read<DriveRevisions>(kRevisionListFields, answer).revisions;
    std::vector<FileHistory> out;
    out.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        DriveRevision in;
        try {
            in = fields::read<DriveRevision>(kRevisionFields, list[i]);
        } catch (JsonFieldError& e) {
            e.within(i);
            e.within("revisions");
            throw;
        }
        FileHistory entry;
        // Numbered before the reversal below: three revisions get 1, 2 and 3 in the service's
        // order, oldest first, and come back as 3, 2, 1. Numbering afterwards would make the
        // newest version 1.
        entry.version = QString::number(i + 1);
        // A revision without a user, or with one who has no display name, gets an empty name.
        entry.updatedBy = in.user ? in.user->displayName.value_or(QString()) : QString();
        entry.modifiedAt = in.modified;
        entry.size = in.size;
        entry.revisionId = in.id;
        entry.fileId = fileId;
        out.push_back(std::move(entry));
    }
    std::reverse(out.begin(), out.end());
    return out;
}

// Looks for "message" inside the "error" object. A body that isn't JSON, or whose "error" is plain
// text as in {"error":"denied"}, gives no message, so a failed request can still be reported by
// its status.
std::optional<QString> errorMessage(const QByteArray& body) {
    const auto parsed = parseJson(body.toStdString());
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const auto error = parsed->find("error");
    if (error == parsed->end() || !error->is_object()) return std::nullopt;
    return fields::read<DriveErrorBody>(kErrorFields, *error).message;
}

// The common entry for answers that must be an object: an empty body, broken JSON and a top-level
// list all raise the same error.
json objectOf(const QByteArray& body) {
    auto parsed = parseJson(body.toStdString());
    if (!parsed || !parsed->is_object())
        throw JsonFieldError("expected the service's answer to be a JSON object");
    return std::move(*parsed);
}

QByteArray jsonBody(const json& body) {
    return QByteArray::fromStdString(body.dump());
}

}  // namespace corvanta::gdrive
