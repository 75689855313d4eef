/*
 * Gives the abstract token provider's destructor its out-of-line definition.
 */
#include "utils/backend/backend_token_provider.h"

namespace corvanta {

BackendTokenProvider::~BackendTokenProvider() = default;

}  // namespace corvanta
