#pragma once

#include <cstddef>

namespace corvanta::runner {

// Faults in, with one call, the heap that the start-up is about to use: `bytes` at the top of
// the heap, kept there for the allocations that follow. Each page the heap first touches is
// otherwise a fault of its own, on a virtual machine a dozen times the cost of populating it.
// Sets the application's allocator thresholds first (keepFreedMemoryForReuse), so the populated
// top is not handed back. Returns the bytes populated; 0 where the system cannot populate.
std::size_t prefaultStartupHeap(std::size_t bytes);

}  // namespace corvanta::runner
