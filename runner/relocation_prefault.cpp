// Start-up help for the program, named by it as its dynamic linker's audit module.
//
// The dynamic linker writes the relocated data of every library it loads: the program's some
// sixty libraries at start, and the application module after. Each first write to one of those
// pages is a fault of its own, one page at a time, and on a virtual machine each fault costs as
// much as populating a dozen pages in one call. Right after a library is mapped and before it is
// relocated, this module populates the library's writable segments in one call each.
//
// The module runs in a namespace of its own, before the program's C library is ready: it links
// nothing and calls the kernel directly. It only populates pages that the library's own mappings
// hold; where that fails, the library loads as it would without the module.
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/syscall.h>

#include <cstdint>

namespace {

constexpr std::uintptr_t kPage = 4096;

// A system call of three arguments; -1 where the machine has no such call here.
long systemCall(long number, std::uintptr_t a, std::uintptr_t b, std::uintptr_t c) {
#if defined(__x86_64__)
    long result;
    __asm__ volatile("syscall"
                     : "=a"(result)
                     : "a"(number), "D"(a), "S"(b), "d"(c)
                     : "rcx", "r11", "memory");
    return result;
#else
    (void)number;
    (void)a;
    (void)b;
    (void)c;
    return -1;
#endif
}

// Whether the page at `address` is mapped: the module reads nothing it has not checked.
bool mapped(std::uintptr_t address) {
    unsigned char resident = 0;
    return systemCall(SYS_mincore, address & ~(kPage - 1), kPage,
                      reinterpret_cast<std::uintptr_t>(&resident)) == 0;
}

void populate(std::uintptr_t start, std::uintptr_t length) {
    systemCall(SYS_madvise, start, length, MADV_POPULATE_WRITE);
}

}  // namespace

extern "C" {

unsigned int la_version(unsigned int version) {
    return version;
}

unsigned int la_objopen(struct link_map* map, Lmid_t, std::uintptr_t*) {
    // A position-independent object starts with its ELF header at its load address; an object
    // linked at a fixed address (load address 0) is left alone.
    const std::uintptr_t base = map->l_addr;
    if (!base || !mapped(base)) return 0;
    const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(base);
    if (header->e_ident[EI_MAG0] != ELFMAG0 || header->e_ident[EI_MAG1] != ELFMAG1 ||
        header->e_ident[EI_MAG2] != ELFMAG2 || header->e_ident[EI_MAG3] != ELFMAG3 ||
        header->e_type != ET_DYN || header->e_phentsize != sizeof(ElfW(Phdr)) ||
        header->e_phoff + header->e_phnum * sizeof(ElfW(Phdr)) > kPage)
        return 0;
    const auto* segments = reinterpret_cast<const ElfW(Phdr)*>(base + header->e_phoff);
    for (int i = 0; i < header->e_phnum; ++i) {
        const ElfW(Phdr)& segment = segments[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_W) || !segment.p_memsz) continue;
        const std::uintptr_t start = (base + segment.p_vaddr) & ~(kPage - 1);
        const std::uintptr_t end =
            (base + segment.p_vaddr + segment.p_memsz + kPage - 1) & ~(kPage - 1);
        populate(start, end - start);
    }
    return 0;
}

}  // extern "C"
