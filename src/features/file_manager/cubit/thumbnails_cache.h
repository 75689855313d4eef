#pragma once

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <list>
#include <memory>
#include <optional>

#include "features/storage/repositories/repository_types.h"

class QNetworkAccessManager;

namespace corvanta {

class IFileManagerRepository;

// A file's preview as the repository gave it, and the picture decoded from it, scaled down to
// at most kMaxSide pixels on its longer side.
struct Thumbnail {
    PreviewImage preview;
    QImage picture;
};

// The previews of files, by library and file id, for the whole process. Each key is asked of its
// repository once at a time; a preview that does not exist (or does not decode) stays missing
// for the run. Decoded pictures are bounded in total bytes: the least recently used are dropped
// and asked for again when next needed.
class ThumbnailsCache : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxSide = 256;
    // Pictures larger than this, as loaded, are not decoded: the type icon stays.
    static constexpr qint64 kMaxSourceBytes = 10 * 1024 * 1024;
    static constexpr qint64 kDefaultBudget = 64 * 1024 * 1024;

    // Gives the access manager that fetches previews given by address, asked with the first
    // such preview (none: those stay missing); what it gives is not owned.
    using NetworkSource = std::function<QNetworkAccessManager*()>;

    // `network` fetches previews given by address (null: those stay missing); it is not owned.
    explicit ThumbnailsCache(QNetworkAccessManager* network = nullptr,
                             qint64 budgetBytes = kDefaultBudget, QObject* parent = nullptr);
    explicit ThumbnailsCache(NetworkSource network, qint64 budgetBytes = kDefaultBudget,
                             QObject* parent = nullptr);

    static QString key(const QString& fileId, const IFileManagerRepository& repository);

    // The cached thumbnail, none when nothing is held (not asked yet, dropped, or missing).
    std::optional<Thumbnail> get(const QString& fileId, const IFileManagerRepository& repository);
    // The cached thumbnail, else asks the repository (joining a request under way) and gives
    // its answer; none when the file has no preview.
    QCoro::Task<std::optional<Thumbnail>> getAndLoad(
        QString fileId, std::shared_ptr<IFileManagerRepository> repository);
    // Starts getAndLoad without waiting; `loaded` tells when it is done.
    void request(const QString& fileId, const std::shared_ptr<IFileManagerRepository>& repository);

    bool isMissing(const QString& key) const { return missing_.contains(key); }
    bool isLoading(const QString& key) const { return loading_.contains(key); }
    qint64 heldBytes() const { return heldBytes_; }

Q_SIGNALS:
    // A request for the key has ended (with a picture or without).
    void loaded(const QString& key);

private:
    struct Entry {
        Thumbnail thumbnail;
        qint64 bytes = 0;
        std::list<QString>::iterator use;
    };
    QCoro::Task<void> load(QString key, QString fileId,
                           std::shared_ptr<IFileManagerRepository> repository);
    QCoro::Task<std::optional<QByteArray>> fetch(QString url);
    void store(const QString& key, Thumbnail thumbnail);
    void touch(Entry& entry);

    NetworkSource network_;
    qint64 budget_;
    qint64 heldBytes_ = 0;
    QHash<QString, Entry> entries_;
    std::list<QString> uses_;  // most recently used first
    QSet<QString> missing_;
    QSet<QString> loading_;
};

// The picture of a preview's bytes, scaled to fit `maxSide`; null when it does not decode or
// the bytes exceed ThumbnailsCache::kMaxSourceBytes.
QImage decodeThumbnail(const QByteArray& bytes, int maxSide = ThumbnailsCache::kMaxSide);

}  // namespace corvanta
