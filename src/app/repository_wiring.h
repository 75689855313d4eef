#pragma once

#include "features/file_manager/repositories/repository_services.h"

namespace corvanta {

class AppSettingsCubit;
class Clock;
class InAppNotificationUtils;

// What the program hands every repository: its clock, the hidden-entry setting of the app
// settings (read at every listing, so a changed setting applies to the next one) and the
// notification of a failed re-upload of an edited local copy. Part of start-up's registration.
RepositoryServices repositoryServices(AppSettingsCubit& settings,
                                      InAppNotificationUtils& notifications, Clock& clock);

}  // namespace corvanta
