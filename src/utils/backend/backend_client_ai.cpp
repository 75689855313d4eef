/*
 * Sends fixed GraphQL documents over the primary connection's client and turns the JSON answers
 * into Qt strings. Each request runs through runDocument, which hands back a failure as data, so
 * the code checks hasException before it reads the answer's root field. The two drive list queries
 * share one parser that throws on an error or a malformed answer, and their callers catch that,
 * log it and return an empty list. The prompt call has no such catch, so its errors reach the
 * awaiting caller.
 */
#include "utils/backend/backend_client.h"
#include "utils/logger.h"

// The AI chat's operations: which drives it may use, which it still indexes, and the test
// session's free prompt.
namespace corvanta {
namespace {

constexpr const char* kAiStatus =
    "query ($driveIds: [String!]!) { driveAiStatusByDriveIds(driveIds: $driveIds) { driveIds } }";
constexpr const char* kAiIndexStatus =
    "query ($driveIds: [String!]!) { driveAiIndexStatusByDriveIds(driveIds: $driveIds) { "
    "driveIds } }";
constexpr const char* kPredictDataAi =
    "mutation ($driveId: String!, $prompt: String!) { predictDataAi(driveId: $driveId, prompt: "
    "$prompt) }";

// Returns a reference into `result`, so the result must outlive it. A missing field gives the
// shared static null, which callers can test just like a null sent by the server.
const json& aiRootField(const graphql::GraphQLResult& result, const char* field) {
    static const json none;
    if (!result.data.is_object() || !result.data.contains(field)) return none;
    return result.data.at(field);
}

// The "driveIds" texts of a root field; throws when there are none.
QStringList aiDriveIdList(const graphql::GraphQLResult& result, const char* field) {
    if (result.hasException()) throw BackendError(result.exception->firstMessage().toStdString());
    const json& status = aiRootField(result, field);
    if (!status.is_object() || !status.contains("driveIds") || !status.at("driveIds").is_array())
        throw BackendError("The backend answered no drive ids");
    QStringList ids;
    // An id that is not a JSON string is kept as its JSON text, so the number 42 becomes "42".
    for (const json& id : status.at("driveIds"))
        ids << (id.is_string() ? QString::fromStdString(id.get<std::string>())
                               : QString::fromStdString(id.dump()));
    return ids;
}

}  // namespace

QStringList BackendClient::aiDriveIds() const {
    QStringList ids;
    const auto all = connections().connections();
    for (const BackendLibrary& library : connections().cloudLibraries()) {
        // Tenant ids are compared without regard to case. The break adds a library once even when
        // several AI connections match it, for example "T1" and "t1".
        for (const BackendConnection& c : all)
            if (c.isAiConnection &&
                c.tenantId.compare(library.tenantId, Qt::CaseInsensitive) == 0) {
                ids << library.libraryId;
                break;
            }
    }
    return ids;
}

QCoro::Task<QStringList> BackendClient::getAiCompatibleLibraries() {
    QStringList ids;
    try {
        auto client = primaryClient();
        json variables = {{"driveIds", textArray(driveIds())}};
        const auto result =
            co_await runDocument(std::move(client), kAiStatus, std::move(variables));
        ids = aiDriveIdList(result, "driveAiStatusByDriveIds");
        // Appended without removing duplicates, so a drive that the backend also reported appears
        // twice.
        ids << aiDriveIds();
    } catch (const std::exception& e) {
        logger().e(QStringLiteral("Error driveAiStatusByDriveIds"), QString::fromUtf8(e.what()));
        // Drops ids already taken from the answer if a later step throws, so callers get the full
        // list or none.
        ids.clear();
    }
    co_return ids;
}

QCoro::Task<QStringList> BackendClient::getAiIndexingLibraries(QStringList ids) {
    QStringList indexing;
    try {
        auto client = primaryClient();
        json variables = {{"driveIds", textArray(ids)}};
        const auto result =
            co_await runDocument(std::move(client), kAiIndexStatus, std::move(variables));
        indexing = aiDriveIdList(result, "driveAiIndexStatusByDriveIds");
    } catch (const std::exception& e) {
        logger().e(QStringLiteral("Error driveAiIndexStatusByDriveIds"),
                   QString::fromUtf8(e.what()));
        indexing.clear();
    }
    co_return indexing;
}

QCoro::Task<std::optional<QString>> BackendClient::predictAiData(QString prompt) {
    auto client = primaryClient();
    json variables = {{"driveId", ""}, {"prompt", prompt.toStdString()}};
    const auto result =
        co_await runDocument(std::move(client), kPredictDataAi, std::move(variables));
    if (result.hasException()) throw BackendError(result.exception->firstMessage().toStdString());
    const json& answer = aiRootField(result, "predictDataAi");
    // Covers both an absent field and an explicit null. An empty string is still returned as an
    // answer.
    if (answer.is_null()) co_return std::nullopt;
    co_return answer.is_string() ? QString::fromStdString(answer.get<std::string>())
                                 : QString::fromStdString(answer.dump());
}

}  // namespace corvanta
