/*
 * Checks the selection and ordering functions of the library dialogs on states and lists built in
 * memory. Each test fills its input in an order that differs from the expected one or mixes in
 * entries that must drop out, then compares ids, names or counts.
 */
#include <gtest/gtest.h>

#include "features/document_library/cubit/registry_test_doubles.h"
#include "features/document_library/utils/library_dialogs.h"

using namespace corvanta;
using namespace corvanta::test;

TEST(LibraryDialogs, OnlyRegisteredConnectionsThatNeedASignInAreListed) {
    DocumentLibrariesState state;
    state.connections = std::vector<TenantInfo>{tenant(QStringLiteral("a"), QStringLiteral("SP")),
                                                tenant(QStringLiteral("B"), QStringLiteral("SP")),
                                                tenant(QStringLiteral("c"), QStringLiteral("SP"))};
    AuthState auth;
    auto credential = [](const char* id, bool required) {
        CredentialInfo c;
        c.tenantId = QString::fromLatin1(id);
        c.signInRequired = required;
        return c;
    };
    auth.credentials[QStringLiteral("a")] = credential("a", true);
    // Ids are compared exactly here: "b" is not the connection "B".
    auth.credentials[QStringLiteral("b")] = credential("b", true);
    auth.credentials[QStringLiteral("c")] = credential("c", false);
    // Requires a sign-in but has no connection in the state, so it must be left out.
    auth.credentials[QStringLiteral("gone")] = credential("gone", true);
    EXPECT_EQ(ids(requiredLogins(auth, state)), std::vector<QString>{"a"});
    // With the flag of the one listed credential cleared, nothing may remain: "b" and "gone" still
    // need a sign-in but match no connection.
    auth.credentials[QStringLiteral("a")].signInRequired = false;
    EXPECT_TRUE(requiredLogins(auth, state).empty());
}

TEST(LibraryDialogs, ConnectedLibrariesOfOneConnectionBySiteAndName) {
    DocumentLibrariesState state;
    // For connection "t" the lower-cased keys are "b x" for L1, "a z" for L3 and "a y" for L4,
    // hence the order L4, L3, L1. L2 belongs to another connection.
    state.myLibraries = {
        library(QStringLiteral("L1"), QStringLiteral("t"), QStringLiteral("b"),
                QStringLiteral("x")),
        library(QStringLiteral("L2"), QStringLiteral("other"), QStringLiteral("a")),
        library(QStringLiteral("L3"), QStringLiteral("t"), QStringLiteral("a"),
                QStringLiteral("Z")),
        library(QStringLiteral("L4"), QStringLiteral("t"), QStringLiteral("A"),
                QStringLiteral("y")),
    };
    EXPECT_EQ(libraryIds(librariesOfConnection(state, QStringLiteral("t"))),
              (std::vector<QString>{"L4@t", "L3@t", "L1@t"}));
}

TEST(LibraryDialogs, SiteSearchReadsNamesAndDescriptionsOfFiveThousandSites) {
    std::vector<SharePointSite> sites;
    for (int i = 0; i < 5000; ++i) {
        SharePointSite s = site(QString::number(i));
        // The names count down, from "Team 4999" at index 0 to "Team 0000" at the end, so the
        // result is right only if it was sorted. Padding to four digits makes text order equal
        // number order.
        s.displayName = QStringLiteral("Team %1").arg(4999 - i, 4, 10, QLatin1Char('0'));
        // Index 17 is named "Team 4982" (4999 - 17), the name expected for the query "finance".
        if (i == 17) s.description = QStringLiteral("Quarterly Finance reports");
        sites.push_back(s);
    }
    struct Row {
        const char* query;
        size_t count;
        const char* first;
    };
    // "TEAM 49" matches 4900 to 4999, which makes 100 sites, and also shows that case is ignored.
    for (const Row& row : {Row{"", 5000, "Team 0000"}, Row{"TEAM 49", 100, "Team 4900"},
                           Row{"finance", 1, "Team 4982"}, Row{"nothing", 0, nullptr}}) {
        SCOPED_TRACE(row.query);
        const auto shown = filterSites(sites, QString::fromLatin1(row.query));
        // Must be an ASSERT: it ends the test on a wrong count, before front() could be called on
        // an empty list.
        ASSERT_EQ(shown.size(), row.count);
        if (row.first) {
            EXPECT_EQ(shown.front().displayName, QString::fromLatin1(row.first));
        }
    }
    const std::vector<SharePointDocLibrary> libs{lib(QStringLiteral("1"), QStringLiteral("beta")),
                                                 lib(QStringLiteral("2"), QStringLiteral("Alpha")),
                                                 lib(QStringLiteral("3"), QStringLiteral("gamma"))};
    // All three names contain an "a", so this call checks the order, while "ET" below finds only
    // "beta".
    const auto shown = filterLibraries(libs, QStringLiteral("A"));
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].name, QStringLiteral("Alpha"));
    EXPECT_EQ(filterLibraries(libs, QStringLiteral("ET")).size(), 1u);
}
