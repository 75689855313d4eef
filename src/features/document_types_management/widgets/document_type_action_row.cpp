#include "features/document_types_management/widgets/document_type_action_row.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPointer>

#include "corvanta_ui/button.h"
#include "corvanta_ui/material_icons.h"
#include "features/document_types_management/utils/document_type_export.h"
#include "features/document_types_management/widgets/copy_document_type_selection.h"
#include "features/document_types_management/widgets/document_type_edit_dialog.h"
#include "features/file_manager/utils/file_picker.h"
#include "features/permissions/permission_cubit.h"
#include "utils/backend/backend_client.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

CVButton* rowButton(char16_t glyph, const char* tooltip, QWidget* parent) {
    auto* b = new CVButton(CVButtonVariant::text, parent);
    b->setChildGlyph(glyph);
    b->setToolTip(corvanta::tr(tooltip));
    b->setAccessibleName(b->toolTip());
    return b;
}

// The editor for a type; a stored type goes to the callback.
QCoro::Task<void> editAndReport(QPointer<QWidget> context, DocumentTypesServices services,
                                BackEndDocumentTypeResult type, bool copy,
                                std::function<void(BackEndDocumentTypeResult)> onChanged) {
    // Not a conditional expression: GCC frees the awaited value of one before it is read.
    std::optional<BackEndDocumentTypeResult> stored;
    if (copy)
        stored = co_await showCopyDocumentTypeSelectionDialog(context, services, type);
    else
        stored = co_await showDocumentTypeEditDialog(context, services, type);
    if (stored && onChanged) onChanged(*stored);
}

}  // namespace

QCoro::Task<std::optional<BackEndDocumentTypeResult>> currentDocumentType(
    BackendClient* backend, std::optional<BackEndDocumentTypeResult> held) {
    if (!backend || !held || !held->documentTypeId) co_return held;
    const std::optional<QString> tenant = held->tenantId;
    // Not a braced list: GCC 12 miscompiles them in coroutines.
    std::vector<int> ids;
    ids.push_back(*held->documentTypeId);
    std::vector<BackEndDocumentTypeResult> found =
        co_await backend->getDocumentTypesByIds(std::move(ids), tenant);
    for (BackEndDocumentTypeResult& type : found) {
        if (type.documentTypeId != held->documentTypeId) continue;
        // The lists may leave out the connection the held type was read with.
        if (!type.tenantId) type.tenantId = held->tenantId;
        co_return std::move(type);
    }
    co_return held;
}

DocumentTypeActionsRow::DocumentTypeActionsRow(const DocumentTypesServices& services,
                                               Options options, QWidget* parent)
    : QWidget(parent), services_(services), options_(std::move(options)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    if (!options_.hideCreateAndCopy) {
        create_ = rowButton(icons::add,
                            "file_manager.document_types_management.create_document_type", this);
        connect(create_, &CVButton::clicked, this, [this] {
            editAndReport(this, services_, BackEndDocumentTypeResult::newItem(), false,
                          options_.onChanged);
        });
        row->addWidget(create_);
    }
    if (options_.documentType) {
        const bool mayEdit = services_.permissions &&
                             services_.permissions->canEditDocumentType(*options_.documentType);
        if (mayEdit) {
            edit_ = rowButton(icons::edit,
                              "file_manager.document_types_management.edit_document_type", this);
            connect(edit_, &CVButton::clicked, this, [this] { edit(); });
            row->addWidget(edit_);
        }
        if (mayEdit && !options_.hideCreateAndCopy) {
            copy_ = rowButton(icons::contentCopy,
                              "file_manager.document_types_management.copy_document_type", this);
            // The copy dialog makes its own copy of the type itself.
            connect(copy_, &CVButton::clicked, this, [this] {
                editAndReport(this, services_, *options_.documentType, true, options_.onChanged);
            });
            row->addWidget(copy_);
        }
        export_ = rowButton(icons::fileUpload, "common.export", this);
        connect(export_, &CVButton::clicked, this, [this] { exportJson(); });
        row->addWidget(export_);
    }
    row->addStretch();
}

QCoro::Task<void> DocumentTypeActionsRow::edit() {
    if (!options_.documentType || editing_) co_return;
    // The type as the backend holds it now: the held one may predate an edit made elsewhere,
    // and saving it would bring back what that edit changed.
    editing_ = true;
    QPointer<DocumentTypeActionsRow> self(this);
    const DocumentTypesServices services = services_;
    const std::optional<BackEndDocumentTypeResult> current =
        co_await currentDocumentType(services.backend, options_.documentType);
    if (!self) co_return;
    editing_ = false;
    if (!current) co_return;
    options_.documentType = current;
    const auto report = [self](BackEndDocumentTypeResult stored) {
        if (!self) return;
        // What the row edits and exports next is what was saved now.
        self->options_.documentType = stored;
        if (self->options_.onChanged) self->options_.onChanged(std::move(stored));
    };
    co_await editAndReport(this, services, *current, false, report);
}

QCoro::Task<bool> DocumentTypeActionsRow::exportJson() {
    if (!options_.documentType || !services_.files) co_return false;
    // The row may be gone when the save dialog closes: what follows uses copies.
    const DocumentTypesServices services = services_;
    std::optional<BackEndExternalDocumentResult> document = options_.document;
    QPointer<DocumentTypeActionsRow> self(this);
    const std::optional<BackEndDocumentTypeResult> type =
        co_await currentDocumentType(services.backend, options_.documentType);
    if (!type) co_return false;
    if (self) options_.documentType = type;
    // The document's record names its type as the backend held it when the record was read.
    if (document && document->docType && type->documentTypeId &&
        document->docType->documentTypeId == *type->documentTypeId) {
        document->docType->name = type->name;
        document->docType->description = type->description;
        document->docType->documentLibraryGuid = type->documentLibraryGuid;
    }
    const QString name = exportFileName(type->name);
    const QByteArray text = document ? exportText(document->toJson()) : exportText(type->toJson());
    const auto path = co_await services.files->saveFile(name, QStringLiteral(".json"));
    if (!path) co_return false;
    const bool written = writeWholeFile(*path, text);
    // Said either way: the save dialog is gone, and nothing else tells that the file is there.
    if (!written)
        services.showError(corvanta::tr("common.save_failed"));
    else
        services.showSuccess(corvanta::tr("file_manager.document_types_management.exported",
                                          {QDir::toNativeSeparators(*path)}));
    co_return written;
}

}  // namespace corvanta
