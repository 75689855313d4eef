#pragma once

#include "features/setup/cubit/setup_cubit.h"
#include "features/setup/cubit/template_text.h"

namespace corvanta {

class ServiceRegistry;

// The wizard's hooks into the registered services: libraries, rights, sign-out and the backend.
// The screens add the confirmation and the navigation.
SetupServices setupServicesOf(ServiceRegistry& registry);
// The library's document types with what the user administers, for the count in the wizard.
QCoro::Task<ExistingTypesAnswer> existingTypesOf(ServiceRegistry& registry,
                                                 DocumentLibraryInfo library);

}  // namespace corvanta
