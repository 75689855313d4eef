#pragma once

#include <QPointer>
#include <QWidget>

#include "utils/toast_sink.h"

namespace corvanta {

class Flushbar;

// Shows toasts as flushbars over the window of a context widget. Nothing is shown before the
// home page sets the context.
class FlushbarToasts : public ToastSink {
public:
    void setContext(QWidget* context) { context_ = context; }
    QWidget* context() const { return context_; }

    void showToast(const Toast& toast) override;

    // The toast shown last, while it is on screen (for tests and for dismissing it).
    Flushbar* lastShown() const;

private:
    QPointer<QWidget> context_;
    QPointer<Flushbar> last_;
};

}  // namespace corvanta
