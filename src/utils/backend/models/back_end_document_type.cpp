/*
 * Converts document types, their field placements, their tag groups and two short reference
 * records between JSON and the structs. Groups, placements and types each have two constexpr field
 * tables: a server table read by fromBackEnd, and a local table behind fromJson, toJson and
 * toString. Where the server's keys do not match the members one to one, fromBackEnd runs the
 * table first and then sets the remaining members by hand. toEditorMap builds a third form with
 * key names of its own. newItem and the copy methods produce types without an id, flagged as
 * templates.
 */
#include "utils/backend/models/back_end_document_type.h"

#include "utils/backend/models/backend_codecs.h"
#include "utils/generate_guid.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

using namespace backend_codecs;

using Group = BackEndTagsGroup;
using Order = BackEndCustomFieldOrder;
using Type = BackEndDocumentTypeResult;
using Small = BackEndDocumentTypeSmallResult;
using Library = BackEndDocumentLibaryResultResult;

// One table drives reading, writing and the toString text, so renaming a key here also stops JSON
// written under the old key from being matched.
constexpr auto kGroupFields =
    table("BackEndTagsGroup", field("name", &Group::name, optional),
          field("guid", &Group::guid, optional), field("order", &Group::order));

constexpr auto kServerGroupFields =
    table("BackEndTagsGroup", field<OptionalTextForm>("name", &Group::name, optional),
          field("guid", &Group::guid), field("order", &Group::order));

// The two date formats have keys of their own here, so the local form keeps a missing half as
// missing, whereas getDateFormatString fills it with a default. A new member has to be entered in
// this table as well: operator== compares every member, so one left out could make a placement
// differ from itself after toJson and fromJson.
constexpr auto kOrderFields = table(
    "BackEndCustomFieldOrder", field("order", &Order::order), field("required", &Order::required),
    field("defaultValue", &Order::defaultValue, optional),
    field("customField", &Order::customField), field("workflowManaged", &Order::workflowManaged),
    field("overAllSearchResults", &Order::overAllSearchResults),
    field("saveHistory", &Order::saveHistory), field("mappedField", &Order::mappedField, optional),
    field("dateFormat", &Order::dateFormat, optional),
    field("dateFormatPath", &Order::dateFormatPath, optional),
    field("isAiKeyColumn", &Order::isAiKeyColumn, optional),
    field("isAiPredictionColumn", &Order::isAiPredictionColumn),
    field("isAiContectColumn", &Order::isAiContectColumn), field("isExifTag", &Order::isExifTag),
    field("isAiImageLabelingTag", &Order::isAiImageLabelingTag),
    field("exifKey", &Order::exifKey, optional), field("groupGuid", &Order::groupGuid, optional),
    field("isTemplate", &Order::isTemplate));

// The server's keys; its one "dateFormat" text holds both formats and is split afterwards,
// and a placement read from the server is never a template.
constexpr auto kServerOrderFields = table(
    "BackEndCustomFieldOrder", field("order", &Order::order), field("required", &Order::required),
    field("defaultValue", &Order::defaultValue, optional),
    field<Server<BackEndcustomFieldResult>>("customField", &Order::customField),
    field("workflowManaged", &Order::workflowManaged),
    field("overallSearch", &Order::overAllSearchResults),
    field("saveHistory", &Order::saveHistory, optional, [] { return true; }),
    field("mappedField", &Order::mappedField, optional),
    field("isAiKeyColumn", &Order::isAiKeyColumn),
    field("isAiPredictionColumn", &Order::isAiPredictionColumn),
    field("isAiContectColumn", &Order::isAiContectColumn),
    field("isExifTag", &Order::isExifTag, optional, [] { return false; }),
    field("isAiImageLabelingTag", &Order::isAiImageLabelingTag, optional, [] { return false; }),
    field("exifKey", &Order::exifKey, optional),
    field<OptionalTextForm>("group", &Order::groupGuid, optional));

// Unlike the server's form, this one carries tenantId, info, isTemplate and both scan page numbers
// under their own keys. fromJson therefore has nothing to derive, and a template is still a
// template after being written and read back.
constexpr auto kTypeFields =
    table("BackEndDocumentTypeResult", field("name", &Type::name),
          field("description", &Type::description, optional),
          field("documentLibraryGuid", &Type::documentLibraryGuid, optional),
          field("namingTemplate", &Type::namingTemplate, optional),
          field("pathTemplate", &Type::pathTemplate),
          field("documentTypeId", &Type::documentTypeId, optional),
          field("tenantId", &Type::tenantId, optional), field("isActive", &Type::isActive),
          field("isAiActive", &Type::isAiActive), field("isTemplate", &Type::isTemplate),
          field("isTenantGlobal", &Type::isTenantGlobal), field("info", &Type::info, optional),
          field("customFields", &Type::customFields), field("tagGroups", &Type::tagGroups),
          field<ScanType>("aiScanType", &Type::aiScanType, optional),
          field("aiScanPageNumberFirst", &Type::aiScanPageNumberFirst, optional),
          field("aiScanPageNumberLast", &Type::aiScanPageNumberLast, optional),
          field("allowSubfolders", &Type::allowSubfolders), field("isListType", &Type::isListType),
          field("additionalTenants", &Type::additionalTenants, optional));

// The server's keys; the connection, the info text, the last scan page and the template flag
// are set afterwards.
constexpr auto kServerTypeFields =
    table("BackEndDocumentTypeResult", field<TextForm>("name", &Type::name, optional),
          field<OptionalTextForm>("description", &Type::description, optional),
          field("documentLibraryGuid", &Type::documentLibraryGuid, optional),
          field("namingTemplate", &Type::namingTemplate),
          field<TextForm>("pathTemplate", &Type::pathTemplate, optional),
          field("documentTypeId", &Type::documentTypeId), field("isActive", &Type::isActive),
          field("isAiDetectionEnabled", &Type::isAiActive),
          field("isTenantGlobal", &Type::isTenantGlobal, optional, [] { return false; }),
          field<ServerList<Order>>("customFieldDocumentTypes", &Type::customFields),
          field<ServerList<Group>>("tagGroups", &Type::tagGroups, optional),
          field<ScanType>("aIActionType", &Type::aiScanType, optional),
          field("aIScanPageNumber", &Type::aiScanPageNumberFirst),
          field("allowSubfolders", &Type::allowSubfolders, optional, [] { return false; }),
          field("isListType", &Type::isListType),
          field<OptionalTextForm>("additionalTenants", &Type::additionalTenants, optional));

// The server and the local form use the same keys.
constexpr auto kSmallFields =
    table("BackEndDocumentTypeSmallResult", field("name", &Small::name),
          field("description", &Small::description, optional),
          field("documentLibraryGuid", &Small::documentLibraryGuid, optional),
          field("documentTypeId", &Small::documentTypeId));

// This record has no fromBackEnd and no second table, so the same keys have to fit wherever the
// record appears.
constexpr auto kLibraryFields =
    table("BackEndDocumentLibaryResultResult",
          field("documentLibraryGuid", &Library::documentLibraryGuid),
          field("siteName", &Library::siteName, optional), field("tenantId", &Library::tenantId));

}  // namespace

BackEndTagsGroup BackEndTagsGroup::fromBackEnd(const json& j) {
    return read<Group>(kServerGroupFields, j);
}

BackEndTagsGroup BackEndTagsGroup::fromJson(const json& j) {
    // The conversion behind get comes from the CORVANTA_RECORD_JSON lines at the end of the file,
    // which tie each struct to its local table.
    return j.get<Group>();
}

ordered_json BackEndTagsGroup::toJson() const {
    // The implicit conversion uses the same local table. ordered_json keeps keys in the order they
    // were inserted instead of sorting them.
    return *this;
}

json BackEndTagsGroup::toEditorMap() const {
    // A missing name goes to the editor as an empty text, not as null.
    return {{"name", name.value_or(QString()).toStdString()}, {"guid", guid}, {"order", order}};
}

QString BackEndTagsGroup::toString() const {
    return describe(kGroupFields, *this);
}

// ---- field placement ----

BackEndCustomFieldOrder BackEndCustomFieldOrder::fromBackEnd(const json& j) {
    // The table does not read "dateFormat", so both format members are still without a value after
    // this call.
    Order o = read<Order>(kServerOrderFields, j);
    const json* formats = nullptr;
    if (const auto it = j.find("dateFormat"); it != j.end()) formats = &*it;
    std::optional<QString> text;
    try {
        // A missing key and an explicit null both leave text without a value, and then neither
        // format is set. Otherwise emplace creates the string that the codec fills in place.
        if (formats && !formats->is_null()) Codec<QString>::read(*formats, text.emplace());
    } catch (JsonFieldError& e) {
        // This value is read outside the field table, so its key has to be added to the error
        // here. The exception is caught by reference, so the rethrow carries the addition along.
        e.within("dateFormat");
        throw;
    }
    // With "dd.MM.yyyy|yyyy-MM" from the server, dateFormat becomes "dd.MM.yyyy" and
    // dateFormatPath becomes "yyyy-MM".
    o.dateFormat = getDateFormat(text, false);
    o.dateFormatPath = getDateFormat(text, true);
    o.isTemplate = false;
    return o;
}

BackEndCustomFieldOrder BackEndCustomFieldOrder::fromJson(const json& j) {
    // Expects the local keys, for example "overAllSearchResults" and "groupGuid" where the server
    // has "overallSearch" and "group". A server record has to go through fromBackEnd.
    return j.get<Order>();
}

ordered_json BackEndCustomFieldOrder::toJson() const {
    return *this;
}

json BackEndCustomFieldOrder::toEditorMap() const {
    // Only the id of the custom field goes out, not its definition, and the two date formats are
    // joined again under one key. The placement's isTemplate flag is not part of this map.
    return {
        {"order", order},
        {"required", required},
        {"defaultValue", defaultValue},
        {"customFieldId", customField.customFieldId},
        {"workflowManaged", workflowManaged},
        {"overallSearch", overAllSearchResults},
        {"saveHistory", saveHistory},
        {"mappedField", mappedField},
        {"dateFormat", getDateFormatString()},
        {"isAiKeyColumn", isAiKeyColumn},
        {"isAiPredictionColumn", isAiPredictionColumn},
        {"isAiContectColumn", isAiContectColumn},
        {"isExifTag", isExifTag},
        {"isAiImageLabelingTag", isAiImageLabelingTag},
        {"exifKey", exifKey},
        {"group", groupGuid},
    };
}

QString BackEndCustomFieldOrder::toString() const {
    return describe(kOrderFields, *this);
}

// The server keeps "value format|path format" in one text.
std::optional<QString> BackEndCustomFieldOrder::getDateFormat(const std::optional<QString>& text,
                                                              bool pathHalf) {
    if (!text) return std::nullopt;
    // A text without a bar serves both halves: "dd.MM.yyyy" is then the value format and the path
    // format alike.
    if (!text->contains(QLatin1Char('|'))) return *text;
    const QStringList parts = text->split(QLatin1Char('|'));
    // More than one bar, as in "a|b|c", gives three or more parts, and then neither half has a
    // value.
    if (parts.size() != 2) return std::nullopt;
    const QString& half = parts[pathHalf ? 1 : 0];
    // An empty half means that this format is not set: "yyyy|" gives "yyyy" for the value and
    // nothing for the path.
    if (half.isEmpty()) return std::nullopt;
    return half;
}

std::optional<QString> BackEndCustomFieldOrder::getDateFormatString() const {
    // Without this check a placement with no format at all would come out with a pair of defaults,
    // as if they had been chosen.
    if (!dateFormat && !dateFormatPath) return std::nullopt;
    // Stays empty for type numbers without a case below. A missing path half then gives a text
    // such as "yyyy|", which getDateFormat reads back as missing.
    QString fallback;
    switch (customField.typeNumber) {
        case 4:
            fallback = QStringLiteral("yyyy-MM-dd");
            break;
        case 5:
            fallback = QStringLiteral("yyyy-MM-dd HH:mm");
            break;
        case 6:
            fallback = QStringLiteral("HH:mm");
            break;
        default:
            break;
    }
    // For type number 4 with only dateFormat "dd.MM.yyyy" set, the result is
    // "dd.MM.yyyy|yyyy-MM-dd". Read back, the path format is then set explicitly.
    return dateFormat.value_or(fallback) + QLatin1Char('|') + dateFormatPath.value_or(fallback);
}

TypedValue BackEndCustomFieldOrder::getDefaultValue() const {
    // The default is stored as plain text, and the field's type number decides how it is read, so
    // the same text can give another value once the type changes.
    return custom_field_value::defaultValue(customField.typeNumber, defaultValue);
}

// ---- document type ----

BackEndDocumentTypeResult BackEndDocumentTypeResult::fromBackEnd(const json& j) {
    Type t = read<Type>(kServerTypeFields, j);
    // The connection of the nested library record wins over the type's own.
    const auto library = j.find("documentLibrary");
    // Once the library is an object, only that object is searched, so tenantId stays empty if it
    // has none there. A missing, null or non-object library falls back to the type's own record.
    const json& owner = library != j.end() && library->is_object() ? *library : j;
    if (const auto tenant = owner.find("tenantId"); tenant != owner.end() && !tenant->is_null())
        TextForm::read(*tenant, t.tenantId.emplace());
    t.isTemplate = false;
    t.info = t.description;
    // The server table reads a single page number. Holding it in both members lets toEditorMap
    // return it whichever one the scan type selects: a 3 from the server is 3 in both.
    t.aiScanPageNumberLast = t.aiScanPageNumberFirst;
    return t;
}

BackEndDocumentTypeResult BackEndDocumentTypeResult::fromJson(const json& j) {
    return j.get<Type>();
}

ordered_json BackEndDocumentTypeResult::toJson() const {
    return *this;
}

json BackEndDocumentTypeResult::toEditorMap() const {
    json fields = json::array();
    for (const auto& f : customFields) fields.push_back(f.toEditorMap());
    json groups = json::array();
    for (const auto& g : tagGroups) {
        // Groups without a guid are left out of the map without any error.
        if (g.guid) groups.push_back(g.toEditorMap());
    }
    // The library guid goes out as "driveId", while isTemplate, info and additionalTenants are not
    // included. With no scan type set, the comparison with AIScanType::first is false, so the last
    // page number is the one sent.
    return {
        {"documentTypeName", name.toStdString()},
        {"description", description},
        {"driveId", documentLibraryGuid},
        {"namingTemplate", namingTemplate},
        {"pathTemplate", pathTemplate.toStdString()},
        {"documentTypeId", documentTypeId},
        {"tenantId", tenantId},
        {"isActive", isActive},
        {"isAiActive", isAiActive},
        {"isTenantGlobal", isTenantGlobal},
        {"customFields", fields},
        {"tagGroups", groups},
        {"aIScanType", aiScanType ? json(kAiScanTypes.nameOf(*aiScanType)) : json()},
        {"aIScanPageNumber",
         aiScanType == AIScanType::first ? aiScanPageNumberFirst : aiScanPageNumberLast},
        {"allowSubfolders", allowSubfolders},
        {"isListType", isListType},
    };
}

QString BackEndDocumentTypeResult::toString() const {
    return describe(kTypeFields, *this);
}

// documentTypeId, documentLibraryGuid and tenantId are left without a value, so the caller has to
// supply the connection and library where they are needed. The two optional texts are set to empty
// strings instead of being left missing.
BackEndDocumentTypeResult BackEndDocumentTypeResult::newItem() {
    BackEndDocumentTypeResult t;
    t.description = QString();
    t.namingTemplate = QString();
    t.isActive = true;
    t.isTemplate = true;
    // The group needs a guid from the start, because toEditorMap drops groups that have none.
    t.tagGroups.push_back({tr("common.document_tags"), generateGuid(), 0});
    return t;
}

namespace {

// Copies the placements for a template; library-selection fields get the id -2 (none on the
// backend; the editor makes it -1 for a connection-wide type), and the placeholder of the first
// one in the templates becomes "[[!-1]]".
BackEndDocumentTypeResult templateCopy(const BackEndDocumentTypeResult& source, bool markTemplate) {
    BackEndDocumentTypeResult copy = source;
    std::optional<int> libraryFieldId;
    // A separate flag is needed because the first such field may itself have no id. Testing
    // libraryFieldId alone would then let a later field take its place.
    bool libraryFieldSeen = false;
    for (auto& placement : copy.customFields) {
        if (placement.customField.typeNumber == 9) {
            // The id has to be saved before it is overwritten with -2 below, since the placeholder
            // in the templates still contains the old one.
            if (!libraryFieldSeen) libraryFieldId = placement.customField.customFieldId;
            libraryFieldSeen = true;
            placement.customField.customFieldId = -2;
        }
        // When this is off, the flags on the placements and their fields stay as they were in the
        // source; the copied type itself is marked as a template either way.
        if (markTemplate) {
            placement.customField.isTemplate = true;
            placement.isTemplate = true;
        }
    }
    if (libraryFieldSeen) {
        // If the first library field had id 17, "[[!17]]/scans" becomes "[[!-1]]/scans". If it had
        // no id, the text searched for is "[[!null]]". Every occurrence is replaced.
        const QString from = QStringLiteral("[[!%1]]").arg(
            libraryFieldId ? QString::number(*libraryFieldId) : QStringLiteral("null"));
        const QString to = QStringLiteral("[[!-1]]");
        if (copy.namingTemplate) copy.namingTemplate->replace(from, to);
        copy.pathTemplate.replace(from, to);
    }
    copy.isTemplate = true;
    // Keeping the id would make the copy pass for the saved type it was made from.
    copy.documentTypeId.reset();
    return copy;
}

}  // namespace

// Tag groups keep their guids and placements their groupGuid, so a field still points to the same
// group in the copy. The tenantId is kept too.
BackEndDocumentTypeResult BackEndDocumentTypeResult::copyToTemplate(bool keepName) const {
    BackEndDocumentTypeResult copy = templateCopy(*this, true);
    if (!keepName)
        copy.name =
            name + QStringLiteral(" - ") + tr("file_manager.document_types_management.copy");
    copy.isActive = true;
    // The copy is detached from the source's library, so a new one has to be chosen for it.
    copy.documentLibraryGuid.reset();
    return copy;
}

// Keeps the name, the active state, the library and the template flags of the fields, unlike
// copyToTemplate. Library-selection fields still get the id -2, and the type still loses its own
// id.
BackEndDocumentTypeResult BackEndDocumentTypeResult::copyToTemplateExistingTags() const {
    return templateCopy(*this, false);
}

// ---- short references ----

BackEndDocumentTypeSmallResult BackEndDocumentTypeSmallResult::fromJson(const json& j) {
    return j.get<Small>();
}

ordered_json BackEndDocumentTypeSmallResult::toJson() const {
    return *this;
}

QString BackEndDocumentTypeSmallResult::toString() const {
    return describe(kSmallFields, *this);
}

BackEndDocumentLibaryResultResult BackEndDocumentLibaryResultResult::fromJson(const json& j) {
    return j.get<Library>();
}

ordered_json BackEndDocumentLibaryResultResult::toJson() const {
    return *this;
}

QString BackEndDocumentLibaryResultResult::toString() const {
    return describe(kLibraryFields, *this);
}

// These lines supply the conversions that get and the toJson methods above rely on. They name the
// tables, so they have to come after them in this source file.
CORVANTA_RECORD_JSON(BackEndTagsGroup, kGroupFields)
CORVANTA_RECORD_JSON(BackEndCustomFieldOrder, kOrderFields)
CORVANTA_RECORD_JSON(BackEndDocumentTypeResult, kTypeFields)
CORVANTA_RECORD_JSON(BackEndDocumentTypeSmallResult, kSmallFields)
CORVANTA_RECORD_JSON(BackEndDocumentLibaryResultResult, kLibraryFields)

}  // namespace corvanta
