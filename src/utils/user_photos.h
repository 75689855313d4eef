#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace corvanta {

// Users' photos by key (a user's id or principal name) in the connection of a library, for the
// avatars that show them: the file manager's photo cache serves them to every screen.
class UserPhotos : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The photo once it has arrived; starts the request the first time a key is named.
    virtual const QImage* photo(const QString& key, const QString& libraryId,
                                const std::optional<QString>& tenantId = std::nullopt) = 0;
    // The photo without asking for it.
    virtual const QImage* cached(const QString& key) const = 0;

Q_SIGNALS:
    // A photo arrived and was decoded.
    void photoReady(const QString& key);
};

// Hands `apply` the photo of `key` now when it is there, else once it arrives, for as long as
// `receiver` lives. Without photos, or without a key, nothing is ever handed.
void followUserPhoto(UserPhotos* photos, QObject* receiver, const QString& key,
                     const QString& libraryId, const std::optional<QString>& tenantId,
                     std::function<void(const QImage&)> apply);

}  // namespace corvanta
