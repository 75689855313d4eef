// The first-connection link of the URL scheme: its grammar, its one-shot pulses, the start link
// read once, and the check for an existing connection.
#include "features/auth/cubit/quick_setup_cubit.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

using namespace corvanta;

// Each row pairs a link with the exact list of codes expected; an empty list means that the link
// is ignored.
TEST(QuickSetupLink, Grammar) {
    struct Case {
        const char* link;
        QStringList codes;
    };
    const Case cases[] = {
        {"corvanta://quicksetup_firstconnection?host=abc", {"abc"}},
        {"corvanta://quicksetup_firstconnection/?host=abc", {"abc"}},
        {"corvanta://quicksetup_firstconnection?host=a%20b", {"a b"}},
        {"corvanta://quicksetup_firstconnection/?host=a%20b", {"a b"}},
        // Everything after "host=" is the code, further parameters included.
        {"corvanta://quicksetup_firstconnection?host=abc&x=1", {"abc&x=1"}},
        // Recognised without regard to case, but then the split text does not occur.
        {"CORVANTA://QUICKSETUP_FIRSTCONNECTION?HOST=ABC",
         {"CORVANTA://QUICKSETUP_FIRSTCONNECTION?HOST=ABC"}},
        // The last occurrence counts.
        {"corvanta://quicksetup_firstconnection?host=corvanta://quicksetup_firstconnection?host=z",
         {"z"}},
        // Malformed escapes are dropped.
        {"corvanta://quicksetup_firstconnection?host=%zz", {}},
        {"corvanta://quicksetup_firstconnection?host=abc%", {}},
        {"corvanta://quicksetup_firstconnection?host=%ff", {}},
        {"corvanta://other?host=abc", {}},
        {"corvanta://quicksetup_firstconnection", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        // Names the link in a failure message, as all rows share one check.
        SCOPED_TRACE(c.link);
        EXPECT_EQ(quickSetupHostCodes(QString::fromUtf8(c.link)), c.codes);
    }
}

// Sends the start link and three later links through one cubit and counts what listeners see.
TEST(QuickSetupCubitTest, PulsesEachLinkAndReadsTheStartLinkOnce) {
    int startReads = 0;
    QuickSetupCubit::Services services;
    services.initialLink = [&]() -> QCoro::Task<std::optional<QString>> {
        // Counts how often the cubit asks for the start link, apart from how often it acts on it.
        ++startReads;
        co_return QStringLiteral("corvanta://quicksetup_firstconnection?host=start");
    };
    QuickSetupCubit cubit(services);
    QStringList pulses;
    QStringList states;
    QObject::connect(&cubit, &QuickSetupCubit::hostReceived,
                     [&](const QString& h) { pulses << h; });
    // Records the text at each change, so the short-lived states with a code are caught as well as
    // the resets.
    QObject::connect(&cubit, &CubitBase::changed, [&] { states << cubit.state().toString(); });
    test::runTask(cubit.readInitalDeepLink());
    // The repeated call must neither fetch the link nor pulse again.
    test::runTask(cubit.readInitalDeepLink());
    EXPECT_EQ(startReads, 1);
    cubit.onLinkReceived(QStringLiteral("corvanta://quicksetup_firstconnection?host=abc"));
    // The same link again on purpose: a repeat has to pulse like the first.
    cubit.onLinkReceived(QStringLiteral("corvanta://quicksetup_firstconnection?host=abc"));
    cubit.onLinkReceived(QStringLiteral("corvanta://something-else"));
    // The link of another form leaves no trace, and the start link comes first.
    EXPECT_EQ(pulses, (QStringList{"start", "abc", "abc"}));
    // Three accepted links with two changes each, the code and the reset, make 6.
    EXPECT_EQ(states.size(), 6);
    EXPECT_EQ(states.first(), QStringLiteral("QuickSetupState(host: start)"));
    // After the last pulse the cubit is back in its initial state.
    EXPECT_FALSE(cubit.state().host);
    EXPECT_EQ(QuickSetupState{}, QuickSetupState{});
    // Different hosts are expected to hash differently for these two values, although a hash in
    // general may collide.
    EXPECT_NE(qHash(QuickSetupState{QStringLiteral("a")}),
              qHash(QuickSetupState{QStringLiteral("b")}));
}

// A match needs both a host found for the code and a registered id made from it.
TEST(QuickSetupCubitTest, ExistingConnectionIgnoresCaseAndNeedsAKnownHost) {
    QuickSetupCubit::Services services;
    services.hostsOfCode = [](const QString& code) {
        // The host is in mixed case and the id below in lower case, so the match depends on
        // ignoring case.
        if (code == QLatin1String("known")) return QStringList{QStringLiteral("DMS.Example.test")};
        return QStringList{};
    };
    services.connectionIds = [] {
        // The second id has no matching prefix and must not count as a connection to the host.
        return QStringList{QStringLiteral("dorvikdms.example.test"), QStringLiteral("SP-tenant")};
    };
    QuickSetupCubit cubit(services);
    EXPECT_TRUE(cubit.connectionAlreadyExists(QStringLiteral("known")));
    EXPECT_FALSE(cubit.connectionAlreadyExists(QStringLiteral("unknown")));
    // With no services set, the check answers false and must not call an empty function, which
    // would throw.
    QuickSetupCubit empty{QuickSetupCubit::Services{}};
    EXPECT_FALSE(empty.connectionAlreadyExists(QStringLiteral("known")));
}
