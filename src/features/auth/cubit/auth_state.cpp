/*
 * Renders the credential state as text and converts it to JSON and back. One field table drives
 * both JSON directions, while the text forms are put together by hand and show a marker in place
 * of each token.
 */
#include "features/auth/cubit/auth_state.h"

#include "utils/record_fields.h"

namespace corvanta {
namespace {

using namespace fields;

// Writing and reading both walk this table, so a new member has to be entered here to survive a
// round trip.
constexpr auto kCredentialFields =
    table("CredentialInfo", field("accessToken", &CredentialInfo::accessToken, optional),
          field("refreshToken", &CredentialInfo::refreshToken, optional),
          field("tenantId", &CredentialInfo::tenantId),
          field("signInRequired", &CredentialInfo::signInRequired));

}  // namespace

QString CredentialInfo::toString() const {
    // The multi-argument arg() fills the places in one pass, so a tenant id that contains "%2" is
    // not substituted again.
    return QStringLiteral(
               "CredentialInfo(tenantId: %1, signInRequired: %2, accessToken: %3, "
               "refreshToken: %4)")
        .arg(tenantId, signInRequired ? QStringLiteral("true") : QStringLiteral("false"),
             accessToken ? QStringLiteral("<set>") : QStringLiteral("null"),
             refreshToken ? QStringLiteral("<set>") : QStringLiteral("null"));
}

json CredentialInfo::toJson() const {
    return tree<json>(kCredentialFields, *this);
}

CredentialInfo CredentialInfo::fromJson(const json& j) {
    return read<CredentialInfo>(kCredentialFields, j);
}

QString AuthState::toString() const {
    QStringList entries;
    // The map iterates in key order, so equal states give equal text.
    for (const auto& [id, info] : credentials) entries << info.toString();
    return QStringLiteral("AuthState(signedIn: %1, netWorkError: %2, credentials: [%3])")
        .arg(signedIn ? (*signedIn ? QStringLiteral("true") : QStringLiteral("false"))
                      : QStringLiteral("null"),
             netWorkError ? QStringLiteral("true") : QStringLiteral("false"),
             entries.join(QStringLiteral(", ")));
}

}  // namespace corvanta
