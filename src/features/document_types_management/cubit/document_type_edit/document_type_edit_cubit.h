#pragma once

#include <qcoro/qcorotask.h>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "features/document_types_management/cubit/document_type_edit/document_type_edit_state.h"
#include "utils/cubit.h"

namespace corvanta {

class BackendClient;
class Clock;
class DocumentLibrariesCubit;

// What an editor asks of the backend and the connection registry.
struct DocumentTypeEditServices {
    // Creates a custom field; none when the backend refused it.
    std::function<QCoro::Task<std::optional<BackEndcustomFieldResult>>(BackEndcustomFieldResult)>
        createField;
    // Stores the type; none when the backend refused it.
    std::function<QCoro::Task<std::optional<BackEndDocumentTypeResult>>(BackEndDocumentTypeResult)>
        storeType;
    // The connection id of a library; empty when none holds it.
    std::function<QString(const QString&)> tenantForDrive;
    // Deletes the type; the backend's flag. Errors are raised.
    std::function<QCoro::Task<bool>(BackEndDocumentTypeResult)> deleteType;
};
DocumentTypeEditServices documentTypeEditServices(BackendClient& backend,
                                                  DocumentLibrariesCubit& libraries);

// One change of the edited type; an absent value keeps the current one.
struct DocumentTypeUpdate {
    std::optional<QString> name{};
    std::optional<QString> description{};
    std::optional<QString> documentLibraryGuid{};
    std::optional<QString> tenantId{};
    std::optional<bool> isTenantGlobal{};
    std::optional<bool> isActive{};
    std::optional<bool> isAiActive{};
    std::optional<bool> isTaskItem{};
    std::optional<bool> allowSubfolders{};
    std::optional<QString> namingTemplate{};
    std::optional<QString> pathTemplate{};
    std::optional<std::vector<BackEndCustomFieldOrder>> customFields{};
    std::optional<std::vector<BackEndTagsGroup>> tagGroups{};
    std::optional<int> aiScanType{};
    std::optional<int> aiScanPageNumberFirst{};
    std::optional<int> aiScanPageNumberLast{};
    // (new text, old text) pairs applied to both templates.
    std::vector<std::pair<QString, QString>> templateReplace{};
};

// Raised by `save` when the backend did not create one of the type's fields; nothing was sent
// for the type itself and the editor can be saved again (the fields created so far are reused).
class FieldCreationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised by `delete` when the backend answered that it did not delete the type.
class DeleteRefusedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The state of one document-type editor: the type as edited, whether it may be saved, and its
// save (fields the type needs are created first, then the type is stored).
class DocumentTypeEditCubit : public Cubit<DocumentTypeEditState> {
public:
    DocumentTypeEditCubit(BackEndDocumentTypeResult documentType, DocumentTypeEditServices services,
                          Clock& clock, QObject* parent = nullptr);

    const BackEndDocumentTypeResult& initialDocumentType() const { return initial_; }

    void updateDocumentType(const DocumentTypeUpdate& update);
    // Adds, renews or removes the library-selection field to match `isTenantGlobal`.
    void checkDocumentLibrarySelection();
    // The user chose a library (with its connection) or, for a connection-wide type, a
    // connection; fields of other libraries and connections leave the type.
    void updateDocumentLibrary(const QString& tenantId,
                               const std::optional<QString>& documentLibraryGuid = std::nullopt);
    // Replaces the placement of the same field and group (or the library-selection one) and
    // keeps the links between fields symmetric.
    void updateCustomField(const BackEndCustomFieldOrder& field);
    void resetAllAIKeyColumns();
    // Stores the type (a new one when it came from a template or a copy) and answers what the
    // backend stored; none when it refused the type. Throws FieldCreationError.
    QCoro::Task<std::optional<BackEndDocumentTypeResult>> save();
    // Deletes the current type; throws DeleteRefusedError when the backend refused, and passes
    // other errors on.
    QCoro::Task<void> deleteType();

    // The save rule.
    static bool checkCanSave(const BackEndDocumentTypeResult& type);

private:
    // The field creations and the type's write of a save.
    QCoro::Task<std::optional<BackEndDocumentTypeResult>> store(BackEndDocumentTypeResult t);
    // The field created for a placement, reused by a later save of this editor.
    QCoro::Task<BackEndcustomFieldResult> createField(QString key, BackEndcustomFieldResult field);

    DocumentTypeEditServices services_;
    Clock& clock_;
    BackEndDocumentTypeResult initial_;
    // Fields created by earlier, failed saves, by placement key.
    std::map<QString, BackEndcustomFieldResult> created_;
};

}  // namespace corvanta
