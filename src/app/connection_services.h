#pragma once

namespace corvanta {

// Hooks the connection registry and the backend client to the services they call: the
// repository factory, the backend's storage registration, and the backend client's view of the
// registered connection registry. Part of `configureDependencies`.
void registerConnectionServices();

}  // namespace corvanta
