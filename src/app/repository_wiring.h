#pragma once

#include "features/storage/repositories/repository_services.h"

namespace corvanta {

class AppSettingsCubit;
class BackendClient;
class Clock;
class HttpClientUtils;
class InAppNotificationUtils;

// What the program hands every repository: its clock, the hidden-entry setting of the app
// settings (read at every listing, so a changed setting applies to the next one), the
// notification of a failed re-upload of an edited local copy, and for Microsoft Graph drives the
// connections' clients, one client of pre-authorised addresses and the Graph root, and for local
// files the backend's preview service. Part of start-up's registration.
RepositoryServices repositoryServices(AppSettingsCubit& settings,
                                      InAppNotificationUtils& notifications,
                                      HttpClientUtils& clients, BackendClient& backend,
                                      Clock& clock);

}  // namespace corvanta
