#include "features/notifications/cubit/notification_list.h"

#include <gtest/gtest.h>

#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "support/test_support.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

BackEndUserNotification note(qint64 id, bool read = false) {
    BackEndUserNotification n;
    n.id = id;
    n.read = read;
    n.userNotificationType = BackEndUserNotification::kMentioned;
    n.content = QStringLiteral("message %1").arg(id);
    return n;
}

// Pages of notifications; requests wait at "reload", "more" or "mark" while held.
class FakeNotifications : public UserNotificationsSource {
public:
    QCoro::Task<std::vector<BackEndUserNotification>> getAllUserNotifications(bool reset) override {
        const QString gate = reset ? "reload" : "more";
        if (reset) position = 0;
        ++calls[gate];
        const int page = position++;
        co_await gates.pass(gate);
        if (failing.contains(gate)) throw std::runtime_error("backend down");
        std::vector<BackEndUserNotification> out;
        for (int i = 0; i < 3; ++i) out.push_back(note(page * 10 + i, allRead));
        co_return out;
    }
    QCoro::Task<void> setUserNotificationsRead(std::vector<BackEndUserNotification> list) override {
        for (const auto& n : list) marked.push_back(n.id);
        co_await gates.pass("mark");
        if (failing.contains("mark")) throw std::runtime_error("mark failed");
    }
    QCoro::Task<void> setAllUserNotificationsRead() override {
        co_await gates.pass("all");
        if (failing.contains("all")) throw std::runtime_error("mark all failed");
        allRead = true;
    }
    Gates gates;
    QSet<QString> failing;
    QHash<QString, int> calls;
    std::vector<qint64> marked;
    int position = 0;
    bool allRead = false;
};

std::vector<qint64> ids(const NotificationListState& s) {
    std::vector<qint64> out;
    for (const auto& n : s.notifications) out.push_back(n.id);
    return out;
}

}  // namespace

TEST(NotificationList, PagesOneAtATimeAndNeverIntoANewerList) {
    FakeNotifications source;
    int reloads = 0, counts = 0;
    NotificationListCubit list(
        source, [&] { ++reloads; }, [&] { ++counts; });
    runTask(list.reload());
    EXPECT_EQ(ids(list.state()), (std::vector<qint64>{0, 1, 2}));
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(counts, 1) << "the look at the news is counted at once";

    source.gates.hold("more");
    list.loadMore();
    list.loadMore();
    EXPECT_EQ(source.calls["more"], 1) << "a second page request waits for nothing";
    source.gates.release("more");
    EXPECT_EQ(ids(list.state()), (std::vector<qint64>{0, 1, 2, 10, 11, 12}));

    // Read-all reloads while a page is still under way: the page belongs to the old list.
    source.gates.hold("more");
    list.loadMore();
    source.gates.hold("all");
    list.markAllRead();
    EXPECT_TRUE(list.state().readAllRunning);
    source.gates.release("all");
    source.gates.release("more");
    EXPECT_EQ(ids(list.state()), (std::vector<qint64>{0, 1, 2}));
    for (const auto& n : list.state().notifications) EXPECT_TRUE(n.read);
    EXPECT_FALSE(list.state().readAllRunning);
    EXPECT_EQ(counts, 3) << "after the reload and after read-all";
    EXPECT_EQ(reloads, 2);
}

TEST(NotificationList, MarkingAndFailures) {
    struct Case {
        const char* name;
        const char* failing;
        bool read;
        bool error;
        int counts;
    };
    const std::vector<Case> cases{
        {"marked", "", true, false, 2},
        {"mark fails", "mark", false, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeNotifications source;
        if (*c.failing) source.failing.insert(c.failing);
        int counts = 0;
        NotificationListCubit list(source, {}, [&] { ++counts; });
        runTask(list.reload());
        runTask(list.markRead(1));
        EXPECT_EQ(ids(list.state()), (std::vector<qint64>{0, 1, 2})) << "kept in place";
        EXPECT_EQ(list.state().notifications[1].read, c.read);
        EXPECT_FALSE(list.state().notifications[0].read);
        EXPECT_EQ(list.state().error.has_value(), c.error);
        EXPECT_EQ(counts, c.counts);
    }

    FakeNotifications source;
    int quietCounts = 0;
    NotificationListCubit list(source, {}, [&] { ++quietCounts; });
    runTask(list.reload());
    list.markReadQuietly(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(quietCounts, 2) << "the bell counts again once the backend has it";
    source.failing.insert("mark");
    list.markReadQuietly(2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(list.state().notifications[2].read) << "shown read although the request failed";
    EXPECT_FALSE(list.state().error);
    EXPECT_EQ(quietCounts, 2);
    list.markReadQuietly(2);
    EXPECT_EQ(source.marked, (std::vector<qint64>{1, 2})) << "a read one is not sent again";

    source.failing.insert("reload");
    runTask(list.reload());
    EXPECT_TRUE(list.state().error);
    EXPECT_FALSE(list.state().loading);
    source.failing.insert("all");
    runTask(list.markAllRead());
    EXPECT_FALSE(list.state().readAllRunning);
}
