#pragma once

#include <QString>

namespace corvanta {

// A PKCE pair (RFC 7636, method "S256").
struct PkcePair {
    QString codeVerifier;   // base64url of 32 random bytes, no padding: 43 characters
    QString codeChallenge;  // base64url of the verifier's SHA-256 digest, no padding
};

// A new pair from the system's secure random generator at every call.
PkcePair generatePkceCodes();

// A new OAuth `state`: 32 secure random bytes as base64url, no padding.
QString generateOAuthState();

}  // namespace corvanta
