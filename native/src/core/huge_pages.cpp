/*
 * Maps anonymous memory aligned to huge pages on Linux. On other systems supported reports false,
 * mapping throws and unmapping does nothing. Lengths are whole 2 MiB pages, and unmapping
 * recomputes the length from the byte count, so callers pass the same bytes they mapped.
 */
#include "core/huge_pages.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace brakmor {

bool huge_pages_supported() {
#if defined(__linux__)
    return true;
#else
    return false;
#endif
}

size_t huge_mapping_length(size_t bytes) {
    // The limit leaves room for both the round-up and the extra page mapped for alignment, so
    // neither addition overflows.
    if (!huge_pages_supported() || bytes == 0 || bytes > SIZE_MAX - 2 * huge_page_bytes)
        return 0;
    // 5 MiB rounds up to 6 MiB.
    return (bytes + huge_page_bytes - 1) / huge_page_bytes * huge_page_bytes;
}

#if defined(__linux__)
// Twice the alignment is asked for and the ends beyond it are given back.
uint8_t* map_huge_pages(size_t bytes) {
    const size_t length = huge_mapping_length(bytes);
    if (length == 0)
        throw std::bad_alloc();
    void* raw =
        mmap(nullptr, length + huge_page_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    auto* base = static_cast<uint8_t*>(raw);
    const auto address = reinterpret_cast<uintptr_t>(base);
    // Moves up to the next 2 MiB boundary, or by 0 when already on one; an address 0.5 MiB past a
    // boundary moves up 1.5 MiB.
    uint8_t* aligned = base + ((huge_page_bytes - address % huge_page_bytes) % huge_page_bytes);
    if (aligned != base)
        munmap(base, static_cast<size_t>(aligned - base));
    // What is left past the aligned range: one huge page minus the head already given back.
    const size_t tail = static_cast<size_t>((base + length + huge_page_bytes) - (aligned + length));
    if (tail != 0)
        munmap(aligned + length, tail);
    // Advice only: without transparent huge pages the mapping works with small pages.
    madvise(aligned, length, MADV_HUGEPAGE);
    return aligned;
}

void unmap_huge_pages(uint8_t* data, size_t bytes) noexcept {
    munmap(data, huge_mapping_length(bytes));
}
#else
uint8_t* map_huge_pages(size_t) {
    throw std::bad_alloc();
}

void unmap_huge_pages(uint8_t*, size_t) noexcept {}
#endif

} // namespace brakmor
