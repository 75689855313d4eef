/*
 * Sets up the transfer holders at start-up and carries document metadata from a stored file to the
 * PDF made from it. Registration first clears leftovers, then creates the holders, and last builds
 * the ConversionServices, whose carryMetadata hook leads to carryPdfMetadata. The hooks keep
 * references to the backend, the listings and the notifications, so these have to live as long as
 * the registered holders.
 */
#include "app/transfer_wiring.h"

#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "features/transfers/cubit/actions_view/actions_view_cubit.h"
#include "features/transfers/cubit/copy_action/conversion_services.h"
#include "features/transfers/cubit/download/download_file_cubit.h"
#include "features/transfers/cubit/download/in_app_download_cubit.h"
#include "features/transfers/cubit/upload/upload_file_cubit.h"
#include "models/library_selection_item.h"
#include "utils/backend/backend_client.h"
#include "utils/in_app_notification_utils.h"
#include "utils/service_registry.h"
#include "utils/temporary_downloads.h"

namespace corvanta {

// Reads the record and the type of the source, then writes one assignment for the uploaded file.
// Files and path are taken by value, so they stay valid while the coroutine is suspended; the
// backend is only referenced and must outlive the task.
QCoro::Task<void> carryPdfMetadata(BackendClient& backend,
                                   std::shared_ptr<IFileManagerRepository> repository,
                                   FileManagerFile source, FileManagerFile uploaded,
                                   QString pdfPath) {
    const QString tenantId = repository->info().tenantIdText();
    const QString libraryId = repository->info().lib.id;
    // Arguments are built first: GCC 12 mishandles braced temporaries inside co_await.
    QStringList ids(source.id);
    const auto records = co_await backend.getExternalDocumentsByIds(libraryId, ids, tenantId);
    const auto type = co_await backend.getDocumentTypeByDocId(source.id, tenantId);
    // Both answers are needed: without a record or a type the task ends before anything is
    // written.
    if (records.empty() || !type) co_return;
    const BackEndExternalDocumentResult& record = records.front();
    DocumentTypeAssignment a;
    a.documentType = *type;
    // A value whose field has no id has no key to be stored under and is skipped. Field 3 with
    // "93.71" becomes the entry 3 with "93.71".
    for (const auto& v : record.customFieldValues)
        if (v.field.customFieldId) a.values.insert(*v.field.customFieldId, v.value);
    // Id and name are those of the uploaded PDF, whereas the original filename below still comes
    // from the source's record.
    a.documentId = uploaded.id;
    a.tenantId = tenantId;
    a.fileName = uploaded.name;
    a.libraryId = libraryId;
    a.originalFilename = record.originalFilename;
    // Assigning comes before training: an error raised here ends the task, so no training is sent
    // for a PDF whose type was not stored.
    co_await backend.setDocumentTypByDocId(a);
    // The model learns from the uploaded PDF itself, named by its own document id.
    if (type->isAiActive) {
        QStringList changed;
        std::optional<QStringList> confirmed;
        co_await backend.trainDocumentTypByDocId(*type, uploaded.id, pdfPath, tenantId, changed,
                                                 confirmed, libraryId);
    }
}

ConversionServices& registerTransfers(ServiceRegistry& registry, Clock& clock,
                                      CorvantaHydratedStorage& store, ActionsQueueCubit& queue,
                                      FileManagerSingleton& listings,
                                      InAppNotificationUtils& notifications,
                                      BackendClient& backend) {
    // What transfers of an ended process (a crash, a kill) left: nothing runs yet to own it.
    clearAbandonedTransferWork();
    registry.registerSingleton(std::make_unique<ActionsViewCubit>(store));
    // The reference is to the object the registry now owns; the signal connection below needs it.
    auto& downloads = registry.registerSingleton(std::make_unique<DownloadFileCubit>(queue, clock));
    // "Opening file..." was said: a file that does not open says so too.
    QObject::connect(&downloads, &DownloadFileCubit::openFailed, &downloads,
                     [&notifications](const QString& name, const QString& message) {
                         // The downloads holder is both sender and context, so the connection ends
                         // with it. The text reads as the file name, a colon and the message.
                         notifications.showFlushbarError(name + QStringLiteral(": ") + message);
                     });
    auto& inApp = registry.registerSingleton(std::make_unique<InAppDownloadCubit>());
    // The listings are reached through callbacks, so uploads see the cubits present at the time of
    // the call and not a list taken at start-up.
    registry.registerSingleton(std::make_unique<UploadFileCubit>(
        UploadServices{queue, clock, &notifications, [&listings] { return listings.cubits(); },
                       [&listings](LibrarySelectionItem choice) {
                           return listings.getTempRepository(std::move(choice));
                       }}));
    auto conversion = std::make_unique<ConversionServices>();
    conversion->convertToPdf = [&backend](QString path,
                                          std::shared_ptr<CorvantaCancelToken> cancel) {
        return backend.convertToPdf(std::move(path), std::move(cancel));
    };
    conversion->carryMetadata = [&backend](std::shared_ptr<IFileManagerRepository> repository,
                                           FileManagerFile source, FileManagerFile uploaded,
                                           QString pdfPath) {
        return carryPdfMetadata(backend, std::move(repository), std::move(source),
                                std::move(uploaded), std::move(pdfPath));
    };
    // A plain pointer to the holder registered above; the registry keeps ownership.
    conversion->inAppDownloads = &inApp;
    // Ownership moves to the registry, and the caller gets a reference to the registered object.
    return registry.registerSingleton(std::move(conversion));
}

}  // namespace corvanta
