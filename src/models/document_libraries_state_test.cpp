/*
 * Exercises the registry state and its records with hand-built values and stored JSON. Small
 * builders produce connections, libraries and one complete stored document; the JSON tests change
 * that document, read it, and write it again, while the view tests fill a state directly and query
 * it. No state is shared between tests: each builds its own, and some go on changing it step by
 * step, so the order of statements inside a test matters. Much of the checking concerns absent
 * values and whether ids are compared exactly or ignoring case.
 */
#include "models/document_libraries_state.h"

#include <gtest/gtest.h>

#include "models/library_selection_item.h"
#include "models/not_found_error.h"
#include "models/share_point_tenant.h"

using namespace corvanta;

namespace {

// Builds a connection whose display name derives from its id: "A" gives "Name of A". A null `key`
// leaves the field empty rather than holding an empty text, which the icon and kind name checks
// rely on.
TenantInfo connection(const char* id, const char* key, std::optional<bool> primary = std::nullopt) {
    TenantInfo t;
    t.tenantId = id;
    t.displayName = QString("Name of ") + id;
    t.login = "user@test";
    t.isPrimary = primary;
    if (key) t.key = key;
    return t;
}

// A null `tenantId` yields a library assigned to no connection. Names derive from the ids, so
// library("L1", "a", "S9") is called "Lib L1" in "Site S9", the parts expected in the description
// check.
DocumentLibraryInfo library(const char* id, const char* tenantId, const char* siteId = "site") {
    DocumentLibraryInfo d;
    d.lib.id = id;
    d.lib.webUrl = "https://host.test/lib";
    d.lib.name = QString("Lib ") + id;
    d.site.id = siteId;
    d.site.webUrl = "";
    d.site.displayName = QString("Site ") + siteId;
    if (tenantId) d.tenantId = tenantId;
    return d;
}

// Carries a "secret" entry on purpose, so that the reading tests can prove it does not survive.
// Several optional keys, such as "clientSecret", are left out and must not prevent reading.
json authConfigJson() {
    return json{{"key", "dorvik"},
                {"authType", "basic"},
                {"authorizationEndpoint", ""},
                {"tokenEndpoint", ""},
                {"clientId", ""},
                {"scope", json::array()},
                {"userDisplayNameTokenProperty", ""},
                {"userIdTokenPropertyName", ""},
                {"iconPath", "assets/images/provider_icons/dorvik.png"},
                {"host", "store.test"},
                {"secret", "left-over-secret"},
                {"friendlyName", "Individual Storage"}};
}

// The complete stored form, from which the cases below each derive one variation. It is built anew
// on each call, so a changed copy cannot influence the next case.
json currentStateJson() {
    json lib = {{"lib",
                 {{"id", "L1"},
                  {"webUrl", "https://a.test/l1"},
                  {"name", "Documents"},
                  {"description", nullptr},
                  {"isGlobalLibrary", false},
                  {"rootId", "root-7"}}},
                {"site",
                 {{"id", "S1"},
                  {"webUrl", ""},
                  {"displayName", "Team"},
                  {"description", "d"},
                  {"jsonObj", {{"raw", json::array({1, 2, {{"deep", true}}})}}}}},
                {"tenantId", "Store.Test"}};
    // The tenant id is spelled "Store.Test" here and "store.test" in the selected workspace below;
    // reading has to accept both spellings as they stand.
    json tenant = {{"tenantId", "Store.Test"},
                   {"displayName", "Store"},
                   {"login", "me"},
                   {"isPrimary", true},
                   {"key", "dorvik"},
                   {"customName", "Mine"},
                   {"authConfig", authConfigJson()},
                   {"tenantPrefix", nullptr}};
    return json{{"myLibraries", json::array({lib})},
                {"connections", json::array({tenant})},
                {"lastCheck", "2026-12-01T09:30:00.250"},
                {"selectedWorkspaceId", "store.test"},
                {"lastSelectedWorkspaceId", nullptr},
                {"deviceId", "pc1.corp.test"},
                {"appMode", "sharing"}};
}

}  // namespace

// Each case alters the complete document in one respect and states whether it can still be read.
// What can be read must also survive a write and a second read unchanged.
TEST(DocumentLibrariesStateJson, ReadsStoredFormsOrFails) {
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        bool readable;
    };
    // Missing optional keys and a null connection list are accepted. A missing required key, a
    // wrong kind of value or an unknown name fails the whole read, even deep inside one
    // connection, so a damaged entry is not silently dropped.
    const Case cases[] = {
        {"current form", [](json&) {}, true},
        {"older form without the later keys",
         [](json& j) {
             for (const char* k : {"appMode", "deviceId", "lastSelectedWorkspaceId", "lastCheck"})
                 j.erase(k);
             // The reference is needed: with a plain `auto` the keys would be erased from a copy
             // and the case would test the unchanged document.
             auto& t = j["connections"][0];
             for (const char* k : {"isPrimary", "key", "customName", "authConfig", "tenantPrefix"})
                 t.erase(k);
             auto& l = j["myLibraries"][0];
             l.erase("tenantId");
             l["lib"].erase("rootId");
             l["lib"].erase("isGlobalLibrary");
             l["site"].erase("jsonObj");
         },
         true},
        {"no connection list", [](json& j) { j["connections"] = nullptr; }, true},
        {"myLibraries missing", [](json& j) { j.erase("myLibraries"); }, false},
        {"myLibraries not a list", [](json& j) { j["myLibraries"] = json::object(); }, false},
        {"connections not a list", [](json& j) { j["connections"] = "x"; }, false},
        {"lastCheck not a date", [](json& j) { j["lastCheck"] = "yesterday"; }, false},
        {"lastCheck a number", [](json& j) { j["lastCheck"] = 17; }, false},
        {"unknown app mode", [](json& j) { j["appMode"] = "guest"; }, false},
        {"connection without login", [](json& j) { j["connections"][0].erase("login"); }, false},
        {"primary flag as text", [](json& j) { j["connections"][0]["isPrimary"] = "yes"; }, false},
        {"library without site", [](json& j) { j["myLibraries"][0].erase("site"); }, false},
        {"library id a number", [](json& j) { j["myLibraries"][0]["lib"]["id"] = 5; }, false},
        {"broken sign-in configuration",
         [](json& j) { j["connections"][0]["authConfig"]["authType"] = "saml"; }, false},
        {"not an object", [](json& j) { j = json::array(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh document per case keeps the changes from piling up.
        json j = currentStateJson();
        c.change(j);
        if (!c.readable) {
            // Accepts whatever exception type is thrown, because the failures arise in different
            // layers of the reading.
            EXPECT_ANY_THROW(DocumentLibrariesState::fromJson(j));
            continue;
        }
        const auto state = DocumentLibrariesState::fromJson(j);
        // Compares two states rather than two JSON texts, since the older form lacks keys that the
        // written form adds.
        EXPECT_EQ(DocumentLibrariesState::fromJson(state.toJson()), state);
        const json written = state.toJson();
        // Absent values are written as null instead of being left out, so the counts hold for the
        // older form too: seven keys for the state, eight for a connection, six for a library and
        // five for a site.
        EXPECT_EQ(written.size(), 7u);
        // In the null connection list case there is no first entry to index.
        if (state.connections) {
            EXPECT_EQ(written["connections"][0].size(), 8u);
        }
        EXPECT_EQ(written["myLibraries"][0]["lib"].size(), 6u);
        EXPECT_EQ(written["myLibraries"][0]["site"].size(), 5u);
        // Searches the whole written text, so a leak would be noticed under whichever key it
        // appeared.
        EXPECT_EQ(written.dump().find("left-over-secret"), std::string::npos);
    }
}

// Complements the round trip above, which would also pass if a field were lost consistently on
// reading; here the values read are compared with the stored ones.
TEST(DocumentLibrariesStateJson, CurrentFormReadsEveryField) {
    const auto state = DocumentLibrariesState::fromJson(currentStateJson());
    // Stops the test on a wrong size, because the next line takes the first element.
    ASSERT_EQ(state.connectionList().size(), 1u);
    const TenantInfo& t = state.connectionList()[0];
    EXPECT_EQ(t.customName, "Mine");
    ASSERT_TRUE(t.authConfig);
    EXPECT_EQ(t.authConfig->authType, AuthType::basic);
    EXPECT_EQ(t.authConfig->host, "store.test");
    EXPECT_FALSE(t.authConfig->secret) << "a stored secret is dropped on reading";
    EXPECT_EQ(state.myLibraries[0].lib.rootId, "root-7");
    // Reaches into the nested raw object to show that its inner structure is kept as well as its
    // top-level keys.
    EXPECT_EQ(state.myLibraries[0].site.jsonObj["raw"][2]["deep"], true);
    EXPECT_EQ(state.appMode, AppMode::sharing);
    // The stored text has no zone suffix, so it counts as local time.
    EXPECT_EQ(state.lastCheck->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(state.lastCheck->time(), QTime(9, 30, 0, 250));

    // A local time is written as local time and reads back as the same local time.
    DocumentLibrariesState s;
    // Single-digit seconds and milliseconds test the padding: 1 s and 5 ms must come out as
    // "01.005".
    s.lastCheck = QDateTime(QDate(2026, 7, 1), QTime(23, 59, 1, 5), Qt::LocalTime);
    const json written = s.toJson();
    EXPECT_EQ(written["lastCheck"], "2026-07-01T23:59:01.005");
    EXPECT_EQ(DocumentLibrariesState::fromJson(written).lastCheck, s.lastCheck);
    // `appMode` was never set, so it is written as null, and `mode()` supplies normal after
    // reading.
    EXPECT_EQ(DocumentLibrariesState::fromJson(written).mode(), AppMode::normal);
}

TEST(DocumentLibraryRecords, EqualityCoversTheRawSiteObjectAndEveryOtherRecord) {
    DocumentLibraryInfo a = library("L1", "t");
    DocumentLibraryInfo b = a;
    // The two raw objects differ just in the last array element, 2 against 3, so a comparison that
    // skipped the raw object would wrongly find the libraries equal.
    a.site.jsonObj = json{{"x", json::array({1, 2})}};
    b.site.jsonObj = json{{"x", json::array({1, 3})}};
    EXPECT_NE(a, b);
    b.site.jsonObj = json{{"x", json::array({1, 2})}};
    EXPECT_EQ(a, b);
    // Equal libraries must hash equally, or look-ups in hashed containers would miss them.
    EXPECT_EQ(qHash(a), qHash(b));

    const SharePointTenant guest{"tid", "Guest Org", "guest.test", std::nullopt};
    EXPECT_EQ(SharePointTenant::fromJson(guest.toJson()), guest);
    EXPECT_THROW(SharePointTenant::fromJson(json{{"tenantId", "x"}, {"displayName", "y"}}),
                 std::exception);

    const TenantLibraryInfo whole{true, "t", std::nullopt};
    EXPECT_EQ(whole.toString(),
              "TenantLibraryInfo(isTenantItem: true, tenantId: t, docLibId: null)");

    // The connection's login is the folder path and becomes the library id, while its tenant id
    // serves both as site id and as the library's link back to the connection.
    const auto icloud = DocumentLibraryInfo::createICloud(
        TenantInfo{"iCloud/pc1", "iCloud", "/Users/me/iCloud", false, "iCloud", {}, {}, "iCloud"});
    EXPECT_EQ(icloud.lib.id, "/Users/me/iCloud");
    EXPECT_EQ(icloud.lib.name, "My Drive");
    EXPECT_EQ(icloud.site.id, "iCloud/pc1");
    EXPECT_EQ(icloud.site.displayName, "iCloud");
    EXPECT_EQ(icloud.tenantId, "iCloud/pc1");
}

// Compares complete texts, so a renamed, added or reordered key shows up here, unlike in the
// round-trip test, which ignores order.
TEST(DocumentLibraryRecords, JsonFormsWriteTheirKeysInTheirFixedOrder) {
    TenantInfo t = connection("T1", "dorvik", true);
    t.customName = "Mine";
    BaseAuthConfig config;
    config.key = "dorvik";
    config.clientId = "cid";
    config.scope = {"openid"};
    // Set in memory but expected as null in the text below: the key is still written, its value is
    // not.
    config.clientSecret = "in-memory-secret";
    config.host = "store.test";
    t.authConfig = config;
    EXPECT_EQ(
        t.toJson().dump(),
        R"({"tenantId":"T1","displayName":"Name of T1","login":"user@test","isPrimary":true,)"
        R"("key":"dorvik","customName":"Mine","authConfig":{"key":"dorvik","authType":"oauth2",)"
        R"("authorizationEndpoint":"","tokenEndpoint":"","clientId":"cid","scope":["openid"],)"
        R"("userDisplayNameTokenProperty":"","userIdTokenPropertyName":"","iconPath":"",)"
        R"("clientSecret":null,"isSingleLibrary":null,"secret":null,"host":"store.test",)"
        R"("isIdTokenSupported":null,"friendlyName":null,"signInImage":null,)"
        R"("signInProvider":null,"isAiConnection":null},"tenantPrefix":null})");

    DocumentLibraryInfo lib = library("L1", "T1");
    // The raw object is a plain `json`, which sorts its keys, so "b", "a" comes out as "a", "b"
    // although the surrounding record keeps its declared order.
    lib.site.jsonObj = json{{"b", 1}, {"a", 2}};
    EXPECT_EQ(lib.toJson().dump(),
              R"({"lib":{"id":"L1","webUrl":"https://host.test/lib","name":"Lib L1",)"
              R"("description":null,"isGlobalLibrary":null,"rootId":null},)"
              R"("site":{"id":"site","webUrl":"","displayName":"Site site","description":null,)"
              R"("jsonObj":{"a":2,"b":1}},"tenantId":"T1"})");

    DocumentLibrariesState s;
    s.myLibraries = {};
    // No list at all is written as null, distinct from the empty list that a default state holds.
    s.connections.reset();
    s.appMode = AppMode::normal;
    EXPECT_EQ(s.toJson().dump(),
              R"({"myLibraries":[],"connections":null,"lastCheck":null,"selectedWorkspaceId":null,)"
              R"("lastSelectedWorkspaceId":null,"deviceId":null,"appMode":"normal"})");

    EXPECT_EQ((LibrarySelectionItem{"t", "lib", "", "Title", std::nullopt}.toJson().dump()),
              R"({"tenantId":"t","id1":"lib","id2":"","title":"Title","info":null})");
    EXPECT_EQ((TenantLibraryInfo{true, "t", std::nullopt}.toJson().dump()),
              R"({"isTenantItem":true,"tenantId":"t","docLibId":null})");
    EXPECT_EQ((SharePointTenant{"tid", "Guest Org", "guest.test", "me@guest.test"}.toJson().dump()),
              R"({"tenantId":"tid","displayName":"Guest Org","defaultDomain":"guest.test",)"
              R"("upn":"me@guest.test"})");
}

// Icon and kind name fall back separately: a missing or unknown key gives the dorvik icon but the
// name "SharePoint". A friendly name replaces the kind name and leaves the icon to the
// connection's key.
TEST(TenantInfoDerived, IconAndKindName) {
    struct Case {
        const char* key;
        bool withFriendlyName;
        const char* icon;
        const char* kindName;
    };
    const Case cases[] = {
        {"SP", false, "assets/images/provider_icons/share_point.png", "SharePoint"},
        {"dorvik", false, "assets/images/provider_icons/dorvik.png", "Corvanta individual Storage"},
        {"local", false, "assets/images/provider_icons/computer.png", "Lokale Verbindung"},
        {"iCloud", false, "assets/images/provider_icons/icloud.png", "iCloud"},
        {nullptr, false, "assets/images/provider_icons/dorvik.png", "SharePoint"},
        {"GDRIVE", false, "assets/images/provider_icons/dorvik.png", "SharePoint"},
        {"local", true, "assets/images/provider_icons/computer.png", "Own Name"},
    };
    for (const auto& c : cases) {
        // A null key gets a readable label here, as a null pointer is no usable text for the
        // trace.
        SCOPED_TRACE(c.key ? c.key : "no key");
        TenantInfo t = connection("id", c.key);
        if (c.withFriendlyName) {
            BaseAuthConfig own;
            own.key = "own";
            own.friendlyName = "Own Name";
            t.authConfig = own;
        }
        EXPECT_EQ(t.iconPath(), c.icon);
        EXPECT_EQ(t.connectionTypeDisplayName(), c.kindName);
    }
    TenantInfo single = connection("g", "GDRIVE");
    EXPECT_FALSE(single.isSingleLibrary()) << "without a stored configuration";
    single.authConfig = BaseAuthConfig{};
    single.authConfig->isSingleLibrary = true;
    EXPECT_TRUE(single.isSingleLibrary());
}

// Starts without a device id and sets it midway, so the same list of six connections is judged in
// both situations.
TEST(DocumentLibrariesStateViews, ShownConnectionsSelectionAndCaseRules) {
    DocumentLibrariesState s;
    TenantInfo icloudHere = connection("iCloud/pc1", "iCloud");
    icloudHere.tenantPrefix = "iCloud";
    TenantInfo prefixedLocal = connection("x/pc1", "local");
    prefixedLocal.tenantPrefix = "x";
    s.connections = std::vector<TenantInfo>{connection("Cloud-A", "SP"),
                                            connection("pc2", "local"),
                                            connection("pc1", "local"),
                                            icloudHere,
                                            prefixedLocal,
                                            connection("dorvik.test", "dorvik")};
    // The two left are "Cloud-A" and "dorvik.test".
    EXPECT_EQ(s.connectionsFiltered().size(), 2u) << "no device id: no local connection shown";
    s.deviceId = "pc1";
    std::vector<QString> shown;
    for (const auto& t : s.connectionsFiltered()) shown.push_back(t.tenantId);
    // The original order is kept. "pc2" belongs to another device, "x/pc1" matches through its
    // prefix, and the iCloud connection stays out although its id also ends in this device's id.
    EXPECT_EQ(shown, (std::vector<QString>{"Cloud-A", "pc1", "x/pc1", "dorvik.test"}));
    EXPECT_EQ(s.cloudConnections().size(), 2u);

    s.selectedWorkspaceId = "cloud-a";
    ASSERT_TRUE(s.selectedConnection());
    EXPECT_EQ(s.selectedConnection()->tenantId, "Cloud-A");
    EXPECT_FALSE(s.lastSelectedConnection());

    // The spelling "CLOUD-a" differs from "Cloud-A" by case alone, which separates the exact
    // look-up from the tolerant one.
    const DocumentLibraryInfo mixed = library("L", "CLOUD-a");
    EXPECT_FALSE(s.tryTenantOf(mixed)) << "exact comparison";
    EXPECT_EQ(s.tenantOf(mixed).tenantId, "Cloud-A") << "ignoring case";
    EXPECT_THROW(s.tenantOf(library("L", "nobody")), NotFoundError);

    s.myLibraries = {mixed, library("L2", "Cloud-A"), library("L3", "pc1"), library("L4", nullptr)};
    // Just "L2" remains: "L" fails the exact comparison of tenant ids, "L3" is on a local
    // connection and "L4" has no tenant id.
    ASSERT_EQ(s.cloudLibraries().size(), 1u);
    EXPECT_EQ(s.cloudLibraries()[0].lib.id, "L2");
}

TEST(DocumentLibrariesStateViews, PrimaryAndLookUps) {
    DocumentLibrariesState s;
    // A default state has an empty list, so there is no primary connection, and asking for one by
    // an empty id throws.
    EXPECT_FALSE(s.getPrimaryTenant());
    EXPECT_THROW(s.getTenantById(""), NotFoundError);
    // A missing list must behave like an empty one and end in the same exception.
    s.connections.reset();
    EXPECT_THROW(s.getTenantById("a"), NotFoundError);

    s.connections = std::vector<TenantInfo>{connection("pc1", "local", true), connection("A", "SP"),
                                            connection("B", "dorvik", true), connection("C", "SP")};
    // "pc1" comes first and is marked primary but is local, and "A" is cloud but unmarked, so the
    // choice falls on "B".
    EXPECT_EQ(s.getPrimaryTenant()->tenantId, "B") << "a local connection never counts as primary";
    EXPECT_EQ(s.getTenantById("").tenantId, "B");
    EXPECT_EQ(s.getTenantById("c").tenantId, "C");
    std::vector<QString> others;
    for (const auto& t : s.getOtherTenants()) others.push_back(t.tenantId);
    // Neither the primary connection "B" nor the local "pc1" is among the others.
    EXPECT_EQ(others, (std::vector<QString>{"A", "C"}));

    // Stands for the whole of connection "A" and is the fallback when a library id is unknown.
    DocumentLibraryInfo global = library("A_ALL_", "A");
    global.lib.isGlobalLibrary = true;
    // A folder of the local disk is its own site, both named by its path: it is named once.
    DocumentLibraryInfo disk = library("/", "pc1", "/");
    disk.lib.name = disk.site.displayName = "/";
    s.myLibraries = {library("L1", "a", "S9"), global, disk};
    // A cloud library is described by site and library name, a local one by its library name
    // alone.
    EXPECT_EQ(s.getLibraryDescription("L1"), "Site S9 | Lib L1");
    EXPECT_EQ(s.getLibraryDescription("/"), "/");
    EXPECT_FALSE(s.getLibraryDescription("l1")) << "library ids compare exactly";
    // The library stores "a", yet the answer is "A": the id comes from the connection found, in
    // its own spelling.
    EXPECT_EQ(s.getTenantForDrive("L1"), "A");
    EXPECT_THROW(s.getTenantForDrive("missing"), NotFoundError);
    // With an unknown library the tenant id given as second argument decides, and it must match
    // exactly: "C" is found, "c" is not.
    EXPECT_EQ(s.getTenantInfoForDrive("missing", "C").tenantId, "C");
    EXPECT_THROW(s.getTenantInfoForDrive("missing", "c"), NotFoundError);
    // Falls back to the global library of connection "A"; "C" has none, so the next call throws.
    EXPECT_EQ(s.getLibraryWithTenant("missing", "A").lib.id, "A_ALL_");
    EXPECT_THROW(s.getLibraryWithTenant("missing", "C"), NotFoundError);
}
