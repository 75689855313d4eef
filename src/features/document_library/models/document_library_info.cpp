/*
 * Converts sites, libraries and the record that joins them to text, JSON and hash values, and
 * reads them back from JSON. The joined record delegates to its two parts, so a change to the JSON
 * of a site or library also changes the stored form of DocumentLibraryInfo. The keys written by a
 * toJson must stay those its fromJson reads. A new field has to be added to the text, both JSON
 * directions and the hash together.
 */
#include "features/document_library/models/document_library_info.h"

#include "utils/json_fields.h"
#include "utils/record_text.h"

namespace corvanta {

QString SharePointSite::toString() const {
    return RecordDescription("SharePointSite")
        .add("id", id)
        .add("webUrl", webUrl)
        .add("displayName", displayName)
        .add("description", description)
        .add("jsonObj", QString::fromStdString(jsonObj.dump()))
        .done();
}

ordered_json SharePointSite::toJson() const {
    // ordered_json keeps the keys in the order they are set here.
    ordered_json j = ordered_json::object();
    j["id"] = id;
    j["webUrl"] = webUrl;
    j["displayName"] = displayName;
    j["description"] = description;
    // The raw value is nested as JSON, whereas toString shows it as dumped text.
    j["jsonObj"] = jsonObj;
    return j;
}

SharePointSite SharePointSite::fromJson(const json& j) {
    requireJsonObject(j, "site");
    SharePointSite s;
    s.id = requiredString(j, "id");
    s.webUrl = requiredString(j, "webUrl");
    s.displayName = requiredString(j, "displayName");
    s.description = optionalString(j, "description");
    auto raw = j.find("jsonObj");
    // A missing key leaves the member at its default, so records without it can still be read.
    if (raw != j.end()) s.jsonObj = *raw;
    return s;
}

QString SharePointDocLibrary::toString() const {
    return RecordDescription("SharePointDocLibrary")
        .add("id", id)
        .add("webUrl", webUrl)
        .add("name", name)
        .add("description", description)
        .add("isGlobalLibrary", isGlobalLibrary)
        .add("rootId", rootId)
        .done();
}

ordered_json SharePointDocLibrary::toJson() const {
    ordered_json j = ordered_json::object();
    j["id"] = id;
    j["webUrl"] = webUrl;
    j["name"] = name;
    j["description"] = description;
    j["isGlobalLibrary"] = isGlobalLibrary;
    j["rootId"] = rootId;
    return j;
}

SharePointDocLibrary SharePointDocLibrary::fromJson(const json& j) {
    requireJsonObject(j, "lib");
    SharePointDocLibrary l;
    l.id = requiredString(j, "id");
    l.webUrl = requiredString(j, "webUrl");
    l.name = requiredString(j, "name");
    // The last three fields may be absent; id, webUrl and name may not.
    l.description = optionalString(j, "description");
    l.isGlobalLibrary = optionalBool(j, "isGlobalLibrary");
    l.rootId = optionalString(j, "rootId");
    return l;
}

QString DocumentLibraryInfo::toString() const {
    return RecordDescription("DocumentLibraryInfo")
        .add("lib", lib.toString())
        .add("site", site.toString())
        .add("tenantId", tenantId)
        .done();
}

ordered_json DocumentLibraryInfo::toJson() const {
    ordered_json j = ordered_json::object();
    j["lib"] = lib.toJson();
    j["site"] = site.toJson();
    j["tenantId"] = tenantId;
    return j;
}

DocumentLibraryInfo DocumentLibraryInfo::fromJson(const json& j) {
    requireJsonObject(j, "library");
    DocumentLibraryInfo d;
    // The parts are read by their own fromJson, which apply their own required fields.
    d.lib = SharePointDocLibrary::fromJson(requiredObject(j, "lib"));
    d.site = SharePointSite::fromJson(requiredObject(j, "site"));
    d.tenantId = optionalString(j, "tenantId");
    return d;
}

DocumentLibraryInfo DocumentLibraryInfo::createICloud(const TenantInfo& connection) {
    DocumentLibraryInfo d;
    // The login serves as the library id and the connection id as the site id. Login "me@x" with
    // connection "iCloud/pc1" gives library "me@x" on site "iCloud/pc1". Both web addresses keep
    // their defaults.
    d.lib.id = connection.login;
    d.lib.name = QStringLiteral("My Drive");
    d.site.id = connection.tenantId;
    d.site.displayName = QStringLiteral("iCloud");
    d.tenantId = connection.tenantId;
    return d;
}

// Qt's hashed containers need equal values to have equal hashes, so a field may be added here only
// if it also counts in the comparison.
std::size_t qHash(const SharePointSite& s, std::size_t seed) {
    return RecordHash(seed)
        .add(s.id)
        .add(s.webUrl)
        .add(s.displayName)
        .add(s.description)
        .add(std::hash<json>{}(s.jsonObj))
        .value();
}

std::size_t qHash(const SharePointDocLibrary& l, std::size_t seed) {
    return RecordHash(seed)
        .add(l.id)
        .add(l.webUrl)
        .add(l.name)
        .add(l.description)
        .add(l.isGlobalLibrary)
        .add(l.rootId)
        .value();
}

std::size_t qHash(const DocumentLibraryInfo& d, std::size_t seed) {
    // The caller's seed enters through the outer hash; the two parts are hashed with the default
    // seed.
    return RecordHash(seed).add(qHash(d.lib)).add(qHash(d.site)).add(d.tenantId).value();
}

}  // namespace corvanta
