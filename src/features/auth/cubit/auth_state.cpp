#include "features/auth/cubit/auth_state.h"

namespace corvanta {

QString CredentialInfo::toString() const {
    return QStringLiteral(
               "CredentialInfo(tenantId: %1, signInRequired: %2, accessToken: %3, "
               "refreshToken: %4)")
        .arg(tenantId, signInRequired ? QStringLiteral("true") : QStringLiteral("false"),
             accessToken ? QStringLiteral("<set>") : QStringLiteral("null"),
             refreshToken ? QStringLiteral("<set>") : QStringLiteral("null"));
}

json CredentialInfo::toJson() const {
    return json{{"accessToken", accessToken},
                {"refreshToken", refreshToken},
                {"tenantId", tenantId},
                {"signInRequired", signInRequired}};
}

CredentialInfo CredentialInfo::fromJson(const json& j) {
    CredentialInfo info;
    info.accessToken = jsonValue<std::optional<QString>>(j, "accessToken");
    info.refreshToken = jsonValue<std::optional<QString>>(j, "refreshToken");
    info.tenantId = j.at("tenantId").get<QString>();
    info.signInRequired = j.at("signInRequired").get<bool>();
    return info;
}

QString AuthState::toString() const {
    QStringList entries;
    for (const auto& [id, info] : credentials) entries << info.toString();
    return QStringLiteral("AuthState(signedIn: %1, netWorkError: %2, credentials: [%3])")
        .arg(signedIn ? (*signedIn ? QStringLiteral("true") : QStringLiteral("false"))
                      : QStringLiteral("null"),
             netWorkError ? QStringLiteral("true") : QStringLiteral("false"),
             entries.join(QStringLiteral(", ")));
}

}  // namespace corvanta
