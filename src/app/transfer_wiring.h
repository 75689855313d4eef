#pragma once

#include <qcoro/qcorotask.h>
#include <memory>

#include "features/storage/models/file_manager_file.h"

namespace corvanta {

class BackendClient;
class IFileManagerRepository;

class ActionsQueueCubit;
class Clock;
class CorvantaHydratedStorage;
class FileManagerSingleton;
class InAppNotificationUtils;
class ServiceRegistry;
struct ConversionServices;

// The transfer holders: the panel's open flag, the upload queue, the downloads with the in-app
// download, and what PDF conversion and smart upload of stored files use (answered, for the
// clipboard's paste engine). Part of start-up's registration.
ConversionServices& registerTransfers(ServiceRegistry& registry, Clock& clock,
                                      CorvantaHydratedStorage& store, ActionsQueueCubit& queue,
                                      FileManagerSingleton& listings,
                                      InAppNotificationUtils& notifications,
                                      BackendClient& backend);

// Carries the stored source's document type and values over to its uploaded PDF, and trains
// the type on the PDF when it has AI active. Raises what the backend raises.
QCoro::Task<void> carryPdfMetadata(BackendClient& backend,
                                   std::shared_ptr<IFileManagerRepository> repository,
                                   FileManagerFile source, FileManagerFile uploaded,
                                   QString pdfPath);

}  // namespace corvanta
