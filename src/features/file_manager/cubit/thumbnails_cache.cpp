/*
 * Loads file previews through a repository, decodes them to small pictures and keeps these within
 * a byte budget. A key moves from loading to either held or missing, and the loaded signal follows
 * only after that move, so a waiter can look up the result at once. Callers asking for a key
 * already under way wait for that signal instead of starting a second load. Each coroutine checks
 * that the cache still exists after a wait before it touches a member.
 */
#include "features/file_manager/cubit/thumbnails_cache.h"

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include "features/storage/repositories/i_file_manager_repository.h"

namespace corvanta {

QImage decodeThumbnail(const QByteArray& bytes, int maxSide) {
    if (bytes.isEmpty() || bytes.size() > ThumbnailsCache::kMaxSourceBytes) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Read from the header without decoding. An 800 x 400 picture with a limit of 256 is then
    // decoded at 256 x 128.
    const QSize size = reader.size();
    // Decode scaled where the format can, so a large photo never lands whole in memory.
    if (size.isValid() && (size.width() > maxSide || size.height() > maxSide))
        reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) return {};
    // Catches pictures whose format did not report a size up front and which were therefore
    // decoded in full.
    if (image.width() > maxSide || image.height() > maxSide)
        image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// A null manager becomes an empty source, which fetch tests before calling it.
ThumbnailsCache::ThumbnailsCache(QNetworkAccessManager* network, qint64 budgetBytes,
                                 QObject* parent)
    : ThumbnailsCache(network ? NetworkSource([network] { return network; }) : NetworkSource(),
                      budgetBytes, parent) {}

ThumbnailsCache::ThumbnailsCache(NetworkSource network, qint64 budgetBytes, QObject* parent)
    : QObject(parent), network_(std::move(network)), budget_(budgetBytes) {}

QString ThumbnailsCache::key(const QString& fileId, const IFileManagerRepository& repository) {
    return repository.info().lib.id + fileId;
}

// Splicing moves the list node itself, so the iterator stored in the entry stays valid.
void ThumbnailsCache::touch(Entry& entry) {
    uses_.splice(uses_.begin(), uses_, entry.use);
}

std::optional<Thumbnail> ThumbnailsCache::get(const QString& fileId,
                                              const IFileManagerRepository& repository) {
    auto it = entries_.find(key(fileId, repository));
    if (it == entries_.end()) return std::nullopt;
    touch(*it);
    return it->thumbnail;
}

// Does nothing for a key that is held, missing or loading. The key enters loading_ before load
// starts, because load may run to its end within the call and removes the key itself.
void ThumbnailsCache::request(const QString& fileId,
                              const std::shared_ptr<IFileManagerRepository>& repository) {
    const QString k = key(fileId, *repository);
    if (entries_.contains(k) || missing_.contains(k) || loading_.contains(k)) return;
    loading_.insert(k);
    load(k, fileId, repository);
}

QCoro::Task<std::optional<Thumbnail>> ThumbnailsCache::getAndLoad(
    QString fileId, std::shared_ptr<IFileManagerRepository> repository) {
    const QString k = key(fileId, *repository);
    request(fileId, repository);
    QPointer<ThumbnailsCache> self(this);
    // The signal fires for every key, so the loop goes back to waiting until this key is no longer
    // loading. It is skipped when the answer is already there.
    while (self && loading_.contains(k)) {
        const auto done = co_await qCoro(this, &ThumbnailsCache::loaded);
        if (!self) co_return std::nullopt;
        Q_UNUSED(done);
    }
    if (!self) co_return std::nullopt;
    auto it = entries_.find(k);
    if (it == entries_.end()) co_return std::nullopt;
    touch(*it);
    co_return it->thumbnail;
}

QCoro::Task<std::optional<QByteArray>> ThumbnailsCache::fetch(QString url) {
    QNetworkAccessManager* network = network_ ? network_() : nullptr;
    if (!network) co_return std::nullopt;
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setTransferTimeout(30000);
    QNetworkReply* reply = network->get(request);
    // Stop reading a picture that is too large to be a preview.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply](qint64 received, qint64) {
                         if (received > kMaxSourceBytes) reply->abort();
                     });
    // From here on only the reply is used and no member, so this can end even when the cache has
    // been destroyed meanwhile.
    if (!reply->isFinished()) co_await reply;
    // Deletion waits for the event loop, so the error and the data can still be read below.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) co_return std::nullopt;
    co_return reply->readAll();
}

QCoro::Task<void> ThumbnailsCache::load(QString key, QString fileId,
                                        std::shared_ptr<IFileManagerRepository> repository) {
    QPointer<ThumbnailsCache> self(this);
    std::optional<PreviewImage> preview;
    try {
        // A repository that throws is treated like one that has no preview.
        preview = co_await repository->loadPreviewImage(fileId);
    } catch (...) {
        preview.reset();
    }
    if (!self) co_return;
    QImage picture;
    if (preview) {
        if (preview->url && !preview->url->isEmpty()) {
            const auto bytes = co_await fetch(*preview->url);
            if (!self) co_return;
            if (bytes) picture = decodeThumbnail(*bytes);
        } else if (preview->localFile && !preview->localFile->isEmpty()) {
            QFile file(*preview->localFile);
            if (file.size() <= kMaxSourceBytes && file.open(QIODevice::ReadOnly))
                picture = decodeThumbnail(file.readAll());
        } else if (preview->bytes) {
            picture = decodeThumbnail(*preview->bytes);
        }
    }
    // Must come before the signal: waiters test loading_ and would otherwise wait again.
    loading_.remove(key);
    // A picture can only come from the branch where preview has a value, so reading it below is
    // valid.
    if (picture.isNull()) {
        missing_.insert(key);
    } else {
        // The source bytes are not kept: the picture is what the screens draw.
        Thumbnail thumbnail{*preview, std::move(picture)};
        thumbnail.preview.bytes.reset();
        store(key, std::move(thumbnail));
    }
    Q_EMIT loaded(key);
}

// The key is not held yet, since request refuses held and loading keys; uses_ and entries_
// therefore hold the same keys, each once. With the default budget, 256 pictures of 256 x 256 at 4
// bytes a pixel fit exactly, and the next one drops the oldest.
void ThumbnailsCache::store(const QString& key, Thumbnail thumbnail) {
    const qint64 bytes = thumbnail.picture.sizeInBytes();
    uses_.push_front(key);
    entries_.insert(key, Entry{std::move(thumbnail), bytes, uses_.begin()});
    heldBytes_ += bytes;
    // Drop the least recently used, never the picture just stored.
    while (heldBytes_ > budget_ && uses_.size() > 1) {
        // Copied, because pop_back destroys the string in the list while the lookup still needs
        // it.
        const QString oldest = uses_.back();
        uses_.pop_back();
        auto it = entries_.find(oldest);
        heldBytes_ -= it->bytes;
        entries_.erase(it);
    }
}

}  // namespace corvanta
