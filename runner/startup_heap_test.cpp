// The start-up heap: the top of the heap is in memory before anything is written to it, and the
// allocations that follow are served from it.
#include <gtest/gtest.h>

#if defined(__linux__) && defined(__GLIBC__)
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "startup_heap.h"

namespace {

// Whether this process's page table holds the page at `address`; false when unknown.
bool present(std::uintptr_t address) {
    const int pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (pagemap < 0) return false;
    std::uint64_t entry = 0;
    const bool read = ::pread(pagemap, &entry, sizeof entry, off_t(address / 4096 * 8)) == 8;
    ::close(pagemap);
    return read && (entry >> 63);
}

TEST(StartupHeap, TheNextAllocationsComeFromPagesAlreadyInMemory) {
    const std::size_t populated = corvanta::runner::prefaultStartupHeap(1024 * 1024);
    ASSERT_GE(populated, std::size_t(1024 * 1024 - 4096));
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    int missing = 0;
    for (std::uintptr_t page = end - populated; page < end; page += 4096)
        if (!present(page)) ++missing;
    EXPECT_EQ(missing, 0);
    // A block of a quarter of it comes from the top (its first bytes may share the page before)
    // and every page of it is in memory before it is written.
    constexpr std::size_t kBlock = 256 * 1024;
    std::unique_ptr<char, decltype(&std::free)> block(static_cast<char*>(std::malloc(kBlock)),
                                                      &std::free);
    ASSERT_NE(block, nullptr);
    const auto at = reinterpret_cast<std::uintptr_t>(block.get());
    EXPECT_GE(at + 4096, end - populated);
    EXPECT_LE(at + kBlock, end);
    for (std::uintptr_t page = at & ~std::uintptr_t(4095); page < at + kBlock; page += 4096)
        if (!present(page)) ++missing;
    EXPECT_EQ(missing, 0);
}

}  // namespace
#endif
