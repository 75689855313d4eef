/*
 * Asks how to copy a document type and runs the editor on the copy. Either copy button starts
 * copyWith, which awaits the editor, stores its answer in the shared result and closes the dialog;
 * cancel closes it with the result untouched. showCopyDocumentTypeSelectionDialog waits for that
 * close and then reads the result, so the result must be set before done is called.
 */
#include "features/document_types_management/widgets/copy_document_type_selection.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "corvanta_ui/dialog.h"
#include "features/document_types_management/widgets/dialog_parts.h"
#include "features/document_types_management/widgets/document_type_edit_dialog.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

// Takes its arguments by value: they live in the coroutine while the editor is open, even if the
// dialog and its button actions are destroyed meanwhile.
QCoro::Task<void> copyWith(QPointer<CorvantaDialog> dialog, DocumentTypesServices services,
                           BackEndDocumentTypeResult copy, bool libraryFixed,
                           std::shared_ptr<std::optional<BackEndDocumentTypeResult>> result) {
    DocumentTypeEditOptions options;
    options.isChangingLibraryAllowed = !libraryFixed;
    const auto stored =
        co_await showDocumentTypeEditDialog(dialog, services, std::move(copy), options);
    // The dialog may be gone after the wait. If it is still there, it closes as confirmed whatever
    // the editor returned, so callers go by the result, not the code.
    if (!dialog) co_return;
    *result = stored;
    dialog->done(CorvantaDialog::confirmed);
}

}  // namespace

CorvantaDialog* makeCopyDocumentTypeSelectionDialog(
    QWidget* context, const DocumentTypesServices& services, BackEndDocumentTypeResult type,
    std::shared_ptr<std::optional<BackEndDocumentTypeResult>> result) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* heading =
        new QLabel(corvanta::tr("file_manager.document_types_management.copy_info_title"), content);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setWordWrap(true);
    column->addWidget(heading);
    auto* text = new QLabel(
        corvanta::tr("file_manager.document_types_management.copy_info_description"), content);
    text->setWordWrap(true);
    column->addWidget(text);
    // The actions are built before the dialog exists, so they share this slot, which is filled
    // once the dialog is made.
    auto shown = std::make_shared<QPointer<CorvantaDialog>>();
    CorvantaDialogAction recreate;
    recreate.title = corvanta::tr("file_manager.document_types_management.copy_info_recreate_tags");
    recreate.type = ButtonType::elevated;
    recreate.key = QStringLiteral("recreate");
    recreate.onPressed = [shown, services, type, result] {
        copyWith(*shown, services, type.copyToTemplate(), false, result);
    };
    CorvantaDialogAction reuse;
    reuse.title = corvanta::tr("file_manager.document_types_management.copy_info_exisitng_tags");
    reuse.type = ButtonType::elevated;
    reuse.key = QStringLiteral("reuse");
    reuse.onPressed = [shown, services, type, result] {
        copyWith(*shown, services, type.copyToTemplateExistingTags(), true, result);
    };
    CorvantaDialogAction cancel = closingAction(corvanta::tr("common.cancel"), ButtonType::outlined,
                                                QStringLiteral("cancel"), shown);
    auto* dialog =
        new CorvantaDialog(nullptr, content, {recreate, reuse, cancel}, {}, dialogHost(context));
    *shown = dialog;
    dialog->setAccessibleName(heading->text());
    dialog->setMinimumWidth(480);
    return dialog;
}

QCoro::Task<std::optional<BackEndDocumentTypeResult>> showCopyDocumentTypeSelectionDialog(
    QWidget* context, DocumentTypesServices services, BackEndDocumentTypeResult type) {
    auto result = std::make_shared<std::optional<BackEndDocumentTypeResult>>();
    CorvantaDialog* dialog =
        makeCopyDocumentTypeSelectionDialog(context, services, std::move(type), result);
    co_await openModal(context, dialog);
    // Still empty after a cancel. The shared pointer keeps it readable although the dialog is
    // deleted on close.
    co_return *result;
}

}  // namespace corvanta
