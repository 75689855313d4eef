#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>

#include "utils/auth/base_auth_config.h"
#include "utils/backend/models/back_end_client_app_registration.h"

namespace corvanta {

// The setting with the domain appended to an Atlassian site name (".atlassian.net").
inline constexpr const char* kAtlassianSiteDomainSetting = "atlassian.siteDomain";

// The backend's look-ups the host steps ask.
class IHostLookups {
public:
    virtual ~IHostLookups() = default;
    virtual QCoro::Task<std::optional<QString>> getHostByCode(QString code) = 0;
    virtual QCoro::Task<std::optional<BackEndClientAppRegistration>> getClientAppRegistration(
        QString host) = 0;
};

class BackendClient;

// The look-ups as the backend answers them.
class BackendHostLookups : public IHostLookups {
public:
    explicit BackendHostLookups(BackendClient& backend) : backend_(backend) {}
    QCoro::Task<std::optional<QString>> getHostByCode(QString code) override;
    QCoro::Task<std::optional<BackEndClientAppRegistration>> getClientAppRegistration(
        QString host) override;

private:
    BackendClient& backend_;
};

// The client secret the backend holds for a DRACOON host; none when it has no registration.
QCoro::Task<std::optional<QString>> registrationSecretOf(IHostLookups& lookups, QString host);

// A host name: dot-separated labels of ASCII letters, digits and hyphens, none empty, none
// starting or ending with a hyphen. No scheme, port, path, user or blank.
bool isHostName(const QString& text);
// One label of a host name, as `isHostName` reads it.
bool isDnsLabel(const QString& text);
// A host name, optionally followed by ":" and a port from 1 to 65535.
bool isHostWithPort(const QString& text);
// The DRACOON host of what the user typed: every "https://" and "/" removed, lower-cased; none
// when the rest is no host name with an optional port.
std::optional<QString> dracoonHostOf(const QString& input);

// The DRACOON configuration of a checked host with its client registration (the registration's
// secret as `secret`, no `clientSecret`).
BaseAuthConfig dracoonConfigFor(const QString& host,
                                const BackEndClientAppRegistration& registration);

// What one check of a host step found: the host, the DRACOON client registration, or the error
// to show (already in the user's language).
struct HostCheckResult {
    std::optional<QString> host;
    std::optional<BackEndClientAppRegistration> registration;
    QString error;
};

// The checks of the three host steps. Input that is not a host name (or, for a site or code,
// one label) gets the step's error without any request.
class HostChecks {
public:
    explicit HostChecks(IHostLookups& lookups) : lookups_(lookups) {}
    QCoro::Task<HostCheckResult> individualStorage(QString code);
    // The site must answer 200 at "https://" + site + the Atlassian domain.
    QCoro::Task<HostCheckResult> confluence(QString site);
    // The host must answer 200 at "/api/v4/auth/ping" and have a client registration.
    QCoro::Task<HostCheckResult> dracoon(QString input);

private:
    IHostLookups& lookups_;
};

}  // namespace corvanta
