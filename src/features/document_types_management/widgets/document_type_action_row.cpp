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
            connect(edit_, &CVButton::clicked, this, [this] {
                editAndReport(this, services_, *options_.documentType, false, options_.onChanged);
            });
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

QCoro::Task<bool> DocumentTypeActionsRow::exportJson() {
    if (!options_.documentType || !services_.files) co_return false;
    const QString name = exportFileName(options_.documentType->name);
    const QByteArray text = options_.document ? exportText(options_.document->toJson())
                                              : exportText(options_.documentType->toJson());
    // The row may be gone when the save dialog closes: what follows uses copies.
    const DocumentTypesServices services = services_;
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
