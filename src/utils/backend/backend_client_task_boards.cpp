// Task boards: the boards, their items (a search), the items' creation and deletion, status
// options, attached documents and the AI's text for a task.
#include <QDebug>
#include <algorithm>

#include "models/search_view.h"
#include "models/task_board.h"
#include "utils/backend/backend_client.h"
#include "utils/backend/backend_commands.h"
#include "utils/logger.h"

namespace corvanta {
namespace {

// The selection of one custom field, joined into the texts below by literal concatenation so that
// each place asks for the same fields. It ends with a space because another field name or a
// bracket follows directly.
#define CORVANTA_BOARD_FIELD                                                                       \
    "{ customFieldId tenantId customFieldName driveId customFieldTypeENumber numberDisplayFormat " \
    "mailOption customNumberPattern decimalDigits order required type info isExifTag "             \
    "isAiImageLabelingTag exifKey customFieldSelectionItems { text color info id order } } "

// Not valid GraphQL as it stands: {documentTypeSelect} occurs twice and is filled in by
// getTaskBoardsQl. The variable $driveId holds a list of ids despite its singular name.
constexpr const char* kTaskBoardsTemplate =
    "query ($driveId: [String!]!, $tenantIds: [String!]) { "
    "taskBoardsByDriveGuids(driveIds: $driveId, tenantIds: $tenantIds) { id hiddenIds name "
    "description statusCustomField " CORVANTA_BOARD_FIELD "titleCustomField " CORVANTA_BOARD_FIELD
    "customFields { taskBoardId order customField " CORVANTA_BOARD_FIELD
    "} "
    "documentType {documentTypeSelect} taskBoardMappedDocumentTypes { documentType "
    "{documentTypeSelect} } } }";

// Brings its own outer braces, so it replaces the whole placeholder, braces included.
constexpr const char* kDocumentTypeSelect =
    "{ documentTypeId name description documentLibrary { tenantId } documentLibraryGuid "
    "customFieldDocumentTypes { group order required defaultValue workflowManaged "
    "isAiPredictionColumn isAiContectColumn isExifTag isAiImageLabelingTag exifKey isAiKeyColumn "
    "dateFormat saveHistory overallSearch mappedField customField " CORVANTA_BOARD_FIELD
    "} "
    "namingTemplate isAiDetectionEnabled documentLibraryGuid pathTemplate isTenantGlobal "
    "aIActionType aIScanPageNumber isListType additionalTenants allowSubfolders tenantId "
    "isActive tagGroups { name guid order } }";

#undef CORVANTA_BOARD_FIELD

constexpr const char* kCreateTaskItem =
    "mutation ($input: CreateTaskBoardItemInput!) { createTaskBoardItem(input: $input) { "
    "documentGuid } }";
// The field has no selection in braces because its answer is a plain value. deleteTaskBoardItem
// does not read that value and looks only for errors.
constexpr const char* kDeleteTaskItem =
    "mutation ($itemId: String!) { deleteTaskBoardItem(itemId: $itemId) }";
constexpr const char* kUpdateTaskBoard =
    "mutation ($input: UpdateTaskBoardInput!) { updateTaskBoard(input: $input) { id } }";
constexpr const char* kDeleteTaskBoard =
    "mutation ($id: Long!) { deleteTaskBoard(taskBoardId: $id) }";
constexpr const char* kMapDocumentToTask =
    "mutation ($input: MapTaskInput!) { mapDocumentToTaskItem(input: $input) }";
constexpr const char* kGenerateTaskText =
    "mutation ($taskId: String!) { openAiGenerateTextForTask(taskId: $taskId) }";

// The answer's root field; an answer without it fails.
const json& boardAnswerField(const graphql::GraphQLResult& result, const char* field) {
    // Only a missing field is an error here; a field that is null gets through, so callers check
    // the type themselves. The returned reference points into the result, which must stay alive
    // while it is used.
    if (!result.data.is_object() || !result.data.contains(field))
        throw BackendError(std::string("The backend answered without ") + field);
    return result.data.at(field);
}

}  // namespace

const QString& BackendCommands::getTaskBoardsQl() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The replacement covers both occurrences of the placeholder.
    static const QString text =
        QString::fromLatin1(kTaskBoardsTemplate)
            .replace(QLatin1String("{documentTypeSelect}"), QLatin1String(kDocumentTypeSelect));
    return text;
}

// Finds the tenant whose connection a board's changes go to. The document type's own tenant comes
// first, then the tenant that holds its library. With an empty tenantId and a library held by T1
// the answer is T1; if neither leads to a tenant, it throws, so nothing is sent.
QString BackendClient::taskBoardTenant(const TaskBoard& board) const {
    if (!board.documentType) throw BackendError("The task board has no document type");
    const auto& type = *board.documentType;
    if (type.tenantId && !type.tenantId->isEmpty()) return *type.tenantId;
    if (type.documentLibraryGuid)
        if (const auto tenant = connections().tenantForDrive(*type.documentLibraryGuid))
            return *tenant;
    throw BackendError("No connection holds the task board's library");
}

// Loads the boards of all connections with a single request on the primary client, naming the
// tenant of each connection that is not local. An error answer gives an empty list, but an answer
// without a list throws.
QCoro::Task<std::vector<TaskBoard>> BackendClient::loadTaskBoard() {
    QStringList tenants;
    for (const auto& c : connections().connections())
        if (!c.isLocal()) tenants.append(c.tenantId);
    json variables = {{"driveId", textArray(driveIds())}, {"tenantIds", textArray(tenants)}};
    // The text is kept in a local because only its c_str() pointer is passed on, and that must
    // stay valid until the awaited request is done.
    const std::string document = BackendCommands::getTaskBoardsQl().toStdString();
    auto client = primaryClient();
    const auto result =
        co_await runDocument(std::move(client), document.c_str(), std::move(variables));
    if (result.hasException()) co_return std::vector<TaskBoard>{};
    const json& list = boardAnswerField(result, "taskBoardsByDriveGuids");
    if (!list.is_array()) throw BackendError("The backend answered no list of task boards");
    const auto tenantOfDrive = [this](const QString& drive) {
        // A drive that no connection holds gives an empty tenant instead of failing the board.
        return connections().tenantForDrive(drive).value_or(QString());
    };
    std::vector<TaskBoard> boards;
    for (const json& record : list) {
        try {
            boards.push_back(TaskBoard::fromBackEnd(record, tenantOfDrive));
        } catch (const std::exception& e) {
            // One unreadable board does not hide the others.
            qWarning().noquote() << "Skipped an unreadable task board:" << e.what();
        }
    }
    co_return boards;
}

// A board's items are the documents found by a search for its document type. The parameters are
// taken by value, so the coroutine owns them across the wait.
QCoro::Task<BackendClient::TaskBoardItems> BackendClient::loadTaskBoardItems(TaskBoard board,
                                                                             QStringList drives) {
    if (!board.documentType) throw BackendError("The task board has no document type");
    // Without given drives, the search covers the cloud libraries of the board's own tenant and of
    // the type's additional tenants.
    if (drives.isEmpty()) {
        const QString tenant = board.libraryInfo ? board.libraryInfo->tenantId : QString();
        // The further tenants are a comma-separated text: "T2,,T3" gives T2 and T3, and a missing
        // text gives none.
        const QStringList further = board.documentType->additionalTenants.value_or(QString()).split(
            u',', Qt::SkipEmptyParts);
        for (const auto& library : connections().cloudLibraries())
            if (library.tenantId == tenant || further.contains(library.tenantId))
                drives.append(library.libraryId);
    }
    SearchEngineQuery query;
    query.driveIds = drives;
    // The search takes the type by its name, not by its id.
    query.documentTypes = QStringList{board.documentType->name};
    query.pageSize = kTaskBoardPageSize;
    query.includeTaskItems = true;
    const auto page = co_await getSearchEngineV2Results(std::move(query));
    TaskBoardItems out;
    // A failed search looks to the caller like a board without items.
    if (!page) co_return out;
    out.items = page->files;
    // Cuts an answer that holds more than one page. The total below is not reduced with it, so it
    // can be larger than the number of items returned.
    if (out.items.size() > std::size_t(kTaskBoardPageSize)) out.items.resize(kTaskBoardPageSize);
    // The total is never less than the items returned: a reported 0 with 3 items becomes 3.
    out.totalItemsCount = std::max<int>(page->totalItemsCount, int(out.items.size()));
    co_return out;
}

// Creates an item on the connection of the given tenant and returns its document id. An error
// answer or an unusable id gives no value, while an answer without the field throws.
QCoro::Task<std::optional<QString>> BackendClient::createNewTaskBoardItem(
    QString driveId, QString tenantId, std::optional<QString> markup,
    std::vector<std::pair<int, QString>> values, int documentTypeId) {
    json pairs = json::array();
    // A value that is the text "null" is left out, while an empty value is still sent. Keys travel
    // as text, so field 12 becomes "12".
    for (const auto& [key, value] : values)
        if (value != QLatin1String("null"))
            pairs.push_back(
                {{"key", QString::number(key).toStdString()}, {"value", value.toStdString()}});
    // A missing markup is sent as an explicit null, so the key is present either way.
    json input = {{"driveId", driveId.toStdString()},
                  {"tenantId", tenantId.toStdString()},
                  {"filename", ""},
                  {"documentTypeId", documentTypeId},
                  {"customFieldValues", std::move(pairs)},
                  {"markup", markup ? json(markup->toStdString()) : json(nullptr)}};
    json variables = {{"input", std::move(input)}};
    auto client = getClient(tenantId);
    const auto result =
        co_await runDocument(std::move(client), kCreateTaskItem, std::move(variables));
    if (result.hasException()) co_return std::nullopt;
    const json& created = boardAnswerField(result, "createTaskBoardItem");
    if (!created.is_object() || !created.contains("documentGuid") ||
        !created.at("documentGuid").is_string())
        co_return std::nullopt;
    co_return QString::fromStdString(created.at("documentGuid").get<std::string>());
}

// The caller gives no tenant, so the request goes through the primary client. The result is true
// or an exception, never false.
QCoro::Task<bool> BackendClient::deleteTaskBoardItem(QString itemId) {
    json variables = {{"itemId", itemId.toStdString()}};
    auto client = primaryClient();
    const auto result =
        co_await runDocument(std::move(client), kDeleteTaskItem, std::move(variables));
    if (result.hasException()) throw BackendError(result.exception->firstMessage().toStdString());
    co_return true;
}

// Saves the board on its tenant's connection and returns the caller's board with the id from the
// answer; no other field is read back. An error answer gives no value, but a board without a
// tenant throws before anything is sent.
QCoro::Task<std::optional<TaskBoard>> BackendClient::editTaskBoard(TaskBoard board) {
    const QString tenant = taskBoardTenant(board);
    // The editor map is written out as text and parsed again to become the json value of the
    // variables.
    json variables = {{"input", json::parse(board.toEditorMap().dump())}};
    auto client = getClient(tenant);
    const auto result =
        co_await runDocument(std::move(client), kUpdateTaskBoard, std::move(variables));
    if (result.hasException()) co_return std::nullopt;
    const json& saved = boardAnswerField(result, "updateTaskBoard");
    // The id must be a whole number. One sent as text, such as "5", is refused like a missing one.
    if (!saved.is_object() || !saved.contains("id") || !saved.at("id").is_number_integer())
        throw BackendError("The backend answered no id of the task board");
    board.id = saved.at("id").get<int>();
    co_return board;
}

// Needs a stored board, since the id is all that the mutation is given. An error answer throws
// here, unlike in editTaskBoard, because there is no return value to show it.
QCoro::Task<void> BackendClient::deleteTaskBoard(TaskBoard board) {
    if (!board.id) throw BackendError("The task board is not stored");
    const QString tenant = taskBoardTenant(board);
    json variables = {{"id", *board.id}};
    auto client = getClient(tenant);
    const auto result =
        co_await runDocument(std::move(client), kDeleteTaskBoard, std::move(variables));
    if (result.hasException()) throw BackendError(result.exception->firstMessage().toStdString());
}

QCoro::Task<QStringList> BackendClient::getTaskBoardStatusOptions(TaskBoard board) {
    // Each optional is checked before it is dereferenced below, and a board lacking one of them
    // fails before a request is made.
    if (!board.statusCustomField || !board.statusCustomField->customFieldId ||
        !board.documentType || !board.documentType->documentTypeId)
        throw BackendError("The task board has no status field or document type");
    const QString tenant = taskBoardTenant(board);
    // The board's own library takes precedence, and the document type's library is used only when
    // libraryInfo is missing.
    const std::optional<QString> library =
        board.libraryInfo ? board.libraryInfo->docLibId : board.documentType->documentLibraryGuid;
    // The options are the tag suggestions for the status field, asked for with an empty text; only
    // their values are passed on.
    const auto suggestions = co_await getCustomFieldTagSuggestionsV2(
        *board.statusCustomField->customFieldId, *board.documentType->documentTypeId, QString(),
        tenant, library);
    QStringList out;
    for (const auto& s : suggestions) out.append(s.value);
    co_return out;
}

// Reports each failure as false and does not let standard exceptions out. An error answer is
// logged as a warning, an exception as critical.
QCoro::Task<bool> BackendClient::mapDocumentToTaskId(QString documentId, QString documentName,
                                                     QString taskItemId, QString driveId,
                                                     QString tenantId) {
    try {
        json input = {{"documentIdToMap", documentId.toStdString()},
                      {"taskItemId", taskItemId.toStdString()},
                      {"documentName", documentName.toStdString()},
                      {"driveId", driveId.toStdString()},
                      {"tenantId", tenantId.toStdString()}};
        json variables = {{"input", std::move(input)}};
        // Stays inside the try block so that a failure to get a client also ends as false.
        auto client = getClient(tenantId);
        const auto result =
            co_await runDocument(std::move(client), kMapDocumentToTask, std::move(variables));
        if (result.hasException()) {
            qWarning().noquote() << "Attaching a document to a task failed:"
                                 << result.exception->firstMessage();
            co_return false;
        }
        co_return true;
    } catch (const std::exception& e) {
        qCritical().noquote() << "Attaching a document to a task failed:" << e.what();
        co_return false;
    }
}

// Returns the generated text. An error answer or a value that is not text, such as null, gives no
// value, but an answer without the field throws through boardAnswerField.
QCoro::Task<std::optional<QString>> BackendClient::generateTextForTask(
    std::optional<QString> tenantId, QString taskId) {
    json variables = {{"taskId", taskId.toStdString()}};
    auto client = getClient(tenantId);
    const auto result =
        co_await runDocument(std::move(client), kGenerateTaskText, std::move(variables));
    if (result.hasException()) co_return std::nullopt;
    const json& text = boardAnswerField(result, "openAiGenerateTextForTask");
    if (!text.is_string()) co_return std::nullopt;
    co_return QString::fromStdString(text.get<std::string>());
}

}  // namespace corvanta
