// The AI operations of the backend: predictions of the target library, the document type and
// the field values of a file about to be uploaded, and the training after an upload. Files go
// out as GraphQL uploads read from disk while they are sent.
#include <QDebug>
#include <QFileInfo>

#include "utils/backend/backend_client.h"

namespace corvanta {
namespace {

// Asks the backend to predict libraries, document types and field values for a file, and sends
// files for training after an upload. The prediction methods build variables and a document, then
// share runPrediction, which checks the file, uploads it and turns failures into the error text of
// a Predicted result. An empty result without an error means that nothing was predicted or the
// file type is not handled. Training takes its own path and answers a plain bool.
constexpr const char* kValueSelection =
    "customFieldId value isKeyValue predictionGuid isMappedField libraryName";
// A macro because adjacent string literals join at compile time, which a const char* such as
// kValueSelection cannot do. Its inner field list repeats that constant, so a field added to one
// belongs in the other as well.
#define CV_PREDICTION_SELECTION                                                                   \
    "documentTypeId mappingId extractCacheId score customFieldPredictions { customFieldId value " \
    "isKeyValue predictionGuid isMappedField libraryName }"

constexpr const char* kPredictDrive =
    "mutation ($file: Upload!, $tenantIds: [String!]!) { predictDrive(file: $file, tenantIds: "
    "$tenantIds) { driveId driveName score cacheId } }";
// The file is nullable only in this one of the three prediction constants, since a request with a
// cache id carries no upload.
constexpr const char* kPredictDocumentTypes =
    "mutation ($file: Upload, $driveIds: [String!]!, $cacheId: Long) { "
    "predictDocumentTypeMultiV3(file: $file, driveIds: $driveIds, cacheId: $cacheId) "
    "{ " CV_PREDICTION_SELECTION " } }";
constexpr const char* kPredictGlobalDocumentTypes =
    "mutation ($file: Upload!, $tenantIds: [String!]!) { predictGlobalDocumenttype(file: $file, "
    "tenantIds: $tenantIds) { " CV_PREDICTION_SELECTION " } }";
constexpr const char* kTrain =
    "mutation ($file: Upload!, $docId: String!, $libId: String!, $docType: Long!, "
    "$changedPredictionGuids: [String!], $correctPredictionGuids: [String!], "
    "$predictionMappingId: String) { trainDocumentTypeByDocIdV3(input: { documentId: $docId, "
    "documentLibraryGuid: $libId, documentTypeId: $docType, changedPredictionGuids: "
    "$changedPredictionGuids, correctPredictionGuids: $correctPredictionGuids, "
    "predictionMappingId: $predictionMappingId, file: $file }) }";
#undef CV_PREDICTION_SELECTION

// Builds a mutation around kValueSelection, for example "mutation ($file: Upload) {
// predictTags(file: $file) { customFieldId ... } }". The variables come last in the parameters but
// first in the text. One arg() call fills all four places in a single pass, so inserted text is
// not searched for placeholders again.
QString valueDocument(const char* field, const char* arguments, const char* variables) {
    return QStringLiteral("mutation (%1) { %2(%3) { %4 } }")
        .arg(QString::fromLatin1(variables), QString::fromLatin1(field),
             QString::fromLatin1(arguments), QString::fromLatin1(kValueSelection));
}

// The upload of `path` bound to the variable "file"; the part's name is "file" plus the path's
// extension unless `fileName` is given.
graphql::GraphQLUpload fileUpload(const QString& path, const QString& fileName = {}) {
    graphql::GraphQLUpload upload;
    // Names the place in the variables that the file fills. The callers put a null "file" entry
    // there, and the two must keep the same name.
    upload.variablePath = "variables.file";
    // suffix() is the part after the last dot, without the dot: "scan.tar.gz" gives "gz" and the
    // part is called "file.gz". Predictions thus do not pass on the real file name.
    const QString suffix = QFileInfo(path).suffix();
    upload.fileName = !fileName.isEmpty() ? fileName
                      : suffix.isEmpty()  ? QStringLiteral("file")
                                          : QStringLiteral("file.") + suffix;
    upload.mimeType = QStringLiteral("image/jpeg");
    upload.filePath = path;
    return upload;
}

// Takes its arguments by value because the coroutine suspends during the request; references to a
// caller's temporaries could dangle by the time it resumes.
QCoro::Task<graphql::GraphQLResult> runUpload(std::shared_ptr<graphql::GraphQLClient> client,
                                              QString document, json variables,
                                              std::vector<graphql::GraphQLUpload> uploads) {
    graphql::GraphQLRequest request{std::move(document), std::move(variables), std::move(uploads)};
    co_return co_await client->request(std::move(request));
}

}  // namespace

// Judges by the extension alone and never touches the disk. Taking the file name first keeps a dot
// in a folder name from counting. "Report.PDF" gives ".pdf" and passes, "a.pdf.zip" gives ".zip"
// and does not.
bool BackendClient::isPredicitonSupported(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return false;
    static const QStringList kSupported{QStringLiteral(".pdf"), QStringLiteral(".doc"),
                                        QStringLiteral(".docx"), QStringLiteral(".pptx"),
                                        QStringLiteral(".ppt")};
    return kSupported.contains(name.mid(dot).toLower());
}

// Answers the first reason not to send the file, or nullopt when it may go. Existence is tested
// first, so a missing file is not reported as "not a file".
std::optional<QString> BackendClient::predictionFileProblem(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return QStringLiteral("The file no longer exists");
    if (!info.isFile()) return QStringLiteral("Only files can be predicted");
    if (!info.isReadable()) return QStringLiteral("The file cannot be read");
    // The limit itself is still allowed; only a larger file is refused.
    if (info.size() > kPredictionFileLimit)
        return QStringLiteral("The file is larger than 100 MB and is not sent for prediction");
    return std::nullopt;
}

QStringList BackendClient::allTenantIds() const {
    QStringList ids;
    for (const BackendConnection& c : connections().shownConnections()) ids.append(c.tenantId);
    return ids;
}

// Catches standard exceptions and reports them in the answer's error, so callers need no try of
// their own. Without a path it skips both the file check and the upload. The field must be the
// root field of the document, or the items stay empty.
template <class T>
QCoro::Task<Predicted<T>> BackendClient::runPrediction(QString document, json variables,
                                                       std::optional<QString> path,
                                                       const char* field) {
    Predicted<T> answer;
    try {
        if (path) {
            if (auto problem = predictionFileProblem(*path)) {
                answer.error = *problem;
                co_return answer;
            }
        }
        std::vector<graphql::GraphQLUpload> uploads;
        if (path) uploads.push_back(fileUpload(*path));
        // The client is chosen without a tenant; where tenants matter to a prediction, they travel
        // in the variables.
        auto result = co_await runUpload(getClient(std::nullopt), std::move(document),
                                         std::move(variables), std::move(uploads));
        if (result.hasException()) {
            answer.error = result.exception->firstMessage();
            co_return answer;
        }
        // An answer without the field leaves the items empty and sets no error, so it looks the
        // same as no prediction.
        if (result.data.is_object() && result.data.contains(field))
            answer.items = readValidEntries<T>(result.data.at(field));
    } catch (const std::exception& e) {
        qDebug() << "Prediction failed:" << e.what();
        answer.error = QString::fromUtf8(e.what());
    }
    co_return answer;
}

QCoro::Task<Predicted<BackEndDrivePrediction>> BackendClient::predictDrives(
    QString path, std::optional<QString> tenantId) {
    // An unsupported extension gives a default answer with neither items nor error, and no request
    // is made.
    if (!isPredicitonSupported(path)) co_return Predicted<BackEndDrivePrediction>{};
    // A given tenant narrows the search to that one; otherwise the tenants of all shown
    // connections are asked.
    json variables = {{"file", nullptr},
                      {"tenantIds", textArray(tenantId ? QStringList{*tenantId} : allTenantIds())}};
    co_return co_await runPrediction<BackEndDrivePrediction>(
        QString::fromLatin1(kPredictDrive), std::move(variables), path, "predictDrive");
}

QCoro::Task<Predicted<BackEndDocTypePrediction>> BackendClient::predictDocumentTypes(
    QString path, QStringList driveIds, std::optional<qint64> cacheId) {
    // The extension is checked even when a cache id makes the upload unnecessary, so the path must
    // still be the real one.
    if (!isPredicitonSupported(path)) co_return Predicted<BackEndDocTypePrediction>{};
    json variables = {{"file", nullptr},
                      {"driveIds", textArray(driveIds)},
                      {"cacheId", cacheId ? json(*cacheId) : json(nullptr)}};
    // With a cache id the backend reuses the file it read; it is not sent again.
    std::optional<QString> upload;
    if (!cacheId) upload = path;
    co_return co_await runPrediction<BackEndDocTypePrediction>(
        QString::fromLatin1(kPredictDocumentTypes), std::move(variables), upload,
        "predictDocumentTypeMultiV3");
}

QCoro::Task<Predicted<BackEndDocTypePrediction>> BackendClient::predictGlobalDocumentTypes(
    QString path, QString tenantId) {
    if (!isPredicitonSupported(path)) co_return Predicted<BackEndDocTypePrediction>{};
    json variables = {{"file", nullptr}, {"tenantIds", textArray(QStringList{tenantId})}};
    auto answer = co_await runPrediction<BackEndDocTypePrediction>(
        QString::fromLatin1(kPredictGlobalDocumentTypes), std::move(variables), path,
        "predictGlobalDocumenttype");
    // The selection asks for no such flag, so it is set here; without it, callers could not tell
    // these entries from those of predictDocumentTypes.
    for (auto& p : answer.items) p.isGlobal = true;
    co_return answer;
}

// The mapping id and extract cache id match fields that a document type prediction answers, so
// that call normally comes first. The extension is not checked here, but runPrediction still
// checks the file itself. The file goes along despite the cache id.
QCoro::Task<Predicted<CustomFieldPrediction>> BackendClient::predictTags(QString mappingId,
                                                                         qint64 extractCacheId,
                                                                         QString path) {
    json variables = {
        {"mappingId", mappingId}, {"extractCacheId", extractCacheId}, {"file", nullptr}};
    co_return co_await runPrediction<CustomFieldPrediction>(
        valueDocument("predictTags",
                      "extractCacheId: $extractCacheId, mappingId: $mappingId, file: $file",
                      "$extractCacheId: Long!, $mappingId: String!, $file: Upload"),
        std::move(variables), path, "predictTags");
}

// Differs from predictTags only in the root field, which appears twice: in the document and as the
// name read from the answer. Both must change together.
QCoro::Task<Predicted<CustomFieldPrediction>> BackendClient::predictGlobalTags(
    QString mappingId, qint64 extractCacheId, QString path) {
    json variables = {
        {"mappingId", mappingId}, {"extractCacheId", extractCacheId}, {"file", nullptr}};
    co_return co_await runPrediction<CustomFieldPrediction>(
        valueDocument("predictGlobalTags",
                      "extractCacheId: $extractCacheId, mappingId: $mappingId, file: $file",
                      "$extractCacheId: Long!, $mappingId: String!, $file: Upload"),
        std::move(variables), path, "predictGlobalTags");
}

// Needs no earlier prediction, only the document type, and therefore declares the file as
// required.
QCoro::Task<Predicted<CustomFieldPrediction>> BackendClient::predictOpenAiTags(int documentTypeId,
                                                                               QString path) {
    json variables = {{"documentTypeId", documentTypeId}, {"file", nullptr}};
    co_return co_await runPrediction<CustomFieldPrediction>(
        valueDocument("predictGenAiTags", "documentTypeId: $documentTypeId, file: $file",
                      "$documentTypeId: Long!, $file: Upload!"),
        std::move(variables), path, "predictGenAiTags");
}

// Answers false both when training is skipped and when the backend reports an error; only the
// debug log tells these apart.
QCoro::Task<bool> BackendClient::trainDocumentTypByDocId(
    BackEndDocumentTypeResult type, QString documentId, QString path, QString tenantId,
    QStringList changedPredictionGuids, std::optional<QStringList> correctPredictionGuids,
    QString libraryId) {
    // This check also guards the dereference of documentTypeId in the variables below.
    if (!type.isAiActive || !isPredicitonSupported(path) || !type.documentTypeId) co_return false;
    if (auto problem = predictionFileProblem(path)) {
        qDebug() << "Training skipped:" << *problem;
        co_return false;
    }
    // The type's own library wins over the libraryId argument, which serves only when the type
    // names none. Changed guids are sent as a list even when empty, while missing correct guids go
    // as null, which keeps "not told" apart from "none correct".
    json variables = {{"docId", documentId},
                      {"libId", type.documentLibraryGuid ? *type.documentLibraryGuid : libraryId},
                      {"docType", *type.documentTypeId},
                      {"file", nullptr},
                      {"changedPredictionGuids", textArray(changedPredictionGuids)},
                      {"correctPredictionGuids",
                       correctPredictionGuids ? textArray(*correctPredictionGuids) : json(nullptr)},
                      {"predictionMappingId", nullptr}};
    // Passes the real file name, so "offer.docx" arrives under that name and not as "file.docx".
    std::vector<graphql::GraphQLUpload> uploads{fileUpload(path, QFileInfo(path).fileName())};
    // No try surrounds this await, so an exception thrown by the request itself reaches the
    // caller, unlike in the predictions.
    auto result = co_await runUpload(getClient(tenantId), QString::fromLatin1(kTrain),
                                     std::move(variables), std::move(uploads));
    if (result.hasException()) {
        qDebug().noquote() << "Exception while training document: " + result.exception->toString();
        co_return false;
    }
    co_return true;
}

}  // namespace corvanta
