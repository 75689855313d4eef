#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "corvanta_ui/document_type_select.h"
#include "features/document_types_management/cubit/document_type_edit/document_type_edit_cubit.h"
#include "features/document_types_management/widgets/document_types_services.h"
#include "features/setup/widgets/setup_wizzard.h"
#include "features/smart_upload/cubit/smart_upload_cubit.h"
#include "utils/backend/models/back_end_tag_suggestion.h"
#include "widgets/file_viewer/file_viewer.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QHBoxLayout;
class QLineEdit;
class QStackedLayout;
class QStackedWidget;
class QVBoxLayout;

namespace corvanta {

class CVButton;
class CVForm;
class CVFormField;
class CustomFieldsList;
class DocumentTypeActionsRow;
class ExpandedSection;
class RecordListView;
class SmartUploadDetails;
class SmartUploadHeader;
class SmartUploadPreview;
class UserPhotos;

// What the smart-upload screens use besides the holder's services.
struct SmartUploadDialogServices {
    SmartUploadServices holder;
    FileViewerServices viewer;
    // A folder of the repository below `basePath`; none when closed without a choice.
    std::function<QCoro::Task<std::optional<QString>>(
        QWidget* context, std::shared_ptr<IFileManagerRepository>, QString basePath)>
        pickFolder;
    // An error toast.
    std::function<void(QWidget* context, const QString& message)> showError;
    // Earlier values of a field (typed in it before, and a linked field's value), for the
    // field of the type in the connection and library; the empty list on failure.
    std::function<QCoro::Task<std::vector<BackEndTagSuggestion>>(
        int customFieldId, int documentTypeId, QString text, std::optional<QString> tenantId,
        std::optional<QString> libraryId)>
        suggestions;
    // The photos of the people in people fields and their suggestions; null: their initials.
    UserPhotos* photos = nullptr;
    // Whether the picker's caller continues with a plain upload when the user chooses it.
    bool plainUploadAvailable = false;
    // The create, edit, copy and export actions of the header; none: no actions.
    std::optional<DocumentTypesServices> documentTypes;
    // The editable card of a template turned into a type (its name, naming and path), whose
    // editor's save creates the type and the fields it needs; none: no type is made from a
    // template.
    std::optional<SetupViewServices> templateEditing;
};

struct SmartUploadOptions {
    std::vector<BackEndDocumentTypeResult> documentTypes;
    std::optional<TenantInfo> selectedConnection;
    bool showContinueWhitoutSmartUpload = true;
    std::optional<int> taskBoardId;
    std::optional<QString> taskId;
};

// The smart-upload dialog: preview beside the steps or the details form, header with the file's
// name and the batch navigation, Cancel and Upload.
class SmartUploadDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMobileBelow = 768;
    static constexpr int kFormSaveDelayMs = 300;

    SmartUploadDialog(std::unique_ptr<SmartUploadCubit> cubit, SmartUploadDialogServices services,
                      QWidget* parent = nullptr);
    ~SmartUploadDialog() override;

    SmartUploadCubit& cubit() { return *cubit_; }
    const SmartUploadDialogServices& services() const { return services_; }
    CVForm* form() const { return form_; }
    CVButton* uploadButton() const { return upload_; }
    // The plain upload instead, among the steps; null when the opener offers none.
    CVButton* withoutButton() const;
    SmartUploadHeader* header() const { return header_; }
    SmartUploadPreview* preview() const { return preview_; }
    SmartUploadDetails* details() const { return details_; }
    // True: the user chose the plain upload.
    bool choseWithout() const { return choseWithout_; }
    // Saves the form a moment after a change, then refreshes the names.
    void scheduleFormSave();
    // After a change of the window width.
    void refresh();
    // Closes the dialog for the plain upload.
    void chooseWithout();
    // Whether the user typed values that closing the dialog drops.
    bool hasTypedValues() const;
    // The user changed a value.
    void markEdited() { edited_ = true; }
    // The question before typed values are dropped is open or its answer not yet taken.
    bool asking() const { return asking_; }
    // Escape and the window's close: asks first when typed values would be lost.
    void reject() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> runUpload();
    QCoro::Task<void> askBeforeClosing();
    std::unique_ptr<SmartUploadCubit> cubit_;
    SmartUploadDialogServices services_;
    CVForm* form_;
    std::unique_ptr<ISmartUploadForm> formAdapter_;
    std::unique_ptr<Timer> saveTimer_;
    CVButton* upload_ = nullptr;
    QLabel* error_ = nullptr;
    SmartUploadHeader* header_ = nullptr;
    SmartUploadPreview* preview_ = nullptr;
    SmartUploadDetails* details_ = nullptr;
    // Preview beside the details (wide) or above them (narrow).
    QBoxLayout* body_ = nullptr;
    bool choseWithout_ = false;
    // The user edited a value since the dialog opened.
    bool edited_ = false;
    // The question before typed values are dropped is open.
    bool asking_ = false;
};

// The title row: "Smart Upload" and the name, the missing-values warning and previous/next.
class SmartUploadHeader : public QWidget {
public:
    SmartUploadHeader(SmartUploadDialog& dialog, QWidget* parent = nullptr);
    void refresh();
    CVButton* previous() const { return previous_; }
    CVButton* next() const { return next_; }
    CVButton* warning() const { return warning_; }
    // The document-type actions, shown in the wide layout only; null without them.
    DocumentTypeActionsRow* typeActions() const { return typeActions_; }

private:
    void refreshTypeActions();
    SmartUploadDialog& dialog_;
    QLabel* title_;
    QLabel* path_;
    CVButton* warning_;
    CVButton* previous_;
    CVButton* next_;
    QHBoxLayout* row_;
    DocumentTypeActionsRow* typeActions_ = nullptr;
    QString typeActionsShown_;
};

// The shown file; a text-recognised copy replaces it and predictions run again. In the narrow
// layout a strip 100 px high that opens the full preview when pressed.
class SmartUploadPreview : public QWidget {
public:
    static constexpr int kNarrowHeight = 100;
    SmartUploadPreview(SmartUploadDialog& dialog, QWidget* parent = nullptr);
    void refresh();
    FileViewer* viewer() const { return viewer_; }
    // The full preview over the dialog (narrow layout); closed by a press beside it or "close".
    QDialog* openFullPreview();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    SmartUploadDialog& dialog_;
    QVBoxLayout* layout_;
    QPointer<FileViewer> viewer_;
    QString shown_;
    bool narrowShown_ = false;
};

// The steps before a type is chosen, then the type's fields, the target path and the name.
class SmartUploadDetails : public QWidget {
public:
    SmartUploadDetails(SmartUploadDialog& dialog, QWidget* parent = nullptr);
    void refresh();
    void refreshNames();
    QWidget* fieldWidget(int customFieldId) const;
    CustomFieldsList* fields() const { return fields_; }
    QLineEdit* typeFilter() const { return filter_; }
    DocumentTypeSelect* typeSelect() const { return typeSelect_; }
    // The list of types to choose from, its rows drawn as the library lists' rows.
    RecordListView* typeList() const { return typeList_; }
    // The steps' header: the back button in its sliding section and the step's title.
    QWidget* stepHeader() const { return stepHeader_; }
    CVButton* backButton() const { return back_; }
    ExpandedSection* backSection() const { return backSection_; }
    QLabel* stepTitle() const { return stepTitle_; }
    // The steps and the list of every type, one page each.
    QWidget* stepsPage() const { return stepsPage_; }
    QWidget* manualPage() const { return manualPage_; }
    CVButton* withoutAiButton() const { return withoutAi_; }
    CVButton* withoutButton() const { return without_; }

private:
    void rebuildSteps();
    void refreshStepHeader();
    void showManualList(bool manual);
    void refreshTypeSelect();
    QCoro::Task<void> pickSubfolder();
    QCoro::Task<void> createFromTemplate();
    SmartUploadDialog& dialog_;
    QStackedWidget* stack_;
    QWidget* steps_;
    QStackedLayout* stepsStack_;
    QWidget* stepsPage_;
    QWidget* manualPage_;
    QWidget* stepHeader_;
    ExpandedSection* backSection_;
    CVButton* back_;
    QLabel* stepTitle_;
    // What each page shows below its fixed part, built anew as the steps change.
    QVBoxLayout* stepsLayout_;
    QVBoxLayout* manualLayout_;
    CVButton* withoutAi_;
    CVButton* without_ = nullptr;
    QWidget* details_;
    // The kit's document-type choice (7.111), made anew when the offered types change.
    QPointer<DocumentTypeSelect> typeSelect_;
    QHBoxLayout* typeRow_ = nullptr;
    QString typeSelectShown_;
    CVButton* aiButton_;
    CustomFieldsList* fields_;
    QLabel* path_;
    CVButton* subfolder_;
    QLabel* name_;
    QWidget* nameRow_ = nullptr;
    QPointer<QWidget> nameIcon_;
    QString nameIconFor_;
    QLabel* customSuffix_ = nullptr;
    QLineEdit* customName_;
    QCheckBox* customNameBox_;
    CVFormField* nameField_ = nullptr;
    QLineEdit* filter_ = nullptr;
    RecordListView* typeList_ = nullptr;
    bool manualSelection_ = false;
    std::optional<QString> templateError_;
    bool templateSaving_ = false;
    // The library the new type from a template is made for; no type is made without one.
    std::optional<QString> templateLibrary_;
    QString templateShown_;
    // The edits of the shown template's card; the type made from it.
    std::unique_ptr<DocumentTypeEditCubit> templateEditor_;
    std::optional<SetupViewServices> templateServices_;
    QPointer<CVButton> createButton_;
    QString stepsShown_;
};

// Opens the dialog for local files; completes with true when the user chose the plain upload.
QCoro::Task<std::optional<bool>> showSmartUploadDialog(QWidget* context,
                                                       SmartUploadDialogServices services,
                                                       QStringList paths,
                                                       SmartUploadOptions options = {});

// The file picker for several files, then the dialog; completes with the picked paths when the
// user chose the plain upload instead, else none.
struct SmartUplaodPickerUtils {
    static QCoro::Task<std::optional<QStringList>> document(
        QWidget* context, SmartUploadDialogServices services,
        std::vector<BackEndDocumentTypeResult> documentTypes = {});
};

}  // namespace corvanta
