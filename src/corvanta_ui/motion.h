#pragma once

#include <QEasingCurve>
#include <QVariant>
#include <chrono>
#include <functional>
#include <optional>

class QObject;
class QStackedLayout;
class QVariantAnimation;
class QWidget;

namespace corvanta::motion {

// The durations of the program's transitions, kept together so they stay consistent.
inline constexpr std::chrono::milliseconds kThemeChange{200};
inline constexpr std::chrono::milliseconds kPageFade{300};
inline constexpr std::chrono::milliseconds kOverlayColour{200};
inline constexpr std::chrono::milliseconds kSharedAxis{300};
// A section opening or closing along one axis (a back button sliding in beside a title).
inline constexpr std::chrono::milliseconds kExpand{500};
// Content replaced in place (a check button by the buttons it leads to) fades over to the new.
inline constexpr std::chrono::milliseconds kSwitch{300};
// A list's entries appearing one after the other: each entry's rise, and the wait before the next.
inline constexpr std::chrono::milliseconds kStaggerRise{350};
inline constexpr std::chrono::milliseconds kStaggerStep{50};
// A file-manager tab growing in, shrinking out, and its colour and inset.
inline constexpr std::chrono::milliseconds kTabResize{300};
// The tab strip scrolling a new tab into sight.
inline constexpr std::chrono::milliseconds kTabStripScroll{1000};

// Whether transitions animate: not under the offscreen platform (tests, screenshots) nor with
// CORVANTA_NO_ANIMATIONS set, unless a test turns them on; `std::nullopt` goes back to that.
bool enabled();
void setEnabled(std::optional<bool> on);
// `full`, or nothing while transitions do not animate.
std::chrono::milliseconds duration(std::chrono::milliseconds full);

// Runs `apply` with values from `from` to `to` over `full` on `curve`, owned by `owner`; while
// transitions do not animate, applies `to` at once and gives null.
QVariantAnimation* animateValue(QObject* owner, const QVariant& from, const QVariant& to,
                                std::chrono::milliseconds full, QEasingCurve curve,
                                std::function<void(const QVariant&)> apply);

// Covers `widget` with a picture of how it looks now that fades out over `full`, so a change
// made right after this call (a new theme) blends in. Nothing while transitions do not animate
// or the widget is not shown.
void crossFade(QWidget* widget, std::chrono::milliseconds full, QEasingCurve curve = {});

// Makes `to` the current page of `stack` with a horizontal shared-axis transition: the old page's
// picture slides out and fades while the new one shows beneath; `forward` slides to the left.
void slideTo(QStackedLayout* stack, QWidget* to, bool forward,
             std::chrono::milliseconds full = kSharedAxis);

}  // namespace corvanta::motion
