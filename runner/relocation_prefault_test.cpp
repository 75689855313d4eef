// The dynamic linker's audit module: a library's writable segments are in memory once the module
// has seen the library, with what the library holds in them.
#include <gtest/gtest.h>

#if defined(__linux__) && defined(__x86_64__) && defined(CORVANTA_PREFAULT_PROBE)
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

extern "C" unsigned int la_objopen(struct link_map* map, Lmid_t, std::uintptr_t*);

namespace {

struct Range {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
};

// The pages of the library's writable load segments.
std::vector<Range> writableSegments(const link_map* map) {
    std::vector<Range> ranges;
    const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(map->l_addr);
    const auto* segments = reinterpret_cast<const ElfW(Phdr)*>(map->l_addr + header->e_phoff);
    for (int i = 0; i < header->e_phnum; ++i) {
        if (segments[i].p_type != PT_LOAD || !(segments[i].p_flags & PF_W)) continue;
        const std::uintptr_t start = (map->l_addr + segments[i].p_vaddr) & ~std::uintptr_t(4095);
        const std::uintptr_t end =
            (map->l_addr + segments[i].p_vaddr + segments[i].p_memsz + 4095) &
            ~std::uintptr_t(4095);
        ranges.push_back({start, end});
    }
    return ranges;
}

// How many pages of the ranges this process's page table holds.
int presentPages(const std::vector<Range>& ranges, int* total) {
    const int pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (pagemap < 0) return -1;
    int present = 0;
    *total = 0;
    for (const Range& range : ranges) {
        for (std::uintptr_t page = range.start; page < range.end; page += 4096) {
            std::uint64_t entry = 0;
            if (::pread(pagemap, &entry, sizeof entry, off_t(page / 4096 * sizeof entry)) !=
                sizeof entry)
                continue;
            ++*total;
            if (entry >> 63) ++present;
        }
    }
    ::close(pagemap);
    return present;
}

TEST(RelocationPrefault, PopulatesALibrarysWritableSegmentsWithoutWritingThem) {
    void* handle = dlopen(CORVANTA_PREFAULT_PROBE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    link_map* map = nullptr;
    ASSERT_EQ(dlinfo(handle, RTLD_DI_LINKMAP, &map), 0);
    const std::vector<Range> ranges = writableSegments(map);
    ASSERT_FALSE(ranges.empty());
    int total = 0;
    const int before = presentPages(ranges, &total);
    ASSERT_GE(before, 0) << "no page map";
    ASSERT_GT(total, 64) << "the probe's data spans more than 320 KiB";
    EXPECT_LT(before, total) << "the loader alone touched every page";

    std::uintptr_t cookie = 0;
    EXPECT_EQ(la_objopen(map, LM_ID_BASE, &cookie), 0u);
    EXPECT_EQ(presentPages(ranges, &total), total);
    // The data is what the library holds, not zeroed or moved.
    const char* data = static_cast<const char*>(dlsym(handle, "corvanta_prefault_probe_data"));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(data[1], 0);
    dlclose(handle);
}

// An object whose load address holds no ELF header, or nothing at all, is left alone.
TEST(RelocationPrefault, LeavesAnObjectWithoutAHeaderAtItsAddressAlone) {
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    link_map map{};
    map.l_addr = reinterpret_cast<ElfW(Addr)>(page);
    std::uintptr_t cookie = 0;
    EXPECT_EQ(la_objopen(&map, LM_ID_BASE, &cookie), 0u);
    munmap(page, 4096);
    EXPECT_EQ(la_objopen(&map, LM_ID_BASE, &cookie), 0u);
}

}  // namespace
#endif
