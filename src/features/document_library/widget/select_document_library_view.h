#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "features/document_library/models/document_library_info.h"
#include "features/document_library/models/tenant_info.h"

class QLabel;
class QStackedLayout;

namespace corvanta {

class DocumentLibrariesCubit;
class SearchCorvantaList;

// The connected libraries of one connection, searchable; a tap chooses one. Opening it asks the
// registry to connect every library the connection's provider lists, and the list follows the
// registry as they arrive.
class SelectDocumentLibraryView : public QWidget {
    Q_OBJECT
public:
    using Chosen = std::function<void(DocumentLibraryInfo library, bool existing)>;
    SelectDocumentLibraryView(DocumentLibrariesCubit& registry, TenantInfo connection,
                              Chosen onChanged, QWidget* parent = nullptr);

    const std::vector<DocumentLibraryInfo>& libraries() const { return libraries_; }
    SearchCorvantaList* list() const { return list_; }
    QLabel* emptyText() const { return empty_; }

private:
    void follow();

    DocumentLibrariesCubit& registry_;
    TenantInfo connection_;
    Chosen onChanged_;
    std::vector<DocumentLibraryInfo> libraries_;
    QStackedLayout* stack_;
    QLabel* empty_;
    SearchCorvantaList* list_;
};

}  // namespace corvanta
