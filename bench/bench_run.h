// What every benchmark program's main does: the checkout's folders known, the allocator set up
// as the program sets it, a home of its own, then the benchmarks named on the command line run
// inside the Qt application object `App`.
#pragma once

#include <benchmark/benchmark.h>

#include <QtGlobal>

#include "support/own_home.h"
#include "utils/memory_reuse.h"

namespace corvanta::bench {

template <class App>
int runBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("CORVANTA_SOURCE_DIR"))
        qputenv("CORVANTA_SOURCE_DIR", CORVANTA_SOURCE_FOLDER);
    if (qEnvironmentVariableIsEmpty("CORVANTA_BUILD_DIR"))
        qputenv("CORVANTA_BUILD_DIR", CORVANTA_BUILD_FOLDER);
    corvanta::keepFreedMemoryForReuse();
    const corvanta::test::OwnHome home;
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace corvanta::bench
