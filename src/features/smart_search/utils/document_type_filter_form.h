#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "models/search_view.h"

namespace corvanta::smart_search {

// The working copy of the extended-search dialog: one document type, up to five conditions on
// its fields, the chosen sort keys with their directions and priority, and extra columns.
struct DocumentTypeFilterForm {
    static constexpr int kMaxConditions = 5;

    std::optional<BackEndDocumentTypeResult> documentType;
    // The keys on offer (with their chosen directions): the default keys, then one per field.
    std::vector<BackEndOrderOperation> orderOperationOptions;
    std::vector<BackEndFilterOperation> filterOperations;
    // The chosen keys' names, highest priority first.
    QStringList selectedOrderKeys;
    std::vector<BackEndcustomFieldResult> additionalColumns;
    // The type whose reload answer is awaited; an answer for any other is dropped.
    std::optional<int> pendingTypeId;

    // The form of the active view. The stored directions of its keys are kept.
    static DocumentTypeFilterForm open(const SearchView& view);

    // The chosen keys, in priority order, with their directions.
    std::vector<BackEndOrderOperation> selectOrderOperations() const;
    bool filterIsValid() const;
    bool canAddCondition() const;
    // The chosen type's fields by name, ignoring case (the condition rows' choice).
    std::vector<BackEndcustomFieldResult> fieldsByName() const;
    // The chosen type's fields in its order (the columns' choice).
    std::vector<BackEndcustomFieldResult> fields() const;

    // A new choice of type; its complete record is then asked for.
    void chooseType(const BackEndDocumentTypeResult& type);
    // The complete type the backend answered for `requestedId`. Only the answer for the type
    // chosen last is applied: a late answer for an earlier choice changes nothing. An empty
    // answer changes nothing.
    void applyReload(int requestedId, const std::vector<BackEndDocumentTypeResult>& answer);
    void addCondition();
    void setCondition(int index, BackEndFilterOperation row);
    void removeCondition(int index);
    // A row moved from `oldIndex` to the gap `newIndex` (counted before it is taken out).
    void moveOrderKey(int oldIndex, int newIndex);
    // A row's new direction; a key not on offer changes nothing.
    void changeOrderKey(const BackEndOrderOperation& order);
    void setSelectedOrderKeys(QStringList keys);

    // What apply hands to the search: the user's libraries of the type's library.
    std::vector<DocumentLibraryInfo> submitLibraries(
        const std::vector<DocumentLibraryInfo>& myLibraries) const;
};

}  // namespace corvanta::smart_search
