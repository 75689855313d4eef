/*
 * Answers photo requests from memory and starts one load for each key not seen before. entries_
 * records how far a key has come and photos_ holds the decoded images; load moves a key from
 * pending to ready or missing and signals only when there is an image.
 */
#include "features/file_manager/utils/avatar_photo_cache.h"

#include "utils/logger.h"

namespace corvanta {

AvatarPhotoCache::AvatarPhotoCache(UserPhotoSource* source, QObject* parent)
    : UserPhotos(parent), source_(source) {}

AvatarPhotoCache::~AvatarPhotoCache() {
    *alive_ = false;
}

const QImage* AvatarPhotoCache::photo(const QString& key, const QString& libraryId,
                                      const std::optional<QString>& tenantId) {
    if (key.isEmpty()) return nullptr;
    const auto it = entries_.constFind(key);
    if (it == entries_.constEnd()) {
        if (!source_) return nullptr;
        // Marked before load starts, because load may finish without suspending and its final
        // state must not be overwritten by pending.
        entries_.insert(key, Entry::pending);
        load(key, libraryId, tenantId);
        return cached(key);
    }
    return cached(key);
}

const QImage* AvatarPhotoCache::cached(const QString& key) const {
    const auto it = photos_.constFind(key);
    // The pointer leads into the hash, so it should not be kept across later inserts.
    return it == photos_.constEnd() ? nullptr : &it.value();
}

bool AvatarPhotoCache::isPending(const QString& key) const {
    return entries_.value(key, Entry::missing) == Entry::pending;
}

QCoro::Task<void> AvatarPhotoCache::load(QString key, QString libraryId,
                                         std::optional<QString> tenantId) {
    // The coroutine's own share of the flag stays readable after the cache is destroyed, when
    // members no longer are.
    const std::shared_ptr<bool> alive = alive_;
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await source_->loadUserPhoto(key, libraryId, tenantId);
    } catch (const std::exception& e) {
        if (!*alive) co_return;
        logger().w(QStringLiteral("A user photo could not be loaded"), QString::fromUtf8(e.what()));
    }
    if (!*alive) co_return;
    QImage image;
    if (bytes && !bytes->isEmpty()) image.loadFromData(*bytes);
    if (image.isNull()) {
        entries_.insert(key, Entry::missing);
        co_return;
    }
    photos_.insert(key, std::move(image));
    entries_.insert(key, Entry::ready);
    // Emitted last, so that a slot asking for the photo already finds it.
    Q_EMIT photoReady(key);
}

}  // namespace corvanta
