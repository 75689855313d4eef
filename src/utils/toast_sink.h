#pragma once

#include <QString>
#include <algorithm>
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
    // A message the user has to act on: it carries a close button and stays while the pointer is
    // on it.
    bool closable = false;

    bool operator==(const Toast&) const = default;
};

// How long a message the user has to act on stays: a second for it to slide in, two to notice
// it, and its text read at a slow pace (12 characters a second, as someone reading a language
// not their own does); never less than 8 seconds.
inline std::chrono::milliseconds readingTime(const QString& text) {
    const auto reading = std::chrono::milliseconds(text.size() * 1000 / 12);
    return std::max(std::chrono::milliseconds(8000), std::chrono::milliseconds(3000) + reading);
}

// An error the user has to act on, shown for its reading time with a close button.
inline Toast errorToRead(const QString& text) {
    return {Toast::Kind::error, QString(), text, readingTime(text), true};
}

// Where toasts go; the screens install one. Without a sink nothing is shown.
class ToastSink {
public:
    virtual ~ToastSink() = default;
    virtual void showToast(const Toast& toast) = 0;
};

}  // namespace corvanta
