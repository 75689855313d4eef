#include "utils/backend/models/back_end_document_type.h"

#include <QUuid>

#include "utils/backend/models/record_reading.h"

namespace corvanta {

using namespace record;

BackEndTagsGroup BackEndTagsGroup::fromBackEnd(const json& j) {
    return {textForm(j, "name"), requiredText(j, "guid"), requiredInt(j, "order")};
}

BackEndTagsGroup BackEndTagsGroup::fromJson(const json& j) {
    return {optionalText(j, "name"), optionalText(j, "guid"), requiredInt(j, "order")};
}

json BackEndTagsGroup::toJson() const {
    return {{"name", record::toJson(name)}, {"guid", record::toJson(guid)}, {"order", order}};
}

json BackEndTagsGroup::toEditorMap() const {
    return {{"name", name.value_or(QString()).toStdString()},
            {"guid", record::toJson(guid)},
            {"order", order}};
}

// ---- field placement ----

BackEndCustomFieldOrder BackEndCustomFieldOrder::fromBackEnd(const json& j) {
    BackEndCustomFieldOrder o;
    o.order = requiredInt(j, "order");
    o.required = requiredBool(j, "required");
    o.defaultValue = optionalText(j, "defaultValue");
    o.customField = BackEndcustomFieldResult::fromBackEnd(requiredObject(j, "customField"));
    o.workflowManaged = requiredBool(j, "workflowManaged");
    o.overAllSearchResults = requiredBool(j, "overallSearch");
    o.saveHistory = optionalBool(j, "saveHistory").value_or(true);
    o.mappedField = optionalInt(j, "mappedField");
    const auto formats = optionalText(j, "dateFormat");
    o.dateFormat = getDateFormat(formats, false);
    o.dateFormatPath = getDateFormat(formats, true);
    o.isAiKeyColumn = requiredBool(j, "isAiKeyColumn");
    o.isAiPredictionColumn = requiredBool(j, "isAiPredictionColumn");
    o.isAiContectColumn = requiredBool(j, "isAiContectColumn");
    o.isExifTag = optionalBool(j, "isExifTag").value_or(false);
    o.isAiImageLabelingTag = optionalBool(j, "isAiImageLabelingTag").value_or(false);
    o.exifKey = optionalText(j, "exifKey");
    o.groupGuid = textForm(j, "group");
    o.isTemplate = false;
    return o;
}

BackEndCustomFieldOrder BackEndCustomFieldOrder::fromJson(const json& j) {
    BackEndCustomFieldOrder o;
    o.order = requiredInt(j, "order");
    o.required = requiredBool(j, "required");
    o.defaultValue = optionalText(j, "defaultValue");
    o.customField = BackEndcustomFieldResult::fromJson(requiredObject(j, "customField"));
    o.workflowManaged = requiredBool(j, "workflowManaged");
    o.overAllSearchResults = requiredBool(j, "overAllSearchResults");
    o.saveHistory = requiredBool(j, "saveHistory");
    o.mappedField = optionalInt(j, "mappedField");
    o.dateFormat = optionalText(j, "dateFormat");
    o.dateFormatPath = optionalText(j, "dateFormatPath");
    o.isAiKeyColumn = optionalBool(j, "isAiKeyColumn");
    o.isAiPredictionColumn = requiredBool(j, "isAiPredictionColumn");
    o.isAiContectColumn = requiredBool(j, "isAiContectColumn");
    o.isExifTag = requiredBool(j, "isExifTag");
    o.isAiImageLabelingTag = requiredBool(j, "isAiImageLabelingTag");
    o.exifKey = optionalText(j, "exifKey");
    o.groupGuid = optionalText(j, "groupGuid");
    o.isTemplate = requiredBool(j, "isTemplate");
    return o;
}

json BackEndCustomFieldOrder::toJson() const {
    return {
        {"order", order},
        {"required", required},
        {"defaultValue", record::toJson(defaultValue)},
        {"customField", customField.toJson()},
        {"workflowManaged", workflowManaged},
        {"overAllSearchResults", overAllSearchResults},
        {"saveHistory", saveHistory},
        {"mappedField", record::toJson(mappedField)},
        {"dateFormat", record::toJson(dateFormat)},
        {"dateFormatPath", record::toJson(dateFormatPath)},
        {"isAiKeyColumn", record::toJson(isAiKeyColumn)},
        {"isAiPredictionColumn", isAiPredictionColumn},
        {"isAiContectColumn", isAiContectColumn},
        {"isExifTag", isExifTag},
        {"isAiImageLabelingTag", isAiImageLabelingTag},
        {"exifKey", record::toJson(exifKey)},
        {"groupGuid", record::toJson(groupGuid)},
        {"isTemplate", isTemplate},
    };
}

json BackEndCustomFieldOrder::toEditorMap() const {
    return {
        {"order", order},
        {"required", required},
        {"defaultValue", record::toJson(defaultValue)},
        {"customFieldId", record::toJson(customField.customFieldId)},
        {"workflowManaged", workflowManaged},
        {"overallSearch", overAllSearchResults},
        {"saveHistory", saveHistory},
        {"mappedField", record::toJson(mappedField)},
        {"dateFormat", record::toJson(getDateFormatString())},
        {"isAiKeyColumn", record::toJson(isAiKeyColumn)},
        {"isAiPredictionColumn", isAiPredictionColumn},
        {"isAiContectColumn", isAiContectColumn},
        {"isExifTag", isExifTag},
        {"isAiImageLabelingTag", isAiImageLabelingTag},
        {"exifKey", record::toJson(exifKey)},
        {"group", record::toJson(groupGuid)},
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
    t.documentLibraryGuid = optionalText(j, "documentLibraryGuid");
    t.namingTemplate = requiredText(j, "namingTemplate");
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
    for (const auto& f : requiredList(j, "customFieldDocumentTypes"))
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
    t.name = requiredText(j, "name");
    t.description = optionalText(j, "description");
    t.documentLibraryGuid = optionalText(j, "documentLibraryGuid");
    t.namingTemplate = optionalText(j, "namingTemplate");
    t.pathTemplate = requiredText(j, "pathTemplate");
    t.documentTypeId = optionalInt(j, "documentTypeId");
    t.tenantId = optionalText(j, "tenantId");
    t.isActive = requiredBool(j, "isActive");
    t.isAiActive = requiredBool(j, "isAiActive");
    t.isTemplate = requiredBool(j, "isTemplate");
    t.isTenantGlobal = requiredBool(j, "isTenantGlobal");
    t.info = optionalText(j, "info");
    for (const auto& f : requiredList(j, "customFields"))
        t.customFields.push_back(BackEndCustomFieldOrder::fromJson(f));
    for (const auto& g : requiredList(j, "tagGroups"))
        t.tagGroups.push_back(BackEndTagsGroup::fromJson(g));
    t.aiScanType = aiScanTypeFromJson(j.value("aiScanType", json()));
    t.aiScanPageNumberFirst = optionalInt(j, "aiScanPageNumberFirst");
    t.aiScanPageNumberLast = optionalInt(j, "aiScanPageNumberLast");
    t.allowSubfolders = requiredBool(j, "allowSubfolders");
    t.isListType = requiredBool(j, "isListType");
    t.additionalTenants = optionalText(j, "additionalTenants");
    return t;
}

json BackEndDocumentTypeResult::toJson() const {
    json fields = json::array();
    for (const auto& f : customFields) fields.push_back(f.toJson());
    json groups = json::array();
    for (const auto& g : tagGroups) groups.push_back(g.toJson());
    return {
        {"name", name.toStdString()},
        {"description", record::toJson(description)},
        {"documentLibraryGuid", record::toJson(documentLibraryGuid)},
        {"namingTemplate", record::toJson(namingTemplate)},
        {"pathTemplate", pathTemplate.toStdString()},
        {"documentTypeId", record::toJson(documentTypeId)},
        {"tenantId", record::toJson(tenantId)},
        {"isActive", isActive},
        {"isAiActive", isAiActive},
        {"isTemplate", isTemplate},
        {"isTenantGlobal", isTenantGlobal},
        {"info", record::toJson(info)},
        {"customFields", fields},
        {"tagGroups", groups},
        {"aiScanType", aiScanType ? json(aiScanTypeText(*aiScanType)) : json()},
        {"aiScanPageNumberFirst", record::toJson(aiScanPageNumberFirst)},
        {"aiScanPageNumberLast", record::toJson(aiScanPageNumberLast)},
        {"allowSubfolders", allowSubfolders},
        {"isListType", isListType},
        {"additionalTenants", record::toJson(additionalTenants)},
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
        {"description", record::toJson(description)},
        {"driveId", record::toJson(documentLibraryGuid)},
        {"namingTemplate", record::toJson(namingTemplate)},
        {"pathTemplate", pathTemplate.toStdString()},
        {"documentTypeId", record::toJson(documentTypeId)},
        {"tenantId", record::toJson(tenantId)},
        {"isActive", isActive},
        {"isAiActive", isAiActive},
        {"isTenantGlobal", isTenantGlobal},
        {"customFields", fields},
        {"tagGroups", groups},
        {"aIScanType", aiScanType ? json(aiScanTypeText(*aiScanType)) : json()},
        {"aIScanPageNumber",
         record::toJson(aiScanType == AIScanType::first ? aiScanPageNumberFirst
                                                        : aiScanPageNumberLast)},
        {"allowSubfolders", allowSubfolders},
        {"isListType", isListType},
    };
}

BackEndDocumentTypeResult BackEndDocumentTypeResult::newItem(const QString& groupName) {
    BackEndDocumentTypeResult t;
    t.description = QString();
    t.namingTemplate = QString();
    t.isActive = true;
    t.isTemplate = true;
    t.tagGroups.push_back({groupName, QUuid::createUuid().toString(QUuid::WithoutBraces), 0});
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

BackEndDocumentTypeResult BackEndDocumentTypeResult::copyToTemplate(const QString& copyWord,
                                                                    bool keepName) const {
    BackEndDocumentTypeResult copy = templateCopy(*this, true);
    if (!keepName) copy.name = name + QStringLiteral(" - ") + copyWord;
    copy.isActive = true;
    copy.documentLibraryGuid.reset();
    return copy;
}

BackEndDocumentTypeResult BackEndDocumentTypeResult::copyToTemplateExistingTags() const {
    return templateCopy(*this, false);
}

// ---- short references ----

BackEndDocumentTypeSmallResult BackEndDocumentTypeSmallResult::fromJson(const json& j) {
    return {requiredText(j, "name"), optionalText(j, "description"),
            optionalText(j, "documentLibraryGuid"), requiredInt(j, "documentTypeId")};
}

json BackEndDocumentTypeSmallResult::toJson() const {
    return {{"name", name.toStdString()},
            {"description", record::toJson(description)},
            {"documentLibraryGuid", record::toJson(documentLibraryGuid)},
            {"documentTypeId", documentTypeId}};
}

BackEndDocumentLibaryResultResult BackEndDocumentLibaryResultResult::fromJson(const json& j) {
    return {requiredText(j, "documentLibraryGuid"), optionalText(j, "siteName"),
            requiredText(j, "tenantId")};
}

json BackEndDocumentLibaryResultResult::toJson() const {
    return {{"documentLibraryGuid", documentLibraryGuid.toStdString()},
            {"siteName", record::toJson(siteName)},
            {"tenantId", tenantId.toStdString()}};
}

}  // namespace corvanta
