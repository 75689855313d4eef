#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <optional>
#include <vector>

#include "features/document_types_management/widgets/document_types_services.h"
#include "utils/backend/models/back_end_document_type.h"

class QListWidget;
class QStackedLayout;

namespace corvanta {

class CorvantaDialog;
class RecordListView;

// The backend's gallery of document-type templates; a chosen one opens in the editor as a new
// type, and the gallery closes with the editor.
class DocumenttypeTemplateList : public QWidget {
    Q_OBJECT
public:
    explicit DocumenttypeTemplateList(const DocumentTypesServices& services,
                                      QWidget* parent = nullptr);
    RecordListView* list() const { return list_; }
    bool loading() const { return loading_; }
    const std::vector<BackEndDocumentTypeResult>& templates() const { return templates_; }
    QCoro::Task<void> load();

Q_SIGNALS:
    void chosen(const BackEndDocumentTypeResult& type);

private:
    DocumentTypesServices services_;
    RecordListView* list_;
    std::vector<BackEndDocumentTypeResult> templates_;
    bool loading_ = true;
};

CorvantaDialog* makeDocumenttypeTemplateDialog(QWidget* context,
                                               const DocumentTypesServices& services);
QCoro::Task<void> showDocumenttypeTemplateDialog(QWidget* context, DocumentTypesServices services);

}  // namespace corvanta
