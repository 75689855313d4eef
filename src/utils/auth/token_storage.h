#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "utils/auth/secure_storage.h"

namespace corvanta {

// Tokens, expiry and basic credentials of every connection in the secure store. The connection
// key K is "auth_" followed by the connection id; access and refresh tokens are answered from
// memory after their first read.
class TokenStorage {
public:
    // `sharingMode` tells, at every call, whether the program runs in sharing mode; every entry
    // name and cache key then ends with "_sharing". Without it the mode is normal.
    explicit TokenStorage(std::function<bool()> sharingMode = {},
                          std::unique_ptr<SecureStorage> storage = nullptr);

    QCoro::Task<std::optional<QString>> getToken(QString key);
    QCoro::Task<std::optional<QString>> getRefreshToken(QString key);
    // Makes the first save quicker by reading what it needs of the store beforehand.
    QCoro::Task<void> prepareSaves();
    QCoro::Task<std::optional<QString>> getPassword(QString key);
    QCoro::Task<std::optional<QString>> getUsername(QString key);
    // The client secret a connection's server registered for this program (DRACOON); kept here
    // beside the tokens because the connection record and the workspace must not hold it.
    QCoro::Task<std::optional<QString>> getClientSecret(QString key);
    QCoro::Task<void> saveClientSecret(QString key, QString secret);

    QCoro::Task<void> saveToken(QString key, QString token);
    // An absent token fails with "Cannot be null".
    QCoro::Task<void> saveRefreshToken(QString key, std::optional<QString> token);
    QCoro::Task<void> savePassword(QString key, QString password);
    QCoro::Task<void> saveUsername(QString key, QString username);
    QCoro::Task<void> saveExpiryDateTime(QDateTime expiry, QString key);

    // Removes one entry by its full name from both caches and the store.
    QCoro::Task<void> deleteId(QString name);
    // Removes every entry of one connection key (all suffixes, current mode) and its cached
    // tokens.
    QCoro::Task<void> deleteConnection(QString key);
    // Empties the caches and the program's whole secure store, both modes included.
    QCoro::Task<void> clearAll();

    // "_sharing" in sharing mode, else empty.
    QString ext() const;
    // The expiry text: "yyyy-MM-dd HH:mm:ss.zzz", microseconds only when not zero, "Z" for UTC.
    static QString expiryText(const QDateTime& expiry);

    static constexpr const char* kAccessTokenSuffix = "_acess_token";
    static constexpr const char* kExpirySuffix = "_expiry";
    static constexpr const char* kPasswordSuffix = "_password";
    static constexpr const char* kUsernameSuffix = "_username";
    static constexpr const char* kClientSecretSuffix = "_client_secret";

private:
    std::function<bool()> sharingMode_;
    std::unique_ptr<SecureStorage> storage_;
    QHash<QString, QString> accessTokenCache_;
    QHash<QString, QString> refreshTokenCache_;
    // Counts the changes of the caches' entries: a read that was under way while one happened
    // does not put what it read into memory, where it would hide the newer value or bring back
    // a deleted one.
    quint64 changes_ = 0;
};

}  // namespace corvanta
