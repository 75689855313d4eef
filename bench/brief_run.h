#pragma once

// scripts/run-benchmarks sets CORVANTA_BENCH_BRIEF to run every case once at a small size, so that
// a broken benchmark is seen without the minutes its full sizes take. Figures of such a run are
// not measurements.
#include <cstdlib>

namespace corvanta::bench {

inline bool briefRun() {
    static const bool brief = std::getenv("CORVANTA_BENCH_BRIEF") != nullptr;
    return brief;
}

template <class T>
T fullOrBrief(T full, T brief) {
    return briefRun() ? brief : full;
}

}  // namespace corvanta::bench
