#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "utils/toast_sink.h"

namespace corvanta {

class Clock;
class Flushbar;

// Shows toasts as flushbars over the window of a context widget (the home page sets itself).
// Before there is one (sign-in, setup), toasts show over the window's current page; while no
// window is shown they wait for the first context.
class FlushbarToasts : public ToastSink {
public:
    // `clock`: how long each toast stays.
    explicit FlushbarToasts(Clock& clock) : clock_(clock) {}

    void setContext(QWidget* context);
    QWidget* context() const { return context_; }

    void showToast(const Toast& toast) override;

    // The toast shown last, while it is on screen (for tests and for dismissing it).
    Flushbar* lastShown() const;

private:
    QWidget* target() const;
    Clock& clock_;
    std::vector<Toast> waiting_;
    QPointer<QWidget> context_;
    QPointer<Flushbar> last_;
    // Lets a toast that outlives this service know it is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace corvanta
