/*
 * Runs setUpConsole against a scripted console and compares the exact order of the calls it makes.
 * ScriptedConsole holds both the answers and the record: its lambdas write down the question and
 * return the scripted answer, so each table row pairs one set of answers with the calls that must
 * follow.
 */
#include "debug_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corvanta::runner;

namespace {

// The console calls of one start-up, answering as told and writing down what was asked.
struct ScriptedConsole {
    bool parentConsole = false;
    bool debugger = false;
    bool newConsole = true;
    bool stdoutReopens = true;
    bool stderrReopens = true;
    std::vector<std::string> asked{};

    // The lambdas capture this, so the object must outlive the returned calls and must not be
    // moved or copied in between.
    ConsoleCalls calls() {
        ConsoleCalls c;
        // The comma operator records the question first and then yields the answer as the return
        // value.
        c.attachParentConsole = [this] { return asked.push_back("attach parent"), parentConsole; };
        c.isDebuggerPresent = [this] { return asked.push_back("debugger?"), debugger; };
        c.allocConsole = [this] { return asked.push_back("alloc"), newConsole; };
        c.reopenOnConsole = [this](int descriptor) {
            asked.push_back("reopen " + std::to_string(descriptor));
            return descriptor == 1 ? stdoutReopens : stderrReopens;
        };
        c.duplicateStandardOutput = [this](int descriptor) {
            asked.push_back("dup stdout to " + std::to_string(descriptor));
        };
        c.synchroniseStreams = [this] { asked.push_back("sync"); };
        c.resyncEngineStreams = [this] { asked.push_back("engine resync"); };
        return c;
    }
};

}  // namespace

TEST(DebugConsole, StartUpAttachesOnlyUnderADebuggerWithoutAConsole) {
    struct Case {
        const char* name;
        ScriptedConsole console;
        std::vector<std::string> asked{};
    };
    // The path on which nothing fails. A row with a failed reopen differs from it by one dup entry
    // directly after that reopen.
    const std::vector<std::string> fullAttach{
        "attach parent", "debugger?", "alloc", "reopen 1", "reopen 2", "sync", "engine resync"};
    Case cases[] = {
        {"started from a console", {.parentConsole = true}, {"attach parent"}},
        {"no console, no debugger", {}, {"attach parent", "debugger?"}},
        {"under a debugger", {.debugger = true}, fullAttach},
        {"no console to be had",
         {.debugger = true, .newConsole = false},
         {"attach parent", "debugger?", "alloc"}},
        {"standard output does not reopen",
         {.debugger = true, .stdoutReopens = false},
         {"attach parent", "debugger?", "alloc", "reopen 1", "dup stdout to 1", "reopen 2", "sync",
          "engine resync"}},
        {"standard error does not reopen",
         {.debugger = true, .stderrReopens = false},
         {"attach parent", "debugger?", "alloc", "reopen 1", "reopen 2", "dup stdout to 2", "sync",
          "engine resync"}},
    };
    // Taken by reference, because the run writes into the row's own console, which is compared
    // afterwards.
    for (auto& c : cases) {
        setUpConsole(c.console.calls());
        EXPECT_EQ(c.console.asked, c.asked) << c.name;
    }
}
