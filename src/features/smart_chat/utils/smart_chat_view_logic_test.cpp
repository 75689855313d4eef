/*
 * Checks how threads are grouped and ordered by date in the chat panel, and how the sources of an
 * answer are found, opened and trimmed. Small tables fix the expected labels and openings by hand.
 * The large zone test builds thousands of threads and compares the panel's headers with
 * chatGroupLabel, computed separately for each thread. It changes the time zone of the whole
 * process, so the guard class has to restore it after each case.
 */
#include "features/smart_chat/utils/smart_chat_view_logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

using namespace corvanta;

namespace {

// Builds a local time, as the labels compare local days.
QDateTime at(int y, int m, int d, int h = 12) {
    return QDateTime(QDate(y, m, d), QTime(h, 0));
}

// The label follows calendar days before elapsed time: 23:00 on the 11th is yesterday at 10:00 on
// the 12th, though only 11 hours have passed.
TEST(ChatGroups, LabelsAgainstNow) {
    // 2026-01-12 is a Monday.
    const QDateTime monday = at(2026, 1, 12, 10);
    // Tuesday the 13th at 12:00 is 46 hours earlier, one whole day, and its weekday 2 is not above
    // 4, so it falls in this week.
    const QDateTime thursday = at(2026, 1, 15, 10);
    const struct {
        QDateTime changed;
        QDateTime now;
        const char* label;
    } cases[] = {
        {at(2026, 1, 12, 1), monday, "common.today"},
        {at(2026, 1, 11, 23), monday, "common.yesterday"},
        {at(2026, 1, 10), monday, "common.this_month"},  // Saturday comes after Monday
        {at(2026, 1, 13), thursday, "common.this_week"},
        {at(2025, 12, 30), at(2026, 1, 1, 10), "common.this_week"},  // Tuesday of last month
        {at(2025, 11, 2), monday, "2025"},
        {at(2023, 5, 2), monday, "2023"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chatGroupLabel(c.changed, c.now), QString::fromLatin1(c.label))
            << c.changed.toString(Qt::ISODate).toStdString();
}

// The first thread was created in 2024 but changed today, so it must lead under today's header.
// The other two are given oldest first, which makes the sort do real work.
TEST(ChatGroups, PanelOrdersByLastChangeWithHeaders) {
    const QDateTime now = at(2026, 1, 12, 10);
    std::vector<ChatModel> chats = {
        {1, QStringLiteral("old but touched"), at(2024, 1, 1), at(2026, 1, 12, 9), "d"},
        {2, QStringLiteral("2023"), at(2023, 1, 1), std::nullopt, "d"},
        {3, QStringLiteral("2024"), at(2024, 3, 1), std::nullopt, "d"},
    };
    const auto rows = chatPanelEntries(chats, now);
    // Three headers and three threads; the test has to stop here on a mismatch, since the rows are
    // indexed below.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].header, QStringLiteral("common.today"));
    EXPECT_EQ(rows[1].chat.id, 1);
    EXPECT_EQ(rows[2].header, QStringLiteral("2024"));
    EXPECT_EQ(rows[4].header, QStringLiteral("2023"));
}

// The machine's time zone for one test (the C library reads TZ at every conversion).
class TimeZoneForTest {
public:
    // Both members read the old state before the body overwrites it.
    explicit TimeZoneForTest(const char* zone)
        : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ")) {
        qputenv("TZ", zone);
        // Makes the C library take up the new TZ value.
        tzset();
    }
    // Also runs when a failed ASSERT leaves the test early, so later tests get the former zone
    // back.
    ~TimeZoneForTest() {
        if (had_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    // Tells an unset TZ from an empty one, so the destructor knows whether to remove the variable.
    bool had_;
    QByteArray old_;
};

// Many threads over two years, some kept in local time and some in UTC, each under the header of
// its own group, around midnight, a change of daylight saving and the turn of the year.
TEST(ChatGroups, EveryThreadSitsUnderItsOwnGroupInAnyZone) {
    const struct {
        const char* zone;
        QDate day;
        QTime time;
    } cases[] = {
        {"UTC", QDate(2026, 1, 15), QTime(10, 0)},
        {"UTC", QDate(2026, 1, 1), QTime(0, 30)},
        {"Europe/Berlin", QDate(2025, 10, 27), QTime(0, 30)},   // the day after summer time
        {"Europe/Berlin", QDate(2026, 3, 30), QTime(0, 30)},    // the day after it starts
        {"America/Havana", QDate(2026, 3, 9), QTime(0, 30)},    // its clocks skip midnight
        {"Pacific/Auckland", QDate(2026, 4, 6), QTime(12, 0)},  // summer time ended
    };
    for (const auto& c : cases) {
        // Must come before `now`, which is built from a local date and time and so depends on the
        // zone.
        TimeZoneForTest zone(c.zone);
        const QDateTime now(c.day, c.time);
        std::vector<ChatModel> chats;
        // 307 minutes share no factor with the 1440 of a day, so the time of day keeps shifting
        // from thread to thread.
        const qint64 step = (5 * 60 + 7) * 60000LL;
        // Ends two days after `now`, so changes in the future are labelled too; the start lies 798
        // days before it.
        const qint64 end = now.toMSecsSinceEpoch() + 2 * 86400000LL;
        qint64 at = end - 800 * 86400000LL;
        for (qint64 id = 1; at < end; ++id, at += step) {
            // Odd ids are kept in local time and even ones in UTC, which take different paths to
            // their local day in the panel code.
            const QDateTime when = id % 2 ? QDateTime::fromMSecsSinceEpoch(at)
                                          : QDateTime::fromMSecsSinceEpoch(at, Qt::UTC);
            // Every third thread has a creation date 50 days before its last change, so grouping
            // by `createdAt` would show up as a wrong header.
            if (id % 3)
                chats.push_back({id, std::nullopt, when, std::nullopt, "d"});
            else
                chats.push_back({id, std::nullopt, when.addDays(-50), when, "d"});
        }
        // And either side of each midnight of the last weeks, of the month and of the year.
        const QDate month(now.date().year(), now.date().month(), 1);
        std::vector<QDate> days{QDate(now.date().year(), 1, 1), month.addMonths(1)};
        // Forty days back reaches well past the days the panel code looks up in advance, and so
        // covers its month and year paths.
        for (int d = -40; d <= 3; ++d) days.push_back(now.date().addDays(d));
        for (const QDate& day : days) {
            // Where the clocks skip midnight, startOfDay gives the first moment that exists, so
            // one millisecond less is still the day before.
            const qint64 midnight = day.startOfDay().toMSecsSinceEpoch();
            for (const qint64 at : {midnight - 1, midnight}) {
                // Taken before the two insertions, so `id` and `id + 1` continue the numbering
                // without a clash.
                const qint64 id = qint64(chats.size()) + 1;
                chats.push_back({id, std::nullopt, QDateTime::fromMSecsSinceEpoch(at, Qt::UTC),
                                 std::nullopt, "d"});
                chats.push_back(
                    {id + 1, std::nullopt, QDateTime::fromMSecsSinceEpoch(at), std::nullopt, "d"});
            }
        }
        const std::string where =
            std::string(c.zone) + " " + now.toString(Qt::ISODate).toStdString();
        const auto rows = chatPanelEntries(chats, now);
        // Each thread must have its row, as the loop below would not notice a lost one.
        ASSERT_EQ(std::count_if(rows.begin(), rows.end(),
                                [](const ChatPanelEntry& e) { return !e.header; }),
                  qsizetype(chats.size()))
            << where;
        std::optional<QString> header;
        std::optional<QDateTime> before;
        for (const ChatPanelEntry& row : rows) {
            if (row.header) {
                // `header` is unset at first, so the first header passes; after that, two
                // neighbouring groups may not share a label.
                ASSERT_NE(row.header, header) << where << ": a header twice";
                header = row.header;
                continue;
            }
            const QDateTime changed = row.chat.changedAt();
            // A thread row ahead of any header fails here as well, since `header` is still unset.
            ASSERT_EQ(header, chatGroupLabel(changed, now))
                << where << ": " << changed.toString(Qt::ISODateWithMs).toStdString();
            if (before) {
                // Equal times are allowed, because each midnight instant was added once in UTC and
                // once in local time.
                ASSERT_FALSE(changed > *before) << where;
            }
            before = changed;
        }
    }
}

TEST(ChatSources, LinksAndOpenings) {
    EXPECT_EQ(chunkIdOfLink("https://x.test/?chunkId=c%201"), QStringLiteral("c 1"));
    EXPECT_FALSE(chunkIdOfLink("https://x.test/?other=1"));
    EXPECT_FALSE(chunkIdOfLink("not a link at all ::"));
    SmartChatSourceDocument s{"id",    "t",          "d", std::nullopt,
                              "f.pdf", std::nullopt, "c", "a\nb\nc\nd"};
    EXPECT_EQ(s.getContentText(), QStringLiteral("c\nd"));
    // Exactly two lines is the limit case: both are dropped and nothing remains.
    s.content = QStringLiteral("a\nb");
    EXPECT_EQ(s.getContentText(), QString());
    // The link decides before the drive does: a web address opens without a connected drive, and
    // other schemes are refused even with one. A link that is set but empty counts as no link.
    const struct {
        std::optional<QString> link;
        bool connected;
        SourceOpening opening;
    } cases[] = {
        {QStringLiteral("https://sp.test/doc"), false, SourceOpening::webAddress},
        {QStringLiteral("http://sp.test/doc"), true, SourceOpening::webAddress},
        {QStringLiteral("javascript:alert(1)"), true, SourceOpening::refused},
        {QStringLiteral("file:///etc/passwd"), true, SourceOpening::refused},
        {std::nullopt, true, SourceOpening::properties},
        {QString(), false, SourceOpening::missingLibrary},
    };
    for (const auto& c : cases) {
        s.link = c.link;
        EXPECT_EQ(sourceOpening(s, c.connected), c.opening)
            << c.link.value_or("none").toStdString();
    }
    // Both sides of the threshold: 649 - 16 = 633, and 650 / 2 - 16 = 309.
    EXPECT_EQ(exampleCardWidth(649), 633);
    EXPECT_EQ(exampleCardWidth(650), 309);
}

}  // namespace
