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
#include "utils/backend/models/back_end_quick_result.h"
#include "utils/backend/models/back_end_search.h"
#include "utils/backend/models/back_end_tag_suggestion.h"
#include "utils/backend/models/back_log_model.h"
#include "utils/graphql/graphql_client.h"

namespace corvanta {

struct SearchView;
// In features/smart_search/models/search_view.h.
struct SearchEngineQuery;
struct SearchViewsAnswer;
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
    // Value suggestions, combined values split at "," and sorted; an error answer gives none.
    QCoro::Task<std::vector<BackEndTagSuggestion>> getCustomFieldTagSuggestionsV2(
        int customFieldId, int documentTypeId, QString text, std::optional<QString> tenantId,
        std::optional<QString> libraryId);
    // Splits combined suggestions ("a,b") into the pieces that contain `text` and sorts.
    static std::vector<BackEndTagSuggestion> splitSuggestions(
        std::vector<BackEndTagSuggestion> suggestions, const QString& text);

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

private:
    BackendConnections& connections() const { return connections_; }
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
    QCoro::Task<std::pair<QString, json>> writeRecord(std::optional<QString> tenantId,
                                                      std::optional<QString> driveId,
                                                      const char* document, json input,
                                                      const char* field);

    BackendConnections& connections_;
    QPointer<BackendTokenProvider> tokens_;
    Clock& clock_;
    std::map<QString, std::shared_ptr<graphql::GraphQLClient>> clients_;
    std::shared_ptr<graphql::GraphQLClient> anonymous_;
};

// Runs a document on a client: the result's failure as data, never thrown.
QCoro::Task<graphql::GraphQLResult> runDocument(std::shared_ptr<graphql::GraphQLClient> client,
                                                const char* document, json variables);

}  // namespace corvanta
