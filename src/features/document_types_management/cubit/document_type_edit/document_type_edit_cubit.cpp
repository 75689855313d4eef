/*
 * Keeps the working copy of a document type, turns each change into a new state and saves the
 * result through injected backend calls. A change copies the type out of the state, alters the
 * copy and emits it, rerunning the save rule where the change can affect it. A save creates the
 * fields that still need a backend id, collects old and new ids as pairs, rewrites both templates
 * with them and then stores the type. Created fields stay in created_ until a type is stored, so a
 * retry can reuse them. Coroutines that touch the cubit after a wait check a QPointer first,
 * because the editor may be gone by then.
 */
#include "features/document_types_management/cubit/document_type_edit/document_type_edit_cubit.h"

#include <QPointer>
#include <algorithm>

#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_types_management/utils/template_strings.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/backend/backend_client.h"
#include "utils/generate_guid.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

// The helpers below recognise the library field by this number alone; its id changes once the
// backend has created it.
constexpr int kLibrarySelectionTypeNumber = 9;
// The state is read after this wait, so a change made during it is part of the save.
constexpr std::chrono::milliseconds kSaveDelay{300};

bool isLibrarySelection(const BackEndCustomFieldOrder& placement) {
    return placement.customField.typeNumber == kLibrarySelectionTypeNumber;
}

// The iterator points into the given vector and dies with the next erase or push_back, so callers
// copy the placement out before they change the list.
std::vector<BackEndCustomFieldOrder>::const_iterator librarySelection(
    const std::vector<BackEndCustomFieldOrder>& placements) {
    return std::find_if(placements.begin(), placements.end(), isLibrarySelection);
}

}  // namespace

// Ensures a group of order 0 and ascending group order, so that the first group is the default one
// when the editor opens. The save flag is left alone here; the first change computes it.
DocumentTypeEditState DocumentTypeEditState::initial(const BackEndDocumentTypeResult& type) {
    DocumentTypeEditState state;
    state.documentType = type;
    auto& groups = state.documentType.tagGroups;
    // Orders 2 and 1 become 0, 1, 2. The added group has no guid: a template save gives it one,
    // any other save drops it before sending.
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

// The lambdas hold references, so backend and libraries must outlive every copy of the returned
// services. Creation goes through the backend's update call; store clears the field id before it
// asks for one.
DocumentTypeEditServices documentTypeEditServices(BackendClient& backend,
                                                  DocumentLibrariesCubit& libraries) {
    return {
        [&backend](BackEndcustomFieldResult f) { return backend.updateCustomField(std::move(f)); },
        [&backend](BackEndDocumentTypeResult t) { return backend.editDocumentType(std::move(t)); },
        [&libraries](const QString& drive) { return libraries.getTenantForDrive(drive); },
        [&backend](BackEndDocumentTypeResult t) {
            return backend.deleteDocumentType(std::move(t));
        },
    };
}

// The base is initialised before the members, so the state copies documentType before it is moved
// into initial_. The clock is held by reference and must outlive the cubit.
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
    // A connection-wide type needs its connection, any other type its library.
    if (type.isTenantGlobal ? !type.tenantId : !type.documentLibraryGuid) return false;
    // Placeholders are checked against required fields only: with 13 optional, a naming template
    // of [[!13]] blocks saving. An absent naming template is checked as empty text, which is not
    // valid either.
    std::vector<BackEndCustomFieldOrder> required;
    std::copy_if(type.customFields.begin(), type.customFields.end(), std::back_inserter(required),
                 [](const auto& f) { return f.required; });
    return checkTemplateString(type.namingTemplate.value_or(QString()), required) &&
           checkTemplateString(type.pathTemplate, required);
}

// Applies the present values to a copy, then settles the fields that depend on each other: library
// against connection, and both templates. Emits once here and possibly again when the
// library-selection field has to follow.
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
    // A number outside 0 to 2 is ignored and the current scan type stays.
    if (u.aiScanType && *u.aiScanType >= 0 && *u.aiScanType <= 2)
        t.aiScanType = static_cast<AIScanType>(*u.aiScanType);
    if (u.aiScanPageNumberFirst) t.aiScanPageNumberFirst = *u.aiScanPageNumberFirst;
    if (u.aiScanPageNumberLast) t.aiScanPageNumberLast = *u.aiScanPageNumberLast;
    // Reads the flag after the change was applied, so a switch to connection-wide drops the
    // library even when the same change names one.
    if (t.isTenantGlobal)
        t.documentLibraryGuid.reset();
    else if (u.documentLibraryGuid)
        t.documentLibraryGuid = *u.documentLibraryGuid;
    // A library in the change wins over a connection in it: tenantId is cleared, and for a library
    // type store looks the connection up again when saving a template.
    if (u.documentLibraryGuid)
        t.tenantId.reset();
    else if (u.tenantId)
        t.tenantId = *u.tenantId;
    // Replacements run on the new text if there is one, else on the current one. The pair
    // ([[!99]], [[!11]]) turns Invoices/[[!11]] into Invoices/[[!99]].
    t.namingTemplate = updateTemplateString(u.namingTemplate ? u.namingTemplate : t.namingTemplate,
                                            u.templateReplace);
    t.pathTemplate =
        *updateTemplateString(u.pathTemplate.value_or(t.pathTemplate), u.templateReplace);
    // Must be computed before t is moved into the state.
    const bool canSave = checkCanSave(t);
    emit({std::move(t), canSave, state().saving});
    // Works on the state just emitted, so it has to come after the emit.
    checkDocumentLibrarySelection();
}

void DocumentTypeEditCubit::checkDocumentLibrarySelection() {
    BackEndDocumentTypeResult t = state().documentType;
    auto& placements = t.customFields;
    const auto found = librarySelection(placements);
    if (!t.isTenantGlobal) {
        if (found != placements.end()) placements.erase(found);
    } else if (found != placements.end()) {
        // The field of a stored type is left untouched and nothing is emitted. Renewing it would
        // give it the uncreated id, and the next save would create a second field.
        if (t.documentTypeId) return;
        BackEndCustomFieldOrder renewed = *found;
        // On a type without id the field goes back to uncreated and takes the current connection,
        // so that a save creates it there.
        renewed.customField.customFieldId = kUncreatedLibraryFieldId;
        renewed.customField.tenantId = t.tenantId;
        placements.erase(found);
        placements.push_back(std::move(renewed));
    } else {
        // The field joins the first group; with no groups at all it carries no group guid.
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
        // Placements already in the group give the next position: with three in g1 the new one
        // gets order 3.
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

// Runs the change through updateDocumentType first, so that library, connection and
// library-selection field are settled, and then filters the fields of that new state.
void DocumentTypeEditCubit::updateDocumentLibrary(
    const QString& tenantId, const std::optional<QString>& documentLibraryGuid) {
    if (documentLibraryGuid)
        updateDocumentType({.documentLibraryGuid = documentLibraryGuid});
    else
        updateDocumentType({.tenantId = tenantId});
    BackEndDocumentTypeResult t = state().documentType;
    // For lib-1 on T1, a field of lib-2 goes, a field of T1 without library stays, and one of T2
    // without library goes. Uncreated and template fields stay whatever they carry.
    std::erase_if(t.customFields, [&](const BackEndCustomFieldOrder& p) {
        const BackEndcustomFieldResult& f = p.customField;
        if (f.customFieldId == kUncreatedLibraryFieldId || f.isTemplate.value_or(false))
            return false;
        if (t.isTenantGlobal) return !(f.tenantId == tenantId && !f.docLibId);
        return !(f.docLibId == documentLibraryGuid || (!f.docLibId && f.tenantId == tenantId));
    });
    // The templates are not edited here and may still name a removed field, so the save rule has
    // to run again.
    const bool canSave = checkCanSave(t);
    emit({std::move(t), canSave, state().saving});
}

void DocumentTypeEditCubit::updateCustomField(const BackEndCustomFieldOrder& field) {
    BackEndDocumentTypeResult t = state().documentType;
    auto& placements = t.customFields;
    // Frees both ends of the new link. With 1 linked to 2 and 3 to 4, linking 1 to 3 clears 2,
    // which pointed at 1, and 4, which pointed at 3.
    for (BackEndCustomFieldOrder& p : placements) {
        const bool linked =
            p.mappedField && ((field.customField.customFieldId &&
                               *p.mappedField == *field.customField.customFieldId) ||
                              p.mappedField == field.mappedField);
        if (linked) p.mappedField.reset();
    }
    const auto target = std::find_if(placements.begin(), placements.end(), [&](const auto& p) {
        if (isLibrarySelection(field)) return isLibrarySelection(p);
        return p.customField.customFieldId == field.customField.customFieldId &&
               p.groupGuid == field.groupGuid;
    });
    // Leaves before the emit, so the links cleared in the copy are discarded too.
    if (target == placements.end()) return;
    *target = field;
    if (field.mappedField) {
        const auto partner = std::find_if(placements.begin(), placements.end(), [&](const auto& p) {
            return p.customField.customFieldId == field.mappedField;
        });
        // The partner points back, replacing any link it had.
        if (partner != placements.end()) partner->mappedField = field.customField.customFieldId;
    }
    const bool canSave = checkCanSave(t);
    emit({std::move(t), canSave, state().saving});
}

// The save rule does not read this flag, so canSave is carried over.
void DocumentTypeEditCubit::resetAllAIKeyColumns() {
    BackEndDocumentTypeResult t = state().documentType;
    for (BackEndCustomFieldOrder& p : t.customFields) p.isAiKeyColumn = false;
    emit({std::move(t), state().canSave, state().saving});
}

QCoro::Task<void> DocumentTypeEditCubit::deleteType() {
    const bool deleted = co_await services_.deleteType(state().documentType);
    if (!deleted) throw DeleteRefusedError("The backend did not delete the document type");
}

QCoro::Task<std::optional<BackEndDocumentTypeResult>> DocumentTypeEditCubit::save() {
    // Emitted before the first suspension, so the caller sees the editor as saving as soon as the
    // call returns.
    emit({state().documentType, false, true});
    QPointer<DocumentTypeEditCubit> self(this);
    co_await delayOn(clock_, kSaveDelay);
    // An editor closed meanwhile saves nothing.
    if (!self) co_return std::nullopt;
    std::optional<BackEndDocumentTypeResult> stored;
    try {
        stored = co_await store(state().documentType);
    } catch (...) {
        // Back to a state the user can save again from.
        if (self) emit({state().documentType, true, false});
        // The caller still gets the error, for example a FieldCreationError.
        throw;
    }
    // The editor was closed while the backend worked: the answer is passed on, but no member may
    // be touched.
    if (!self) co_return stored;
    // The fields of a stored type are its own now; a later save creates its own.
    if (stored) created_.clear();
    emit({state().documentType, true, false});
    co_return stored;
}

QCoro::Task<BackEndcustomFieldResult> DocumentTypeEditCubit::createField(
    QString key, BackEndcustomFieldResult field) {
    // A known key answers without a backend call.
    if (const auto known = created_.find(key); known != created_.end()) co_return known->second;
    QPointer<DocumentTypeEditCubit> self(this);
    auto answer = co_await services_.createField(std::move(field));
    // An answer without id counts as a failure, because callers dereference the id and write it
    // into the templates.
    if (!answer || !answer->customFieldId)
        throw FieldCreationError("The backend did not create the field");
    if (!self) throw FieldCreationError("The editor was closed");
    // Recorded at once, so this field is reused even if the next one fails.
    created_[key] = *answer;
    co_return *answer;
}

QCoro::Task<std::optional<BackEndDocumentTypeResult>> DocumentTypeEditCubit::store(
    BackEndDocumentTypeResult t) {
    // What identifies a placement across saves of this editor: its field and group as edited.
    const auto keyOf = [](const BackEndCustomFieldOrder& p) {
        // Field 11 named Field 11 in group g1 gives 11|g1|Field 11.
        return QStringLiteral("%1|%2|%3")
            .arg(p.customField.customFieldId ? QString::number(*p.customField.customFieldId)
                                             : QStringLiteral("new"),
                 p.groupGuid.value_or(QString()), p.customField.customFieldName);
    };
    // Every new id goes into the templates at once, at the end.
    std::vector<std::pair<int, int>> renamed;
    // A local copy, because it is still needed after suspensions in which the cubit may be
    // destroyed.
    const std::optional<QString> libraryGuid = state().documentType.documentLibraryGuid;

    // Decided by the type as opened, so each further save of the same editor makes another new
    // type.
    if (initial_.isTemplate) {
        const std::optional<QString> tenant =
            t.isTenantGlobal
                ? t.tenantId
                : std::optional<QString>(services_.tenantForDrive(libraryGuid.value_or(QString())));
        // A placement without group stands in the default group, the first of order 0.
        const auto defaultGroup = std::find_if(t.tagGroups.begin(), t.tagGroups.end(),
                                               [](const auto& g) { return g.order == 0; });
        // The default group is matched by address, so group must be an element of t.tagGroups and
        // not a copy.
        const auto inGroup = [&](const BackEndCustomFieldOrder& p, const BackEndTagsGroup& group) {
            if (p.groupGuid) return p.groupGuid == group.guid;
            return defaultGroup != t.tagGroups.end() ? &group == &*defaultGroup : !group.guid;
        };
        // Every current group, with a new guid; its placements follow it.
        std::vector<BackEndTagsGroup> groups;
        std::vector<BackEndCustomFieldOrder> carried;
        for (const BackEndTagsGroup& group : t.tagGroups) {
            BackEndTagsGroup renewed = group;
            renewed.guid = generateGuid();
            // Copied, as the key loop below reads the same placements again. A placement whose
            // guid matches no current group is not carried over.
            for (BackEndCustomFieldOrder p : t.customFields) {
                if (!inGroup(p, group)) continue;
                p.groupGuid = renewed.guid;
                if (p.isTemplate && p.customField.dropdownItems) {
                    for (auto& item : *p.customField.dropdownItems) item.id.reset();
                }
                carried.emplace_back(std::move(p));
            }
            groups.push_back(std::move(renewed));
        }
        // Keys by the placements as edited, before their groups got new guids.
        std::vector<QString> keys;
        // Walks in the same order as the loop above, so keys[i] belongs to carried[i]. Keys built
        // from the generated guids would differ on every try and never find a created field.
        for (const BackEndTagsGroup& group : t.tagGroups)
            for (const BackEndCustomFieldOrder& p : t.customFields)
                if (inGroup(p, group)) keys.push_back(keyOf(p));
        // defaultGroup pointed into the replaced list, so inGroup must not be used from here on.
        t.tagGroups = std::move(groups);
        std::vector<BackEndCustomFieldOrder> kept;
        std::vector<std::pair<QString, BackEndCustomFieldOrder>> recreated;
        for (size_t i = 0; i < carried.size(); ++i) {
            BackEndCustomFieldOrder& p = carried[i];
            if (p.isTemplate || isLibrarySelection(p))
                recreated.emplace_back(keys[i], std::move(p));
            else
                kept.push_back(std::move(p));
        }
        QPointer<DocumentTypeEditCubit> self(this);
        for (auto& entry : recreated) {
            BackEndCustomFieldOrder& p = entry.second;
            BackEndcustomFieldResult field = p.customField;
            const std::optional<int> oldId = field.customFieldId;
            field.customFieldId.reset();
            field.tenantId = tenant;
            field.docLibId = libraryGuid;
            p.customField = co_await createField(entry.first, std::move(field));
            if (!self) co_return std::nullopt;
            if (oldId) renamed.emplace_back(*oldId, *p.customField.customFieldId);
            kept.push_back(std::move(p));
        }
        std::vector<BackEndCustomFieldOrder> final;
        // Placements that are not templates come first, then the template ones with their links
        // translated: with 12 recreated as 702, a link to 12 becomes 702.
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

    // The library-selection field is created while it has no backend id yet; a stored one keeps
    // its id, so the documents keep their values.
    const auto selection = librarySelection(t.customFields);
    // A missing id counts as negative and so as uncreated. A field recreated above has its backend
    // id and is not created twice.
    if (selection != t.customFields.end() &&
        selection->customField.customFieldId.value_or(-1) < 0) {
        BackEndCustomFieldOrder placement = *selection;
        const QString key = QStringLiteral("library|") + keyOf(placement);
        // The iterator is dead after this; the copy is appended again once it has its id.
        t.customFields.erase(selection);
        const std::optional<int> oldId = placement.customField.customFieldId;
        BackEndcustomFieldResult field = placement.customField;
        field.customFieldId.reset();
        field.tenantId = t.tenantId;
        field.docLibId = libraryGuid;
        QPointer<DocumentTypeEditCubit> self(this);
        placement.customField = co_await createField(key, std::move(field));
        if (!self) co_return std::nullopt;
        if (oldId) renamed.emplace_back(*oldId, *placement.customField.customFieldId);
        t.customFields.push_back(std::move(placement));
    }
    // One pass over all pairs: with 701 to 702 and 702 to 703, separate passes would turn both
    // placeholders into 703.
    if (t.namingTemplate) t.namingTemplate = swapTemplateIds(*t.namingTemplate, renamed);
    t.pathTemplate = swapTemplateIds(t.pathTemplate, renamed);
    std::erase_if(t.tagGroups, [](const auto& g) { return !g.guid; });
    co_return co_await services_.storeType(std::move(t));
}

}  // namespace corvanta
