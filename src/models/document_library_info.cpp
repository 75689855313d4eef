/*
 * Describes the library records once, as tables of fields, and derives their text form, JSON form
 * and hash from those tables. A library nests its own record and that of its site, so its
 * conversions pass through theirs. Two functions stand apart from the tables: one builds the
 * single library of an iCloud connection, the other composes the name shown to users.
 */
#include "models/document_library_info.h"
#include "models/library_description.h"

#include "utils/record_fields.h"

namespace corvanta {
namespace {

using namespace fields;

// Entries marked `optional` may be missing from the stored form, the others must be present. The
// order of entries is the order of the written keys, so moving one changes the output.
constexpr auto kSiteFields = table("SharePointSite", field("id", &SharePointSite::id),
                                   field("webUrl", &SharePointSite::webUrl),
                                   field("displayName", &SharePointSite::displayName),
                                   field("description", &SharePointSite::description, optional),
                                   field("jsonObj", &SharePointSite::jsonObj, optional));

constexpr auto kLibraryFields = table(
    "SharePointDocLibrary", field("id", &SharePointDocLibrary::id),
    field("webUrl", &SharePointDocLibrary::webUrl), field("name", &SharePointDocLibrary::name),
    field("description", &SharePointDocLibrary::description, optional),
    field("isGlobalLibrary", &SharePointDocLibrary::isGlobalLibrary, optional),
    field("rootId", &SharePointDocLibrary::rootId, optional));

constexpr auto kDocumentLibraryInfoFields =
    table("DocumentLibraryInfo", field("lib", &DocumentLibraryInfo::lib),
          field("site", &DocumentLibraryInfo::site),
          field("tenantId", &DocumentLibraryInfo::tenantId, optional));

}  // namespace

QString SharePointSite::toString() const {
    return describe(kSiteFields, *this);
}

ordered_json SharePointSite::toJson() const {
    // The implicit conversion calls the record's JSON function, which works from its field table.
    return *this;
}

SharePointSite SharePointSite::fromJson(const json& j) {
    return j.get<SharePointSite>();
}

QString SharePointDocLibrary::toString() const {
    return describe(kLibraryFields, *this);
}

ordered_json SharePointDocLibrary::toJson() const {
    return *this;
}

SharePointDocLibrary SharePointDocLibrary::fromJson(const json& j) {
    return j.get<SharePointDocLibrary>();
}

QString DocumentLibraryInfo::toString() const {
    return describe(kDocumentLibraryInfoFields, *this);
}

ordered_json DocumentLibraryInfo::toJson() const {
    return *this;
}

DocumentLibraryInfo DocumentLibraryInfo::fromJson(const json& j) {
    return j.get<DocumentLibraryInfo>();
}

// Sets neither web address nor raw site object, so those stay empty.
DocumentLibraryInfo DocumentLibraryInfo::createICloud(const TenantInfo& connection) {
    DocumentLibraryInfo d;
    // For iCloud the login holds the path of the folder, for example "/Users/me/iCloud".
    d.lib.id = connection.login;
    d.lib.name = QStringLiteral("My Drive");
    d.site.id = connection.tenantId;
    d.site.displayName = QStringLiteral("iCloud");
    d.tenantId = connection.tenantId;
    return d;
}

CORVANTA_RECORD_JSON(SharePointSite, kSiteFields)
CORVANTA_RECORD_JSON(SharePointDocLibrary, kLibraryFields)
CORVANTA_RECORD_JSON(DocumentLibraryInfo, kDocumentLibraryInfoFields)

std::size_t qHash(const SharePointSite& s, std::size_t seed) {
    return hash(kSiteFields, s, seed);
}

std::size_t qHash(const SharePointDocLibrary& l, std::size_t seed) {
    return hash(kLibraryFields, l, seed);
}

std::size_t qHash(const DocumentLibraryInfo& d, std::size_t seed) {
    return hash(kDocumentLibraryInfoFields, d, seed);
}

// On a local connection site and library can share one name, and joining them would give "/ | /"
// instead of "/".
QString libraryDescription(const DocumentLibraryInfo& library, bool localConnection) {
    if (localConnection) return library.lib.name;
    return library.site.displayName + QStringLiteral(" | ") + library.lib.name;
}

}  // namespace corvanta
