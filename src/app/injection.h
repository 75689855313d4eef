#pragma once

namespace corvanta {

// Registers the application's long-lived services (rows c1 to c34 of the registry table) in
// table order. Used by start-up and by the workspace reset.
void configureDependencies();

}  // namespace corvanta
