/*
 * Hands over a photo at once when it is there, else waits for the signal that it has arrived.
 */
#include "utils/user_photos.h"

namespace corvanta {

void followUserPhoto(UserPhotos* photos, QObject* receiver, const QString& key,
                     const QString& libraryId, const std::optional<QString>& tenantId,
                     std::function<void(const QImage&)> apply) {
    if (!photos || key.isEmpty()) return;
    if (const QImage* photo = photos->photo(key, libraryId, tenantId)) {
        apply(*photo);
        return;
    }
    // Naming the receiver ends the connection with it. The connection is not single-shot, so a
    // later arrival of the same key is applied again.
    QObject::connect(photos, &UserPhotos::photoReady, receiver,
                     [photos, key, apply = std::move(apply)](const QString& arrived) {
                         if (arrived != key) return;
                         if (const QImage* photo = photos->cached(key)) apply(*photo);
                     });
}

}  // namespace corvanta
