#pragma once

#include <QHash>
#include <QImage>
#include <QStringList>

#include "utils/user_photos.h"

namespace corvanta::test {

// Photos that arrive when the test delivers them; records each key asked for with its library
// and connection.
class FakeUserPhotos : public UserPhotos {
public:
    struct Asked {
        QString key;
        QString libraryId;
        std::optional<QString> tenantId;
    };
    std::vector<Asked> asked;
    const QImage* photo(const QString& key, const QString& libraryId,
                        const std::optional<QString>& tenantId = std::nullopt) override {
        asked.push_back({key, libraryId, tenantId});
        return cached(key);
    }
    const QImage* cached(const QString& key) const override {
        const auto it = photos_.constFind(key);
        return it == photos_.constEnd() ? nullptr : &it.value();
    }
    // A photo of one colour for `key`, announced as arrived.
    void deliver(const QString& key, QColor color = Qt::red) {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(color);
        photos_.insert(key, image);
        Q_EMIT photoReady(key);
    }

private:
    QHash<QString, QImage> photos_;
};

}  // namespace corvanta::test
