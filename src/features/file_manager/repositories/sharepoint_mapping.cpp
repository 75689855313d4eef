/*
 * Turns parsed Microsoft Graph JSON into the records for drive items, listings, permissions and
 * file versions. Item and version readers go through the required-field helpers and raise on bad
 * input, while the permission readers mostly use textOf, which answers an empty text instead.
 * listingPage hands each entry to directory or file, which share readCommon, and permission puts
 * its record together from the smaller readers below it. Nothing is kept between calls; the one
 * thing changed outside a result is the caller's set of known ids.
 */
#include "features/file_manager/repositories/sharepoint_mapping.h"

#include "utils/json_fields.h"

namespace corvanta::graph {
namespace {

// The text of a value the readers take as it is: a string as such, anything else as its JSON.
QString textOf(const json& object, const char* key) {
    // An absent key, a JSON null and a non-object all give the same null text, so callers cannot
    // tell them apart.
    if (!object.is_object() || !object.contains(key) || object.at(key).is_null()) return {};
    const json& value = object.at(key);
    // dump() would put quotes around a string, so strings are taken directly; the number 42
    // becomes "42" and true becomes "true".
    return value.is_string() ? value.get<QString>() : QString::fromStdString(value.dump());
}

// A missing date and an unreadable one both raise. The result is rebuilt from microseconds since
// the epoch, so it still names the same moment.
DateTime localDate(const json& item, const char* key) {
    const QString text = requiredString(item, key);
    const std::optional<DateTime> parsed = DateTime::parse(text);
    if (!parsed)
        throw JsonFieldError(std::string("The date in \"") + key +
                             "\" cannot be read: " + text.toStdString());
    return DateTime::fromMicroseconds(parsed->microsecondsSinceEpoch(), false);
}

qint64 requiredSize(const json& item) {
    // A size of 0 passes, but 12.0 and "12" do not, since neither is stored as an integer.
    if (!item.contains("size") || !item.at("size").is_number_integer())
        throw JsonFieldError("The item has no whole-number \"size\"");
    return item.at("size").get<qint64>();
}

std::optional<FileUser> userOf(const json& item, const char* key) {
    if (!item.contains(key) || !item.at(key).is_object()) return std::nullopt;
    const json& identity = item.at(key);
    // An identity may name something other than a user, such as an application; that counts as no
    // user rather than as an error.
    if (!identity.contains("user") || !identity.at("user").is_object()) return std::nullopt;
    return fileUser(identity.at("user"));
}

// The members that folders and files read alike.
template <class Item>
void readCommon(const json& item, Item& out) {
    requireJsonObject(item, "driveItem");
    out.name = requiredString(item, "name");
    out.id = requiredString(item, "id");
    out.size = requiredSize(item);
    out.lastModified = localDate(item, "lastModifiedDateTime");
    out.creatad = localDate(item, "createdDateTime");
    out.createdBy = userOf(item, "createdBy");
    out.lastModifiedBy = userOf(item, "lastModifiedBy");
}

// False when the id is known already.
bool addNew(QSet<QString>& known, const QString& id) {
    // QSet::insert does not report whether the id was new, so the size before and after tells: a
    // repeat leaves it unchanged.
    const auto before = known.size();
    known.insert(id);
    return known.size() != before;
}

const json& parentReference(const json& item) {
    return requiredObject(item, "parentReference");
}

}  // namespace

FileUser fileUser(const json& user) {
    FileUser out;
    out.email = optionalString(user, "email");
    // The principal name stands in only when no email was read. A missing id or display name
    // becomes an empty text, so neither makes the reader fail.
    if (!out.email) out.email = optionalString(user, "userPrincipalName");
    out.id = optionalString(user, "id").value_or(QString());
    out.displayName = optionalString(user, "displayName").value_or(QString());
    return out;
}

FileManagerDirectory directory(const json& item) {
    FileManagerDirectory out;
    readCommon(item, out);
    out.webUrl = optionalString(item, "webUrl");
    // The parentReference object must be there, although the path and id inside it may be missing.
    const json& parent = parentReference(item);
    // With the parent path "/drive/root:/Docs" and the name "Plans" this gives
    // "/drive/root:/Docs/Plans". It relies on readCommon having set the name; without a parent
    // path, out.path keeps its default.
    if (const auto path = optionalString(parent, "path")) out.path = *path + "/" + out.name;
    out.parentId = optionalString(parent, "id").value_or(QString());
    return out;
}

FileManagerFile file(const json& item) {
    FileManagerFile out;
    readCommon(item, out);
    out.webViewLink = optionalString(item, "webUrl");
    out.parentId = optionalString(parentReference(item), "id").value_or(QString());
    return out;
}

ListingPage listingPage(const json& answer, QSet<QString>* known) {
    requireJsonObject(answer, "listing");
    ListingPage page;
    const json& entries = requiredArray(answer, "value");
    // These are only capacity estimates: 200 entries reserve room for 50 folders and 200 files,
    // and either list may grow past its share.
    page.directories.reserve(entries.size() / 4);
    page.files.reserve(entries.size());
    for (const json& entry : entries) {
        // The presence of the "folder" key alone decides the kind. An entry without it is read as
        // a file and must satisfy that reader.
        if (entry.contains("folder")) {
            FileManagerDirectory folder = directory(entry);
            // The entry is read in full before its id is checked, so a malformed repeat still
            // raises. If a later entry raises, the ids added so far stay in the caller's set.
            if (known && !addNew(*known, folder.id)) continue;
            page.directories.push_back(std::move(folder));
        } else {
            FileManagerFile item = file(entry);
            if (known && !addNew(*known, item.id)) continue;
            page.files.push_back(std::move(item));
        }
    }
    // A page can come out empty because its entries were all known and still carry a link, so an
    // empty page does not mean the listing has ended.
    page.nextLink = optionalString(answer, "@odata.nextLink");
    return page;
}

PermissionGrantedToUser grantedToUser(const json& grantedTo) {
    // A missing user gives three empty texts, unlike in grantedToV2User, which raises. value()
    // returns by value, hence the copy.
    const json user = grantedTo.is_object() ? grantedTo.value("user", json::object()) : json();
    return {textOf(user, "id"), textOf(user, "email"), textOf(user, "displayName")};
}

PermissionGrantedToV2User grantedToV2User(const json& grantedToV2) {
    // Raises a plain std::runtime_error, not JsonFieldError, when the user is missing or not an
    // object; permission therefore checks for the key before calling.
    if (!grantedToV2.contains("user") || !grantedToV2.at("user").is_object())
        throw std::runtime_error("User data is null");
    const json& user = grantedToV2.at("user");
    return {textOf(user, "id"), textOf(user, "email"), textOf(user, "displayName")};
}

PermissionGrantedToV2Group grantedToV2Group(const json& grantedToV2) {
    if (!grantedToV2.contains("siteGroup") || !grantedToV2.at("siteGroup").is_object())
        throw std::runtime_error("User data is null");
    const json& group = grantedToV2.at("siteGroup");
    // The fields are filled by position; loginName goes where the user readers put the email.
    return {textOf(group, "id"), textOf(group, "loginName"), textOf(group, "displayName")};
}

std::optional<PermissionGrantedToIdentitiesV2> grantedToIdentity(const json& entry) {
    // An entry without a user, for example one that names only a group, is skipped by the caller
    // instead of failing the list.
    if (!entry.is_object() || !entry.contains("user") || entry.at("user").is_null())
        return std::nullopt;
    const json& user = entry.at("user");
    return PermissionGrantedToIdentitiesV2{textOf(user, "id"), textOf(user, "email"),
                                           textOf(user, "displayName")};
}

PermissionInherited permissionInherited(const json& inheritedFrom) {
    return {textOf(inheritedFrom, "driveId"), textOf(inheritedFrom, "id"),
            textOf(inheritedFrom, "path")};
}

PermissionLink permissionLink(const json& link) {
    return {textOf(link, "webUrl"), textOf(link, "type")};
}

PermissionTypeSharePoint permissionType(const json& entry) {
    // Only the key counts, even when its value is null. An entry with both "grantedTo" and "link"
    // is typed grantedTo, though permission still fills its link.
    return entry.contains("grantedTo") ? PermissionTypeSharePoint::grantedTo
                                       : PermissionTypeSharePoint::link;
}

Permission permission(const json& entry) {
    requireJsonObject(entry, "permission");
    Permission out;
    out.id = textOf(entry, "id");
    if (const json* roles = optionalArray(entry, "roles"))
        for (const json& role : *roles)
            out.roles.append(role.is_string() ? role.get<QString>()
                                              : QString::fromStdString(role.dump()));
    if (entry.contains("grantedTo")) out.grantedToUser = grantedToUser(entry.at("grantedTo"));
    out.permissionTypeSharePoint = permissionType(entry);
    if (entry.contains("grantedToV2") && entry.at("grantedToV2").is_object()) {
        const json& v2 = entry.at("grantedToV2");
        // Both identities may be set on one permission. A key that is present without an object as
        // its value raises and fails the whole permission.
        if (v2.contains("user")) out.grantedToV2User = grantedToV2User(v2);
        if (v2.contains("siteGroup")) out.grantedToV2Group = grantedToV2Group(v2);
    }
    // An empty array leaves the field unset, whereas an array whose entries all lack a user sets
    // it to an empty list.
    if (const json* identities = optionalArray(entry, "grantedToIdentitiesV2");
        identities && !identities->empty()) {
        std::vector<PermissionGrantedToIdentitiesV2> list;
        for (const json& identity : *identities)
            if (auto read = grantedToIdentity(identity)) list.push_back(std::move(*read));
        out.grantedToIdentitiesV2 = std::move(list);
    }
    if (entry.contains("link")) out.link = permissionLink(entry.at("link"));
    // The key alone marks the permission as inherited: "inheritedFrom": {} gives inherited true
    // with no details, since these are read only from a non-empty object.
    out.inherited = entry.contains("inheritedFrom");
    if (entry.contains("inheritedFrom") && entry.at("inheritedFrom").is_object() &&
        !entry.at("inheritedFrom").empty())
        out.permissionInherited = permissionInherited(entry.at("inheritedFrom"));
    return out;
}

FileHistory fileHistory(const json& version, const QString& fileId) {
    requireJsonObject(version, "version");
    FileHistory out;
    out.version = textOf(version, "id");
    // The modifying user is required here, while drive items may lack one. Its display name may
    // still be missing, which leaves updatedBy empty.
    const json& user = requiredObject(requiredObject(version, "lastModifiedBy"), "user");
    out.updatedBy = textOf(user, "displayName");
    out.modifiedAt = localDate(version, "lastModifiedDateTime");
    out.size = requiredSize(version);
    // The version's id serves as both version and revisionId; the file's own id has to come from
    // the caller.
    out.revisionId = out.version;
    out.fileId = fileId;
    return out;
}

}  // namespace corvanta::graph
