/*
 * Describes the sign-in record once, as a table that ties each JSON key to its member, and takes
 * the JSON form, the diagnostic text and the hash from that table. A member added to the struct
 * needs an entry here as well; without one, operator== would compare it while the text, the hash
 * and the stored form would miss it.
 */
#include "utils/auth/base_auth_config.h"

#include "utils/record_fields.h"

namespace corvanta {
namespace {

using namespace fields;

// The type name shows up only in diagnostic text, as "AuthType.oauth2"; JSON holds the bare
// "oauth2".
constexpr EnumTable<AuthType, 2> kAuthTypes{
    "AuthType", {{{AuthType::basic, "basic"}, {AuthType::oauth2, "oauth2"}}}};

// Older records carry client secrets: they are checked for shape but not kept.
constexpr auto kBaseAuthConfigFields =
    table("BaseAuthConfig", field("key", &BaseAuthConfig::key),
          field<ByName<kAuthTypes>>("authType", &BaseAuthConfig::authType),
          field("authorizationEndpoint", &BaseAuthConfig::authorizationEndpoint),
          field("tokenEndpoint", &BaseAuthConfig::tokenEndpoint),
          field("clientId", &BaseAuthConfig::clientId), field("scope", &BaseAuthConfig::scope),
          field("userDisplayNameTokenProperty", &BaseAuthConfig::userDisplayNameTokenProperty),
          field("userIdTokenPropertyName", &BaseAuthConfig::userIdTokenPropertyName),
          field("iconPath", &BaseAuthConfig::iconPath),
          field("clientSecret", &BaseAuthConfig::clientSecret, optional | secret),
          field("isSingleLibrary", &BaseAuthConfig::isSingleLibrary, optional),
          field("secret", &BaseAuthConfig::secret, optional | secret),
          field("host", &BaseAuthConfig::host, optional),
          field("isIdTokenSupported", &BaseAuthConfig::isIdTokenSupported, optional),
          field("friendlyName", &BaseAuthConfig::friendlyName, optional),
          field("signInImage", &BaseAuthConfig::signInImage, optional),
          field("signInProvider", &BaseAuthConfig::signInProvider, optional),
          field("isAiConnection", &BaseAuthConfig::isAiConnection, optional));

}  // namespace

QString authTypeName(AuthType type) {
    return QString::fromLatin1(kAuthTypes.nameOf(type));
}

AuthType authTypeFromName(const QString& name) {
    // Only a start value: the read replaces it or throws, so an unknown name never comes back as
    // oauth2. The name is wrapped as JSON because the table's reader works on JSON values.
    AuthType type = AuthType::oauth2;
    ByName<kAuthTypes>::read(json(name.toStdString()), type);
    return type;
}

QString BaseAuthConfig::toString() const {
    return describe(kBaseAuthConfigFields, *this);
}

json BaseAuthConfig::toJson() const {
    // Converts implicitly through the JSON functions that the record macro below ties to the
    // table.
    return *this;
}

BaseAuthConfig BaseAuthConfig::fromJson(const json& j) {
    return j.get<BaseAuthConfig>();
}

CORVANTA_RECORD_JSON(BaseAuthConfig, kBaseAuthConfigFields)

std::size_t qHash(const BaseAuthConfig& c, std::size_t seed) {
    return hash(kBaseAuthConfigFields, c, seed);
}

}  // namespace corvanta
