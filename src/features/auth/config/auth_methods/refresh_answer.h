#pragma once

#include "features/auth/config/auth_methods/auth_method.h"

namespace corvanta {

struct HttpResponse;

// The outcome of a token endpoint's answer to a refresh: 200 gives the answer's JSON object;
// a refusal (4xx) asks for a new sign-in, except 408 and 429, which only say that the service
// could not answer now and raise HttpTransportError like a network problem, as does every other
// status.
RefreshInfo refreshInfoOf(const HttpResponse& response);

}  // namespace corvanta
