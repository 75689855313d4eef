// The main of the benchmarks that need Qt's event loop and application object.
#include <QCoreApplication>

#include "bench_run.h"

int main(int argc, char** argv) {
    return corvanta::bench::runBenchmarks<QCoreApplication>(argc, argv);
}
