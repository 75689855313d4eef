#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUrl>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>

#include "features/file_manager/utils/avatar_photo_cache.h"
#include "models/document_libraries_state.h"
#include "utils/async_lock.h"

namespace corvanta {

class Clock;
class HttpClient;

// Profile photos of Microsoft users for the avatars, one request at a time. A photo, and the
// fact that a user has none, is remembered; a failed request is remembered for a pause (at least
// what the service's Retry-After asks) so that repaints do not ask again at once. The memory is
// bounded: the oldest entries go first.
class FileManagerApi : public UserPhotoSource {
public:
    struct Services {
        // The connection's authorised client; throws for an unknown connection.
        std::function<HttpClient*(const QString& tenantId)> connectionClient;
        QUrl graphRoot;
        std::function<const DocumentLibrariesState&()> registry;
        Clock* clock = nullptr;
    };
    static constexpr std::chrono::seconds kFailurePause{60};
    static constexpr qsizetype kMaxEntries = 2000;

    explicit FileManagerApi(Services services);

    // The photo's bytes, or none: no photo, not a SharePoint user, or a failure.
    QCoro::Task<std::optional<QByteArray>> loadUserPhoto(QString user, QString libraryId,
                                                         std::optional<QString> tenantId) override;

    qsizetype cachedEntries() const { return photoCache.size(); }

private:
    struct Entry {
        std::optional<QByteArray> bytes;
        // Set for a failure: asked again only from then on.
        std::optional<QDateTime> retryFrom;
    };
    // The entry that answers the user now, or null when the service must be asked.
    const Entry* answered(const QString& user) const;
    void remember(const QString& user, Entry entry);
    QCoro::Task<std::optional<QByteArray>> fetch(QString user, QString libraryId,
                                                 std::optional<QString> tenantId);

    Services services_;
    QHash<QString, Entry> photoCache;
    std::deque<QString> order_;
    AsyncLock photoLock;
};

}  // namespace corvanta
