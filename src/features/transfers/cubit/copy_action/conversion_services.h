#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "features/storage/models/file_manager_file.h"

namespace corvanta {

class CorvantaCancelToken;
class IFileManagerRepository;
class InAppDownloadCubit;

// What converting a stored file to PDF and smart upload of a stored file use.
struct ConversionServices {
    // The conversion service: the PDF's bytes, none for an answer without one; throws for a
    // refused, failed or cancelled request.
    std::function<QCoro::Task<std::optional<QByteArray>>(QString path,
                                                         std::shared_ptr<CorvantaCancelToken>)>
        convertToPdf;
    // Carries the source document's type and field values over to the uploaded PDF (and asks
    // for training where the type wants it); throws when the backend refuses. None: skipped.
    std::function<QCoro::Task<void>(std::shared_ptr<IFileManagerRepository> repository,
                                    FileManagerFile source, FileManagerFile uploaded,
                                    QString pdfPath)>
        carryMetadata;
    // The blocking download with its overlay; null: smart upload of a stored file does nothing.
    InAppDownloadCubit* inAppDownloads = nullptr;
    // Opens the smart-upload dialog with the local files and completes when it is closed; none:
    // smart upload ends after its download.
    std::function<QCoro::Task<void>(QStringList paths)> showSmartUploadDialog;
};

}  // namespace corvanta
