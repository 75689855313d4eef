/*
 * Fetches a user's 120x120 photo through the client of a SharePoint connection and remembers the
 * outcome per user. A call first looks in the memory, then waits for the lock, looks again and
 * only then sends a request. Failures never reach the caller as exceptions from the request: they
 * are logged and answered as no photo.
 */
#include "features/file_manager/api/file_manager_api.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>
#include <algorithm>

#include "utils/auth/client/http_client.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/clock.h"
#include "utils/connector_settings.h"

namespace corvanta {

namespace {

// Goes by the content, since a buffer has no file name. canRead() checks that an installed image
// plugin recognises the data; it does not decode the whole picture.
bool isPhotoImage(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.canRead();
}

// The pause the answer asks for in whole seconds; none when it names none.
std::optional<std::chrono::seconds> photoRetryAfter(const HttpResponse& answer) {
    for (const auto& [name, value] : answer.headers) {
        if (name.compare("Retry-After", Qt::CaseInsensitive) != 0) continue;
        bool number = false;
        // Only a count of seconds is understood: "120" gives 120 s, while the date form or a
        // negative number is passed over and ends as no pause.
        const qint64 seconds = value.trimmed().toLongLong(&number);
        if (number && seconds >= 0) return std::chrono::seconds(seconds);
    }
    return std::nullopt;
}

}  // namespace

FileManagerApi::FileManagerApi(Services services) : services_(std::move(services)) {
    // fetch() appends "v1.0/users/" without a slash of its own, so the root kept here has to end
    // with one.
    services_.graphRoot = serviceRoot(services_.graphRoot.toString());
}

// The pointer leads into photoCache and holds only until the next insertion or removal, so callers
// copy the bytes out at once. An expired failure stays in the hash but counts as unknown until
// remember() replaces it.
const FileManagerApi::Entry* FileManagerApi::answered(const QString& user) const {
    const auto found = photoCache.constFind(user);
    if (found == photoCache.constEnd()) return nullptr;
    if (found->retryFrom && services_.clock && services_.clock->now() >= *found->retryFrom)
        return nullptr;
    return &*found;
}

void FileManagerApi::remember(const QString& user, Entry entry) {
    // Checked before the insertion, so that order_ names each cached user once. A renewed entry
    // keeps its old place: eviction follows the first insertion, not the last use.
    if (!photoCache.contains(user)) order_.push_back(user);
    photoCache.insert(user, std::move(entry));
    while (photoCache.size() > kMaxEntries && !order_.empty()) {
        photoCache.remove(order_.front());
        order_.pop_front();
    }
}

QCoro::Task<std::optional<QByteArray>> FileManagerApi::loadUserPhoto(
    QString user, QString libraryId, std::optional<QString> tenantId) {
    if (const Entry* entry = answered(user)) co_return entry->bytes;
    // Held until fetch() has ended, which is what keeps requests one at a time.
    AsyncLock::Guard held = co_await photoLock.lock();
    // Another avatar of the same user may have brought the answer while this one waited.
    if (const Entry* entry = answered(user)) co_return entry->bytes;
    co_return co_await fetch(std::move(user), std::move(libraryId), std::move(tenantId));
}

QCoro::Task<std::optional<QByteArray>> FileManagerApi::fetch(QString user, QString libraryId,
                                                             std::optional<QString> tenantId) {
    try {
        if (user.isEmpty()) co_return std::nullopt;
        // The registry is read only before the first co_await, so this reference need not outlast
        // a suspension. The early exits below remember nothing, and a connection set up later is
        // noticed.
        const DocumentLibrariesState& state = services_.registry();
        QString tenant;
        if (tenantId) {
            if (state.getTenantById(*tenantId).keyText() !=
                QLatin1String(ConnectionKey::sharePoint))
                co_return std::nullopt;
            tenant = *tenantId;
        } else {
            // A library's people: its own connection decides, whatever kind the primary one is.
            const auto library = state.getLibrary(libraryId);
            if (!library) co_return std::nullopt;
            const auto owner = state.tryTenantOf(*library);
            if (!owner || owner->keyText() != QLatin1String(ConnectionKey::sharePoint) ||
                !library->tenantId)
                co_return std::nullopt;
            tenant = *library->tenantId;
        }
        HttpClient* client = services_.connectionClient(tenant);
        // Encoded so that a user name cannot change the address: "jo#1" becomes "jo%231" instead
        // of starting a fragment.
        const QUrl url(services_.graphRoot.toString() + QStringLiteral("v1.0/users/") +
                       QString::fromLatin1(QUrl::toPercentEncoding(user)) +
                       QStringLiteral("/photos/120x120/$value"));
        const HttpResponse answer = co_await client->get(url);
        if (answer.status == 200) {
            // Bytes that are not a picture count as no photo.
            std::optional<QByteArray> bytes;
            if (isPhotoImage(answer.body)) bytes = answer.body;
            remember(user, {bytes, std::nullopt});
            co_return bytes;
        }
        if (answer.status == 404) {
            remember(user, {std::nullopt, std::nullopt});
            co_return std::nullopt;
        }
        qDebug().noquote() << QStringLiteral("The photo service answered %1").arg(answer.status);
        if (services_.clock) {
            // The service can lengthen the pause but not shorten it: 10 s becomes 60 s, 120 s
            // stays 120 s. Without a clock no failure is remembered and the next call asks again.
            const auto pause =
                std::max(kFailurePause, photoRetryAfter(answer).value_or(kFailurePause));
            remember(user, {std::nullopt, services_.clock->now().addSecs(pause.count())});
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << QString::fromUtf8(e.what());
        if (services_.clock)
            remember(user, {std::nullopt, services_.clock->now().addSecs(kFailurePause.count())});
    }
    co_return std::nullopt;
}

}  // namespace corvanta
