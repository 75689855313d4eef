#pragma once

#include <QPointer>
#include <QWidget>

#include "utils/toast_sink.h"

namespace corvanta {

class Clock;
class Flushbar;

// Shows toasts as flushbars over the window of a context widget. Nothing is shown before the
// home page sets the context.
class FlushbarToasts : public ToastSink {
public:
    // `clock`: how long each toast stays.
    explicit FlushbarToasts(Clock& clock) : clock_(clock) {}

    void setContext(QWidget* context) { context_ = context; }
    QWidget* context() const { return context_; }

    void showToast(const Toast& toast) override;

    // The toast shown last, while it is on screen (for tests and for dismissing it).
    Flushbar* lastShown() const;

private:
    Clock& clock_;
    QPointer<QWidget> context_;
    QPointer<Flushbar> last_;
};

}  // namespace corvanta
