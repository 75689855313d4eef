/*
 * Keeps the tokens, login data and expiry texts of connections in a SecureStorage, with access and
 * refresh tokens also held in memory. Entry names and cache keys are built from the connection key
 * and the mode suffix at the time of the call. A token getter looks in its cache first and reads
 * the store on a miss. Saving or deleting a token raises changes_ and alters the caches before
 * waiting on the store, and a read that finds the counter moved does not cache its value.
 */
#include "utils/auth/token_storage.h"

#include "utils/logger.h"

namespace corvanta {

TokenStorage::TokenStorage(std::function<bool()> sharingMode,
                           std::unique_ptr<SecureStorage> storage)
    : sharingMode_(std::move(sharingMode)),
      storage_(storage ? std::move(storage) : std::make_unique<SecureStorage>()) {}

QString TokenStorage::ext() const {
    return sharingMode_ && sharingMode_() ? QStringLiteral("_sharing") : QString();
}

QString TokenStorage::expiryText(const QDateTime& expiry) {
    // QDateTime keeps milliseconds only, so the microsecond digits are always zero and left out.
    QString text = expiry.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // A time that is not UTC gets no zone mark.
    if (expiry.timeSpec() == Qt::UTC) text += QLatin1Char('Z');
    return text;
}

QCoro::Task<std::optional<QString>> TokenStorage::getToken(QString key) {
    // The cache key carries the mode but not the access token suffix, so both token caches use the
    // same keys.
    const QString cacheKey = key + ext();
    if (auto it = accessTokenCache_.constFind(cacheKey); it != accessTokenCache_.cend())
        co_return *it;
    const quint64 changesBefore = changes_;
    auto value = co_await storage_->read(key + QLatin1String(kAccessTokenSuffix) + ext());
    // A missing token is not cached, so the next call asks the store again.
    if (value && changes_ == changesBefore) accessTokenCache_.insert(cacheKey, *value);
    co_return value;
}

QCoro::Task<std::optional<QString>> TokenStorage::getRefreshToken(QString key) {
    const QString cacheKey = key + ext();
    if (auto it = refreshTokenCache_.constFind(cacheKey); it != refreshTokenCache_.cend())
        co_return *it;
    const quint64 changesBefore = changes_;
    auto value = co_await storage_->read(cacheKey);
    if (value && changes_ == changesBefore) refreshTokenCache_.insert(cacheKey, *value);
    co_return value;
}

QCoro::Task<void> TokenStorage::prepareSaves() {
    co_await storage_->readNamesAhead();
}

// Passwords, user names and client secrets have no cache; each call reads the store.
QCoro::Task<std::optional<QString>> TokenStorage::getPassword(QString key) {
    co_return co_await storage_->read(key + QLatin1String(kPasswordSuffix) + ext());
}

QCoro::Task<std::optional<QString>> TokenStorage::getUsername(QString key) {
    co_return co_await storage_->read(key + QLatin1String(kUsernameSuffix) + ext());
}

QCoro::Task<std::optional<QString>> TokenStorage::getClientSecret(QString key) {
    co_return co_await storage_->read(key + QLatin1String(kClientSecretSuffix) + ext());
}

QCoro::Task<void> TokenStorage::saveClientSecret(QString key, QString secret) {
    co_await storage_->write(key + QLatin1String(kClientSecretSuffix) + ext(), secret);
}

QCoro::Task<void> TokenStorage::saveToken(QString key, QString token) {
    // Memory changes before the wait, so a getToken during the slow write already gives the new
    // token.
    ++changes_;
    accessTokenCache_.insert(key + ext(), token);
    co_await storage_->write(key + QLatin1String(kAccessTokenSuffix) + ext(), token);
}

QCoro::Task<void> TokenStorage::saveRefreshToken(QString key, std::optional<QString> token) {
    // The throw comes before the counter, the cache or the store is touched, and reaches the
    // caller when the task is awaited.
    if (!token) {
        logger().d(QStringLiteral("Cannot be null"));
        throw std::invalid_argument("Cannot be null");
    }
    const QString name = key + ext();
    ++changes_;
    refreshTokenCache_.insert(name, *token);
    co_await storage_->write(name, *token);
}

QCoro::Task<void> TokenStorage::savePassword(QString key, QString password) {
    co_await storage_->write(key + QLatin1String(kPasswordSuffix) + ext(), password);
}

QCoro::Task<void> TokenStorage::saveUsername(QString key, QString username) {
    co_await storage_->write(key + QLatin1String(kUsernameSuffix) + ext(), username);
}

QCoro::Task<void> TokenStorage::saveExpiryDateTime(QDateTime expiry, QString key) {
    co_await storage_->write(key + QLatin1String(kExpirySuffix) + ext(), expiryText(expiry));
}

QCoro::Task<void> TokenStorage::deleteId(QString name) {
    logger().d(QStringLiteral("------Clear id-------"));
    ++changes_;
    accessTokenCache_.remove(name);
    refreshTokenCache_.remove(name);
    co_await storage_->remove(name);
}

QCoro::Task<void> TokenStorage::deleteConnection(QString key) {
    // The suffix is taken once, so a change of mode between the awaits cannot mix entries of both
    // modes.
    const QString suffix = ext();
    ++changes_;
    accessTokenCache_.remove(key + suffix);
    refreshTokenCache_.remove(key + suffix);
    for (const char* part : {"", kAccessTokenSuffix, kExpirySuffix, kPasswordSuffix,
                             kUsernameSuffix, kClientSecretSuffix})
        co_await storage_->remove(key + QLatin1String(part) + suffix);
}

QCoro::Task<void> TokenStorage::clearAll() {
    logger().d(QStringLiteral("------Clear all-------"));
    ++changes_;
    // keys() returns a list of its own, which lets deleteId remove from the hash during the loop.
    for (const QString& key : accessTokenCache_.keys()) co_await deleteId(key);
    for (const QString& key : refreshTokenCache_.keys()) co_await deleteId(key);
    // The store's own list also holds names that the caches do not know, such as those of
    // passwords.
    co_await storage_->deleteAll();
}

}  // namespace corvanta
