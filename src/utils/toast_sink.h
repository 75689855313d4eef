#pragma once

#include <QString>
#include <chrono>
#include <optional>

namespace corvanta {

// A short message over the main window, as code below the screens asks for it; the screens
// decide how it looks.
struct Toast {
    enum class Kind {
        information,
        success,
        error,
        // A titled card listing what failed.
        failureReport,
    };
    Kind kind = Kind::information;
    QString title;
    QString message;
    // Empty: the usual time of its kind.
    std::optional<std::chrono::milliseconds> duration;

    bool operator==(const Toast&) const = default;
};

// Where toasts go; the screens install one. Without a sink nothing is shown.
class ToastSink {
public:
    virtual ~ToastSink() = default;
    virtual void showToast(const Toast& toast) = 0;
};

}  // namespace corvanta
