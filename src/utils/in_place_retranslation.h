#pragma once

namespace corvanta {

// The dynamic property of a page that takes a new locale in place: it gets a
// QEvent::LanguageChange and keeps its state, where other pages are built anew.
inline constexpr char kRetranslatesInPlace[] = "retranslatesInPlace";

}  // namespace corvanta
