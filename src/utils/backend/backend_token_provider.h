#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>

namespace corvanta {

// What the backend's token link needs from sign-in, per connection id. The sign-in side
// implements it and registers it in the service registry as `BackendTokenProvider`.
class BackendTokenProvider : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~BackendTokenProvider() override;

    // The "Authorization" header value: "Bearer " + access token, or "Basic " + base64 of
    // user name ":" password for a basic sign-in; empty when no token is stored.
    virtual QCoro::Task<QString> authorization(const QString& tenantId) = 0;
    // True when the stored token is known to have expired; the link then refreshes before
    // sending.
    virtual bool tokenExpired(const QString& tenantId) = 0;
    // Renews the connection's token (after an expiry or a refusal by the backend); false when
    // no new token came, after which the sign-in state of the connection has been checked again.
    virtual QCoro::Task<bool> refreshToken(const QString& tenantId) = 0;

Q_SIGNALS:
    // The connection was signed in or out (another user may now own it): clients built with
    // its old headers must be dropped.
    void signInChanged(const QString& tenantId);
};

}  // namespace corvanta
