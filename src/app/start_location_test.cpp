// A start link to a stand-alone page (smart upload, smart search) opens the program there with
// the link's query; other links and texts leave it at its usual start.
#include <gtest/gtest.h>

#include "app/app_router.h"

using namespace corvanta;

// Runs a table of links through startLocationOfLink, then checks that StartLocation hands its
// location out a single time and falls back to "/" afterwards. The page name may stand in the host
// or in the path, its case and a trailing slash do not matter, and the query is kept as written,
// percent escapes included.
TEST(StartLocation, ALinkToAStandAlonePageOpensItWithItsQuery) {
    // An extra path segment, another page, another scheme or a text without a scheme gives
    // nullopt: "smart-search/extra" is refused although "smart-search" is accepted.
    const struct {
        const char* link;
        std::optional<QString> location;
    } cases[] = {
        {"corvanta://smart-upload?upn=anna%40corvanta.test&siteId=s1&driveId=d1&themeMode=dark",
         QStringLiteral(
             "/smart-upload?upn=anna%40corvanta.test&siteId=s1&driveId=d1&themeMode=dark")},
        {"corvanta:///smart-upload?driveId=d1", QStringLiteral("/smart-upload?driveId=d1")},
        {"CORVANTA://Smart-Upload/", QStringLiteral("/smart-upload")},
        {"corvanta://smart-search?upn=anna%40corvanta.test&siteIds=s1,s2&driveIds=d1,d2",
         QStringLiteral("/smart-search?upn=anna%40corvanta.test&siteIds=s1,s2&driveIds=d1,d2")},
        {"corvanta:///Smart-Search", QStringLiteral("/smart-search")},
        {"corvanta://smart-search/extra?x=1", std::nullopt},
        {"corvanta://file-manager?driveId=d1", std::nullopt},
        {"corvanta://home", std::nullopt},
        {"corvanta://smartupload?C:%5Ca.pdf", std::nullopt},
        {"corvanta://openfile?Site?d1?t1?doc", std::nullopt},
        {"https://smart-upload?x=1", std::nullopt},
        {"/smart-upload", std::nullopt},
        {"--verbose", std::nullopt},
    };
    for (const auto& c : cases) {
        // Names the link in a failure message, since all rows share one expectation.
        SCOPED_TRACE(c.link);
        EXPECT_EQ(startLocationOfLink(QString::fromUtf8(c.link)), c.location);
    }
    StartLocation start{QStringLiteral("/smart-upload?driveId=d1")};
    EXPECT_EQ(start.take(), QStringLiteral("/smart-upload?driveId=d1"));
    EXPECT_EQ(start.take(), QStringLiteral("/")) << "taken once";
}
