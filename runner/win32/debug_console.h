#pragma once

#include <functional>

namespace corvanta::runner {

// The console calls of the start-up, so that tests can play a debugger or failing calls.
struct ConsoleCalls {
    std::function<bool()> attachParentConsole;
    std::function<bool()> isDebuggerPresent;
    std::function<bool()> allocConsole;
    // Reopens standard output (1) or standard error (2) on the console device.
    std::function<bool(int descriptor)> reopenOnConsole;
    // Duplicates standard output's descriptor onto `descriptor`.
    std::function<void(int descriptor)> duplicateStandardOutput;
    std::function<void()> synchroniseStreams;
    std::function<void()> resyncEngineStreams;
};
ConsoleCalls systemConsoleCalls();

// A new console for the program's output; nothing more when there is none to be had.
void attachDebugConsole(const ConsoleCalls& calls);
// A program started from a console stays attached to it; one started under a debugger
// without a console gets a new one.
void setUpConsole(const ConsoleCalls& calls);

}  // namespace corvanta::runner
