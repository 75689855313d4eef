#pragma once

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "utils/backend/backend_connections.h"
#include "utils/backend/models/back_end_client_app_registration.h"
#include "utils/backend/models/back_end_document_type.h"
#include "utils/backend/models/back_end_external_document.h"
#include "utils/backend/models/back_end_message.h"
#include "utils/backend/models/back_end_prediction.h"
#include "utils/backend/models/back_end_quick_result.h"
#include "utils/backend/models/back_end_search.h"
#include "utils/backend/models/back_end_tag_suggestion.h"
#include "utils/backend/models/back_log_model.h"
#include "utils/graphql/graphql_client.h"

namespace corvanta {

struct SearchView;
// In models/search_view.h.
struct SearchEngineQuery;
struct SearchViewsAnswer;
// In models/task_board.h.
struct TaskBoard;
class BackendTokenProvider;
class Clock;
class CorvantaCancelToken;

// A failure before any request: unknown connection, no primary connection, a local one.
class BackendError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A document type and its values, assigned to one stored document.
struct DocumentTypeAssignment {
    BackEndDocumentTypeResult documentType;
    // Custom-field id to value; empty values and the text "null" are not sent.
    QMap<int, QString> values;
    QStringList tags;
    QString documentId;
    QString tenantId;
    QString fileName;
    std::optional<QStringList> changedPredictionGuids;
    std::optional<QStringList> correctPredictionGuids;
    QString libraryId;
    // The name of the file the document came from.
    std::optional<QString> originalFilename;
};

// The one gateway to the backend: one GraphQL client per connection (cached by the id the
// caller passes) and an anonymous client.
class BackendClient : public QObject {
    Q_OBJECT
public:
    // `connections`: the client's view of the connection registry; `tokens`: sign-in's token
    // link, asked at every request; `clock`: the requests' time-outs and the web socket's
    // reconnects.
    BackendClient(BackendConnections& connections, BackendTokenProvider& tokens, Clock& clock,
                  QObject* parent = nullptr);
    ~BackendClient() override;

    // Setting keys.
    static constexpr const char* kHostSetting = "backend.host";
    static constexpr const char* kTimeoutSetting = "backend.requestTimeoutMs";

    QUrl graphQLEndpoint() const;
    QUrl subscriptionEndpoint() const;
    // The REST base: the GraphQL endpoint without "/graphql".
    QString restBaseUrl() const;

    // The client of the connection with that id; none means the primary connection. Throws
    // BackendError.
    std::shared_ptr<graphql::GraphQLClient> getClient(const std::optional<QString>& tenantId);
    // How a message names the connection (see BackendConnections::describe).
    QString describeConnection(const QString& tenantId) const {
        return connections_.describe(tenantId);
    }
    std::shared_ptr<graphql::GraphQLClient> primaryClient();
    graphql::GraphQLClient& anonymousClient() { return *anonymous_; }
    // Headers of a REST call for the primary connection; throws BackendError without one or
    // without a stored token.
    QCoro::Task<QHash<QString, QString>> primaryHttpHeaders();

    // Drops the cached client(s) of a connection whose sign-in changed (all of them when it is
    // the primary connection, whose login every client sends).
    void forgetConnection(const QString& tenantId);
    int cachedClients() const { return static_cast<int>(clients_.size()); }

    // ---- workspace, storage registration, logging, tenant checks ----
    // True when the backend stored it; failures are printed or logged, never thrown.
    QCoro::Task<bool> changeWorkspace(QString workspace);
    QCoro::Task<std::optional<QString>> getWorkspace();
    QCoro::Task<bool> addStorageConnections(QString libraryId, std::optional<QString> tenantId);
    QCoro::Task<bool> removeStorageConnections(QString libraryId);
    QCoro::Task<void> log(BackLogModel entry);
    QCoro::Task<bool> checkUserTenantAdmin(QString tenantId);
    // Drive id to ownership, in the server's order; a later duplicate replaces the value.
    QCoro::Task<std::vector<std::pair<QString, bool>>> checkDrivesOwner(QStringList driveIds,
                                                                        QString tenantId);

    // ---- tag chips ----
    // The chips of the listed documents (one request for all of them) on the client of the
    // connection `tenantId` (none: the primary one), by document id: the document type's chip
    // first, then one per custom-field value in the server's order; values of library-selection
    // fields give none. Never fails: an error answer gives an empty map, a raised error (a local
    // connection, an answer of another form) is logged and what was built so far is returned.
    QCoro::Task<std::map<QString, std::vector<BackEndQuickResult>>> getTags(
        QStringList documentIds, std::optional<QString> tenantId);

    // ---- document types and records of single documents ----
    // The document's type on the client of `tenantId`; none when it has none or the answer
    // carries an error. Raises when no client can be had or the record cannot be read.
    QCoro::Task<std::optional<BackEndDocumentTypeResult>> getDocumentTypeByDocId(
        QString documentId, std::optional<QString> tenantId);
    // The records of documents of one library, on the library's connection (else the one of
    // `tenantId`), in the server's order; an empty list when the answer carries an error.
    // Raises when no client can be had or the answer cannot be read.
    QCoro::Task<std::vector<BackEndExternalDocumentResult>> getExternalDocumentsByIds(
        QString libraryId, QStringList documentIds, std::optional<QString> tenantId);
    // True once stored; any failure is raised with the server's message.
    QCoro::Task<bool> setDocumentTypByDocId(DocumentTypeAssignment assignment);

    // ---- document types: lists, the template gallery, the editor's writes ----
    // The types of the libraries `driveIds` (with `tenantIds`, else every connection's id) on
    // the primary connection, sorted by lower-cased name; an empty list on any failure (logged).
    QCoro::Task<std::vector<BackEndDocumentTypeResult>> getDocumentTypesByDocLib(
        QStringList driveIds, std::optional<bool> active = std::nullopt,
        std::optional<QStringList> tenantIds = std::nullopt);
    // The backend's gallery of templates in its order; an empty list on any failure (logged).
    QCoro::Task<std::vector<BackEndDocumentTypeResult>> loadDocumentTypeTemplates();
    // Creates or updates the type on its connection (its tenant id, else its library's) and
    // answers it with the backend's id and that tenant; none when the answer carries an error.
    // Raises when no connection or client can be had.
    QCoro::Task<std::optional<BackEndDocumentTypeResult>> editDocumentType(
        BackEndDocumentTypeResult type);
    // Creates or updates a custom field on its connection; none when the backend refused it.
    QCoro::Task<std::optional<BackEndcustomFieldResult>> updateCustomField(
        BackEndcustomFieldResult field);

    // ---- search and saved search views ----
    // One page of hits on the primary connection; none when the answer carries an error. Raises
    // before sending for a "/me" library no cloud library holds, a date condition that is not
    // ISO 8601 or a missing primary connection; an unreadable answer raises too.
    QCoro::Task<std::optional<BackEndSearchResultV2>> getSearchEngineV2Results(
        SearchEngineQuery query);
    // The ids of every cloud library, in the registry's order.
    QStringList driveIds() const;
    // The views of every cloud connection, asked side by side and joined as they arrive without
    // repeating an id. A view that cannot be read is left out; a connection that fails adds
    // nothing and makes the answer incomplete.
    QCoro::Task<SearchViewsAnswer> getSearchViews();
    // Stores the view (id 0 creates one) on its connection and answers the stored view. Raises
    // the answer's error, and for a view with neither library nor document type.
    QCoro::Task<SearchView> updateOrCreateSearchView(SearchView view);
    // Flips the view's favourite mark on the backend; raises the answer's error.
    QCoro::Task<void> setSearchViewFavorite(SearchView view);
    // Deletes the view on the connection it is stored on (as a save finds it); raises the
    // answer's error.
    QCoro::Task<void> deleteSearchView(SearchView view);
    // Whether the user may make a view of these libraries public; raises the answer's error.
    QCoro::Task<bool> userCanMakeSearchViewPublic(QStringList driveIds,
                                                  std::optional<QString> tenantId);
    // Suggestions while the user types, on the primary connection; empty on an error answer.
    QCoro::Task<std::vector<BackEndDocumentTypeResult>> getDocumentTypeSuggestions(
        std::optional<QString> searchText, std::vector<BackEndQuickResult> chips,
        QStringList libraryIds);
    QCoro::Task<std::vector<BackEndQuickResult>> getCustomFieldSuggestions(
        std::optional<QString> searchText, std::vector<BackEndQuickResult> chips,
        QStringList libraryIds);
    // The libraries still being indexed (all cloud libraries asked without `ids`); empty on any
    // failure (logged).
    QCoro::Task<QStringList> getIndexingStatusByDriveIds(
        std::optional<QStringList> ids = std::nullopt);
    // ---- the AI chat ----
    // The drives enabled for the AI chat (primary connection), then `aiDriveIds`; an empty list
    // on any failure (logged "Error driveAiStatusByDriveIds").
    QCoro::Task<QStringList> getAiCompatibleLibraries();
    // Those of the drives the AI chat still indexes; an empty list on any failure (logged).
    QCoro::Task<QStringList> getAiIndexingLibraries(QStringList ids);
    // The backend model's answer to a free prompt; none when it gave none. Raises an error answer.
    QCoro::Task<std::optional<QString>> predictAiData(QString prompt);
    // The cloud libraries of connections configured as AI connections.
    QStringList aiDriveIds() const;
    // ---- the editors of document types and tags: lists, deletes, values, registration ----
    // The active types of the cloud libraries of one connection (and its connection-wide ones).
    QCoro::Task<std::vector<BackEndDocumentTypeResult>> getDocumentTypesByTenant(QString tenantId);
    // Complete types by id on the client of `tenantId`, in the server's order; an empty list on
    // any failure (logged).
    QCoro::Task<std::vector<BackEndDocumentTypeResult>> getDocumentTypesByIds(
        std::vector<int> documentTypeIds, std::optional<QString> tenantId);
    // The backend's answer; an error answer and every other failure is raised.
    QCoro::Task<bool> deleteDocumentType(BackEndDocumentTypeResult type);
    // Every custom field of the libraries (all cloud libraries when empty), one query per
    // connection, or of one connection's id; a group whose answer carries an error is skipped.
    QCoro::Task<std::vector<BackEndcustomFieldResult>> editorGetAllCustomFields(
        bool edit, QStringList driveIds, std::optional<QString> tenantId);
    // The same with the connections whose query failed, for screens that tell so.
    struct AllCustomFields {
        std::vector<BackEndcustomFieldResult> fields;
        QStringList failedTenants;
    };
    QCoro::Task<AllCustomFields> loadAllCustomFields(bool edit, QStringList driveIds,
                                                     std::optional<QString> tenantId);
    // The types of libraries as `getDocumentTypesByDocLib` lists them; failures are raised.
    QCoro::Task<std::vector<BackEndDocumentTypeResult>> loadDocumentTypesByDocLib(
        QStringList driveIds, std::optional<bool> active, std::optional<QStringList> tenantIds);
    // True when the backend deleted the field and said so; false when it refused.
    QCoro::Task<bool> editorDeleteCustomField(BackEndcustomFieldResult field,
                                              std::optional<QString> tenantId);
    // The stored values of the documents by document id; an error answer gives an empty map.
    QCoro::Task<std::map<QString, std::vector<BackEndcustomFieldValueResult>>> getCustomFieldValues(
        QStringList documentIds, std::optional<QString> tenantId);
    // Saves values (field id to text) of one document; false without a document id or when the
    // answer carries an error.
    QCoro::Task<bool> setCustomFields(std::optional<QString> documentId, QString libraryId,
                                      std::optional<QString> markup,
                                      std::vector<std::pair<int, QString>> values,
                                      std::optional<QString> tenantId);
    // Registers an uploaded document without a type with its tags; an error answer is raised.
    QCoro::Task<void> registerTags(QString documentId, QString fileName, QString libraryId,
                                   QStringList tags, QString tenantId);
    // The recorded changes of a document grouped by revision, revisions in the order they first
    // appear; an error answer gives an empty list.
    using TagHistory = std::vector<std::pair<int, std::vector<BackEndTagHistory>>>;
    QCoro::Task<TagHistory> getTagHistory(QString documentId, QString driveId,
                                          std::optional<QString> tenantId);
    // The answer's list of changes grouped as getTagHistory gives them.
    static TagHistory groupTagHistory(const json& changes);
    // Value suggestions, combined values split at "," and sorted; an error answer gives none.
    QCoro::Task<std::vector<BackEndTagSuggestion>> getCustomFieldTagSuggestionsV2(
        int customFieldId, int documentTypeId, QString text, std::optional<QString> tenantId,
        std::optional<QString> libraryId);
    // Splits combined suggestions ("a,b") into the pieces that contain `text` and sorts.
    static std::vector<BackEndTagSuggestion> splitSuggestions(
        std::vector<BackEndTagSuggestion> suggestions, const QString& text);

    // ---- the properties dialog: values, subscriptions, task items ----
    // The stored values as `getCustomFieldValues`, but an error answer or an unreadable answer
    // is raised, so that a failed load is not taken for "no values".
    QCoro::Task<std::map<QString, std::vector<BackEndcustomFieldValueResult>>>
    loadCustomFieldValues(QStringList documentIds, std::optional<QString> tenantId);
    // Whether the user follows the document, on its library's connection; raises every error.
    QCoro::Task<bool> getSubscriptionStatus(QString documentId, QString driveId,
                                            std::optional<QString> tenantId);
    // Flips the subscription on the backend and answers the new state; raises every error.
    QCoro::Task<bool> changeSubscriptionStatus(QString documentId, QString driveId,
                                               std::optional<QString> tenantId);
    // The documents attached to a document; none on any failure (logged).
    QCoro::Task<std::optional<std::vector<BackEndExternalDocumentResult>>> getMappedDocuments(
        QString documentId, std::optional<QString> tenantId);
    // ---- task boards and their items ----
    // Every board of the cloud libraries and connections (primary connection), in the server's
    // order; an error answer gives an empty list. A board record that cannot be read is left out
    // and logged.
    QCoro::Task<std::vector<TaskBoard>> loadTaskBoard();
    // The tasks of a board (at most 10,000, the first page of one search) and how many the
    // backend holds; an empty drive list means every cloud library of the board's connection and
    // of its type's further connections. An error answer gives none.
    struct TaskBoardItems {
        std::vector<BackEndExternalDocumentResult> items;
        int totalItemsCount = 0;
    };
    static constexpr int kTaskBoardPageSize = 10000;
    QCoro::Task<TaskBoardItems> loadTaskBoardItems(TaskBoard board, QStringList driveIds);
    // Creates a task without a file; values "null" are left out. Its id, none when refused.
    QCoro::Task<std::optional<QString>> createNewTaskBoardItem(
        QString driveId, QString tenantId, std::optional<QString> markup,
        std::vector<std::pair<int, QString>> values, int documentTypeId);
    // Raises the answer's error.
    QCoro::Task<bool> deleteTaskBoardItem(QString itemId);
    // Creates (no id) or updates the board on its type's connection: the board with the
    // backend's id, none when refused.
    QCoro::Task<std::optional<TaskBoard>> editTaskBoard(TaskBoard board);
    // Raises the answer's error.
    QCoro::Task<void> deleteTaskBoard(TaskBoard board);
    // The texts the status field already holds, in the suggestions' order; empty when refused.
    QCoro::Task<QStringList> getTaskBoardStatusOptions(TaskBoard board);
    // Attaches a document to a task; true only when the backend stored it (failures logged).
    QCoro::Task<bool> mapDocumentToTaskId(QString documentId, QString documentName,
                                          QString taskItemId, QString driveId, QString tenantId);
    // The AI's text for a task; none when refused or empty.
    QCoro::Task<std::optional<QString>> generateTextForTask(std::optional<QString> tenantId,
                                                            QString taskId);

    // ---- AI predictions and training ----
    // Files above this size are neither predicted nor sent for training.
    static constexpr qint64 kPredictionFileLimit = 100LL * 1024 * 1024;
    // Whether the backend can read the file for predictions: .pdf, .doc, .docx, .pptx, .ppt in
    // any case. Sends nothing.
    static bool isPredicitonSupported(const QString& path);
    // Why a file cannot go out for a prediction (missing, no file, unreadable, too large).
    static std::optional<QString> predictionFileProblem(const QString& path);
    // Each answers the valid entries in the server's order, or why nothing was predicted; an
    // unsupported file gives an empty answer without a request. Never raises.
    QCoro::Task<Predicted<BackEndDrivePrediction>> predictDrives(QString path,
                                                                 std::optional<QString> tenantId);
    // With a cache id the file is not sent again.
    QCoro::Task<Predicted<BackEndDocTypePrediction>> predictDocumentTypes(
        QString path, QStringList driveIds, std::optional<qint64> cacheId);
    // Every entry is marked global.
    QCoro::Task<Predicted<BackEndDocTypePrediction>> predictGlobalDocumentTypes(QString path,
                                                                                QString tenantId);
    QCoro::Task<Predicted<CustomFieldPrediction>> predictTags(QString mappingId,
                                                              qint64 extractCacheId, QString path);
    QCoro::Task<Predicted<CustomFieldPrediction>> predictGlobalTags(QString mappingId,
                                                                    qint64 extractCacheId,
                                                                    QString path);
    QCoro::Task<Predicted<CustomFieldPrediction>> predictOpenAiTags(int documentTypeId,
                                                                    QString path);
    // Teaches the backend the final type of an uploaded document, sending the file under its
    // own name; false unless the type has AI active and the file is supported, or when the
    // answer carries an error (printed). Raises when no client can be had.
    QCoro::Task<bool> trainDocumentTypByDocId(BackEndDocumentTypeResult type, QString documentId,
                                              QString path, QString tenantId,
                                              QStringList changedPredictionGuids,
                                              std::optional<QStringList> correctPredictionGuids,
                                              QString libraryId);

    // ---- plain HTTP services ----
    // Upload progress: percentage 0 to 100, whether the upload ended, and its error.
    using PreviewProgress =
        std::function<void(double percentage, bool done, std::optional<QString> error)>;
    // Uploads the file, streamed from disk, into a preview session with the primary
    // connection's headers and answers the address of the page that shows it, on the backend's
    // own host; none when the server refused the file or gave no usable ticket (reported through
    // `progress` as well). Throws on transport and set-up errors (no primary connection, no
    // token, unreadable file).
    QCoro::Task<std::optional<QString>> getPreviewUrl(QString path, QString fileName,
                                                      PreviewProgress progress);
    // The file converted to PDF by the conversion service; none when it could not convert it.
    // Throws RestServiceError("The file is too large") on 413, and on transport errors and
    // cancellation.
    QCoro::Task<std::optional<QByteArray>> convertToPdf(
        QString filePath, std::shared_ptr<CorvantaCancelToken> cancelToken);
    // The individual-storage host of a code the user typed: from the table of host codes, else
    // probed by name; none when it is unknown or is no host name label.
    QCoro::Task<std::optional<QString>> getHostByCode(QString code);
    // The hosts a code may stand for, without asking any server: the table's host, or the
    // derived storage host of a code that is one host name label.
    static QStringList hostsOfCodeWithoutProbe(const QString& code);
    // The OAuth registration of a DRACOON host, asked without any sign-in; none on any error.
    QCoro::Task<std::optional<BackEndClientAppRegistration>> getClientAppRegistration(QString host);

    // ---- document chat ----
    // A document's whole chat history, in the server's order; an error answer gives none.
    QCoro::Task<std::vector<BackEndMessage>> getMessages(QString documentId, QString driveId,
                                                         std::optional<QString> tenantId);
    // Posts a text message; false when the answer carries an error.
    QCoro::Task<bool> sendMessage(QString documentId, QString driveId, QString content,
                                  QStringList mentionedUpns, std::optional<QString> tenantId);
    // The same, answering whether it was stored and, when the answer tells, the stored record
    // (its sender and the backend's time stamp), by which the history's copy is known.
    QCoro::Task<PostedMessage> postMessage(QString documentId, QString driveId, QString content,
                                           QStringList mentionedUpns,
                                           std::optional<QString> tenantId);
    // Opens the document's push channel: its pushed messages arrive through
    // `messagePublished`. One session per document: a second start replaces the first, and a
    // stop that comes while a start is still under way ends it. The session's secret stays in
    // the subscription's variables only.
    QCoro::Task<void> startMessagingSession(QString driveId, QString documentId,
                                            std::optional<QString> tenantId);
    // Closes the push channel (locally at once) and tells the backend; false on an error answer.
    QCoro::Task<bool> stopMessagingSession(QString documentId, QString driveId,
                                           std::optional<QString> tenantId);
    bool hasMessagingSession(const QString& documentId) const {
        return sessions_.count(documentId) > 0;
    }

Q_SIGNALS:
    // A message pushed to an open session, with the document the session is for.
    void messagePublished(const QString& documentId, const corvanta::BackEndMessage& message);

private:
    struct MessagingSession {
        std::shared_ptr<graphql::GraphQLClient> client;
        QString subscription;
    };
    // The connection of the library with this id, else that of the given connection's global
    // library (the registry's library look-up). Throws BackendError when it finds neither.
    QString libraryTenant(const QString& driveId, const std::optional<QString>& tenantId) const;
    void endSession(const QString& documentId);
    BackendConnections& connections() const { return connections_; }
    QStringList allTenantIds() const;
    template <class T>
    QCoro::Task<Predicted<T>> runPrediction(QString document, json variables,
                                            std::optional<QString> path, const char* field);
    std::shared_ptr<graphql::GraphQLClient> createClient(const BackendConnection& connection);
    std::shared_ptr<graphql::GraphQLClient> createAnonymousClient() const;
    std::chrono::milliseconds timeout() const;
    // The views of one connection; none when its request failed.
    QCoro::Task<std::optional<std::vector<SearchView>>> loadSearchViewsForGroup(
        QStringList driveIds, QString tenantId);
    // The connection a view is saved on: its first library's, else its first type's; raises
    // for a view with neither.
    std::optional<QString> saveConnectionOf(const SearchView& view) const;
    // Sends a write of one record to its connection (its own tenant id, else its library's):
    // that connection and the answer's root `field`, null when the answer carries an error.
    // Raises when no connection or client can be had.
    // The connection of a board's document type: its tenant id, else its library's owner.
    QString taskBoardTenant(const TaskBoard& board) const;
    QCoro::Task<std::pair<QString, json>> writeRecord(std::optional<QString> tenantId,
                                                      std::optional<QString> driveId,
                                                      const char* document, json input,
                                                      const char* field);

    BackendConnections& connections_;
    QPointer<BackendTokenProvider> tokens_;
    Clock& clock_;
    std::map<QString, std::shared_ptr<graphql::GraphQLClient>> clients_;
    std::shared_ptr<graphql::GraphQLClient> anonymous_;
    std::map<QString, MessagingSession> sessions_;
    // Per document: counts starts and stops, so a start overtaken by either opens nothing.
    std::map<QString, quint64> sessionTurns_;
};

// Runs a document on a client: the result's failure as data, never thrown.
QCoro::Task<graphql::GraphQLResult> runDocument(std::shared_ptr<graphql::GraphQLClient> client,
                                                const char* document, json variables);

}  // namespace corvanta
