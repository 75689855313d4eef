/*
 * Turns a messenger's tasks into queued calls on a Qt object, which run when its event loop turns.
 */
#include "corvanta_engine/engine_messenger.h"

#include <QMetaObject>
#include <QPointer>

namespace corvanta::engine {
namespace {

class QtTaskQueue : public TaskQueue {
public:
    explicit QtTaskQueue(QObject* context) : context_(context) {}
    void post(std::function<void()> task) override {
        if (!context_) return;
        // Queued even on the same thread, so a task never runs inside post.
        QMetaObject::invokeMethod(context_, std::move(task), Qt::QueuedConnection);
    }

private:
    QPointer<QObject> context_;
};

}  // namespace

EngineMessenger::EngineMessenger(QObject* context)
    : LinkedMessenger(std::make_shared<QtTaskQueue>(context)) {}

}  // namespace corvanta::engine
