#pragma once

#include <qcoro/qcorotask.h>
#include <chrono>
#include <memory>
#include <optional>

#include "utils/cubit.h"
#include "utils/request_slot.h"

namespace corvanta {

class Clock;
class Timer;

// The number of unread news over all signed-in connections; none until the first count.
struct NotificationsState {
    std::optional<int> newsCounter;
    bool operator==(const NotificationsState&) const = default;
    // The badge shows the number only while it is present and above 0.
    bool showsBadge() const { return newsCounter && *newsCounter > 0; }
};

// Where the count comes from (the backend's sum over the signed-in connections).
class NewsCounterSource {
public:
    virtual ~NewsCounterSource() = default;
    virtual QCoro::Task<int> getAllNewsCounter() = 0;
};

// The news counter of a home page: counts at once and then every minute. The newest load wins:
// the answer of a load that a later one overtook is dropped, so an old count never replaces a
// newer one. A failed load keeps the previous count.
class NotificationsCubit : public Cubit<NotificationsState> {
public:
    static constexpr std::chrono::seconds kPollInterval{60};
    NotificationsCubit(NewsCounterSource& source, Clock& clock, QObject* parent = nullptr);
    ~NotificationsCubit() override;

    QCoro::Task<void> loadNewsCounter();
    // Ends the holder: no load or tick changes anything afterwards.
    void close();
    bool isClosed() const { return closed_; }

private:
    QCoro::Task<void> tick();
    NewsCounterSource& source_;
    std::unique_ptr<Timer> poll_;
    RequestSlot loads_;
    bool tickRunning_ = false;
    bool closed_ = false;
};

}  // namespace corvanta
