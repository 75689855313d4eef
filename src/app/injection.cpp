#include "app/injection.h"

#include "utils/service_registry.h"

namespace corvanta {

void configureDependencies() {
    // Rows c1 to c34 in table order. No constructor here looks up another service: look-ups
    // happen when the services are used.
}

}  // namespace corvanta
