#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "utils/backend/models/back_end_custom_field.h"
#include "utils/backend/models/backend_enums.h"
#include "utils/json.h"
#include "utils/record_declarations.h"

namespace corvanta {

struct DocumentLibraryInfo;
struct TenantInfo;
struct TenantLibraryInfo;

// A group of fields within a document type.
struct BackEndTagsGroup {
    std::optional<QString> name;
    std::optional<QString> guid;
    int order = 0;

    static BackEndTagsGroup fromBackEnd(const json& j);
    static BackEndTagsGroup fromJson(const json& j);
    ordered_json toJson() const;
    json toEditorMap() const;
    QString toString() const;
    bool operator==(const BackEndTagsGroup&) const = default;
};
CORVANTA_RECORD_FUNCTIONS(BackEndTagsGroup)

// One custom field placed in a document type.
struct BackEndCustomFieldOrder {
    int order = 0;
    bool required = false;
    std::optional<QString> defaultValue;
    BackEndcustomFieldResult customField;
    bool workflowManaged = false;
    bool overAllSearchResults = false;
    bool saveHistory = true;
    std::optional<int> mappedField;
    std::optional<QString> dateFormat;
    std::optional<QString> dateFormatPath;
    std::optional<bool> isAiKeyColumn;
    bool isAiPredictionColumn = false;
    bool isAiContectColumn = false;
    bool isExifTag = false;
    bool isAiImageLabelingTag = false;
    std::optional<QString> exifKey;
    std::optional<QString> groupGuid;
    bool isTemplate = false;

    static BackEndCustomFieldOrder fromBackEnd(const json& j);
    static BackEndCustomFieldOrder fromJson(const json& j);
    ordered_json toJson() const;
    json toEditorMap() const;

    // One half of the stored "value format|path format" text (see the .cpp).
    static std::optional<QString> getDateFormat(const std::optional<QString>& text, bool pathHalf);
    // The joined pair; a missing half takes its type's default.
    std::optional<QString> getDateFormatString() const;
    // The typed default value.
    TypedValue getDefaultValue() const;
    QString toString() const;
    bool operator==(const BackEndCustomFieldOrder&) const = default;
};
CORVANTA_RECORD_FUNCTIONS(BackEndCustomFieldOrder)

// A document type.
struct BackEndDocumentTypeResult {
    QString name;
    std::optional<QString> description;
    std::optional<QString> documentLibraryGuid;
    std::optional<QString> namingTemplate;
    QString pathTemplate;
    std::optional<int> documentTypeId;
    std::optional<QString> tenantId;
    bool isActive = false;
    bool isAiActive = false;
    bool isTemplate = false;
    bool isTenantGlobal = false;
    std::optional<QString> info;
    std::vector<BackEndCustomFieldOrder> customFields;
    std::vector<BackEndTagsGroup> tagGroups;
    std::optional<AIScanType> aiScanType;
    std::optional<int> aiScanPageNumberFirst;
    std::optional<int> aiScanPageNumberLast;
    bool allowSubfolders = false;
    bool isListType = false;
    std::optional<QString> additionalTenants;

    static BackEndDocumentTypeResult fromBackEnd(const json& j);
    static BackEndDocumentTypeResult fromJson(const json& j);
    ordered_json toJson() const;
    json toEditorMap() const;
    // A new unsaved type with one tag group under the translated default name.
    static BackEndDocumentTypeResult newItem();

    // A template copy, named with the translated word for a copy unless `keepName`.
    BackEndDocumentTypeResult copyToTemplate(bool keepName = false) const;
    BackEndDocumentTypeResult copyToTemplateExistingTags() const;

    // Its connection and library are looked up in the connection registry by the functions of
    // record_lookups.h.
    QString toString() const;
    bool operator==(const BackEndDocumentTypeResult&) const = default;
};
CORVANTA_RECORD_FUNCTIONS(BackEndDocumentTypeResult)

// Short references carried by backend documents.
struct BackEndDocumentTypeSmallResult {
    QString name;
    std::optional<QString> description;
    std::optional<QString> documentLibraryGuid;
    int documentTypeId = 0;

    static BackEndDocumentTypeSmallResult fromJson(const json& j);
    ordered_json toJson() const;
    QString toString() const;
    bool operator==(const BackEndDocumentTypeSmallResult&) const = default;
};
CORVANTA_RECORD_FUNCTIONS(BackEndDocumentTypeSmallResult)

struct BackEndDocumentLibaryResultResult {
    QString documentLibraryGuid;
    std::optional<QString> siteName;
    QString tenantId;

    static BackEndDocumentLibaryResultResult fromJson(const json& j);
    ordered_json toJson() const;
    QString toString() const;
    bool operator==(const BackEndDocumentLibaryResultResult&) const = default;
};
CORVANTA_RECORD_FUNCTIONS(BackEndDocumentLibaryResultResult)

}  // namespace corvanta
