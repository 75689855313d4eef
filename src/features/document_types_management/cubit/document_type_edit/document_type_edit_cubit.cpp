#include "features/document_types_management/cubit/document_type_edit/document_type_edit_cubit.h"

#include <algorithm>

#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_types_management/utils/template_strings.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/backend/backend_client.h"
#include "utils/generate_guid.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

constexpr int kLibrarySelectionTypeNumber = 9;
constexpr std::chrono::milliseconds kSaveDelay{300};

bool isLibrarySelection(const BackEndCustomFieldOrder& placement) {
    return placement.customField.typeNumber == kLibrarySelectionTypeNumber;
}

std::vector<BackEndCustomFieldOrder>::const_iterator librarySelection(
    const std::vector<BackEndCustomFieldOrder>& placements) {
    return std::find_if(placements.begin(), placements.end(), isLibrarySelection);
}

}  // namespace

DocumentTypeEditState DocumentTypeEditState::initial(const BackEndDocumentTypeResult& type) {
    DocumentTypeEditState state;
    state.documentType = type;
    auto& groups = state.documentType.tagGroups;
    if (std::none_of(groups.begin(), groups.end(), [](const auto& g) { return g.order == 0; }))
        groups.push_back(BackEndTagsGroup{std::nullopt, std::nullopt, 0});
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return a.order < b.order; });
    return state;
}

QString DocumentTypeEditState::toString() const {
    const auto flag = [](std::optional<bool> b) {
        return b ? QString::fromLatin1(*b ? "true" : "false") : QStringLiteral("null");
    };
    return QStringLiteral("DocumentTypeEditState(documentType: %1, canSave: %2, saving: %3)")
        .arg(documentType.toString(), flag(canSave), flag(saving));
}

DocumentTypeEditServices documentTypeEditServices(BackendClient& backend,
                                                  DocumentLibrariesCubit& libraries) {
    return {
        [&backend](BackEndcustomFieldResult f) { return backend.updateCustomField(std::move(f)); },
        [&backend](BackEndDocumentTypeResult t) { return backend.editDocumentType(std::move(t)); },
        [&libraries](const QString& drive) { return libraries.getTenantForDrive(drive); },
    };
}

DocumentTypeEditCubit::DocumentTypeEditCubit(BackEndDocumentTypeResult documentType,
                                             DocumentTypeEditServices services, Clock& clock,
                                             QObject* parent)
    : Cubit(DocumentTypeEditState::initial(documentType), parent),
      services_(std::move(services)),
      clock_(clock),
      initial_(std::move(documentType)) {}

bool DocumentTypeEditCubit::checkCanSave(const BackEndDocumentTypeResult& type) {
    if (type.name.isEmpty() || type.pathTemplate.isEmpty() || type.customFields.empty())
        return false;
    if (type.isTenantGlobal ? !type.tenantId : !type.documentLibraryGuid) return false;
    std::vector<BackEndCustomFieldOrder> required;
    std::copy_if(type.customFields.begin(), type.customFields.end(), std::back_inserter(required),
                 [](const auto& f) { return f.required; });
    return checkTemplateString(type.namingTemplate.value_or(QString()), required) &&
           checkTemplateString(type.pathTemplate, required);
}

void DocumentTypeEditCubit::updateDocumentType(const DocumentTypeUpdate& u) {
    BackEndDocumentTypeResult t = state().documentType;
    if (u.isActive) t.isActive = *u.isActive;
    if (u.name) t.name = *u.name;
    if (u.description) t.description = *u.description;
    if (u.isAiActive) t.isAiActive = *u.isAiActive;
    if (u.customFields) t.customFields = *u.customFields;
    if (u.tagGroups) t.tagGroups = *u.tagGroups;
    if (u.isTenantGlobal) t.isTenantGlobal = *u.isTenantGlobal;
    if (u.allowSubfolders) t.allowSubfolders = *u.allowSubfolders;
    if (u.isTaskItem) t.isListType = *u.isTaskItem;
    if (u.aiScanType && *u.aiScanType >= 0 && *u.aiScanType <= 2)
        t.aiScanType = static_cast<AIScanType>(*u.aiScanType);
    if (u.aiScanPageNumberFirst) t.aiScanPageNumberFirst = *u.aiScanPageNumberFirst;
    if (u.aiScanPageNumberLast) t.aiScanPageNumberLast = *u.aiScanPageNumberLast;
    if (t.isTenantGlobal)
        t.documentLibraryGuid.reset();
    else if (u.documentLibraryGuid)
        t.documentLibraryGuid = *u.documentLibraryGuid;
    if (u.documentLibraryGuid)
        t.tenantId.reset();
    else if (u.tenantId)
        t.tenantId = *u.tenantId;
    t.namingTemplate = updateTemplateString(u.namingTemplate ? u.namingTemplate : t.namingTemplate,
                                            u.templateReplace);
    t.pathTemplate =
        *updateTemplateString(u.pathTemplate.value_or(t.pathTemplate), u.templateReplace);
    const bool canSave = checkCanSave(t);
    emit({std::move(t), canSave, state().saving});
    checkDocumentLibrarySelection();
}

void DocumentTypeEditCubit::checkDocumentLibrarySelection() {
    BackEndDocumentTypeResult t = state().documentType;
    auto& placements = t.customFields;
    const auto found = librarySelection(placements);
    if (!t.isTenantGlobal) {
        if (found != placements.end()) placements.erase(found);
    } else if (found != placements.end()) {
        if (t.documentTypeId) return;
        BackEndCustomFieldOrder renewed = *found;
        renewed.customField.customFieldId = kUncreatedLibraryFieldId;
        renewed.customField.tenantId = t.tenantId;
        placements.erase(found);
        placements.push_back(std::move(renewed));
    } else {
        const std::optional<QString> group =
            t.tagGroups.empty() ? std::nullopt : t.tagGroups.front().guid;
        BackEndCustomFieldOrder added;
        added.customField.customFieldName = tr("document_library.select");
        added.customField.customFieldId = kUncreatedLibraryFieldId;
        added.customField.type = QStringLiteral("librarySelection");
        added.customField.typeNumber = kLibrarySelectionTypeNumber;
        added.customField.tenantId = t.tenantId;
        added.customField.isTemplate = false;
        added.customField.isAiImageLabelingTag = false;
        added.order =
            static_cast<int>(std::count_if(placements.begin(), placements.end(),
                                           [&](const auto& p) { return p.groupGuid == group; }));
        added.required = true;
        added.saveHistory = false;
        added.groupGuid = group;
        placements.push_back(std::move(added));
    }
    emit({std::move(t), state().canSave, state().saving});
}

QCoro::Task<std::optional<BackEndDocumentTypeResult>> DocumentTypeEditCubit::save() {
    emit({state().documentType, false, true});
    co_await delayOn(clock_, kSaveDelay);
    std::optional<BackEndDocumentTypeResult> stored;
    try {
        stored = co_await store(state().documentType);
    } catch (...) {
        // Back to a state the user can save again from.
        emit({state().documentType, true, false});
        throw;
    }
    emit({state().documentType, true, false});
    co_return stored;
}

QCoro::Task<std::optional<BackEndDocumentTypeResult>> DocumentTypeEditCubit::store(
    BackEndDocumentTypeResult t) {
    const auto created =
        [this](BackEndcustomFieldResult field) -> QCoro::Task<BackEndcustomFieldResult> {
        auto answer = co_await services_.createField(std::move(field));
        if (!answer || !answer->customFieldId)
            throw FieldCreationError("The backend did not create the field");
        co_return *answer;
    };
    const auto swapIds = [&t](int oldId, int newId) {
        if (t.namingTemplate) t.namingTemplate = swapTemplateId(*t.namingTemplate, oldId, newId);
        t.pathTemplate = swapTemplateId(t.pathTemplate, oldId, newId);
    };

    if (initial_.isTemplate) {
        const std::optional<QString> tenant = t.isTenantGlobal
                                                  ? t.tenantId
                                                  : std::optional<QString>(services_.tenantForDrive(
                                                        t.documentLibraryGuid.value_or(QString())));
        // The groups the type had when the editor opened, in their current form and with new
        // guids; their placements follow them.
        std::vector<BackEndTagsGroup> groups;
        std::vector<BackEndCustomFieldOrder> carried;
        for (const BackEndTagsGroup& group : t.tagGroups) {
            const bool original =
                std::any_of(initial_.tagGroups.begin(), initial_.tagGroups.end(),
                            [&](const auto& g) { return g.guid == group.guid; }) ||
                (!group.guid && group.order == 0);
            if (!original) continue;
            BackEndTagsGroup renewed = group;
            renewed.guid = generateGuid();
            for (BackEndCustomFieldOrder p : t.customFields) {
                if (p.groupGuid != group.guid) continue;
                p.groupGuid = renewed.guid;
                if (p.isTemplate && p.customField.dropdownItems) {
                    for (auto& item : *p.customField.dropdownItems) item.id.reset();
                }
                carried.push_back(std::move(p));
            }
            groups.push_back(std::move(renewed));
        }
        t.tagGroups = std::move(groups);
        std::vector<BackEndCustomFieldOrder> kept;
        std::vector<BackEndCustomFieldOrder> recreated;
        for (auto& p : carried) {
            (p.isTemplate || isLibrarySelection(p) ? recreated : kept).push_back(std::move(p));
        }
        std::vector<std::pair<int, int>> renamed;
        for (BackEndCustomFieldOrder p : recreated) {
            BackEndcustomFieldResult field = p.customField;
            const std::optional<int> oldId = field.customFieldId;
            field.customFieldId.reset();
            field.tenantId = tenant;
            field.docLibId = state().documentType.documentLibraryGuid;
            p.customField = co_await created(std::move(field));
            if (oldId) {
                renamed.emplace_back(*oldId, *p.customField.customFieldId);
                swapIds(*oldId, *p.customField.customFieldId);
            }
            kept.push_back(std::move(p));
        }
        std::vector<BackEndCustomFieldOrder> final;
        std::copy_if(kept.begin(), kept.end(), std::back_inserter(final),
                     [](const auto& p) { return !p.isTemplate; });
        for (BackEndCustomFieldOrder& p : kept) {
            if (!p.isTemplate) continue;
            if (p.mappedField) {
                const auto link = std::find_if(renamed.begin(), renamed.end(), [&](const auto& r) {
                    return r.first == *p.mappedField;
                });
                if (link == renamed.end()) continue;
                p.mappedField = link->second;
            }
            final.push_back(std::move(p));
        }
        t.customFields = std::move(final);
        t.documentTypeId.reset();
        t.tenantId = tenant;
    }

    const auto selection = librarySelection(t.customFields);
    if (selection != t.customFields.end()) {
        BackEndCustomFieldOrder placement = *selection;
        t.customFields.erase(selection);
        const std::optional<int> oldId = placement.customField.customFieldId;
        BackEndcustomFieldResult field = placement.customField;
        field.customFieldId.reset();
        field.tenantId = t.tenantId;
        field.docLibId = state().documentType.documentLibraryGuid;
        placement.customField = co_await created(std::move(field));
        if (oldId) swapIds(*oldId, *placement.customField.customFieldId);
        t.customFields.push_back(std::move(placement));
    }
    std::erase_if(t.tagGroups, [](const auto& g) { return !g.guid; });
    co_return co_await services_.storeType(std::move(t));
}

}  // namespace corvanta
