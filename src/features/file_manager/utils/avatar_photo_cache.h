#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <optional>

#include "utils/user_photos.h"

namespace corvanta {

// Where users' photos come from: the bytes for a photo key (a user's id or principal name) in
// the connection of a library, or none.
class UserPhotoSource {
public:
    virtual ~UserPhotoSource() = default;
    virtual QCoro::Task<std::optional<QByteArray>> loadUserPhoto(
        QString key, QString libraryId, std::optional<QString> tenantId) = 0;
};

// Decoded user photos by key, asked for once per key, so that avatars and list delegates draw
// them without widgets of their own. A failed or empty answer leaves the key without a photo
// (the initials stay); it is not asked again during the run.
class AvatarPhotoCache : public UserPhotos {
    Q_OBJECT
public:
    explicit AvatarPhotoCache(UserPhotoSource* source, QObject* parent = nullptr);
    ~AvatarPhotoCache() override;

    const QImage* photo(const QString& key, const QString& libraryId,
                        const std::optional<QString>& tenantId = std::nullopt) override;
    const QImage* cached(const QString& key) const override;
    bool isPending(const QString& key) const;

private:
    QCoro::Task<void> load(QString key, QString libraryId, std::optional<QString> tenantId);
    UserPhotoSource* source_;
    enum class Entry { pending, missing, ready };
    QHash<QString, Entry> entries_;
    QHash<QString, QImage> photos_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace corvanta
