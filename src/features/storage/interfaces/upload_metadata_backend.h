#pragma once

// What uploads need of the backend: the tags of a plain upload and the document type of a smart
// upload, stored against the new file's id. Start-up hands the backend's implementation to the
// repositories; without one nothing is stored.
#include <qcoro/qcorotask.h>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

namespace corvanta {

struct BackEndDocumentTypeResult;

// One uploaded file's metadata.
struct UploadedDocument {
    QString documentId;
    // The name the file was uploaded under.
    QString fileName;
    QString documentLibraryId;
    QString tenantId;
    QStringList tags;
    // Smart uploads only.
    std::shared_ptr<const BackEndDocumentTypeResult> documentType;
    QMap<int, QString> customFieldValues;
    QStringList changedPredictions;
    QStringList confirmedPredictions;
    // The local file's base name and path.
    QString sourceFileName;
    QString localPath;
};

class IUploadMetadataBackend {
public:
    virtual ~IUploadMetadataBackend() = default;
    // `registerTags`.
    virtual QCoro::Task<void> registerTags(UploadedDocument document) = 0;
    // `setDocumentTypByDocId`.
    virtual QCoro::Task<void> setDocumentType(UploadedDocument document) = 0;
    // `trainDocumentTypByDocId`.
    virtual QCoro::Task<void> trainDocumentType(UploadedDocument document) = 0;
};

}  // namespace corvanta
