#include "features/notifications/cubit/notification_list.h"

#include <QPointer>

#include "utils/localization.h"
#include "utils/logger.h"

namespace corvanta {

NotificationListCubit::NotificationListCubit(UserNotificationsSource& source,
                                             std::function<void()> afterReload,
                                             std::function<void()> counter, QObject* parent)
    : Cubit(NotificationListState{}, parent),
      source_(source),
      afterReload_(std::move(afterReload)),
      counter_(std::move(counter)),
      list_(this) {}

QCoro::Task<void> NotificationListCubit::reload() {
    // A new list: the pages still under way belong to the old one and are dropped.
    const RequestSlot::Request request = list_.start();
    NotificationListState s = state();
    s.loading = true;
    s.loadingMore = false;
    s.error.reset();
    emit(s);
    try {
        auto page = co_await request.guard(source_.getAllUserNotifications(true));
        if (!page) co_return;
        NotificationListState next = state();
        next.notifications = std::move(*page);
        next.loading = false;
        emit(next);
        if (afterReload_) afterReload_();
        // The look at the news is recorded: the bell counts from now on.
        if (counter_) counter_();
    } catch (const std::exception& e) {
        logger().w(QStringLiteral("Notifications could not be loaded"),
                   QString::fromUtf8(e.what()));
        NotificationListState next = state();
        next.loading = false;
        next.error = corvanta::tr("notifications.load_failed");
        emit(next);
    }
}

QCoro::Task<void> NotificationListCubit::loadMore() {
    if (state().loading || state().loadingMore) co_return;
    const RequestSlot::Request request = list_.join();
    NotificationListState s = state();
    s.loadingMore = true;
    emit(s);
    try {
        auto page = co_await request.guard(source_.getAllUserNotifications(false));
        if (!page) co_return;
        NotificationListState next = state();
        for (auto& n : *page) next.notifications.push_back(std::move(n));
        next.loadingMore = false;
        emit(next);
    } catch (const std::exception& e) {
        logger().w(QStringLiteral("More notifications could not be loaded"),
                   QString::fromUtf8(e.what()));
        if (!request.isCurrent()) co_return;
        NotificationListState next = state();
        next.loadingMore = false;
        next.error = corvanta::tr("notifications.load_failed");
        emit(next);
    }
}

void NotificationListCubit::setRead(qint64 id) {
    NotificationListState next = state();
    for (auto& n : next.notifications)
        if (n.id == id) n.read = true;
    emit(next);
}

QCoro::Task<void> NotificationListCubit::markRead(qint64 id) {
    std::vector<BackEndUserNotification> one;
    for (const auto& n : state().notifications)
        if (n.id == id) one.push_back(n);
    if (one.empty()) co_return;
    QPointer<NotificationListCubit> self(this);
    try {
        co_await source_.setUserNotificationsRead(one);
    } catch (const std::exception& e) {
        logger().w(QStringLiteral("A notification could not be marked read"),
                   QString::fromUtf8(e.what()));
        if (!self) co_return;
        NotificationListState next = state();
        next.error = corvanta::tr("notifications.mark_failed");
        emit(next);
        co_return;
    }
    if (!self) co_return;
    setRead(id);
    if (counter_) counter_();
}

void NotificationListCubit::markReadQuietly(qint64 id) {
    std::vector<BackEndUserNotification> one;
    for (const auto& n : state().notifications)
        if (n.id == id && !n.read) one.push_back(n);
    if (one.empty()) return;
    setRead(id);
    // Not awaited: the entry already shows as read; a failure only reaches the log. The bell
    // counts again once the backend has it.
    [](UserNotificationsSource& source, std::vector<BackEndUserNotification> list,
       std::function<void()> counter) -> QCoro::Task<void> {
        try {
            co_await source.setUserNotificationsRead(std::move(list));
        } catch (const std::exception& e) {
            logger().d(QStringLiteral("A notification could not be marked read"),
                       QString::fromUtf8(e.what()));
            co_return;
        }
        if (counter) counter();
    }(source_, std::move(one), counter_);
}

QCoro::Task<void> NotificationListCubit::markAllRead() {
    if (state().readAllRunning) co_return;
    NotificationListState s = state();
    s.readAllRunning = true;
    emit(s);
    QPointer<NotificationListCubit> self(this);
    try {
        co_await source_.setAllUserNotificationsRead();
        if (!self) co_return;
        co_await reload();
    } catch (const std::exception& e) {
        logger().w(QStringLiteral("Notifications could not be marked read"),
                   QString::fromUtf8(e.what()));
        if (!self) co_return;
        NotificationListState next = state();
        next.error = corvanta::tr("notifications.mark_failed");
        emit(next);
    }
    if (!self) co_return;
    NotificationListState next = state();
    next.readAllRunning = false;
    emit(next);
    if (counter_) counter_();
}

}  // namespace corvanta
