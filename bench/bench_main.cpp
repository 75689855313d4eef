// The main of the benchmarks that need Qt's event loop and application object.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "support/own_home.h"
#include "utils/memory_reuse.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("CORVANTA_SOURCE_DIR"))
        qputenv("CORVANTA_SOURCE_DIR", CORVANTA_SOURCE_FOLDER);
    if (qEnvironmentVariableIsEmpty("CORVANTA_BUILD_DIR"))
        qputenv("CORVANTA_BUILD_DIR", CORVANTA_BUILD_FOLDER);
    // The allocator set up as the program sets it.
    corvanta::keepFreedMemoryForReuse();
    const corvanta::test::OwnHome home;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
