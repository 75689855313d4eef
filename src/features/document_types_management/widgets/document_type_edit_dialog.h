#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <memory>
#include <optional>
#include <type_traits>

#include "features/document_types_management/cubit/document_type_edit/document_type_edit_cubit.h"
#include "features/document_types_management/widgets/document_types_services.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QSpinBox;
class QTextEdit;

namespace corvanta {

class CorvantaDialog;
class DocumentLibraryDropdown;
class TemplateTextField;
struct TemplateTextfieldOption;

// The offered template options: the meta heading and the source file's name, then per group
// its name and its required fields; `noField` tells that no field could be offered.
std::vector<TemplateTextfieldOption> selectableTemplateOptions(
    const BackEndDocumentTypeResult& type, bool* noField = nullptr);

// Name, description and whether the type belongs to a whole connection.
class DocumentTypeEditHeader : public QWidget {
    Q_OBJECT
public:
    DocumentTypeEditHeader(DocumentTypeEditCubit& cubit, bool isChangingLibraryAllowed,
                           QWidget* parent = nullptr);
    QLineEdit* name() const { return name_; }
    QTextEdit* description() const { return description_; }
    QCheckBox* tenantGlobal() const { return global_; }

private:
    void redraw();
    DocumentTypeEditCubit& cubit_;
    bool allowed_;
    QLineEdit* name_;
    QTextEdit* description_;
    QCheckBox* global_;
};

// Library or connection, path and naming templates, the switches and the AI page range.
class DocumentTypeEditDetails : public QWidget {
    Q_OBJECT
public:
    DocumentTypeEditDetails(DocumentTypeEditCubit& cubit, const DocumentTypesServices& services,
                            bool isChangingLibraryAllowed, QWidget* parent = nullptr);
    DocumentLibraryDropdown* library() const { return library_; }
    TemplateTextField* pathTemplate() const { return path_; }
    TemplateTextField* namingTemplate() const { return naming_; }
    QCheckBox* active() const { return active_; }
    QCheckBox* subfolders() const { return subfolders_; }
    QCheckBox* taskItem() const { return taskItem_; }
    QCheckBox* aiActive() const { return ai_; }
    QWidget* aiOptions() const { return aiOptions_; }
    QButtonGroup* aiScan() const { return scan_; }
    QLineEdit* firstPages() const { return first_; }
    QLineEdit* lastPages() const { return last_; }
    // The folder browser over the type's library; replaces the path template with its answer.
    QCoro::Task<void> selectDirectory();

private:
    void rebuildLibrary();
    void redraw();
    DocumentTypeEditCubit& cubit_;
    DocumentTypesServices services_;
    bool allowed_;
    QWidget* librarySlot_;
    DocumentLibraryDropdown* library_ = nullptr;
    std::optional<bool> libraryGlobal_;
    TemplateTextField* path_ = nullptr;
    TemplateTextField* naming_ = nullptr;
    QWidget* pathSlot_;
    QWidget* namingSlot_;
    std::vector<BackEndCustomFieldOrder> offeredFields_;
    std::vector<BackEndTagsGroup> offeredGroups_;
    std::optional<bool> offeredGlobal_;
    QCheckBox* active_;
    QCheckBox* subfolders_;
    QCheckBox* taskItem_;
    QCheckBox* ai_;
    QWidget* aiOptions_;
    QButtonGroup* scan_;
    QLineEdit* first_;
    QLineEdit* last_;
};

// Made within awaiting statements (braced or as a default argument), where GCC 12 destroys an
// aggregate twice: harmless only while nothing of it needs destroying.
struct DocumentTypeEditOptions {
    // Only false keeps the library and the connection switch fixed.
    bool isChangingLibraryAllowed = true;
};
static_assert(std::is_trivially_destructible_v<DocumentTypeEditOptions>, "see the note above");

// The editor: header and details on the left, the tag list on the right; it owns its state
// holder and closes with the stored type.
CorvantaDialog* makeDocumentTypeEditDialog(
    QWidget* context, const DocumentTypesServices& services, BackEndDocumentTypeResult type,
    DocumentTypeEditOptions options,
    std::shared_ptr<std::optional<BackEndDocumentTypeResult>> result);
QCoro::Task<std::optional<BackEndDocumentTypeResult>> showDocumentTypeEditDialog(
    QWidget* context, DocumentTypesServices services, BackEndDocumentTypeResult type,
    DocumentTypeEditOptions options = {});

}  // namespace corvanta
