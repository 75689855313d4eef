#include "features/file_manager/widget/templates/documenttype_template_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "corvanta_ui/dialog.h"
#include "features/document_types_management/widgets/dialog_parts.h"
#include "features/document_types_management/widgets/document_type_edit_dialog.h"
#include "features/tags_management/widgets/all_tags_list.h"
#include "utils/backend/backend_client.h"
#include "utils/localization.h"

namespace corvanta {

DocumenttypeTemplateList::DocumenttypeTemplateList(const DocumentTypesServices& services,
                                                   QWidget* parent)
    : QWidget(parent), services_(services) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    list_ = new RecordListView(corvanta::tr("template.gallery_title"), this);
    column->addWidget(list_);
    connect(list_, &RecordListView::chosen, this, [this](int row) {
        if (row >= 0 && row < static_cast<int>(templates_.size())) Q_EMIT chosen(templates_[row]);
    });
    connect(list_, &RecordListView::retryRequested, this, [this] { load(); });
    load();
}

QCoro::Task<void> DocumenttypeTemplateList::load() {
    loading_ = true;
    list_->setLoading(true);
    list_->setError({});
    QPointer<DocumenttypeTemplateList> self(this);
    std::vector<BackEndDocumentTypeResult> templates;
    if (services_.backend) templates = co_await services_.backend->loadDocumentTypeTemplates();
    if (!self) co_return;
    templates_ = std::move(templates);
    std::vector<RecordRow> rows;
    for (const auto& t : templates_) {
        RecordRow row;
        row.title = t.name;
        row.subtitle = t.description.value_or(QString());
        row.iconPath = QStringLiteral("file_copy");
        row.globe = false;
        rows.push_back(std::move(row));
    }
    list_->model()->setRows(std::move(rows));
    loading_ = false;
    list_->setLoading(false);
    // An empty gallery may mean a failed load: the user can ask again.
    if (templates_.empty()) list_->setError(corvanta::tr("common.loading_failed"));
}

CorvantaDialog* makeDocumenttypeTemplateDialog(QWidget* context,
                                               const DocumentTypesServices& services) {
    auto* list = new DocumenttypeTemplateList(services);
    auto* title = new QLabel(corvanta::tr("template.gallery_title"));
    auto shown = std::make_shared<QPointer<CorvantaDialog>>();
    CorvantaDialogAction cancel = closingAction(corvanta::tr("common.cancel"), ButtonType::outlined,
                                                QStringLiteral("cancel"), shown);
    auto* dialog = new CorvantaDialog(title, list, {cancel}, {}, dialogHost(context));
    *shown = dialog;
    dialog->setAccessibleName(title->text());
    dialog->setMinimumSize(520, 480);
    QObject::connect(list, &DocumenttypeTemplateList::chosen, dialog,
                     [shown, services](const BackEndDocumentTypeResult& type) {
                         [](QPointer<CorvantaDialog> dialog, DocumentTypesServices sv,
                            BackEndDocumentTypeResult copy) -> QCoro::Task<void> {
                             co_await showDocumentTypeEditDialog(dialog, sv, std::move(copy));
                             // Whatever the editor answered, the gallery closes with it.
                             if (dialog) dialog->done(CorvantaDialog::confirmed);
                         }(*shown, services, type.copyToTemplate());
                     });
    return dialog;
}

QCoro::Task<void> showDocumenttypeTemplateDialog(QWidget* context, DocumentTypesServices services) {
    CorvantaDialog* dialog = makeDocumenttypeTemplateDialog(context, services);
    co_await openModal(context, dialog);
}

}  // namespace corvanta
