/*
 * Turns what a user typed as a code, a site name or a server into a checked host, or into an error
 * text to show. Text checks run first, so malformed input costs no request; what passes goes to
 * the backend look-ups or to a plain GET whose status decides. The HostChecks steps report through
 * HostCheckResult: the host is set only once the checks have passed, otherwise the error is
 * filled. dracoonConfigFor builds the sign-in configuration from such a host and its registration.
 */
#include "features/document_library/utils/host_checks.h"

#include <QUrl>

#include "features/auth/config/auth_configs.h"
#include "utils/auth/client/http_client.h"
#include "utils/backend/backend_client.h"
#include "utils/localization.h"
#include "utils/service_settings.h"

namespace corvanta {
namespace {

const char* const kDracoonHostError = "Code konnte keinem Host zugewiesen werden";

// The status of a GET without authorisation; none when the request failed.
QCoro::Task<int> probeStatus(QUrl url) {
    // The client is a local of the coroutine, so it stays alive while the request is awaited.
    HttpClient client;
    const HttpResponse response = co_await client.get(std::move(url));
    co_return response.status;
}

}  // namespace

QCoro::Task<std::optional<QString>> BackendHostLookups::getHostByCode(QString code) {
    co_return co_await backend_.getHostByCode(std::move(code));
}

QCoro::Task<std::optional<BackEndClientAppRegistration>>
BackendHostLookups::getClientAppRegistration(QString host) {
    co_return co_await backend_.getClientAppRegistration(std::move(host));
}

QCoro::Task<std::optional<QString>> registrationSecretOf(IHostLookups& lookups, QString host) {
    // Only a host is sent: the id of a DRACOON connection is its server's host.
    if (!isHostWithPort(host)) co_return std::nullopt;
    const auto registration = co_await lookups.getClientAppRegistration(host);
    if (!registration) co_return std::nullopt;
    co_return registration->secret;
}

BaseAuthConfig dracoonConfigFor(const QString& host,
                                const BackEndClientAppRegistration& registration) {
    BaseAuthConfig c = AuthConfigs::dracoon();
    c.clientId = registration.clientId;
    c.secret = registration.secret;
    // The configuration starts from the preset, so a value set there would otherwise stay beside
    // the registration's secret.
    c.clientSecret.reset();
    c.host = host;
    return c;
}

bool isDnsLabel(const QString& text) {
    // DNS allows 63 characters in a label. The empty test must come first, because front() and
    // back() need a character.
    if (text.isEmpty() || text.size() > 63) return false;
    if (text.front() == u'-' || text.back() == u'-') return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Compared as ASCII ranges, since QChar's own letter test would also accept letters such
        // as "ü".
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                        (u >= u'0' && u <= u'9') || u == u'-';
        if (!ok) return false;
    }
    return true;
}

bool isHostName(const QString& text) {
    if (text.isEmpty() || text.size() > 253) return false;
    // split() keeps empty parts, so "a..b" and "a." both yield an empty label and are refused.
    const QStringList labels = text.split(u'.');
    for (const QString& label : labels)
        if (!isDnsLabel(label)) return false;
    return true;
}

bool isHostWithPort(const QString& text) {
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0) return isHostName(text);
    const QString port = text.mid(colon + 1);
    // At most five digits keep toInt() in range, and refusing a leading zero rules out port 0.
    // "70000" passes here but fails the limit below; "a:1:2" gives the port "1:2", which fails the
    // digit test.
    if (port.isEmpty() || port.size() > 5 || port.front() == u'0') return false;
    for (const QChar c : port)
        if (c < u'0' || c > u'9') return false;
    return port.toInt() <= 65535 && isHostName(text.left(colon));
}

std::optional<QString> dracoonHostOf(const QString& input) {
    QString host = input;
    // The scheme must go before the single slashes: once those are removed, "https:" would no
    // longer match and would be read as a host name with a port. "Files.Example:8443/" becomes
    // "files.example:8443".
    host.remove(QStringLiteral("https://"));
    host.remove(u'/');
    host = host.toLower();
    // A server of its own may listen on a port of its own.
    if (!isHostWithPort(host)) return std::nullopt;
    return host;
}

QCoro::Task<HostCheckResult> HostChecks::individualStorage(QString code) {
    HostCheckResult result;
    // A malformed code and a code the backend doesn't know both leave the host empty and so share
    // one error.
    if (isDnsLabel(code)) result.host = co_await lookups_.getHostByCode(code);
    if (!result.host) result.error = corvanta::tr("connections.code_error");
    co_return result;
}

QCoro::Task<HostCheckResult> HostChecks::confluence(QString site) {
    HostCheckResult result;
    const QString domain =
        ServiceSettings::instance().value(QLatin1String(kAtlassianSiteDomainSetting));
    if (isDnsLabel(site) && !domain.isEmpty()) {
        const QString host = site + domain;
        try {
            // The joined name is checked again for its total length and for the domain from the
            // settings; the request is made only if that holds. An exception leaves the host
            // empty, which the error below covers.
            if (isHostName(host) && co_await probeStatus(QUrl(QStringLiteral("https://") + host,
                                                              QUrl::StrictMode)) == 200)
                result.host = host;
        } catch (const std::exception&) {
        }
    }
    if (!result.host) result.error = corvanta::tr("connections.code_error");
    co_return result;
}

QCoro::Task<HostCheckResult> HostChecks::dracoon(QString input) {
    HostCheckResult result;
    const auto host = dracoonHostOf(input);
    if (!host) {
        result.error = QString::fromUtf8(kDracoonHostError);
        co_return result;
    }
    try {
        const int status = co_await probeStatus(
            QUrl(QStringLiteral("https://") + *host + QStringLiteral("/api/v4/auth/ping"),
                 QUrl::StrictMode));
        if (status != 200) {
            result.error = QString::fromUtf8(kDracoonHostError);
            co_return result;
        }
        // Asked only after the ping answered 200. An exception from either request ends in the
        // handler below, which appends its text to the host error.
        result.registration = co_await lookups_.getClientAppRegistration(*host);
    } catch (const std::exception& e) {
        result.error = QString::fromUtf8(kDracoonHostError) + QStringLiteral(": ") +
                       QString::fromUtf8(e.what());
        co_return result;
    }
    if (!result.registration)
        result.error = QStringLiteral("Client App has not been registered for this host");
    else
        result.host = *host;
    co_return result;
}

}  // namespace corvanta
