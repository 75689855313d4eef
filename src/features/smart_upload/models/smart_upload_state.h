#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

#include "features/smart_upload/utils/smart_upload_naming.h"
#include "models/library_selection_item.h"
#include "models/tenant_info.h"
#include "utils/backend/models/back_end_document_type.h"
#include "utils/backend/models/back_end_prediction.h"

namespace corvanta {

// The details form as the holder reaches it; the dialog's form implements it.
class ISmartUploadForm {
public:
    virtual ~ISmartUploadForm() = default;
    // Every field's present value.
    virtual QVariantMap currentValues() const = 0;
    // The values as of the last save.
    virtual QVariantMap savedValues() const = 0;
    virtual void save() = 0;
    // Saves; false when a field's rule fails (the form shows its errors).
    virtual bool saveAndValidate() = 0;
    virtual void patch(const QVariantMap& values) = 0;
};

// The handle of the one details form; the dialog attaches its form while it is built.
struct SmartUploadFormKey {
    ISmartUploadForm* form = nullptr;
};

// Where one file of a batch goes and the name it is uploaded under (before names are made
// unique within their folder).
struct SmartUploadTarget {
    QString folder;
    QString name;
};

// The record of one smart-upload dialog.
struct SmartUploadState {
    int updater = 0;
    std::vector<QVariantMap> fbValues;
    std::shared_ptr<SmartUploadFormKey> fbKey;
    std::optional<BackEndDocumentTypeResult> selectedDocumentType;
    std::vector<BackEndDocumentTypeResult> documentTypes;
    std::vector<BackEndDocTypePrediction> prediction;
    std::vector<BackEndDrivePrediction> drivePredictions;
    bool drivePredictionLoading = false;
    bool docTypePredictionLoading = false;
    bool genAiPredictionLoading = false;
    std::optional<QMap<int, QString>> predictions;
    QStringList filePath;
    bool customFilename = false;
    QStringList changedPredictionGuids;
    bool isMobile = false;
    std::optional<QString> preSelectedLibraryId;
    std::optional<TenantInfo> selectedConnection;
    std::optional<LibrarySelectionItem> selectedLibrary;
    std::optional<std::vector<LibrarySelectionItem>> librarySelectionItems;
    std::vector<BackEndDocumentTypeResult> templateSuggestions;
    std::optional<BackEndDocumentTypeResult> selectedTemplate;
    bool hideAiFilter = false;
    // An empty library answer for the selected connection (cleared with the connection).
    std::optional<bool> noLibrariesfound;
    int selectedIndex = 0;
    bool uploadInProgress = false;
    std::optional<QString> customSubpath;
    bool showContinueWhitoutSmartUpload = true;
    // Why the last prediction gave nothing (a failed request, a refused file); the steps say so
    // and offer a retry.
    std::optional<QString> predictionError;
    // Why the last upload queued nothing (a file that cannot be uploaded, a refused hand-off).
    std::optional<QString> uploadError;

    bool operator==(const SmartUploadState&) const = default;

    static SmartUploadState initial(std::vector<BackEndDocumentTypeResult> documentTypes,
                                    QStringList paths, std::optional<TenantInfo> connection,
                                    bool showContinueWhitoutSmartUpload, bool isMobile = false);

    bool isMultiFileUpload() const { return filePath.size() > 1; }
    // Positions in `documentTypes` of the types the lists offer: with a connection chosen only
    // its types, with a target library chosen only the types of that library or of the whole
    // connection.
    std::vector<int> offeredDocumentTypes() const;
    bool predictionSupported() const;
    bool skipDirvePrediction() const;
    QString currentFilePath() const;
    QString toString() const;

    // ---- naming and targets ----
    // The text of a stored value; none when missing.
    std::optional<QString> storedValue(int index, int customFieldId) const;
    std::optional<QString> liveValue(int customFieldId) const;
    FilledTemplate replaceTemplateWihtCustomField(const QString& templ, bool isPath) const;
    QString suffixForIndex(int index) const;
    QString suffix() const;
    QString basename() const;
    QString filename() const { return basename() + suffix(); }
    // The name file i is uploaded under.
    QString uploadNameForIndex(int index) const;
    QString targetFolderForIndex(int index) const;
    // Every file's target, in the order of `filePath`: the templates are read once for the batch
    // and each file's values looked up once for its folder and its name.
    std::vector<SmartUploadTarget> targetsOfAllFiles() const;
    FilledTemplate uploadPath() const;
    bool checkCanSave() const;
    // The names of the required fields without a value in file `index`, in the type's order;
    // the shown file's are read from the form's saved values.
    QStringList missingRequiredFields(int index) const;
};

// A value is missing when absent, null or an empty text.
bool isMissingFormValue(const QVariant& value);
// The key of a custom field in the form ("cf_" and the id).
const QString& cfKey(int id);

}  // namespace corvanta
