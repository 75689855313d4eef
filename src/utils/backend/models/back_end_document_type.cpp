#include "utils/backend/models/back_end_document_type.h"

#include "utils/backend/models/record_reading.h"
#include "utils/generate_guid.h"
#include "utils/localization.h"

namespace corvanta {

using namespace record;

BackEndTagsGroup BackEndTagsGroup::fromBackEnd(const json& j) {
    return {textForm(j, "name"), requiredString(j, "guid"), requiredInt(j, "order")};
}

BackEndTagsGroup BackEndTagsGroup::fromJson(const json& j) {
    return {optionalString(j, "name"), optionalString(j, "guid"), requiredInt(j, "order")};
}

ordered_json BackEndTagsGroup::toJson() const {
    return {{"name", name}, {"guid", guid}, {"order", order}};
}

json BackEndTagsGroup::toEditorMap() const {
    return {{"name", name.value_or(QString()).toStdString()}, {"guid", guid}, {"order", order}};
}

// ---- field placement ----

BackEndCustomFieldOrder BackEndCustomFieldOrder::fromBackEnd(const json& j) {
    BackEndCustomFieldOrder o;
    o.order = requiredInt(j, "order");
    o.required = requiredBool(j, "required");
    o.defaultValue = optionalString(j, "defaultValue");
    o.customField = BackEndcustomFieldResult::fromBackEnd(requiredObject(j, "customField"));
    o.workflowManaged = requiredBool(j, "workflowManaged");
    o.overAllSearchResults = requiredBool(j, "overallSearch");
    o.saveHistory = optionalBool(j, "saveHistory").value_or(true);
    o.mappedField = optionalInt(j, "mappedField");
    const auto formats = optionalString(j, "dateFormat");
    o.dateFormat = getDateFormat(formats, false);
    o.dateFormatPath = getDateFormat(formats, true);
    o.isAiKeyColumn = requiredBool(j, "isAiKeyColumn");
    o.isAiPredictionColumn = requiredBool(j, "isAiPredictionColumn");
    o.isAiContectColumn = requiredBool(j, "isAiContectColumn");
    o.isExifTag = optionalBool(j, "isExifTag").value_or(false);
    o.isAiImageLabelingTag = optionalBool(j, "isAiImageLabelingTag").value_or(false);
    o.exifKey = optionalString(j, "exifKey");
    o.groupGuid = textForm(j, "group");
    o.isTemplate = false;
    return o;
}

BackEndCustomFieldOrder BackEndCustomFieldOrder::fromJson(const json& j) {
    BackEndCustomFieldOrder o;
    o.order = requiredInt(j, "order");
    o.required = requiredBool(j, "required");
    o.defaultValue = optionalString(j, "defaultValue");
    o.customField = BackEndcustomFieldResult::fromJson(requiredObject(j, "customField"));
    o.workflowManaged = requiredBool(j, "workflowManaged");
    o.overAllSearchResults = requiredBool(j, "overAllSearchResults");
    o.saveHistory = requiredBool(j, "saveHistory");
    o.mappedField = optionalInt(j, "mappedField");
    o.dateFormat = optionalString(j, "dateFormat");
    o.dateFormatPath = optionalString(j, "dateFormatPath");
    o.isAiKeyColumn = optionalBool(j, "isAiKeyColumn");
    o.isAiPredictionColumn = requiredBool(j, "isAiPredictionColumn");
    o.isAiContectColumn = requiredBool(j, "isAiContectColumn");
    o.isExifTag = requiredBool(j, "isExifTag");
    o.isAiImageLabelingTag = requiredBool(j, "isAiImageLabelingTag");
    o.exifKey = optionalString(j, "exifKey");
    o.groupGuid = optionalString(j, "groupGuid");
    o.isTemplate = requiredBool(j, "isTemplate");
    return o;
}

ordered_json BackEndCustomFieldOrder::toJson() const {
    return {
        {"order", order},
        {"required", required},
        {"defaultValue", defaultValue},
        {"customField", customField.toJson()},
        {"workflowManaged", workflowManaged},
        {"overAllSearchResults", overAllSearchResults},
        {"saveHistory", saveHistory},
        {"mappedField", mappedField},
        {"dateFormat", dateFormat},
        {"dateFormatPath", dateFormatPath},
        {"isAiKeyColumn", isAiKeyColumn},
        {"isAiPredictionColumn", isAiPredictionColumn},
        {"isAiContectColumn", isAiContectColumn},
        {"isExifTag", isExifTag},
        {"isAiImageLabelingTag", isAiImageLabelingTag},
        {"exifKey", exifKey},
        {"groupGuid", groupGuid},
        {"isTemplate", isTemplate},
    };
}

json BackEndCustomFieldOrder::toEditorMap() const {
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

// The server keeps "value format|path format" in one text.
std::optional<QString> BackEndCustomFieldOrder::getDateFormat(const std::optional<QString>& text,
                                                              bool pathHalf) {
    if (!text) return std::nullopt;
    if (!text->contains(QLatin1Char('|'))) return *text;
    const QStringList parts = text->split(QLatin1Char('|'));
    if (parts.size() != 2) return std::nullopt;
    const QString& half = parts[pathHalf ? 1 : 0];
    if (half.isEmpty()) return std::nullopt;
    return half;
}

std::optional<QString> BackEndCustomFieldOrder::getDateFormatString() const {
    if (!dateFormat && !dateFormatPath) return std::nullopt;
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
    return dateFormat.value_or(fallback) + QLatin1Char('|') + dateFormatPath.value_or(fallback);
}

TypedValue BackEndCustomFieldOrder::getDefaultValue() const {
    return custom_field_value::defaultValue(customField.typeNumber, defaultValue);
}

// ---- document type ----

BackEndDocumentTypeResult BackEndDocumentTypeResult::fromBackEnd(const json& j) {
    BackEndDocumentTypeResult t;
    t.name = textForm(j, "name").value_or(QString());
    t.description = textForm(j, "description");
    t.documentLibraryGuid = optionalString(j, "documentLibraryGuid");
    t.namingTemplate = requiredString(j, "namingTemplate");
    t.pathTemplate = textForm(j, "pathTemplate").value_or(QString());
    t.documentTypeId = requiredInt(j, "documentTypeId");
    const auto library = j.find("documentLibrary");
    t.tenantId = library != j.end() && library->is_object() ? textForm(*library, "tenantId")
                                                            : textForm(j, "tenantId");
    t.isActive = requiredBool(j, "isActive");
    t.isAiActive = requiredBool(j, "isAiDetectionEnabled");
    t.isTemplate = false;
    t.isTenantGlobal = optionalBool(j, "isTenantGlobal").value_or(false);
    t.info = t.description;
    for (const auto& f : requiredArray(j, "customFieldDocumentTypes"))
        t.customFields.push_back(BackEndCustomFieldOrder::fromBackEnd(f));
    for (const auto& g : listOrEmpty(j, "tagGroups"))
        t.tagGroups.push_back(BackEndTagsGroup::fromBackEnd(g));
    t.aiScanType = aiScanTypeFromJson(j.value("aIActionType", json()));
    t.aiScanPageNumberFirst = requiredInt(j, "aIScanPageNumber");
    t.aiScanPageNumberLast = t.aiScanPageNumberFirst;
    t.allowSubfolders = optionalBool(j, "allowSubfolders").value_or(false);
    t.isListType = requiredBool(j, "isListType");
    t.additionalTenants = textForm(j, "additionalTenants");
    return t;
}

BackEndDocumentTypeResult BackEndDocumentTypeResult::fromJson(const json& j) {
    BackEndDocumentTypeResult t;
    t.name = requiredString(j, "name");
    t.description = optionalString(j, "description");
    t.documentLibraryGuid = optionalString(j, "documentLibraryGuid");
    t.namingTemplate = optionalString(j, "namingTemplate");
    t.pathTemplate = requiredString(j, "pathTemplate");
    t.documentTypeId = optionalInt(j, "documentTypeId");
    t.tenantId = optionalString(j, "tenantId");
    t.isActive = requiredBool(j, "isActive");
    t.isAiActive = requiredBool(j, "isAiActive");
    t.isTemplate = requiredBool(j, "isTemplate");
    t.isTenantGlobal = requiredBool(j, "isTenantGlobal");
    t.info = optionalString(j, "info");
    for (const auto& f : requiredArray(j, "customFields"))
        t.customFields.push_back(BackEndCustomFieldOrder::fromJson(f));
    for (const auto& g : requiredArray(j, "tagGroups"))
        t.tagGroups.push_back(BackEndTagsGroup::fromJson(g));
    t.aiScanType = aiScanTypeFromJson(j.value("aiScanType", json()));
    t.aiScanPageNumberFirst = optionalInt(j, "aiScanPageNumberFirst");
    t.aiScanPageNumberLast = optionalInt(j, "aiScanPageNumberLast");
    t.allowSubfolders = requiredBool(j, "allowSubfolders");
    t.isListType = requiredBool(j, "isListType");
    t.additionalTenants = optionalString(j, "additionalTenants");
    return t;
}

ordered_json BackEndDocumentTypeResult::toJson() const {
    ordered_json fields = ordered_json::array();
    for (const auto& f : customFields) fields.push_back(f.toJson());
    ordered_json groups = ordered_json::array();
    for (const auto& g : tagGroups) groups.push_back(g.toJson());
    return {
        {"name", name.toStdString()},
        {"description", description},
        {"documentLibraryGuid", documentLibraryGuid},
        {"namingTemplate", namingTemplate},
        {"pathTemplate", pathTemplate.toStdString()},
        {"documentTypeId", documentTypeId},
        {"tenantId", tenantId},
        {"isActive", isActive},
        {"isAiActive", isAiActive},
        {"isTemplate", isTemplate},
        {"isTenantGlobal", isTenantGlobal},
        {"info", info},
        {"customFields", fields},
        {"tagGroups", groups},
        {"aiScanType", aiScanType ? ordered_json(aiScanTypeText(*aiScanType)) : ordered_json()},
        {"aiScanPageNumberFirst", aiScanPageNumberFirst},
        {"aiScanPageNumberLast", aiScanPageNumberLast},
        {"allowSubfolders", allowSubfolders},
        {"isListType", isListType},
        {"additionalTenants", additionalTenants},
    };
}

json BackEndDocumentTypeResult::toEditorMap() const {
    json fields = json::array();
    for (const auto& f : customFields) fields.push_back(f.toEditorMap());
    json groups = json::array();
    for (const auto& g : tagGroups) {
        if (g.guid) groups.push_back(g.toEditorMap());
    }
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
        {"aIScanType", aiScanType ? json(aiScanTypeText(*aiScanType)) : json()},
        {"aIScanPageNumber",
         aiScanType == AIScanType::first ? aiScanPageNumberFirst : aiScanPageNumberLast},
        {"allowSubfolders", allowSubfolders},
        {"isListType", isListType},
    };
}

BackEndDocumentTypeResult BackEndDocumentTypeResult::newItem() {
    BackEndDocumentTypeResult t;
    t.description = QString();
    t.namingTemplate = QString();
    t.isActive = true;
    t.isTemplate = true;
    t.tagGroups.push_back({tr("common.document_tags"), generateGuid(), 0});
    return t;
}

namespace {

// Copies the placements for a template; library-selection fields lose their id, and the
// placeholder of the first one in the templates becomes "[[!-1]]".
BackEndDocumentTypeResult templateCopy(const BackEndDocumentTypeResult& source, bool markTemplate) {
    BackEndDocumentTypeResult copy = source;
    std::optional<int> libraryFieldId;
    bool libraryFieldSeen = false;
    for (auto& placement : copy.customFields) {
        if (placement.customField.typeNumber == 9) {
            if (!libraryFieldSeen) libraryFieldId = placement.customField.customFieldId;
            libraryFieldSeen = true;
            placement.customField.customFieldId = -1;
        }
        if (markTemplate) {
            placement.customField.isTemplate = true;
            placement.isTemplate = true;
        }
    }
    if (libraryFieldSeen) {
        const QString from = QStringLiteral("[[!%1]]").arg(
            libraryFieldId ? QString::number(*libraryFieldId) : QStringLiteral("null"));
        const QString to = QStringLiteral("[[!-1]]");
        if (copy.namingTemplate) copy.namingTemplate->replace(from, to);
        copy.pathTemplate.replace(from, to);
    }
    copy.isTemplate = true;
    copy.documentTypeId.reset();
    return copy;
}

}  // namespace

BackEndDocumentTypeResult BackEndDocumentTypeResult::copyToTemplate(bool keepName) const {
    BackEndDocumentTypeResult copy = templateCopy(*this, true);
    if (!keepName)
        copy.name =
            name + QStringLiteral(" - ") + tr("file_manager.document_types_management.copy");
    copy.isActive = true;
    copy.documentLibraryGuid.reset();
    return copy;
}

BackEndDocumentTypeResult BackEndDocumentTypeResult::copyToTemplateExistingTags() const {
    return templateCopy(*this, false);
}

// ---- short references ----

BackEndDocumentTypeSmallResult BackEndDocumentTypeSmallResult::fromJson(const json& j) {
    return {requiredString(j, "name"), optionalString(j, "description"),
            optionalString(j, "documentLibraryGuid"), requiredInt(j, "documentTypeId")};
}

ordered_json BackEndDocumentTypeSmallResult::toJson() const {
    return {{"name", name.toStdString()},
            {"description", description},
            {"documentLibraryGuid", documentLibraryGuid},
            {"documentTypeId", documentTypeId}};
}

BackEndDocumentLibaryResultResult BackEndDocumentLibaryResultResult::fromJson(const json& j) {
    return {requiredString(j, "documentLibraryGuid"), optionalString(j, "siteName"),
            requiredString(j, "tenantId")};
}

ordered_json BackEndDocumentLibaryResultResult::toJson() const {
    return {{"documentLibraryGuid", documentLibraryGuid.toStdString()},
            {"siteName", siteName},
            {"tenantId", tenantId.toStdString()}};
}

}  // namespace corvanta
