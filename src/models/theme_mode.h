#pragma once

namespace corvanta {

// The user's appearance choice: the platform's palette, or always light or dark.
enum class ThemeMode { system, light, dark };

}  // namespace corvanta
