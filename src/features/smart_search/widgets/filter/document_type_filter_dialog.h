#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>

#include "features/smart_search/utils/document_type_filter_form.h"
#include "features/smart_search/widgets/smart_search_services.h"

class QLabel;
class QVBoxLayout;

namespace corvanta {

class CVButton;
class CorvantaSearchMultiDropdown;
class DocumentTypeSelect;
class OrderOperationList;
struct DocumentTypeSource;

// The document types of the user's libraries, as the type selects load them (the search's and
// the task boards' selects alike).
DocumentTypeSource libraryDocumentTypeSource(Cubit<DocumentLibrariesState>& libraries,
                                             BackendClient* backend);
DocumentTypeSource searchDocumentTypeSource(const SmartSearchScreenServices& services);

// The extended search: one document type, up to five conditions on its fields, sort keys with
// direction and priority, extra columns. Only apply and clear change the search.
class DocumentTypeFilterDialog : public QWidget {
    Q_OBJECT
public:
    DocumentTypeFilterDialog(const SmartSearchScreenServices& services, QWidget* parent = nullptr);
    const smart_search::DocumentTypeFilterForm& form() const { return form_; }
    DocumentTypeSelect* typeSelect() const { return typeSelect_; }
    CorvantaSearchMultiDropdown* sortSelect() const { return sortSelect_; }
    CorvantaSearchMultiDropdown* columnSelect() const { return columnSelect_; }
    OrderOperationList* orderList() const { return orderList_; }
    CVButton* addButton() const { return add_; }
    CVButton* clearButton() const { return clear_; }
    CVButton* cancelButton() const { return cancel_; }
    CVButton* applyButton() const { return apply_; }
    QList<QWidget*> conditionRows() const;

    // A type chosen as in the select; its complete record is loaded.
    void chooseType(const BackEndDocumentTypeResult& type);
    void submit();
    void clear();

Q_SIGNALS:
    void done();

private:
    QCoro::Task<void> reloadDocumentType();
    void rebuild();
    const SmartSearchScreenServices& services_;
    smart_search::DocumentTypeFilterForm form_;
    DocumentTypeSelect* typeSelect_ = nullptr;
    CorvantaSearchMultiDropdown* sortSelect_ = nullptr;
    QWidget* orderArea_ = nullptr;
    OrderOperationList* orderList_ = nullptr;
    QWidget* conditionsArea_ = nullptr;
    QLabel* conditionsCaption_ = nullptr;
    QVBoxLayout* conditionsLayout_ = nullptr;
    CVButton* add_ = nullptr;
    CorvantaSearchMultiDropdown* columnSelect_ = nullptr;
    CVButton* clear_ = nullptr;
    CVButton* cancel_ = nullptr;
    CVButton* apply_ = nullptr;
};

// Opens the dialog over `context` (a tap outside does not close it); completes when it closes.
QCoro::Task<void> showDocumentTypeFilterDialog(QWidget* context,
                                               const SmartSearchScreenServices& services);

}  // namespace corvanta
