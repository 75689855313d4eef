/*
 * Asks the backend over GraphQL for the notifications and news count of the cloud connections,
 * marks notifications read, and tells it of renamed or deleted documents. Reading and counting
 * start from one list of tenants, freed of local connections and duplicates, send a request for
 * each tenant and then join the answers. Paging state lives in two containers keyed by the
 * lower-case tenant id, a skip count and a set of finished tenants, and a reset clears both
 * together. Marking as read reports a failed answer by throwing, while document notices run
 * unawaited and leave failures in the log.
 */
#include "features/notifications/cubit/backend_notifications.h"

#include <algorithm>

#include "utils/backend/backend_client.h"
#include "utils/backend/backend_connections.h"
#include "utils/logger.h"

namespace corvanta {

namespace {

// The tenantId under documentLibrary must stay in this selection: page() compares it with the
// tenant it asked and drops a notification without it, and setUserNotificationsRead() groups by
// it. The fields read through requiredMember() must stay too, or each notification would throw.
constexpr const char* kUserNotifications = R"(
query ($skip: Int!) {
  userNotifications(skip: $skip) {
    userNotificationType
    read
    createdTime
    id
    message {
      content
      sent
      sender { uPN userName externalId }
      messageType
      mentionedUsers { uPN userName externalId }
      documentId
      document {
        documentName
        externalPath
        documentGuid
        markup
        documentLibraryGuid
        documentLibrary { documentLibraryGuid siteName tenantId }
      }
    }
  }
})";

// The date is sent as milliseconds since the epoch, filled in by getAllNewsCounter().
constexpr const char* kNewsCounter = R"(
query ($date: Long!) {
  newsCounter(date: $date)
})";

constexpr const char* kSetRead = R"(
mutation ($ids: [Long!]!) {
  setUserNotificationsToRead(userNotificationIds: $ids)
})";

constexpr const char* kSetAllRead = R"(
mutation {
  setAllUserNotificationsToRead
})";

constexpr const char* kDocumentDeleted = R"(
mutation ($documentId: String!) {
  notifyExternalDocumentDeleted(documentId: $documentId)
})";

constexpr const char* kDocumentRenamed = R"(
mutation ($documentId: String!, $documentName: String!) {
  notifyExternalDocumentRenamed(documentId: $documentId, documentName: $documentName)
})";

// The text of any value, as the server's loosely typed answers give them; "null" when absent.
QString textOf(const json& j, const char* key) {
    // Absent and null both become the four-letter text "null", so a caller can't tell them from a
    // real string with that content. Other values that are not strings are written as JSON, so a
    // number 5 becomes "5".
    if (!j.is_object() || !j.contains(key) || j.at(key).is_null()) return QStringLiteral("null");
    const json& v = j.at(key);
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

// Unlike textOf(), gives a null QString for a missing member and also for one of another type, so
// a number here is dropped rather than converted. A j that is no object is accepted, which lets
// callers pass a null sender.
QString optionalText(const json& j, const char* key) {
    if (!j.is_object() || !j.contains(key) || !j.at(key).is_string()) return {};
    return QString::fromStdString(j.at(key).get<std::string>());
}

// The reference returned points into j, so j must outlive it. A JSON null counts as missing and
// throws.
const json& requiredMember(const json& j, const char* key) {
    if (!j.is_object() || !j.contains(key) || j.at(key).is_null())
        throw std::runtime_error(std::string("notification without ") + key);
    return j.at(key);
}

// For the calls whose caller has to learn of a failure. Reading pages and counting news check
// hasException() themselves, because there one failed tenant must not spoil the rest.
void throwIfFailed(const graphql::GraphQLResult& result) {
    if (result.hasException()) throw std::runtime_error(result.exception->message.toStdString());
}

}  // namespace

// Strict about read, createdTime, id and message, which throw when missing or mistyped, and
// lenient about sender and document, which may be absent. The throw passes through page() to
// whoever awaits getAllUserNotifications().
BackEndUserNotification notificationFromBackEnd(const json& j) {
    BackEndUserNotification n;
    n.userNotificationType = textOf(j, "userNotificationType");
    const json& read = requiredMember(j, "read");
    if (!read.is_boolean()) throw std::runtime_error("notification read is not a boolean");
    n.read = read.get<bool>();
    const json& created = requiredMember(j, "createdTime");
    if (!created.is_string()) throw std::runtime_error("notification createdTime is not a text");
    n.createdTime = QDateTime::fromString(QString::fromStdString(created.get<std::string>()),
                                          Qt::ISODateWithMs);
    // fromString() reports unreadable text as an invalid date instead of throwing, and an invalid
    // date would have no proper place in the later sort by time.
    if (!n.createdTime.isValid()) throw std::runtime_error("notification createdTime unreadable");
    const json& id = requiredMember(j, "id");
    // The id is taken as a JSON integer or as its decimal text, so 42 and "42" both give 42. Text
    // that is not wholly a number, or doesn't fit 64 bits, clears ok and throws.
    if (id.is_number_integer()) {
        n.id = id.get<qint64>();
    } else if (id.is_string()) {
        bool ok = false;
        n.id = QString::fromStdString(id.get<std::string>()).toLongLong(&ok);
        if (!ok) throw std::runtime_error("notification id is not a number");
    } else {
        throw std::runtime_error("notification id is not a number");
    }
    const json& message = requiredMember(j, "message");
    // This check has to come before value() below, which throws a JSON type error of its own on
    // anything but an object.
    if (!message.is_object()) throw std::runtime_error("notification message is not an object");
    n.content = optionalText(message, "content");
    // The empty object stands in only for a missing sender. A sender sent as null stays null, and
    // optionalText() then gives empty fields for it.
    const json sender = message.value("sender", json::object());
    n.upnSender = optionalText(sender, "uPN");
    n.usernameSender = optionalText(sender, "userName");
    n.externalIdSender = optionalText(sender, "externalId");
    // Without a document object n.document stays unset. Such a notification is still valid here,
    // but page() leaves it out and setUserNotificationsRead() refuses it.
    if (message.contains("document") && message.at("document").is_object()) {
        const json& d = message.at("document");
        NotificationDocument doc;
        doc.documentGuid = textOf(d, "documentGuid");
        doc.documentLibraryGuid = textOf(d, "documentLibraryGuid");
        doc.documentName = optionalText(d, "documentName");
        if (d.contains("documentLibrary") && d.at("documentLibrary").is_object()) {
            const json& l = d.at("documentLibrary");
            doc.library =
                NotificationLibrary{optionalText(l, "siteName"), optionalText(l, "tenantId")};
        }
        n.document = std::move(doc);
    }
    return n;
}

std::vector<QString> BackendNotifications::cloudTenants() const {
    if (!services_.connections) throw std::runtime_error("no connection list");
    // Connections of one tenant (a SharePoint and a OneDrive of the same organisation) share
    // its notifications: the tenant is asked once, or they would be listed and counted twice.
    std::vector<QString> out;
    // Ids are compared in lower case but returned as first spelled, in the order of the
    // connections: a local one followed by T1, T2 and t2 gives T1 and T2.
    QSet<QString> seen;
    for (const auto& c : services_.connections->connections())
        if (!c.isLocal() && !seen.contains(c.tenantId.toLower())) {
            seen.insert(c.tenantId.toLower());
            out.push_back(c.tenantId);
        }
    return out;
}

QCoro::Task<std::vector<BackEndUserNotification>> BackendNotifications::getAllUserNotifications(
    bool reset) {
    // Both must go together: a tenant left in finished_ would not be asked again even though its
    // skip count is back at zero.
    if (reset) {
        skips_.clear();
        finished_.clear();
    }
    std::vector<QCoro::Task<std::vector<BackEndUserNotification>>> pages;
    // A QCoro task starts running when it is called, so the tenants' requests are under way
    // together before the first one is awaited below.
    for (const QString& tenant : cloudTenants())
        if (!finished_.contains(tenant.toLower())) pages.push_back(page(tenant));
    std::vector<BackEndUserNotification> out;
    // Awaited in connection order, not in order of arrival. With the stable sort, notifications of
    // the same time therefore keep the order of their connections.
    for (auto& p : pages) {
        auto answered = co_await std::move(p);
        for (auto& n : answered) out.push_back(std::move(n));
    }
    // The connections' pages merged: newest first, whichever connection answered first.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.createdTime > b.createdTime; });
    co_return out;
}

// The tenant id is taken by value because the coroutine still needs it after it has been
// suspended, when a reference to the caller's string might no longer hold.
QCoro::Task<std::vector<BackEndUserNotification>> BackendNotifications::page(QString tenantId) {
    const QString key = tenantId.toLower();
    const int skip = skips_.value(key, 0);
    logger().d(QStringLiteral("Load News - SKIP: %1 - %2").arg(skip).arg(tenantId));
    auto client = services_.client->getClient(tenantId);
    json variables = json::object();
    variables["skip"] = skip;
    const auto result =
        co_await runDocument(std::move(client), kUserNotifications, std::move(variables));
    // An error answer leaves the counter where it was: the same page is asked again next time.
    if (result.hasException()) co_return {};
    const json& list = result.data.at("userNotifications");
    std::vector<BackEndUserNotification> kept;
    if (list.is_array())
        for (const json& element : list) {
            BackEndUserNotification n = notificationFromBackEnd(element);
            // A tenant's answer may hold notifications about another tenant's library. Only those
            // of the asked tenant are kept, ignoring case, so an answer to T1 keeps "t1" and drops
            // "T2".
            if (n.document && n.document->library &&
                n.document->library->tenantId.compare(tenantId, Qt::CaseInsensitive) == 0)
                kept.push_back(std::move(n));
        }
    skips_.insert(key, skip + int(kept.size()));
    if (kept.empty()) finished_.insert(key);
    co_return kept;
}

QCoro::Task<void> BackendNotifications::setUserNotificationsRead(
    std::vector<BackEndUserNotification> list) {
    // Grouping is finished before the first request goes out, so a notification without a library
    // throws while nothing has been marked yet. The groups keep the order in which their tenants
    // first appear.
    std::vector<std::pair<QString, std::vector<qint64>>> groups;
    for (const auto& n : list) {
        if (!n.document || !n.document->library)
            throw std::runtime_error("a notification without a document library");
        const QString tenant = n.document->library->tenantId;
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const auto& g) { return g.first == tenant; });
        if (it == groups.end()) {
            groups.push_back({tenant, {}});
            // push_back() may move the vector's elements and invalidate the iterator, so it is
            // taken anew.
            it = groups.end() - 1;
        }
        it->second.push_back(n.id);
    }
    for (const auto& [tenant, ids] : groups) {
        json array = json::array();
        for (qint64 id : ids) array.push_back(id);
        auto client = services_.client->getClient(tenant);
        json variables = json::object();
        variables["ids"] = array;
        const auto result = co_await runDocument(std::move(client), kSetRead, std::move(variables));
        // The groups are sent one after another, and a failure ends the loop: groups before it
        // stay marked and later ones are not sent.
        throwIfFailed(result);
    }
}

QCoro::Task<void> BackendNotifications::setAllUserNotificationsRead() {
    // One tenant at a time, stopping at the first failure, so the tenants after it are not asked.
    for (const QString& tenant : cloudTenants()) {
        auto client = services_.client->getClient(tenant);
        const auto result = co_await runDocument(std::move(client), kSetAllRead, json::object());
        throwIfFailed(result);
    }
}

QCoro::Task<int> BackendNotifications::getAllNewsCounter() {
    const std::optional<QDateTime> last =
        services_.lastNewsCheck ? services_.lastNewsCheck() : std::nullopt;
    // No earlier look, or an invalid date, becomes 0, the epoch, so that the count has no later
    // starting point.
    const qint64 date = last && last->isValid() ? last->toMSecsSinceEpoch() : 0;
    std::vector<QCoro::Task<graphql::GraphQLResult>> counts;
    QStringList asked;
    for (const QString& tenant : cloudTenants()) {
        // A tenant that is not signed in is skipped before its request is made, so it adds nothing
        // and logs no warning. Without the callback none is skipped.
        if (services_.isAuthenticated && !services_.isAuthenticated(tenant)) continue;
        json variables = json::object();
        variables["date"] = date;
        counts.push_back(
            runDocument(services_.client->getClient(tenant), kNewsCounter, std::move(variables)));
        // Appended in step with counts, so that asked[i] names the tenant of counts[i]. A push to
        // one without the other would make the warning below name the wrong connection.
        asked.append(tenant);
    }
    int total = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const graphql::GraphQLResult result = co_await std::move(counts[i]);
        // A connection whose count fails counts as none; the others still add up. The log names
        // it, so that the user knows which one to look at.
        if (result.hasException()) {
            logger().w(QStringLiteral("The news counter of the connection %1 could not be loaded")
                           .arg(services_.client->describeConnection(asked[qsizetype(i)])),
                       result.exception->toString());
            continue;
        }
        const json& n = result.data.at("newsCounter");
        if (n.is_number_integer()) total += n.get<int>();
    }
    co_return total;
}

namespace {

// Runs on after its caller has returned, since the returned task is not awaited. Hence the tenant
// id and variables come by value, document points to a constant of static lifetime, and client
// must live until the answer is in.
QCoro::Task<void> sendNotice(BackendClient* client, QString tenantId, const char* document,
                             json variables) {
    // Nobody awaits this task, so an exception leaving it would go unnoticed. The try also spans
    // getClient(), which puts its exceptions in the log as well.
    try {
        auto c = client->getClient(tenantId);
        const auto result = co_await runDocument(std::move(c), document, std::move(variables));
        if (result.hasException())
            logger().w(QStringLiteral("The backend did not take a document notice"),
                       result.exception->message);
    } catch (const std::exception& e) {
        logger().w(QStringLiteral("A document notice could not be sent"),
                   QString::fromUtf8(e.what()));
    }
}

}  // namespace

bool BackendNotifications::keepsRecordsOf(const QString& tenantId) const {
    if (!services_.client) return false;
    // The backend keeps no record of the local disk's files: there is nothing to tell it, and
    // asking would only print the client's refusal for a rename or deletion that went well.
    if (!services_.connections) return true;
    const auto connection = services_.connections->byId(tenantId);
    // An id that matches no connection counts as having records, so its notice is attempted and a
    // failure is logged. Only a connection known to be local is ruled out.
    return !connection || !connection->isLocal();
}

void BackendNotifications::documentRenamed(const QString& id, const QString& name,
                                           const QString& tenantId) {
    if (!keepsRecordsOf(tenantId)) return;
    // The name travels as a GraphQL variable, not as part of the query text, so quotes or brackets
    // in it can't change the mutation.
    sendNotice(services_.client, tenantId, kDocumentRenamed,
               {{"documentId", id.toStdString()}, {"documentName", name.toStdString()}});
}

void BackendNotifications::documentDeleted(const QString& id, const QString& tenantId) {
    if (!keepsRecordsOf(tenantId)) return;
    sendNotice(services_.client, tenantId, kDocumentDeleted, {{"documentId", id.toStdString()}});
}

}  // namespace corvanta
