#include "crash_report.h"

#if defined(__linux__)
#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#endif

namespace corvanta::runner {

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMaxFrames = 64;

// Only what may be called inside a signal handler: write, no allocation, no stdio.
void writeText(const char* text) {
    const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

void writeNumber(int value) {
    char digits[12];
    int at = int(sizeof digits) - 1;
    digits[at] = '\0';
    do {
        digits[--at] = char('0' + value % 10);
        value /= 10;
    } while (value > 0 && at > 0);
    writeText(digits + at);
}

void reportAndEnd(int signal) {
    writeText("corvanta: fatal signal ");
    writeNumber(signal);
    writeText(", stack:\n");
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    writeText("corvanta: end of stack\n");
    // The handler was reset on entry: the signal raised again takes its default course (the
    // core, the crash status) once the handler returns.
    raise(signal);
}

}  // namespace

void installCrashReport() {
    // The first call loads the unwinder, which allocates: made here, not inside the handler.
    void* frame = nullptr;
    backtrace(&frame, 1);
    // A stack overflow leaves no stack to report on: the handler runs on a stack of its own.
    static char alternate[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternate;
    stack.ss_size = sizeof alternate;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = reportAndEnd;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : kFatalSignals) sigaction(signal, &action, nullptr);
}
#else
void installCrashReport() {}
#endif

}  // namespace corvanta::runner
