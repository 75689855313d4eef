/*
 * Pins down the JSON form of the sign-in record, its read errors, its equality and its hash. The
 * tests start from two samples, a record with both secrets set and a JSON object with the required
 * keys only, and change copies of them. A new field in the record changes the counts of keys and
 * nulls expected here.
 */
#include "utils/auth/base_auth_config.h"

#include <gtest/gtest.h>

#include "utils/json_fields.h"

using namespace corvanta;

namespace {

// Some optional fields stay absent and two required texts stay empty, so the round trip covers
// those too. The flag isSingleLibrary is set to false on purpose: the last test tells it apart
// from an absent one.
BaseAuthConfig zohoLike() {
    BaseAuthConfig c;
    c.key = "zoho";
    c.authType = AuthType::oauth2;
    c.authorizationEndpoint = "https://accounts.test/oauth/v2/auth";
    c.tokenEndpoint = "https://accounts.test/oauth/v2/token";
    c.clientId = "1000.ABC";
    c.scope = {"ZohoCRM.modules.READ", "ZohoCRM.users.READ"};
    c.iconPath = "assets/images/provider_icons/zoho_crm.png";
    c.clientSecret = "a41e97c0";
    c.secret = "Hq3vTn8L";
    c.isSingleLibrary = false;
    c.host = "crm.test";
    c.friendlyName = "Zoho CRM";
    c.isAiConnection = true;
    return c;
}

// Holds exactly the nine required keys, so removing or mistyping one of them is enough to make
// reading fail.
json minimalJson() {
    return json{{"key", "SP"},
                {"authType", "oauth2"},
                {"authorizationEndpoint", "https://login.test/authorize"},
                {"tokenEndpoint", "https://login.test/token"},
                {"clientId", "client"},
                {"scope", json::array({"user.read", "offline_access"})},
                {"userDisplayNameTokenProperty", "name"},
                {"userIdTokenPropertyName", "upn"},
                {"iconPath", "assets/images/provider_icons/share_point.png"}};
}

}  // namespace

TEST(BaseAuthConfig, WritesEighteenKeysWithoutSecretsAndReadsBackWithoutThem) {
    const BaseAuthConfig config = zohoLike();
    const json written = config.toJson();
    // Nine required and nine optional keys: an absent optional is written as null, not left out.
    EXPECT_EQ(written.size(), 18u);
    EXPECT_TRUE(written.at("clientSecret").is_null());
    EXPECT_TRUE(written.at("secret").is_null());
    // Searches the whole text, so the secret would be found under any key.
    EXPECT_EQ(written.dump().find("a41e97c0"), std::string::npos);
    EXPECT_EQ(written.at("authType"), "oauth2");
    EXPECT_EQ(written.at("scope"), json::array({"ZohoCRM.modules.READ", "ZohoCRM.users.READ"}));

    // The round trip may lose the two secrets and nothing else.
    BaseAuthConfig expected = config;
    expected.clientSecret.reset();
    expected.secret.reset();
    EXPECT_EQ(BaseAuthConfig::fromJson(written), expected);
    EXPECT_FALSE(config.toString().contains("a41e97c0") || config.toString().contains("Hq3vTn8L"));
    EXPECT_TRUE(
        config.toString().startsWith("BaseAuthConfig(key: zoho, authType: AuthType.oauth2"));

    // A record stored by an earlier version still holds its secrets: they are not kept.
    json old = minimalJson();
    // Text is a valid shape for these keys, so reading succeeds and drops the values instead of
    // failing.
    old["clientSecret"] = "stored-secret";
    old["secret"] = "other-secret";
    const BaseAuthConfig read = BaseAuthConfig::fromJson(old);
    EXPECT_FALSE(read.clientSecret);
    EXPECT_FALSE(read.secret);
}

TEST(BaseAuthConfig, MinimalFormReadsWithOptionalsEmptyAndWritesNineNulls) {
    const BaseAuthConfig read = BaseAuthConfig::fromJson(minimalJson());
    EXPECT_EQ(read.key, "SP");
    EXPECT_EQ(read.scope, (QStringList{"user.read", "offline_access"}));
    EXPECT_FALSE(read.isAiConnection);
    EXPECT_FALSE(read.host);
    const json written = read.toJson();
    int nulls = 0;
    for (const auto& [key, value] : written.items()) nulls += value.is_null() ? 1 : 0;
    // One null for each optional key, as the minimal form sets none of them.
    EXPECT_EQ(nulls, 9);
    // Null reads back as absent, so the longer written form equals the short one it came from.
    EXPECT_EQ(BaseAuthConfig::fromJson(written), read);
}

TEST(BaseAuthConfig, UnreadableFormsFail) {
    struct Case {
        const char* name;
        std::function<void(json&)> change;
    };
    // Each entry breaks one thing. "AuthType.oauth2" is the spelling of the diagnostic text, which
    // reading does not accept.
    const Case cases[] = {
        {"required text missing", [](json& j) { j.erase("iconPath"); }},
        {"required text null", [](json& j) { j["clientId"] = nullptr; }},
        {"required text mistyped", [](json& j) { j["tokenEndpoint"] = 5; }},
        {"unknown auth type", [](json& j) { j["authType"] = "AuthType.oauth2"; }},
        {"scope not a list", [](json& j) { j["scope"] = "user.read"; }},
        {"scope element not text",
         [](json& j) {
             // The valid first element shows that the check goes past the start of the list.
             j["scope"] = json::array({"a", 1});
         }},
        {"optional flag mistyped", [](json& j) { j["isSingleLibrary"] = "true"; }},
        {"optional text mistyped", [](json& j) { j["host"] = json::array(); }},
    };
    for (const auto& c : cases) {
        // All cases fail at the same line, so the trace names the one at fault.
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps the changes from adding up.
        json j = minimalJson();
        c.change(j);
        EXPECT_THROW(BaseAuthConfig::fromJson(j), JsonFieldError);
    }
    // A top-level value that is not an object has to raise the same error type as a bad field.
    EXPECT_THROW(BaseAuthConfig::fromJson(json::array()), JsonFieldError);
}

TEST(BaseAuthConfig, EqualityAndHashFollowEveryFieldAndScopeOrder) {
    const BaseAuthConfig a = zohoLike();
    BaseAuthConfig reordered = a;
    std::swap(reordered.scope[0], reordered.scope[1]);
    EXPECT_NE(a, reordered);
    // Unequal records may share a hash in general; this holds for these fixed values and shows
    // that the order of scopes counts.
    EXPECT_NE(qHash(a), qHash(reordered));
    BaseAuthConfig otherSecret = a;
    otherSecret.secret = "different";
    // Secrets count for equality though JSON drops them, so a record holding secrets differs from
    // its own stored form.
    EXPECT_NE(a, otherSecret);
    BaseAuthConfig copy = a;
    EXPECT_EQ(a, copy);
    EXPECT_EQ(qHash(a), qHash(copy));
    BaseAuthConfig absentFlag = a;
    absentFlag.isSingleLibrary.reset();
    EXPECT_NE(a, absentFlag) << "an absent flag is not the same value as false";
}
