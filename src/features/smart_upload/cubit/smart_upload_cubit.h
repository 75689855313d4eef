#pragma once

#include <QDateTime>
#include <QPointer>
#include <optional>

#include "features/smart_upload/cubit/smart_upload_services.h"
#include "features/smart_upload/models/smart_upload_state.h"
#include "utils/cubit.h"

namespace corvanta {

// The named values of `updateState`; a value left out (none) leaves its field as it is.
struct SmartUploadUpdate {
    std::optional<QStringList> changedPredictionGuids;
    std::optional<bool> customFilename;
    std::optional<QString> customSubpath;
    std::optional<QString> filePath;
    std::optional<bool> isMobile;
    std::optional<std::vector<BackEndDocTypePrediction>> prediction;
    std::optional<QMap<int, QString>> predictions;
    std::optional<BackEndDocumentTypeResult> selectedDocumentType;
    std::optional<LibrarySelectionItem> selectedLibrary;
    bool trigerBuild = false;
};

// The holder of one smart-upload dialog: connection, library and document-type steps with
// their predictions, per-file values, naming and the hand-off to the upload queue. Only the
// newest request of each kind acts on its answer; nothing is emitted after `close`.
class SmartUploadCubit : public Cubit<SmartUploadState> {
    Q_OBJECT
public:
    static constexpr int kEmptyPredictionPauseMs = 500;
    static constexpr int kStoreDelayMs = 500;
    static constexpr int kAutofillDelayMs = 1000;
    static constexpr int kPredictedValuesPauseMs = 700;
    // AI value requests in flight at once.
    static constexpr int kParallelAiRequests = 4;

    SmartUploadCubit(SmartUploadServices services, std::vector<BackEndDocumentTypeResult> types,
                     QStringList paths, std::optional<TenantInfo> connection,
                     bool showContinueWhitoutSmartUpload, std::optional<int> taskBoardId = {},
                     std::optional<QString> taskId = {}, bool isMobile = false,
                     QObject* parent = nullptr);
    ~SmartUploadCubit() override;

    bool skipConnectionSelect() const { return skipConnectionSelect_; }
    // The task the uploaded files are attached to, and its board.
    const std::optional<QString>& taskId() const { return taskId_; }
    std::optional<int> taskBoardId() const { return taskBoardId_; }
    bool isClosed() const { return closed_; }
    void close();
    // Completes once the start-up steps ran (tests wait for it).
    bool started() const { return started_; }

    // ---- steps and predictions ----
    QCoro::Task<void> selectConnection(std::optional<TenantInfo> connection);
    QCoro::Task<void> loadDocTyps();
    QCoro::Task<void> reloadDocTypsForConnectionSlection();
    QCoro::Task<void> runDrivePrediction();
    QCoro::Task<void> runDocumentTypePrediction(std::optional<BackEndDrivePrediction> drive = {});
    QCoro::Task<void> runGlobalDocumentTypePrediction();
    QCoro::Task<void> runTemplatePrediction();
    void clearSelectedDrive();
    // The library predictions the library step offers, in the answer's order: those naming a
    // connected library, all of them when the chosen connection is connected as a whole (one
    // of its libraries' ids holds "_ALL_").
    std::vector<BackEndDrivePrediction> driveCandidates() const;
    void setSelectedTemplate(std::optional<BackEndDocumentTypeResult> templ);

    // ---- per-file values ----
    void updateState(SmartUploadUpdate update);
    void saveFbKeyToState();
    void refreshSavedFbKeys();
    void customFieldValueChanged(const QVariant& value);
    void overWriteValue(int customFieldId, const QVariant& value, bool overwrite);
    void overWriteValueAtIndex(int index, int customFieldId, const QVariant& value);
    QCoro::Task<void> previousFile();
    QCoro::Task<void> nextFile();
    QCoro::Task<void> jumpToFileWithMissingTags();
    QCoro::Task<void> runAutofill();
    QCoro::Task<void> updateCfsFromFileData(EmailMeta email, ImageMeta exif, int index);
    static std::optional<QDateTime> parseExifDateTime(const QString& text);

    // ---- predicted values ----
    QCoro::Task<void> selectPredicted(BackEndDocTypePrediction prediction,
                                      BackEndDocumentTypeResult type);
    QCoro::Task<void> setPredictedValues(std::vector<CustomFieldPrediction> values,
                                         BackEndDocumentTypeResult type);
    QCoro::Task<void> predictSelected();

    // ---- upload ----
    // None: an upload runs already, or the form has invalid input; false: a value is missing or
    // a file cannot be uploaded (nothing queued; `uploadError` says why); true: all queued.
    QCoro::Task<std::optional<bool>> upload();

private:
    template <class F>
    void change(F&& f) {
        if (closed_) return;
        SmartUploadState s = state();
        f(s);
        emit(std::move(s));
    }
    using DocumentTypeAsk = std::function<QCoro::Task<Predicted<BackEndDocTypePrediction>>()>;
    QCoro::Task<void> init();
    QCoro::Task<bool> pause(int ms);
    QCoro::Task<void> predictDocumentTypes(const std::optional<QString>* library,
                                           const DocumentTypeAsk& ask, bool global = false);
    QCoro::Task<void> loadLibrarySelectionItems();
    QCoro::Task<void> leaveFile(int delta);
    QCoro::Task<void> storeLater();
    void handleFormBuilderPageChange();
    QStringList docLibIds(const std::optional<QString>& tenantId) const;
    ISmartUploadForm* form() const { return state().fbKey ? state().fbKey->form : nullptr; }
    static QCoro::Task<void> attachToTask(SmartUploadServices services, QString taskId, int boardId,
                                          std::shared_ptr<IFileManagerRepository> repository,
                                          std::optional<FileManagerFile> uploaded);

    SmartUploadServices services_;
    std::optional<int> taskBoardId_;
    std::optional<QString> taskId_;
    bool skipConnectionSelect_ = false;
    bool closed_ = false;
    bool started_ = false;
    // The newest request of each kind; older answers are dropped.
    quint64 driveRequest_ = 0;
    quint64 docTypeRequest_ = 0;
    quint64 valuesRequest_ = 0;
    quint64 aiRequest_ = 0;
    quint64 libraryItemsRequest_ = 0;
    quint64 typesRequest_ = 0;
    quint64 storeRequest_ = 0;
};

}  // namespace corvanta
