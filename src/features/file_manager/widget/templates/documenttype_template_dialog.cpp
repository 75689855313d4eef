/*
 * Shows the backend's document-type templates as a searchable column of tiles in a dialog, and
 * opens the picked one in the type editor. The list starts its own load when built; a finished
 * load replaces templates_ and tiles_ together, and both share one index, which searching and
 * pressing rely on. A press emits chosen, the dialog hands the editor a copy of that template, and
 * once the editor has answered the gallery ends with the confirmed result.
 */
#include "features/file_manager/widget/templates/documenttype_template_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "corvanta_ui/button.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/dialog.h"
#include "features/document_types_management/widgets/dialog_parts.h"
#include "features/document_types_management/widgets/document_type_edit_dialog.h"
#include "features/file_manager/widget/avatars/avatars.h"
#include "utils/backend/backend_client.h"
#include "utils/localization.h"

namespace corvanta {

DocumenttypeTemplateList::DocumenttypeTemplateList(const DocumentTypesServices& services,
                                                   QWidget* parent)
    : QWidget(parent), services_(services) {
    setAccessibleName(corvanta::tr("template.gallery_title"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(8);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(corvanta::tr("common.search"));
    search_->setAccessibleName(corvanta::tr("common.search"));
    search_->setClearButtonEnabled(true);
    outer->addWidget(search_);
    loadingView_ = new CorvantaLoading(60, this);
    loadingView_->setAccessibleName(corvanta::tr("common.loading"));
    outer->addWidget(loadingView_);
    const RetryRow errorRow = makeRetryRow(this);
    error_ = errorRow.message;
    retry_ = errorRow.retry;
    outer->addLayout(errorRow.layout);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAccessibleName(corvanta::tr("template.gallery_title"));
    auto* body = new QWidget;
    column_ = new QVBoxLayout(body);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(8);
    // The stretch stays last: tiles are inserted ahead of it, so a short list sits at the top
    // instead of spreading out.
    column_->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    connect(search_, &QLineEdit::textChanged, this, [this] { filter(); });
    connect(retry_, &CVButton::clicked, this, [this] { load(); });
    // The returned task is not awaited. A QCoro task runs at once up to its first suspension, so
    // the widgets that load() shows and hides must all exist by now; without a backend it runs to
    // its end right here.
    load();
}

void DocumenttypeTemplateList::filter() {
    const QString text = search_->text().trimmed();
    // Tile i belongs to template i. Text made only of spaces trims to empty and shows every tile.
    for (int i = 0; i < tiles_.size(); ++i)
        tiles_[i]->setVisible(text.isEmpty() ||
                              templates_[std::size_t(i)].name.contains(text, Qt::CaseInsensitive));
}

QCoro::Task<void> DocumenttypeTemplateList::load() {
    loading_ = true;
    loadingView_->show();
    error_->hide();
    retry_->hide();
    // The widget can be deleted while the coroutine waits, so no member may be touched after the
    // co_await until self has been checked.
    QPointer<DocumenttypeTemplateList> self(this);
    std::vector<BackEndDocumentTypeResult> templates;
    // Without a backend the vector stays empty, which ends below as a failed load.
    if (services_.backend) templates = co_await services_.backend->loadDocumentTypeTemplates();
    if (!self) co_return;
    templates_ = std::move(templates);
    // The old tiles go after this turn: a retry may come from a press inside the list.
    for (CorvantaListTile* tile : std::as_const(tiles_)) {
        tile->hide();
        tile->deleteLater();
    }
    tiles_.clear();
    for (std::size_t i = 0; i < templates_.size(); ++i) {
        const BackEndDocumentTypeResult& t = templates_[i];
        CorvantaListTile::Input input;
        input.title = t.name;
        if (t.description && !t.description->isEmpty()) input.description = *t.description;
        auto* tile = new CorvantaListTile(input, column_->parentWidget());
        connect(tile, &CorvantaListTile::pressed, this, [this, i] {
            // The template is looked up at press time; the bound check covers an index that a
            // shorter, newer list no longer has.
            if (i < templates_.size()) Q_EMIT chosen(templates_[i]);
        });
        // Old tiles waiting for deletion are still in the column; inserting at i keeps the new
        // ones in template order ahead of them.
        column_->insertWidget(int(i), tile);
        tiles_ << tile;
    }
    // Applies text typed during the load to the new tiles.
    filter();
    loading_ = false;
    loadingView_->hide();
    // An empty gallery may mean a failed load: the user can ask again.
    const bool failed = templates_.empty();
    error_->setText(failed ? corvanta::tr("common.loading_failed") : QString());
    error_->setVisible(failed);
    retry_->setVisible(failed);
}

CorvantaDialog* makeDocumenttypeTemplateDialog(QWidget* context,
                                               const DocumentTypesServices& services) {
    auto* list = new DocumenttypeTemplateList(services);
    auto* title = new QLabel(corvanta::tr("template.gallery_title"));
    // The cancel action is built before the dialog it closes, so both share this pointer, which is
    // filled once the dialog exists. Being a QPointer, it turns null if the dialog is deleted.
    auto shown = std::make_shared<QPointer<CorvantaDialog>>();
    CorvantaDialogAction cancel = closingAction(corvanta::tr("common.cancel"), ButtonType::outlined,
                                                QStringLiteral("cancel"), shown);
    auto* dialog = new CorvantaDialog(title, list, {cancel}, {}, dialogHost(context));
    *shown = dialog;
    dialog->setAccessibleName(title->text());
    dialog->setMinimumSize(520, 480);
    QObject::connect(list, &DocumenttypeTemplateList::chosen, dialog,
                     [shown, services](const BackEndDocumentTypeResult& type) {
                         // The coroutine lambda captures nothing and takes its values as
                         // parameters: those are kept in the coroutine frame, while captures would
                         // go with the lambda object at the first suspension.
                         [](QPointer<CorvantaDialog> dialog, DocumentTypesServices sv,
                            BackEndDocumentTypeResult copy) -> QCoro::Task<void> {
                             co_await showDocumentTypeEditDialog(dialog, sv, std::move(copy));
                             // Whatever the editor answered, the gallery closes with it.
                             if (dialog) dialog->done(CorvantaDialog::confirmed);
                         }(*shown, services, type.copyToTemplate());
                     });
    return dialog;
}

// Takes services by value, so the coroutine holds its own copy for as long as the dialog is open.
QCoro::Task<void> showDocumenttypeTemplateDialog(QWidget* context, DocumentTypesServices services) {
    CorvantaDialog* dialog = makeDocumenttypeTemplateDialog(context, services);
    co_await openModal(context, dialog);
}

}  // namespace corvanta
