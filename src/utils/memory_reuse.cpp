#include "utils/memory_reuse.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace corvanta {

void keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    // A folder of 100,000 entries is some 60 MB of records and names, freed and built again as
    // the user moves between folders. By default the allocator serves blocks above 128 KiB (the
    // lists' chunks) from fresh mappings and returns the free top of the heap to the system, so
    // every listing first faults in some 15,000 fresh pages, which costs more than reading the
    // folder (most of all in a virtual machine). Blocks up to 4 MiB come from the heap, and up to
    // 64 MiB of free heap is kept for the next list.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

}  // namespace corvanta
