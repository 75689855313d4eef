#pragma once

// What the benchmarks that drive the real program on the demo's peers share: the checkout's
// folders for the tests' helpers, and a case left unmeasured with its reason.
#include <benchmark/benchmark.h>

#include <QtGlobal>
#include <string>

namespace corvanta::bench {

// The tests' helpers find the program and the peers of this checkout, wherever the benchmark is
// started from.
inline void useThisCheckout() {
    if (qEnvironmentVariableIsEmpty("CORVANTA_BUILD_DIR"))
        qputenv("CORVANTA_BUILD_DIR", CORVANTA_BUILD_FOLDER);
    if (qEnvironmentVariableIsEmpty("CORVANTA_SOURCE_DIR"))
        qputenv("CORVANTA_SOURCE_DIR", CORVANTA_SOURCE_FOLDER);
}

// Reports why nothing was measured; the state's loop still runs, as the library wants it to.
inline void skip(benchmark::State& state, const char* why) {
    state.SetLabel(std::string("not measured: ") + why);
    for (auto _ : state) state.SetIterationTime(0);
}

}  // namespace corvanta::bench
