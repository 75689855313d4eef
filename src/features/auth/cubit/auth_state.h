#pragma once

#include <QString>
#include <map>
#include <optional>

#include "utils/json.h"

namespace corvanta {

// The credential state of one connection. Its text form never shows a token or password.
struct CredentialInfo {
    // The stored access token; for a basic connection the stored password.
    std::optional<QString> accessToken;
    // Absent for basic connections.
    std::optional<QString> refreshToken;
    QString tenantId;
    bool signInRequired = false;

    bool operator==(const CredentialInfo&) const = default;
    QString toString() const;
    json toJson() const;
    static CredentialInfo fromJson(const json& j);
};

struct AuthState {
    // Absent until a check has decided.
    std::optional<bool> signedIn;
    bool netWorkError = false;
    std::map<QString, CredentialInfo> credentials;

    bool operator==(const AuthState&) const = default;
    QString toString() const;
};

}  // namespace corvanta
