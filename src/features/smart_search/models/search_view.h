#pragma once

#include <QString>
#include <vector>

#include "utils/backend/models/back_end_document_type.h"

namespace corvanta {

// A saved or active search definition: the fields the search-view actions read.
struct SearchView {
    int id = 0;
    QString name;
    std::vector<BackEndDocumentTypeResult> selectedDocumentTypes;
};

}  // namespace corvanta
