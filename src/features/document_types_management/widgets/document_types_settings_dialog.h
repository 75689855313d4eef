#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <optional>
#include <vector>

#include "features/document_types_management/widgets/document_types_services.h"
#include "models/tenant_info.h"
#include "utils/backend/models/back_end_document_type.h"

namespace corvanta {

class CorvantaDialog;
class CVButton;
class CVToggleButtons;
class RecordListView;
struct DocumentLibrariesState;
struct RecordRow;

// The types the user may administer among loaded ones: library types of owned libraries and
// connection-wide types of administered connections, each once.
std::vector<BackEndDocumentTypeResult> administeredTypes(
    std::vector<BackEndDocumentTypeResult> types, const QStringList& adminDriveIds,
    const QStringList& adminTenantIds);

// The row of a type: name, info, its connection and icon; tinted when inactive.
RecordRow documentTypeRow(const BackEndDocumentTypeResult& type,
                          const DocumentLibrariesState* registry);

// Lists the document types the user may administer, active or inactive, with a search; opens
// the editor, the copy dialog, the gallery and a new type.
class DocumentTypesSettingsDialog : public QWidget {
    Q_OBJECT
public:
    DocumentTypesSettingsDialog(const DocumentTypesServices& services,
                                std::optional<TenantInfo> tenantFilter, QWidget* parent = nullptr);
    RecordListView* list() const { return list_; }
    CVButton* activeButton() const { return activeButton_; }
    CVButton* inactiveButton() const { return inactiveButton_; }
    CVButton* galleryButton() const { return gallery_; }
    CVButton* createButton() const { return create_; }
    bool loading() const { return loading_; }
    // The types shown, in order.
    std::vector<BackEndDocumentTypeResult> shownTypes() const;
    void showActive(bool active);
    // Loads again; only the newest load is shown.
    QCoro::Task<void> load(bool loading = true);
    QCoro::Task<void> openType(int row);
    QCoro::Task<void> copyType(int row);
    QCoro::Task<void> createType();
    QCoro::Task<void> openGallery();

private:
    void redraw();
    DocumentTypesServices services_;
    std::optional<TenantInfo> tenantFilter_;
    std::vector<BackEndDocumentTypeResult> types_;
    std::vector<int> rowTypes_;
    bool loading_ = false;
    bool showActive_ = true;
    int generation_ = 0;
    CVButton* activeButton_;
    CVButton* inactiveButton_;
    RecordListView* list_;
    CVButton* gallery_;
    CVButton* create_;
};

CorvantaDialog* makeDocumentTypesSettingsDialog(QWidget* context,
                                                const DocumentTypesServices& services,
                                                std::optional<TenantInfo> tenantFilter);
QCoro::Task<void> showDocumentTypesSettingsDialog(QWidget* context, DocumentTypesServices services,
                                                  std::optional<TenantInfo> tenantFilter);

}  // namespace corvanta
