/*
 * Holds the state of a form that filters one document type by conditions and sort keys. It is
 * opened from a search view, after which the type is awaited in full: applyReload rebuilds the
 * sort options from the loaded type and keeps what still fits it. Selected sort keys are kept
 * apart from the options, which carry the directions, and selectOrderOperations joins the two
 * again. The pending type id decides which answer may still be applied, so late answers cannot
 * overwrite a newer choice.
 */
#include "features/smart_search/utils/document_type_filter_form.h"

#include <algorithm>

#include "features/smart_search/utils/filter_logic.h"

namespace corvanta::smart_search {

namespace {

// The default options come first, then one for each custom field in the type's own order.
std::vector<BackEndOrderOperation> optionsOf(const BackEndDocumentTypeResult& type) {
    std::vector<BackEndOrderOperation> options = defaultOrderOperations();
    for (const auto& placement : type.customFields)
        options.push_back(BackEndOrderOperation::fromCustomField(placement.customField));
    return options;
}

}  // namespace

// Takes only the first of the view's document types. Without one there are no sort options or
// selected keys, but the columns and conditions are still copied.
DocumentTypeFilterForm DocumentTypeFilterForm::open(const SearchView& view) {
    DocumentTypeFilterForm form;
    if (!view.selectedDocumentTypes.empty()) form.documentType = view.selectedDocumentTypes.front();
    form.additionalColumns = view.customFields;
    if (form.documentType) {
        form.orderOperationOptions = optionsOf(*form.documentType);
        // The outer loop runs over the view's orders, so the selected keys keep the view's
        // sequence: options a, b, c and a view sorted by c, then a, select c, a. An order without
        // a matching option is left out.
        for (const auto& order : view.orderOperations) {
            for (auto& option : form.orderOperationOptions) {
                if (option.keyName != order.keyName) continue;
                // The view's direction stays: opening alone must not change the search.
                option.desc = order.desc;
                form.selectedOrderKeys << order.keyName;
                break;
            }
        }
        // Makes the form accept the first reload of the type it was opened with.
        form.pendingTypeId = form.documentType->documentTypeId;
    }
    form.filterOperations = view.filterOperations;
    return form;
}

// The sequence comes from the selected keys and the direction from the options; a key without an
// option is skipped.
std::vector<BackEndOrderOperation> DocumentTypeFilterForm::selectOrderOperations() const {
    std::vector<BackEndOrderOperation> out;
    for (const QString& key : selectedOrderKeys) {
        const auto it =
            std::find_if(orderOperationOptions.begin(), orderOperationOptions.end(),
                         [&](const BackEndOrderOperation& o) { return o.keyName == key; });
        if (it != orderOperationOptions.end()) out.push_back(*it);
    }
    return out;
}

bool DocumentTypeFilterForm::filterIsValid() const {
    if (!documentType) return false;
    if (!std::all_of(filterOperations.begin(), filterOperations.end(),
                     [](const BackEndFilterOperation& r) { return r.isValid(); }))
        return false;
    // The check of the rows also passes when there are none, so this asks for at least one
    // condition or sort key.
    return !filterOperations.empty() || !selectedOrderKeys.isEmpty();
}

bool DocumentTypeFilterForm::canAddCondition() const {
    return documentType && int(filterOperations.size()) < kMaxConditions;
}

std::vector<BackEndcustomFieldResult> DocumentTypeFilterForm::fields() const {
    std::vector<BackEndcustomFieldResult> out;
    if (documentType)
        for (const auto& placement : documentType->customFields)
            out.push_back(placement.customField);
    return out;
}

// Ignores case; the stable sort leaves fields whose names differ only in case in the type's order.
std::vector<BackEndcustomFieldResult> DocumentTypeFilterForm::fieldsByName() const {
    std::vector<BackEndcustomFieldResult> out = fields();
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a.customFieldName.toLower() < b.customFieldName.toLower();
    });
    return out;
}

// Only the type and the awaited id change here. Options, selected keys and conditions still belong
// to the previous type until applyReload sorts them out.
void DocumentTypeFilterForm::chooseType(const BackEndDocumentTypeResult& type) {
    documentType = type;
    pendingTypeId = type.documentTypeId;
}

void DocumentTypeFilterForm::applyReload(int requestedId,
                                         const std::vector<BackEndDocumentTypeResult>& answer) {
    // If type 5 and then type 7 is chosen, 7 is pending and a late answer for 5 is dropped. After
    // an applied answer nothing is pending, and an empty optional differs from every id, so a
    // repeated answer is dropped too. An empty answer leaves the id pending.
    if (answer.empty() || pendingTypeId != requestedId) return;
    const BackEndDocumentTypeResult& loaded = answer.front();
    // The directions chosen so far stay with their keys.
    std::vector<BackEndOrderOperation> options = optionsOf(loaded);
    for (auto& option : options)
        for (const auto& previous : orderOperationOptions)
            if (previous.keyName == option.keyName) option.desc = previous.desc;
    // Replaced only after the old directions were read, and before the selected keys are checked
    // against the new list.
    orderOperationOptions = std::move(options);
    if (documentType && loaded.documentTypeId == documentType->documentTypeId) {
        QStringList kept;
        for (const QString& key : selectedOrderKeys)
            if (std::any_of(orderOperationOptions.begin(), orderOperationOptions.end(),
                            [&](const auto& o) { return o.keyName == key; }))
                kept << key;
        selectedOrderKeys = kept;
        std::vector<BackEndFilterOperation> rows;
        // A condition's key is its field's id as text. With rows for 12 and 15 and a loaded type
        // with fields 12 and 20, the row for 12 stays with the newly loaded field definition and
        // the one for 15 is dropped.
        for (const auto& row : filterOperations) {
            // A row still without a field was added meanwhile: it is the user's to fill.
            if (row.keyName.isEmpty() && !row.customField) {
                rows.push_back(row);
                continue;
            }
            for (const auto& placement : loaded.customFields) {
                const auto& field = placement.customField;
                if (!field.customFieldId || QString::number(*field.customFieldId) != row.keyName)
                    continue;
                BackEndFilterOperation next = row;
                next.customField = field;
                rows.push_back(std::move(next));
                // One match is enough; going on could add the row twice if the field is placed
                // twice.
                break;
            }
        }
        filterOperations = std::move(rows);
    } else {
        // The form had no type, or the answer is about another one, so none of the earlier choices
        // carry over.
        selectedOrderKeys.clear();
        filterOperations.clear();
    }
    documentType = loaded;
    pendingTypeId.reset();
}

// Does nothing without a type or at the limit. The new row has no key and no field, which is how
// applyReload recognizes it and keeps it.
void DocumentTypeFilterForm::addCondition() {
    if (!canAddCondition()) return;
    BackEndFilterOperation row;
    row.combineOperator = CombineOperartor::orOperator;
    row.filterOperator = FilterOperator::equals;
    filterOperations.push_back(std::move(row));
}

// An index out of range is ignored, as in removeCondition.
void DocumentTypeFilterForm::setCondition(int index, BackEndFilterOperation row) {
    if (index < 0 || index >= int(filterOperations.size())) return;
    filterOperations[std::size_t(index)] = std::move(row);
}

void DocumentTypeFilterForm::removeCondition(int index) {
    if (index < 0 || index >= int(filterOperations.size())) return;
    filterOperations.erase(filterOperations.begin() + index);
}

void DocumentTypeFilterForm::moveOrderKey(int oldIndex, int newIndex) {
    const int n = int(selectedOrderKeys.size());
    if (oldIndex < 0 || oldIndex >= n || newIndex < 0 || newIndex > n) return;
    const QString moved = selectedOrderKeys.takeAt(oldIndex);
    // The new index counts positions before the removal, and may equal the length to mean the end.
    // Moving 0 to 2 in a, b, c takes out a, inserts it at 1 and gives b, a, c; moving 0 to 3 gives
    // b, c, a.
    selectedOrderKeys.insert(oldIndex < newIndex ? newIndex - 1 : newIndex, moved);
}

// Replaces the whole option, direction included, and leaves the selection alone; an unknown key
// changes nothing. A selected key picks up the new direction through selectOrderOperations.
void DocumentTypeFilterForm::changeOrderKey(const BackEndOrderOperation& order) {
    for (auto& option : orderOperationOptions)
        if (option.keyName == order.keyName) {
            option = order;
            return;
        }
}

// The keys are not checked against the options here.
void DocumentTypeFilterForm::setSelectedOrderKeys(QStringList keys) {
    selectedOrderKeys = std::move(keys);
}

// Narrows the user's libraries to the one the document type belongs to. The result is empty when
// there is no type, when the type names no library, or when that library is not among the user's.
std::vector<DocumentLibraryInfo> DocumentTypeFilterForm::submitLibraries(
    const std::vector<DocumentLibraryInfo>& myLibraries) const {
    std::vector<DocumentLibraryInfo> out;
    if (!documentType || !documentType->documentLibraryGuid) return out;
    for (const auto& library : myLibraries)
        if (library.lib.id == *documentType->documentLibraryGuid) out.push_back(library);
    return out;
}

}  // namespace corvanta::smart_search
