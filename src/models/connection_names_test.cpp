#include "models/connection_names.h"

#include <gtest/gtest.h>

namespace corvanta::test {
namespace {

TenantInfo connection(const char* id, const char* name, const char* service,
                      std::optional<QString> custom = std::nullopt) {
    TenantInfo t;
    t.tenantId = QString::fromLatin1(id);
    t.displayName = QString::fromLatin1(name);
    t.key = QStringLiteral("SP");
    BaseAuthConfig config;
    config.friendlyName = QString::fromLatin1(service);
    t.authConfig = config;
    t.customName = std::move(custom);
    return t;
}

// Two services of one account are told apart by their service's name; a name of its own, or a
// custom name, stays as it is.
TEST(ConnectionNames, RepeatedNamesCarryTheirServicesName) {
    const std::vector<TenantInfo> list{
        connection("t1", "Anna Berger", "Microsoft SharePoint"),
        connection("t2", "Anna Berger", "Microsoft OneDrive Business"),
        connection("t3", "Storage", "dorvik Individual Storage"),
        connection("t4", "anna berger", "Google Drive", QStringLiteral("Private")),
        connection("t5", "", "Local"),
    };
    const struct {
        std::size_t index;
        const char* shown;
    } cases[] = {
        {0, "Anna Berger (Microsoft SharePoint)"},
        {1, "Anna Berger (Microsoft OneDrive Business)"},
        {2, "Storage"},
        {3, "Private"},
        {4, "t5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(connectionListName(list[c.index], list), QString::fromLatin1(c.shown)) << c.shown;
    // Alone in its list a connection keeps its plain name.
    EXPECT_EQ(connectionListName(list[0], {list[0]}), "Anna Berger");
}

}  // namespace
}  // namespace corvanta::test
