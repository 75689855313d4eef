#pragma once

#include <QUrl>

#include "utils/auth/client/refreshing_interceptor.h"

namespace corvanta {

class TokenStorage;
struct TenantInfo;

// How a connection's token is kept and where it may go, by the connection's kind.
namespace ConnectionTokens {

// The connection signs in with a user name and password rather than a token.
bool isBasic(const TenantInfo& connection);

// The connection's `readToken`, `authorization` and `ownsAddress`: the stored token (or the
// basic credentials) of "auth_" + its id, sent as "Basic", "Zoho-oauthtoken" or "Bearer". The
// store lives as long as the hooks.
TokenRefreshHooks rules(TokenStorage& store, const TenantInfo& connection);

// The addresses that may receive a connection's token: its configured service host and the
// service addresses of its kind (the settings of each kind's service).
bool ownsAddress(const TenantInfo& connection, const QUrl& url);

}  // namespace ConnectionTokens

}  // namespace corvanta
