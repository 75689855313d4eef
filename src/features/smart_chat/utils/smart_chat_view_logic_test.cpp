#include "features/smart_chat/utils/smart_chat_view_logic.h"

#include <gtest/gtest.h>

using namespace corvanta;

namespace {

QDateTime at(int y, int m, int d, int h = 12) {
    return QDateTime(QDate(y, m, d), QTime(h, 0));
}

TEST(ChatGroups, LabelsAgainstNow) {
    // 2026-01-12 is a Monday.
    const QDateTime monday = at(2026, 1, 12, 10);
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

TEST(ChatGroups, PanelOrdersByLastChangeWithHeaders) {
    const QDateTime now = at(2026, 1, 12, 10);
    std::vector<ChatModel> chats = {
        {1, QStringLiteral("old but touched"), at(2024, 1, 1), at(2026, 1, 12, 9), "d"},
        {2, QStringLiteral("2023"), at(2023, 1, 1), std::nullopt, "d"},
        {3, QStringLiteral("2024"), at(2024, 3, 1), std::nullopt, "d"},
    };
    const auto rows = chatPanelEntries(chats, now);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].header, QStringLiteral("common.today"));
    EXPECT_EQ(rows[1].chat.id, 1);
    EXPECT_EQ(rows[2].header, QStringLiteral("2024"));
    EXPECT_EQ(rows[4].header, QStringLiteral("2023"));
}

TEST(ChatSources, LinksAndOpenings) {
    EXPECT_EQ(chunkIdOfLink("https://x.test/?chunkId=c%201"), QStringLiteral("c 1"));
    EXPECT_FALSE(chunkIdOfLink("https://x.test/?other=1"));
    EXPECT_FALSE(chunkIdOfLink("not a link at all ::"));
    SmartChatSourceDocument s{"id",    "t",          "d", std::nullopt,
                              "f.pdf", std::nullopt, "c", "a\nb\nc\nd"};
    EXPECT_EQ(s.getContentText(), QStringLiteral("c\nd"));
    s.content = QStringLiteral("a\nb");
    EXPECT_EQ(s.getContentText(), QString());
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
    EXPECT_EQ(exampleCardWidth(649), 633);
    EXPECT_EQ(exampleCardWidth(650), 309);
}

}  // namespace
