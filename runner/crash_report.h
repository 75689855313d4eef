#pragma once

namespace corvanta::runner {

// On a fatal signal (a bad memory access, an abort) the program writes the signal and the stack
// of the thread that took it to its standard error, then ends by the same signal: the system
// still writes its core where it is allowed to, and the parent still sees a crash. A crash thus
// names its place even where no core is written (core files turned off, piped elsewhere). Left
// out of sanitizer builds, whose own report is the better one.
void installCrashReport();

}  // namespace corvanta::runner
