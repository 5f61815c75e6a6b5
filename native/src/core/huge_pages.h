#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace brakmor {

// Memory mapped in whole 2 MiB pages, starting on a 2 MiB boundary and marked for transparent huge
// pages where the system has them (Linux), so that the first writes take one page fault per 2 MiB
// instead of one per 4 KiB. Fresh pages read as zero. Elsewhere nothing is mapped.
inline constexpr size_t huge_page_bytes = size_t{2} << 20;

// Whether this system maps huge pages at all.
bool huge_pages_supported();
// bytes rounded up to whole huge pages; 0 when they cannot be mapped so.
size_t huge_mapping_length(size_t bytes);
// Maps huge_mapping_length(bytes) bytes; throws std::bad_alloc when the system refuses them.
uint8_t* map_huge_pages(size_t bytes);
// Gives back a mapping of map_huge_pages(bytes).
void unmap_huge_pages(uint8_t* data, size_t bytes) noexcept;

// A standard allocator for large arrays that are kept and reused: blocks of at least mapped_block_bytes
// are whole huge pages of their own, smaller ones come from operator new.
inline constexpr size_t mapped_block_bytes = size_t{64} << 10;

template <class T> class HugePageAllocator {
  public:
    using value_type = T;
    HugePageAllocator() = default;
    template <class U> HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        if (mapped(n))
            return reinterpret_cast<T*>(map_huge_pages(n * sizeof(T)));
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept {
        if (mapped(n))
            unmap_huge_pages(reinterpret_cast<uint8_t*>(p), n * sizeof(T));
        else
            ::operator delete(p);
    }
    template <class U> bool operator==(const HugePageAllocator<U>&) const noexcept { return true; }

  private:
    static bool mapped(size_t n) { return n * sizeof(T) >= mapped_block_bytes && huge_pages_supported(); }
};

} // namespace brakmor
