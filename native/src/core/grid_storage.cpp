#include "core/grid_storage.h"

#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace brakmor {

namespace {

constexpr size_t huge_page = size_t{2} << 20;

#if defined(__linux__)
// A mapping of bytes rounded up to whole huge pages, starting on a huge-page boundary: twice the
// alignment is asked for and the ends beyond it are given back.
uint8_t* map_aligned(size_t bytes, size_t& mapped) {
    if (bytes > SIZE_MAX - 2 * huge_page)
        throw std::bad_alloc();
    const size_t length = GridStorage::mapped_length(bytes);
    void* raw = mmap(nullptr, length + huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    auto* base = static_cast<uint8_t*>(raw);
    const auto address = reinterpret_cast<uintptr_t>(base);
    uint8_t* aligned = base + ((huge_page - address % huge_page) % huge_page);
    if (aligned != base)
        munmap(base, static_cast<size_t>(aligned - base));
    const size_t tail = static_cast<size_t>((base + length + huge_page) - (aligned + length));
    if (tail != 0)
        munmap(aligned + length, tail);
    // Advice only: without transparent huge pages the mapping works with small pages.
    madvise(aligned, length, MADV_HUGEPAGE);
    mapped = length;
    return aligned;
}
#endif

} // namespace

size_t GridStorage::mapped_length(size_t bytes) {
#if defined(__linux__)
    if (bytes >= huge_page && bytes <= SIZE_MAX - 2 * huge_page)
        return (bytes + huge_page - 1) / huge_page * huge_page;
#endif
    (void)bytes;
    return 0;
}

GridStorage::GridStorage(size_t bytes) {
    if (bytes == 0)
        return;
#if defined(__linux__)
    if (bytes >= huge_page) {
        data_ = map_aligned(bytes, mapped_);
        zeroed_ = true;
        return;
    }
#endif
    data_ = new uint8_t[bytes];
}

GridStorage::~GridStorage() {
    release();
}

GridStorage::GridStorage(GridStorage&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), mapped_(std::exchange(other.mapped_, 0)),
      zeroed_(std::exchange(other.zeroed_, false)) {}

GridStorage& GridStorage::operator=(GridStorage&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        mapped_ = std::exchange(other.mapped_, 0);
        zeroed_ = std::exchange(other.zeroed_, false);
    }
    return *this;
}

void GridStorage::release() noexcept {
    if (data_ == nullptr)
        return;
#if defined(__linux__)
    if (mapped_ != 0) {
        munmap(data_, mapped_);
        data_ = nullptr;
        mapped_ = 0;
        zeroed_ = false;
        return;
    }
#endif
    delete[] data_;
    data_ = nullptr;
}

} // namespace brakmor
