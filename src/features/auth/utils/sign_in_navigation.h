#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace corvanta {

// True when `address` is the loopback redirect of a sign-in: same scheme, host (any case), port
// (the scheme's default when absent) and path ("" and "/" alike). A prefix of the text is not
// enough: "http://localhost:8080.evil.test/" must not pass for "http://localhost:8080".
bool isRedirectAddress(const QUrl& address, const QUrl& redirect);

// True for "localhost", names below ".localhost" and the loopback addresses.
bool isLoopbackHost(const QString& host);

// scheme://host:port, the port made explicit; empty for an address without host.
QString originOf(const QUrl& address);

// What the sign-in web view does with an address it is asked to open.
enum class SignInNavigation {
    allow,
    // The redirect of this sign-in: caught and handed to the code exchange, never loaded.
    redirect,
    block,
};

// Which addresses the embedded sign-in may open: https pages of any host; plain http and
// loopback hosts only for the identity service's own origins (a local or test installation);
// nothing at the redirect's origin, no files, no links of this program's own scheme.
class SignInNavigationPolicy {
public:
    SignInNavigationPolicy() = default;
    // `identityAddresses`: the configured endpoints of the identity service.
    SignInNavigationPolicy(QUrl redirect, const QList<QUrl>& identityAddresses);

    SignInNavigation decide(const QUrl& address) const;
    // True for any request (page, frame, picture, script) to the redirect's origin.
    bool targetsRedirectOrigin(const QUrl& address) const;
    const QUrl& redirect() const { return redirect_; }
    const QStringList& trustedOrigins() const { return trusted_; }

private:
    QUrl redirect_;
    QStringList trusted_;
};

}  // namespace corvanta
