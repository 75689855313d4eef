/*
 * Builds the description of a document library from two JSON answers, one for the site and one for
 * the drive. Both ids are checked before any request is made, then placed percent-encoded under
 * the service root. The requests run one after the other, and a failure in either leaves the
 * coroutine as an exception, so no half-filled description is returned.
 */
#include "features/file_manager/utils/library_lookup.h"

#include <stdexcept>

#include "utils/auth/client/http_client.h"

namespace corvanta {
namespace {

// The client is held by reference across the wait and must outlive the task.
QCoro::Task<json> readObject(HttpClient& client, QUrl url) {
    const HttpResponse answer = co_await client.get(url);
    if (answer.status < 200 || answer.status >= 300)
        throw std::runtime_error("The library service answered " + std::to_string(answer.status) +
                                 ".");
    // With exceptions turned off, a body that is not JSON parses to a discarded value, which the
    // object test below refuses.
    json body = json::parse(answer.body.toStdString(), nullptr, false);
    if (!body.is_object() || !body.contains("id"))
        throw std::runtime_error("The library service gave no readable description.");
    co_return body;
}

// A missing or non-text member reads as empty and does not fail the lookup.
QString textOf(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                 : QString();
}

}  // namespace

bool isPlainPathId(const QString& id) {
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..")) return false;
    for (const QChar c : id)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

QCoro::Task<DocumentLibraryInfo> lookUpGraphLibrary(HttpClient& client, QUrl graphRoot,
                                                    QString driveId, QString siteId,
                                                    QString tenantId) {
    // The ids come from an address handed to the program: they name one segment each.
    if (!isPlainPathId(driveId) || !isPlainPathId(siteId))
        throw std::invalid_argument("The address names no valid library.");
    QString root = graphRoot.toString();
    // Without this slash the kind would run into the root's last segment.
    if (!root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
    // Encoding keeps a "?" or "#" inside an id from starting a query or a fragment.
    const auto address = [&](const char* kind, const QString& id) {
        return QUrl(root + QLatin1String(kind) + QLatin1Char('/') +
                        QString::fromLatin1(QUrl::toPercentEncoding(id)),
                    QUrl::StrictMode);
    };
    const json site = co_await readObject(client, address("sites", siteId));
    const json drive = co_await readObject(client, address("drives", driveId));
    DocumentLibraryInfo info;
    info.site.id = textOf(site, "id");
    info.site.webUrl = textOf(site, "webUrl");
    info.site.displayName = textOf(site, "displayName");
    info.site.jsonObj = site;
    info.lib.id = textOf(drive, "id");
    info.lib.webUrl = textOf(drive, "webUrl");
    info.lib.name = textOf(drive, "name");
    info.tenantId = tenantId;
    co_return info;
}

}  // namespace corvanta
