#pragma once

namespace corvanta {

class ServiceRegistry;

// Registers the one QuickSetupCubit and makes it a listener of the URL scheme in the same step.
// Needs the URL-scheme component and the connection registry to be registered first.
void registerQuickSetup(ServiceRegistry& registry);

}  // namespace corvanta
