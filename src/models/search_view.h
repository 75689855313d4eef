#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "models/document_library_info.h"
#include "models/filter_vocabulary.h"
#include "models/sort_column_details.h"
#include "utils/backend/models/back_end_document_type.h"
#include "utils/backend/models/back_end_quick_result.h"
#include "utils/backend/models/back_end_search.h"

namespace corvanta {

// What a search asks for, and the saved search a user stores on the backend.
struct SearchView {
    // "" for a view that was never named.
    QString name;
    // The server's id; 0 for a view that was never saved.
    int id = 0;
    // The user may change or delete the saved view.
    bool editable = false;
    bool isPublic = false;
    bool isFavorite = false;
    std::vector<BackEndQuickResult> selectedTags;
    // The sort chosen in the result grid's header.
    std::optional<BackEndOrderOperation> tableSortOperation;
    // Empty: every cloud library.
    std::vector<DocumentLibraryInfo> selectedDrives;
    std::vector<BackEndDocumentTypeResult> selectedDocumentTypes;
    std::vector<BackEndFilterOperation> filterOperations;
    std::vector<BackEndOrderOperation> orderOperations;
    // Extra result columns.
    std::vector<BackEndcustomFieldResult> customFields;

    bool operator==(const SearchView&) const = default;

    bool isExtendedSearch() const { return !filterOperations.empty() || !orderOperations.empty(); }

    // The empty view, sorted by the app setting's default column.
    static SearchView defaultView(const SortColumnDetails& defaultSort);

    // Reads one view of the backend. A missing or mistyped key, a JSON text that does not
    // parse, an element its reader rejects or an unknown operator throws JsonFieldError.
    static SearchView fromResponseMap(const json& j);
    // The save request (the input CreateSearchViewInput).
    ordered_json toRequestMap() const;
    ordered_json toJson() const;
};

// One page request of the document search (see getSearchEngineV2Results).
struct SearchEngineQuery {
    QString searchText;
    QStringList driveIds;
    // Document-type names.
    QStringList documentTypes;
    int pageSize = 60;
    std::optional<QStringList> tags;
    std::optional<QStringList> tenantIds;
    int pageIndex = 0;
    std::optional<std::vector<BackEndOrderOperation>> sort;
    std::optional<std::vector<BackEndFilterOperation>> filterOperations;
    bool includeTaskItems = false;
    bool isMyActivities = false;
    BackEndSearchType searchType = BackEndSearchType::all;
};

// The saved views of every connection and whether every connection answered with all of its
// views.
struct SearchViewsAnswer {
    std::vector<SearchView> views;
    bool complete = true;
};

// The sort types of the result grid's columns: "DocumentName" 0, "FileModified", "TagsEdited"
// and "TagsModifiedBy" 3, "LastChange" 4, any other -1.
struct SearchGridColums {
    static int getType(const QString& columnKey);
};

}  // namespace corvanta
