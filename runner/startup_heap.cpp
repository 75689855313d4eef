#include "startup_heap.h"

#include "utils/memory_reuse.h"

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#endif

namespace corvanta::runner {

std::size_t prefaultStartupHeap(std::size_t bytes) {
#if defined(__GLIBC__)
    // The application's thresholds, set before its heap grows: the populated top stays.
    keepFreedMemoryForReuse();
    // The block grows the heap by its size; freed, it joins the free top, which stays.
    void* volatile block = std::malloc(bytes);
    if (!block) return 0;
    static_cast<char*>(block)[0] = 0;
    std::free(block);
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::size_t top = mallinfo2().keepcost & ~std::size_t(4095);
    if (!top || top > end) return 0;
    const std::uintptr_t start = (end - top + 4095) & ~std::uintptr_t(4095);
    if (madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE) != 0) return 0;
    return end - start;
#else
    (void)bytes;
    return 0;
#endif
}

}  // namespace corvanta::runner
