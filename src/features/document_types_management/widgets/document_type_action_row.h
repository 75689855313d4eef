#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/document_types_management/widgets/document_types_services.h"
#include "utils/backend/models/back_end_document_type.h"
#include "utils/backend/models/back_end_external_document.h"

namespace corvanta {

class CVButton;

// Create, edit, copy and export buttons for the document type in use (the headers of the
// properties dialog and of smart upload).
class DocumentTypeActionsRow : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::optional<BackEndDocumentTypeResult> documentType;
        std::optional<BackEndExternalDocumentResult> document;
        std::function<void(BackEndDocumentTypeResult)> onChanged;
        bool hideCreateAndCopy = false;
    };
    DocumentTypeActionsRow(const DocumentTypesServices& services, Options options,
                           QWidget* parent = nullptr);
    CVButton* createButton() const { return create_; }
    CVButton* editButton() const { return edit_; }
    CVButton* copyButton() const { return copy_; }
    CVButton* exportButton() const { return export_; }
    // Asks for a file and writes the document's or the type's JSON to it, whole or not at all;
    // false when nothing was written.
    QCoro::Task<bool> exportJson();

private:
    // Opens the editor for the type as the backend holds it now.
    QCoro::Task<void> edit();

    DocumentTypesServices services_;
    Options options_;
    CVButton* create_ = nullptr;
    CVButton* edit_ = nullptr;
    CVButton* copy_ = nullptr;
    CVButton* export_ = nullptr;
    // A press while the type is read opens no second editor.
    bool editing_ = false;
};

// The type as the backend holds it now, read by its id; the held one when it has no id, no
// backend is given or the backend does not answer it.
QCoro::Task<std::optional<BackEndDocumentTypeResult>> currentDocumentType(
    BackendClient* backend, std::optional<BackEndDocumentTypeResult> held);

}  // namespace corvanta
