#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <optional>
#include <vector>

#include "features/document_types_management/widgets/document_types_services.h"
#include "utils/backend/models/back_end_document_type.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace corvanta {

class CVButton;
class CorvantaDialog;
class CorvantaListTile;

// The backend's gallery of document-type templates, one CorvantaListTile per template with its
// description, filtered by the search field; a chosen one opens in the editor as a new type, and
// the gallery closes with the editor.
class DocumenttypeTemplateList : public QWidget {
    Q_OBJECT
public:
    explicit DocumenttypeTemplateList(const DocumentTypesServices& services,
                                      QWidget* parent = nullptr);
    QLineEdit* search() const { return search_; }
    // The tiles in the templates' order, filtered ones hidden.
    const QList<CorvantaListTile*>& tiles() const { return tiles_; }
    bool loading() const { return loading_; }
    const std::vector<BackEndDocumentTypeResult>& templates() const { return templates_; }
    QCoro::Task<void> load();

Q_SIGNALS:
    void chosen(const BackEndDocumentTypeResult& type);

private:
    void filter();
    DocumentTypesServices services_;
    QLineEdit* search_;
    QWidget* loadingView_;
    QLabel* error_;
    CVButton* retry_;
    QVBoxLayout* column_;
    QList<CorvantaListTile*> tiles_;
    std::vector<BackEndDocumentTypeResult> templates_;
    bool loading_ = true;
};

CorvantaDialog* makeDocumenttypeTemplateDialog(QWidget* context,
                                               const DocumentTypesServices& services);
QCoro::Task<void> showDocumenttypeTemplateDialog(QWidget* context, DocumentTypesServices services);

}  // namespace corvanta
