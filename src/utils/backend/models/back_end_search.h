#pragma once

#include <QString>
#include <vector>

#include "utils/backend/models/back_end_external_document.h"
#include "utils/json.h"

namespace corvanta {

// The category a search is limited to, sent as its position.
enum class BackEndSearchType { all, tags, files, folders, content };

// One page of search hits.
struct BackEndSearchResultV2 {
    int pageIndex = 0;
    int pageSize = 0;
    int totalItemsCount = 0;
    std::vector<BackEndExternalDocumentResult> files;

    // Reads the server's page: the three counts must be integers and "documents" a list. A hit
    // whose date cannot be read keeps the hit without that date, so one bad record does not
    // lose the page.
    static BackEndSearchResultV2 fromBackEnd(const json& j);
    ordered_json toJson() const;
    bool operator==(const BackEndSearchResultV2&) const = default;
};

}  // namespace corvanta
