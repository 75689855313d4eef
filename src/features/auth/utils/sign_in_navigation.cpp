#include "features/auth/utils/sign_in_navigation.h"

#include <QHostAddress>

namespace corvanta {
namespace {

int portOf(const QUrl& address) {
    const QString scheme = address.scheme().toLower();
    return address.port(scheme == QLatin1String("https")  ? 443
                        : scheme == QLatin1String("http") ? 80
                                                          : -1);
}

QString normalPath(const QUrl& address) {
    const QString path = address.path(QUrl::FullyDecoded);
    return path.isEmpty() ? QStringLiteral("/") : path;
}

}  // namespace

bool isLoopbackHost(const QString& host) {
    const QString h = host.toLower();
    if (h == QLatin1String("localhost") || h.endsWith(QLatin1String(".localhost"))) return true;
    const QHostAddress ip(h);
    return !ip.isNull() && ip.isLoopback();
}

QString originOf(const QUrl& address) {
    if (!address.isValid() || address.host().isEmpty()) return {};
    return address.scheme().toLower() + QStringLiteral("://") + address.host().toLower() +
           QLatin1Char(':') + QString::number(portOf(address));
}

bool isRedirectAddress(const QUrl& address, const QUrl& redirect) {
    if (!address.isValid() || !redirect.isValid() || redirect.host().isEmpty()) return false;
    // User info would let "http://localhost:8080@evil.test" read as the loopback address.
    if (!address.userInfo().isEmpty()) return false;
    return originOf(address) == originOf(redirect) && normalPath(address) == normalPath(redirect);
}

SignInNavigationPolicy::SignInNavigationPolicy(QUrl redirect, const QList<QUrl>& identityAddresses)
    : redirect_(std::move(redirect)) {
    for (const QUrl& address : identityAddresses) {
        const QString origin = originOf(address);
        if (!origin.isEmpty() && !trusted_.contains(origin)) trusted_.append(origin);
    }
}

bool SignInNavigationPolicy::targetsRedirectOrigin(const QUrl& address) const {
    const QString origin = originOf(address);
    return !origin.isEmpty() && origin == originOf(redirect_);
}

SignInNavigation SignInNavigationPolicy::decide(const QUrl& address) const {
    if (isRedirectAddress(address, redirect_)) return SignInNavigation::redirect;
    if (targetsRedirectOrigin(address)) return SignInNavigation::block;
    const QString scheme = address.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return SignInNavigation::block;
    if (address.host().isEmpty()) return SignInNavigation::block;
    const bool trusted = trusted_.contains(originOf(address));
    if (scheme == QLatin1String("http") || isLoopbackHost(address.host()))
        return trusted ? SignInNavigation::allow : SignInNavigation::block;
    return SignInNavigation::allow;
}

}  // namespace corvanta
