// Workspace, storage registration, logging and tenant checks.
#include <algorithm>

#include "utils/backend/backend_client.h"
#include "utils/backend/backend_documents.h"
#include "utils/logger.h"

namespace corvanta {
namespace {

QString errorText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

}  // namespace

// Has two failure paths with one outcome: an error carried in the answer and an exception thrown
// on the way are both logged and both end in false. The workspace goes out as one opaque string
// and is not parsed here.
QCoro::Task<bool> BackendClient::changeWorkspace(QString workspace) {
    try {
        // GCC 12 mishandles temporaries and throwing calls inside a co_await expression: the
        // client and variables are made first, here and below.
        auto client = primaryClient();
        json variables = {{"workspace", workspace.toStdString()}};
        const auto result = co_await runDocument(std::move(client), documents::kChangeWorkspace,
                                                 std::move(variables));
        if (!result.hasException()) co_return true;
        logger().d(result.exception->toString());
    } catch (const std::exception& e) {
        logger().e(QStringLiteral("Error changing workspace"), errorText(e));
    }
    co_return false;
}

// Gives three kinds of result. An answer carrying an exception yields an empty string; a null user
// record, an absent or null configuration, or anything thrown yields none; otherwise the
// configuration text is returned. Callers that test only for a value will take the empty string
// for a configuration.
QCoro::Task<std::optional<QString>> BackendClient::getWorkspace() {
    try {
        auto client = primaryClient();
        json variables = json::object();
        const auto result =
            co_await runDocument(std::move(client), documents::kMe, std::move(variables));
        if (result.hasException()) co_return QString();
        // A missing "me" makes at() throw, which the catch below turns into none, the same result
        // as a "me" that is not an object.
        const json& me = result.data.at("me");
        if (!me.is_object()) co_return std::nullopt;
        const auto it = me.find("workspaceConfiguration");
        if (it == me.end() || it->is_null()) co_return std::nullopt;
        // A string is taken out unquoted, because dump() would add quotes and escapes to it. Other
        // JSON is serialised, so an object {"a":1} comes back as the text {"a":1}.
        co_return QString::fromStdString(it->is_string() ? it->get<std::string>() : it->dump());
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

// Unlike its neighbours in this file that catch and log, this one lets exceptions reach the
// awaiting caller, including the BackendError for a connection that is not found. The checks run
// before a client is fetched, so a skipped library costs no request.
QCoro::Task<bool> BackendClient::addStorageConnections(QString libraryId,
                                                       std::optional<QString> tenantId) {
    if (connections().sharingMode()) co_return false;
    // A given tenant is looked up ignoring case. Since primary() never returns a local connection,
    // the isLocal() check below matters only for a tenant passed in.
    const auto connection = tenantId ? connections().byId(*tenantId) : connections().primary();
    if (!connection) throw BackendError("No connection for the library registration");
    if (connection->isLocal()) co_return false;
    // The marker is matched anywhere in the id and with exact case, so an id such as "x_ALL_y" is
    // skipped too.
    if (libraryId.contains(QLatin1String("_ALL_"))) co_return false;
    // The caller's spelling of the tenant id is sent when there is one, otherwise the connection's
    // own. A connection without a host sends an explicit JSON null, which the document's nullable
    // $host accepts.
    json variables = {{"docLibId", libraryId.toStdString()},
                      {"tenant", tenantId.value_or(connection->tenantId).toStdString()},
                      {"host", connection->host ? json(connection->host->toStdString()) : json()}};
    auto client = getClient(tenantId);
    const auto result = co_await runDocument(std::move(client), documents::kAddSharePointStorage,
                                             std::move(variables));
    co_return result.hasException();
}

// Goes through the primary client, as there is no tenant to choose by, and does not catch what is
// thrown.
QCoro::Task<bool> BackendClient::removeStorageConnections(QString libraryId) {
    auto client = primaryClient();
    json variables = {{"docLibId", libraryId.toStdString()}};
    const auto result = co_await runDocument(std::move(client), documents::kDeleteSharePointStorage,
                                             std::move(variables));
    co_return result.hasException();
}

// Failing to deliver an entry must not disturb the code that logs, so errors end in the local
// logger and are not sent to the backend again, which could otherwise repeat without end.
QCoro::Task<void> BackendClient::log(BackLogModel entry) {
    try {
        auto client = primaryClient();
        json variables = {{"logInput", entry.toJson()}};
        const auto result =
            co_await runDocument(std::move(client), documents::kCreateLog, std::move(variables));
        if (result.hasException()) logger().d(result.exception->toString());
    } catch (const std::exception& e) {
        // No stack trace is kept for C++ exceptions; the text says what failed.
        logger().d(errorText(e));
    }
}

// Answers true only for an explicit boolean true from the backend; an error, a missing field or a
// value of another type counts as not being an admin.
QCoro::Task<bool> BackendClient::checkUserTenantAdmin(QString tenantId) {
    try {
        auto client = getClient(tenantId);
        json variables = json::object();
        const auto result = co_await runDocument(std::move(client), documents::kCheckTenantAdmin,
                                                 std::move(variables));
        if (result.hasException()) co_return false;
        const json& isAdmin = result.data.at("checkTenantAdmin").at("isAdmin");
        if (!isAdmin.is_boolean()) throw std::runtime_error("isAdmin is not a boolean");
        co_return isAdmin.get<bool>();
    } catch (const std::exception& e) {
        logger().e(QStringLiteral("Error getting checking tenant admin"), errorText(e));
        co_return false;
    }
}

// All or nothing: one entry without its fields, or with a non-boolean isOwner, throws and discards
// the entries already collected. An empty list can therefore mean failure as well as no drives.
QCoro::Task<std::vector<std::pair<QString, bool>>> BackendClient::checkDrivesOwner(
    QStringList driveIds, QString tenantId) {
    logger().d(QStringLiteral("Running User Owner Check Back-End function..."));
    try {
        json ids = json::array();
        for (const auto& id : driveIds) ids.push_back(id.toStdString());
        auto client = getClient(tenantId);
        json variables = {{"driveIds", ids}};
        const auto result = co_await runDocument(std::move(client), documents::kCheckForOwnerRights,
                                                 std::move(variables));
        // Rethrown so that backend errors share the catch below with malformed answers.
        if (result.hasException())
            throw std::runtime_error(result.exception->toString().toStdString());
        std::vector<std::pair<QString, bool>> owners;
        for (const auto& entry : result.data.at("checkForOwnerRights")) {
            const json& driveId = entry.at("driveId");
            // An id that is not a string is kept as its JSON text, so the number 42 becomes "42".
            const QString key = QString::fromStdString(
                driveId.is_string() ? driveId.get<std::string>() : driveId.dump());
            const bool isOwner = entry.at("isOwner").get<bool>();
            // Keeps one pair per drive: a repeated id overwrites the flag but keeps its first
            // position. A true, B false, A false ends as A false, B false.
            auto same = std::find_if(owners.begin(), owners.end(),
                                     [&](const auto& o) { return o.first == key; });
            if (same != owners.end())
                same->second = isOwner;
            else
                owners.emplace_back(key, isOwner);
        }
        co_return owners;
    } catch (const std::exception& e) {
        logger().d(QStringLiteral("Exception while checking owner rights ") + errorText(e));
        co_return std::vector<std::pair<QString, bool>>{};
    }
}

}  // namespace corvanta
