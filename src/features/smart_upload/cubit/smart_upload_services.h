#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "features/file_manager/utils/metadata_readers.h"
#include "features/transfers/cubit/upload/upload_file_cubit.h"
#include "models/document_library_info.h"
#include "models/library_selection_item.h"
#include "models/tenant_info.h"
#include "utils/backend/models/back_end_document_type.h"
#include "utils/backend/models/back_end_external_document.h"
#include "utils/backend/models/back_end_prediction.h"
#include "utils/toast_sink.h"

namespace corvanta {

class BackendClient;
class Clock;
class IFileManagerRepository;

// Where a task's attachments go once uploaded: the task board's hook (set by start-up).
using AddFileToItem =
    std::function<void(QString taskId, int boardId, BackEndExternalDocumentResult document)>;

// Everything one smart-upload holder uses of the program; start-up fills it from the backend,
// the connection registry and the upload queue, tests with doubles.
struct SmartUploadServices {
    Clock* clock = nullptr;
    // Connections and libraries (library id, connection id) of the registry.
    std::function<std::vector<TenantInfo>()> cloudConnections;
    std::function<std::vector<std::pair<QString, QString>>()> libraries;
    // A connected library with its site, by the library's id; none when it is not connected.
    std::function<std::optional<DocumentLibraryInfo>(const QString& libraryId)> libraryInfo;
    // Predictions.
    std::function<QCoro::Task<Predicted<BackEndDrivePrediction>>(QString, std::optional<QString>)>
        predictDrives;
    std::function<QCoro::Task<Predicted<BackEndDocTypePrediction>>(QString, QStringList,
                                                                   std::optional<qint64>)>
        predictDocumentTypes;
    std::function<QCoro::Task<Predicted<BackEndDocTypePrediction>>(QString, QString)>
        predictGlobalDocumentTypes;
    std::function<QCoro::Task<Predicted<CustomFieldPrediction>>(QString, qint64, QString, bool)>
        predictTags;  // last: global
    std::function<QCoro::Task<Predicted<CustomFieldPrediction>>(int, QString)> predictOpenAiTags;
    // Document types.
    std::function<QCoro::Task<std::vector<BackEndDocumentTypeResult>>(QStringList driveIds,
                                                                      QStringList tenantIds)>
        documentTypesByDocLib;
    std::function<QCoro::Task<std::vector<BackEndDocumentTypeResult>>(QString tenantId)>
        documentTypesByTenant;
    std::function<QCoro::Task<std::vector<BackEndDocumentTypeResult>>()> templates;
    std::function<QCoro::Task<std::vector<LibrarySelectionItem>>(QString tenantId)>
        librarySelectionItems;
    // File metadata for autofill.
    std::function<QCoro::Task<EmailMeta>(QString)> emailMeta;
    std::function<QCoro::Task<ImageMeta>(QString)> imageMeta;
    // The upload queue: a new name-conflict batch, and the hand-off (raises when refused).
    std::function<QString(bool several)> registerBatch;
    std::function<QCoro::Task<void>(UploadRequest)> uploadFile;
    // The repository of a type's library (none when not connected) and of a chosen library.
    std::function<std::shared_ptr<IFileManagerRepository>(const BackEndDocumentTypeResult&)>
        repositoryOf;
    std::function<QCoro::Task<std::shared_ptr<IFileManagerRepository>>(LibrarySelectionItem)>
        tempRepository;
    // Attaching an uploaded document to a task.
    std::function<QCoro::Task<bool>(QString documentId, QString name, QString taskId,
                                    QString driveId, QString tenantId)>
        mapDocumentToTask;
    std::function<QCoro::Task<std::vector<BackEndExternalDocumentResult>>(
        QString driveId, QString documentId, QString tenantId)>
        documentRecord;
    AddFileToItem addFileToItem;
    // A short message over the window: the batch's files have all been stored.
    std::function<void(const Toast&)> toast;
};

// The backend's part of the services.
void addBackendServices(SmartUploadServices& services, BackendClient& backend);

}  // namespace corvanta
