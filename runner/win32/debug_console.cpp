/*
 * Decides at start-up whether the program needs a console of its own and points its output there.
 * The parent's console is tried first, and a debugger is asked about only when that fails. A new
 * console then gets the C streams, and after them the C++ and engine streams are brought into
 * line.
 */
#include "debug_console.h"

#include <windows.h>

#include <io.h>

#include <cstdio>
#include <iostream>

#include "corvanta_engine/engine_win32.h"

namespace corvanta::runner {

ConsoleCalls systemConsoleCalls() {
    ConsoleCalls calls;
    calls.attachParentConsole = [] { return AttachConsole(ATTACH_PARENT_PROCESS) != FALSE; };
    calls.isDebuggerPresent = [] { return IsDebuggerPresent() != FALSE; };
    calls.allocConsole = [] { return AllocConsole() != FALSE; };
    calls.reopenOnConsole = [](int descriptor) {
        FILE* stream = nullptr;
        return freopen_s(&stream, "CONOUT$", "w", descriptor == 1 ? stdout : stderr) == 0;
    };
    calls.duplicateStandardOutput = [](int descriptor) { _dup2(_fileno(stdout), descriptor); };
    calls.synchroniseStreams = [] { std::ios::sync_with_stdio(); };
    calls.resyncEngineStreams = [] { engine::resyncOutputStreams(); };
    return calls;
}

void attachDebugConsole(const ConsoleCalls& calls) {
    if (!calls.allocConsole()) return;
    if (!calls.reopenOnConsole(1)) calls.duplicateStandardOutput(1);
    // Standard error comes second because its fallback copies the descriptor of standard output,
    // which has been dealt with by then.
    if (!calls.reopenOnConsole(2)) calls.duplicateStandardOutput(2);
    calls.synchroniseStreams();
    calls.resyncEngineStreams();
}

void setUpConsole(const ConsoleCalls& calls) {
    if (!calls.attachParentConsole() && calls.isDebuggerPresent()) attachDebugConsole(calls);
}

}  // namespace corvanta::runner
