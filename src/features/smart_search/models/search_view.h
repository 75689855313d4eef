#pragma once

#include <QString>
#include <vector>

#include "utils/backend/models/back_end_document_type.h"

namespace corvanta {

// A saved or active search definition: the fields the search-view actions read.
struct SearchView {
    int id = 0;
    QString name;
    // Whether the user may change the view.
    bool editable = false;
    // The view's favourite mark, kept on the backend.
    bool isFavorite = false;
    std::vector<BackEndDocumentTypeResult> selectedDocumentTypes;
};

}  // namespace corvanta
