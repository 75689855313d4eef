#pragma once

// Some preprocessors (moc, GNU modes) predefine `linux`, which is a platform name here.
#ifdef linux
#undef linux
#endif

namespace corvanta {

// The platforms the program and the backend's records name.
enum class OS { unknown, web, android, fuchsia, iOS, linux, macOS, windows };

}  // namespace corvanta
