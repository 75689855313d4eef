/*
 * Answers lookups over the connected libraries and the connections they belong to, joined by
 * tenant id. Most queries start from connectionList, which turns missing connections into an empty
 * list, and many narrow it to the non-local ones through cloudConnections. Lookups that return an
 * optional report a miss as empty, while those that return a plain record throw NotFoundError.
 * Results are copies, so changing one leaves the state as it was. A single field table drives both
 * the text form and the JSON form.
 */
#include "models/document_libraries_state.h"

#include "models/library_description.h"
#include "models/not_found_error.h"
#include "utils/record_fields.h"

namespace corvanta {
namespace {

bool sameIgnoringCase(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The first match in list order wins; a missing id finds nothing.
std::optional<TenantInfo> firstIgnoringCase(const std::vector<TenantInfo>& list,
                                            const std::optional<QString>& tenantId) {
    if (!tenantId) return std::nullopt;
    for (const TenantInfo& t : list)
        if (sameIgnoringCase(t.tenantId, *tenantId)) return t;
    return std::nullopt;
}

// The text form shows the bare name.
constexpr fields::EnumTable<AppMode, 2> kAppModes{
    nullptr, {{{AppMode::normal, "normal"}, {AppMode::sharing, "sharing"}}}};

// The quoted names are the record's field names, so renaming one changes the JSON as well as the
// text form.
constexpr auto kDocumentLibrariesStateFields = fields::table(
    "DocumentLibrariesState", fields::field("myLibraries", &DocumentLibrariesState::myLibraries),
    fields::field("connections", &DocumentLibrariesState::connections, fields::optional),
    fields::field("lastCheck", &DocumentLibrariesState::lastCheck, fields::optional),
    fields::field("selectedWorkspaceId", &DocumentLibrariesState::selectedWorkspaceId,
                  fields::optional),
    fields::field("lastSelectedWorkspaceId", &DocumentLibrariesState::lastSelectedWorkspaceId,
                  fields::optional),
    fields::field("deviceId", &DocumentLibrariesState::deviceId, fields::optional),
    fields::field<fields::OptionalOf<AppMode, fields::ByName<kAppModes>>>(
        "appMode", &DocumentLibrariesState::appMode, fields::optional));

}  // namespace

QString appModeName(AppMode mode) {
    return QString::fromLatin1(kAppModes.nameOf(mode));
}

const std::vector<TenantInfo>& DocumentLibrariesState::connectionList() const {
    // Static because the function returns a reference, which must stay valid after the call.
    static const std::vector<TenantInfo> none;
    return connections ? *connections : none;
}

std::vector<TenantInfo> DocumentLibrariesState::cloudConnections() const {
    std::vector<TenantInfo> out;
    for (const TenantInfo& t : connectionList())
        if (!t.isLocalConnection()) out.push_back(t);
    return out;
}

std::vector<DocumentLibraryInfo> DocumentLibrariesState::cloudLibraries() const {
    std::vector<DocumentLibraryInfo> out;
    for (const DocumentLibraryInfo& library : myLibraries) {
        // A library whose connection is not in the list is dropped too, not only those of local
        // connections.
        auto tenant = tryTenantOf(library);
        if (tenant && !tenant->isLocalConnection()) out.push_back(library);
    }
    return out;
}

bool DocumentLibrariesState::belongsToThisDevice(const TenantInfo& connection) const {
    // While the device id is unknown nothing belongs to this device, so connectionsFiltered then
    // leaves out every connection with the local key.
    if (!deviceId || deviceId->isEmpty()) return false;
    // With a prefix set, only the part after the last slash is compared: "abc/dev1" is checked as
    // "dev1". Without one the whole id must equal the device id, case included.
    const QString id = connection.tenantPrefix && !connection.tenantPrefix->isEmpty()
                           ? connection.tenantId.section(u'/', -1)
                           : connection.tenantId;
    return id == *deviceId;
}

std::vector<TenantInfo> DocumentLibrariesState::connectionsFiltered() const {
    std::vector<TenantInfo> out;
    for (const TenantInfo& t : connectionList()) {
        if (t.isICloud()) continue;
        if (t.key == QLatin1String(ConnectionKey::local) && !belongsToThisDevice(t)) continue;
        out.push_back(t);
    }
    return out;
}

std::optional<TenantInfo> DocumentLibrariesState::selectedConnection() const {
    return firstIgnoringCase(connectionList(), selectedWorkspaceId);
}

std::optional<TenantInfo> DocumentLibrariesState::lastSelectedConnection() const {
    return firstIgnoringCase(connectionList(), lastSelectedWorkspaceId);
}

std::optional<TenantInfo> DocumentLibrariesState::tryTenantOf(
    const DocumentLibraryInfo& library) const {
    // Compares ids exactly, whereas tenantOf for a library ignores case: a library with "ABC"
    // finds connection "abc" there but not here.
    for (const TenantInfo& t : connectionList())
        if (library.tenantId && t.tenantId == *library.tenantId) return t;
    return std::nullopt;
}

TenantInfo DocumentLibrariesState::tenantOf(const DocumentLibraryInfo& library) const {
    if (auto t = firstIgnoringCase(connectionList(), library.tenantId)) return *t;
    throw NotFoundError("no connection for the library's tenant id");
}

TenantInfo DocumentLibrariesState::tenantOf(const TenantLibraryInfo& choice) const {
    for (const TenantInfo& t : connectionList())
        if (t.tenantId == choice.tenantId) return t;
    throw NotFoundError("no connection with this tenant id");
}

DocumentLibraryInfo DocumentLibrariesState::libraryOf(const TenantLibraryInfo& choice) const {
    if (auto found = getLibrary(choice.docLibId.value_or(QString()))) return *found;
    throw NotFoundError("no connected library with this id");
}

std::optional<TenantInfo> DocumentLibrariesState::getPrimaryTenant() const {
    const auto cloud = cloudConnections();
    // The first connection marked primary wins; with none marked, the first cloud connection
    // stands in. The result is therefore empty only when there is no cloud connection at all.
    for (const TenantInfo& t : cloud)
        if (t.primary()) return t;
    if (!cloud.empty()) return cloud.front();
    return std::nullopt;
}

std::vector<TenantInfo> DocumentLibrariesState::getOtherTenants() const {
    const auto primary = getPrimaryTenant();
    std::vector<TenantInfo> out;
    // Compares whole records rather than ids, so an entry equal to the primary one is left out
    // wherever it stands.
    for (const TenantInfo& t : cloudConnections())
        if (!primary || !(t == *primary)) out.push_back(t);
    return out;
}

TenantInfo DocumentLibrariesState::getTenantById(const QString& tenantId) const {
    // An empty id asks for the primary connection, which is never a local one; any other id is
    // searched among all connections, local ones included.
    if (tenantId.isEmpty()) {
        if (auto primary = getPrimaryTenant()) return *primary;
        throw NotFoundError("no primary connection");
    }
    if (auto t = firstIgnoringCase(connectionList(), tenantId)) return *t;
    throw NotFoundError("no connection with this tenant id");
}

std::optional<DocumentLibraryInfo> DocumentLibrariesState::getLibrary(
    const QString& libraryId) const {
    for (const DocumentLibraryInfo& library : myLibraries)
        if (library.lib.id == libraryId) return library;
    return std::nullopt;
}

bool DocumentLibrariesState::checkExistingTenant(const QString& libraryId) const {
    return getLibrary(libraryId).has_value();
}

std::optional<QString> DocumentLibrariesState::getLibraryDescription(
    const QString& libraryId) const {
    auto library = getLibrary(libraryId);
    if (!library) return std::nullopt;
    const auto connection = tryTenantOf(*library);
    // A library without a matching connection is described as not local.
    return libraryDescription(*library, connection && connection->isLocalConnection());
}

QString DocumentLibrariesState::getTenantForDrive(const QString& libraryId) const {
    auto library = getLibrary(libraryId);
    if (!library) throw NotFoundError("no connected library with this id");
    return tenantOf(*library).tenantId;
}

TenantInfo DocumentLibrariesState::getTenantInfoForDrive(const QString& libraryId,
                                                         const QString& tenantId) const {
    // A known library decides alone and tenantId is ignored. If its connection is missing,
    // tenantOf throws and the search below is not tried.
    if (auto library = getLibrary(libraryId)) return tenantOf(*library);
    for (const TenantInfo& t : cloudConnections())
        if (t.tenantId == tenantId) return t;
    throw NotFoundError("no connection for this library");
}

DocumentLibraryInfo DocumentLibrariesState::getLibraryWithTenant(const QString& libraryId,
                                                                 const QString& tenantId) const {
    if (auto library = getLibrary(libraryId)) return *library;
    // Reached only when the library id is unknown: the first global library of that tenant stands
    // in. An unset isGlobalLibrary counts as not global, and a library without a tenant id never
    // matches.
    for (const DocumentLibraryInfo& library : cloudLibraries())
        if (library.lib.isGlobalLibrary.value_or(false) && library.tenantId == tenantId)
            return library;
    throw NotFoundError("no library for this id and tenant");
}

QString DocumentLibrariesState::toString() const {
    return fields::describe(kDocumentLibrariesStateFields, *this);
}

ordered_json DocumentLibrariesState::toJson() const {
    return *this;
}

DocumentLibrariesState DocumentLibrariesState::fromJson(const json& j) {
    return j.get<DocumentLibrariesState>();
}

// Uses the same table as toString, so a new member needs its entry there to appear in either form.
CORVANTA_RECORD_JSON(DocumentLibrariesState, kDocumentLibrariesStateFields)

}  // namespace corvanta
