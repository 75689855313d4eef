#include "utils/async_sequential_executor.h"

#include <qcoro/qcorosignal.h>

namespace corvanta {

// One task waiting for its turn.
class SequentialWaiter : public QObject {
    Q_OBJECT
public:
    bool released = false;
Q_SIGNALS:
    void go();
};

AsyncSequentialExecutor::AsyncSequentialExecutor() = default;
AsyncSequentialExecutor::~AsyncSequentialExecutor() = default;

QCoro::Task<void> AsyncSequentialExecutor::acquire() {
    if (!running_) {
        running_ = true;
        co_return;
    }
    auto waiter = std::make_shared<SequentialWaiter>();
    queue_.push_back(waiter);
    if (!waiter->released) co_await qCoro(waiter.get(), &SequentialWaiter::go);
}

void AsyncSequentialExecutor::release() {
    if (queue_.empty()) {
        running_ = false;
        return;
    }
    // The next task starts from the event loop, not inside the end of the one before.
    std::shared_ptr<SequentialWaiter> next = queue_.front();
    queue_.pop_front();
    QMetaObject::invokeMethod(
        next.get(),
        [next] {
            next->released = true;
            Q_EMIT next->go();
        },
        Qt::QueuedConnection);
}

}  // namespace corvanta

#include "async_sequential_executor.moc"
