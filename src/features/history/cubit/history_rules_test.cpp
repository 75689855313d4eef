// The history dialog's rules: version order and columns, rename entries and path comparison,
// and the end of a link's last day.
#include <gtest/gtest.h>

#include "features/history/cubit/history_rules.h"
#include "features/storage/repositories/link_expiry.h"

using namespace corvanta;

namespace {

// Builds a version with only the given values set; without a day it stays undated, and a given day
// means 08:00 UTC.
FileHistory historyVersion(const char* label, std::optional<QDate> day = {},
                           std::optional<qint64> size = {}) {
    FileHistory v;
    v.version = label;
    if (day) v.modifiedAt = DateTime(QDateTime(*day, QTime(8, 0), Qt::UTC));
    v.size = size;
    return v;
}

}  // namespace

// The current time is later than both 2024 dates, which puts the undated version first. The column
// check then goes from two bare versions, which need no optional column, to a pair where one
// filled version is enough to turn on all three.
TEST(HistoryRules, VersionsNewestFirstUndatedOnTopAndColumnsByPresence) {
    const auto sorted =
        sortVersionsNewestFirst({historyVersion("may", QDate(2024, 5, 1)),
                                 historyVersion("june", QDate(2024, 6, 1)), historyVersion("none")},
                                QDateTime::currentDateTimeUtc());
    QStringList order;
    for (const auto& v : sorted) order << v.version;
    EXPECT_EQ(order, QStringList({"none", "june", "may"}));

    EXPECT_EQ(versionColumnsOf({historyVersion("1"), historyVersion("2")}), VersionColumns{});
    FileHistory edited = historyVersion("3", QDate(2024, 1, 1), 10);
    edited.updatedBy = "Ann";
    EXPECT_EQ(versionColumnsOf({historyVersion("1"), edited}), (VersionColumns{true, true, true}));
}

TEST(HistoryRules, RenameEntriesAndPathComparison) {
    struct Case {
        const char* what;
        QString value;
        NameDif dif;
    };
    // The first case shows "/X/Y" turning into "X/Y/". The second shows that text before the first
    // name is kept in it, and that "A", having no leading "/", gets no trailing one either.
    const std::vector<Case> cases = {
        {"rename and move", "a.pdf -> b.pdf\n/X/Y -> /X/Z", {"a.pdf", "b.pdf", "X/Y/", "X/Z/"}},
        {"inside a longer text", "moved: a -> b\nA -> B", {"moved: a", "b", "A", "B"}},
        {"no arrow", "plain value", {}},
        {"an arrow but not the form", "a -> b", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseNameDif(c.value), c.dif) << c.what;

    BackEndTagHistory entry;
    entry.value = "a -> b\nc -> d";
    EXPECT_TRUE(isRenameEntry(entry));
    entry.type = QString("tag");
    EXPECT_FALSE(isRenameEntry(entry)) << "an entry with a kind is a field change";

    using L = PathPart::Look;
    // The trailing "/" gives each path an empty last part. The old path's empty part at index 2
    // meets "W", so it counts as removed, and the new path's empty part at index 3 counts as
    // added.
    const PathLines lines = comparePaths("X/Y/", "X/Z/W/");
    EXPECT_EQ(lines.oldLine,
              (std::vector<PathPart>{{"X", L::same}, {"Y", L::removed}, {"", L::removed}}));
    EXPECT_EQ(
        lines.newLine,
        (std::vector<PathPart>{{"X", L::same}, {"Z", L::added}, {"W", L::added}, {"", L::added}}));
}

// Converting the UTC text back to local time lets the same expectation hold in any time zone. The
// days include a year's end and a leap day.
TEST(LinkExpiry, TheChosenDayLastsToItsEndOnThisComputer) {
    for (const char* day : {"05.03.2025", "31.12.2025", "29.02.2024"}) {
        const auto text = linkExpiryUtc(day);
        ASSERT_TRUE(text) << day;
        const QDateTime end = QDateTime::fromString(*text, Qt::ISODateWithMs);
        ASSERT_TRUE(end.isValid()) << text->toStdString();
        EXPECT_EQ(end.timeSpec(), Qt::UTC);
        const QDateTime local = end.toLocalTime();
        EXPECT_EQ(local.date(), QDate::fromString(day, "dd.MM.yyyy"));
        EXPECT_EQ(local.time(), QTime(23, 59, 59, 999));
    }
    // Rejected in turn: another date order, a day that does not exist, missing leading zeros,
    // empty text and a trailing character.
    for (const char* bad : {"2025-03-05", "31.02.2025", "5.3.2025", "", "05.03.2025x"})
        EXPECT_FALSE(linkExpiryUtc(bad)) << bad;
}
