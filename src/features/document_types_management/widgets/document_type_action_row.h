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
    DocumentTypesServices services_;
    Options options_;
    CVButton* create_ = nullptr;
    CVButton* edit_ = nullptr;
    CVButton* copy_ = nullptr;
    CVButton* export_ = nullptr;
};

}  // namespace corvanta
