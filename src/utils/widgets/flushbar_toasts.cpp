/*
 * Turns toast requests into flushbars and decides which window each appears over. showToast() asks
 * target() for a widget, builds the form for the toast's kind and hands it to Flushbar::show(),
 * after which the toast manages its own life. When there is no visible window, requests queue up,
 * and setContext() replays them in order.
 */
#include "utils/widgets/flushbar_toasts.h"

#include <QApplication>
#include <algorithm>
#include <utility>

#include "utils/widgets/flushbar.h"

namespace corvanta {
namespace {

// The failure card follows the window's brightness: a lifted dark grey on dark windows.
Flushbar* failureReport(const Toast& toast, const QWidget& context) {
    // Lightness runs from 0 to 255, so 128 splits it in the middle.
    const bool dark = context.palette().color(QPalette::Window).lightness() < 128;
    QColor background = dark ? QColor(0xFF2F2F2F) : QColor(Qt::white);
    if (dark) {
        // Raises the lightness by a tenth, from about 0.18 to 0.28 for this grey, and caps it at
        // 1.
        float h, s, l, a;
        background.getHslF(&h, &s, &l, &a);
        background = QColor::fromHslF(h, s, std::min(1.0f, l + 0.1f), a);
    }
    Flushbar::Style style{QChar(0xe000),
                          28,
                          QColor(0xFFE57373),
                          background,
                          dark ? QColor(Qt::white) : QColor(0xFF101A26),
                          true};
    return new Flushbar(toast.title, toast.message, style,
                        toast.duration.value_or(std::chrono::milliseconds(4000)));
}

}  // namespace

Flushbar* FlushbarToasts::lastShown() const {
    return last_;
}

void FlushbarToasts::setContext(QWidget* context) {
    context_ = context;
    if (!context_) return;
    // The queue is emptied before the loop, so a later context does not show the same toasts
    // again.
    for (const Toast& toast : std::exchange(waiting_, {})) showToast(toast);
}

QWidget* FlushbarToasts::target() const {
    // A dialog open over the window would hide a toast shown beneath it: the toast goes over the
    // dialog (the one the user works in).
    if (QWidget* dialog = QApplication::activeModalWidget();
        dialog && dialog->isVisible() && (!context_ || dialog->window() != context_->window()))
        return dialog;
    if (context_) return context_;
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible())
        return active;
    // With no active window, any visible top-level window serves, except popups and tooltips,
    // which are short-lived.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = top->windowType();
        if (top->isVisible() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop)
            return top;
    }
    return nullptr;
}

void FlushbarToasts::showToast(const Toast& toast) {
    QWidget* context = target();
    if (!context) {
        waiting_.push_back(toast);
        return;
    }
    using Helper = CorvantaFlushbarHelper;
    Flushbar* bar = nullptr;
    switch (toast.kind) {
        case Toast::Kind::information:
            bar = Helper::createInformation(toast.message,
                                            toast.duration.value_or(Helper::kInformationDuration));
            break;
        case Toast::Kind::success:
            bar = Helper::createSuccess(toast.message,
                                        toast.duration.value_or(Helper::kSuccessDuration));
            break;
        case Toast::Kind::error:
            bar =
                Helper::createError(toast.message, toast.duration.value_or(Helper::kErrorDuration));
            break;
        case Toast::Kind::failureReport:
            bar = failureReport(toast, *context);
            break;
    }
    // Done before show(), so that the button is measured with the toast and becomes visible along
    // with it.
    if (toast.closable) bar->setClosable();
    last_ = bar;
    // The toast may call this after the service is destroyed; the weak pointer is checked before
    // `this` is touched.
    bar->setFallback([this, alive = std::weak_ptr<int>(alive_)]() -> QWidget* {
        return alive.expired() ? nullptr : target();
    });
    bar->show(context, clock_);
}

}  // namespace corvanta
