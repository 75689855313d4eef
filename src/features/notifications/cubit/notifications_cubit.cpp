#include "features/notifications/cubit/notifications_cubit.h"

#include <QPointer>

#include "utils/clock.h"
#include "utils/logger.h"

namespace corvanta {

NotificationsCubit::NotificationsCubit(NewsCounterSource& source, Clock& clock, QObject* parent)
    : Cubit(NotificationsState{}, parent),
      source_(source),
      poll_(clock.createTimer()),
      loads_(this) {
    loadNewsCounter();
    poll_->start(kPollInterval, true, [this] { tick(); });
}

NotificationsCubit::~NotificationsCubit() {
    close();
}

void NotificationsCubit::close() {
    closed_ = true;
    poll_->stop();
    loads_.cancel();
}

QCoro::Task<void> NotificationsCubit::loadNewsCounter() {
    if (closed_) co_return;
    const RequestSlot::Request request = loads_.start();
    try {
        const std::optional<int> count = co_await request.guard(source_.getAllNewsCounter());
        if (!count || closed_) co_return;
        emit(NotificationsState{*count});
    } catch (const std::exception& e) {
        logger().w(QStringLiteral("The news counter could not be loaded"),
                   QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> NotificationsCubit::tick() {
    if (tickRunning_ || closed_) co_return;
    tickRunning_ = true;
    QPointer<NotificationsCubit> self(this);
    co_await loadNewsCounter();
    if (self) tickRunning_ = false;
}

}  // namespace corvanta
