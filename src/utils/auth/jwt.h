#pragma once

#include <QString>

#include "utils/json.h"

namespace corvanta {

// The claims of a JSON Web Token (RFC 7519): its middle part, base64url-decoded with the
// padding restored, as a JSON object. Nothing is verified: the token came straight from the
// identity service over the token request. Throws std::invalid_argument for a token without
// exactly three parts or whose payload is no JSON object.
json readJwtClaims(const QString& token);

}  // namespace corvanta
