#pragma once

#include <cstddef>
#include <cstdint>

namespace brakmor {

// The bytes of a grid. Large grids are mapped 2 MiB-aligned and marked for transparent huge pages
// where the system has them (Linux), so writing a fresh grid takes one page fault per 2 MiB instead of
// one per 4 KiB, and releasing it unmaps a few hundred pages; elsewhere, and for small grids, a plain
// allocation. Move-only.
class GridStorage {
  public:
    GridStorage() = default;
    // Throws std::bad_alloc when the bytes cannot be obtained.
    explicit GridStorage(size_t bytes);
    ~GridStorage();
    GridStorage(GridStorage&& other) noexcept;
    GridStorage& operator=(GridStorage&& other) noexcept;
    GridStorage(const GridStorage&) = delete;
    GridStorage& operator=(const GridStorage&) = delete;

    uint8_t* data() const { return data_; }
    // Fresh mapped pages read as zero, so a zero-filled grid needs no pass of its own.
    bool zeroed() const { return zeroed_; }
    // Bytes mapped at data(), 0 for a plain allocation.
    size_t mapped_bytes() const { return mapped_; }
    // What a storage of bytes maps: whole huge pages, or 0 when it is a plain allocation.
    static size_t mapped_length(size_t bytes);
    // The bytes may have been written: a storage kept for reuse reads as zero no more.
    void mark_written() noexcept { zeroed_ = false; }

  private:
    void release() noexcept;

    uint8_t* data_ = nullptr;
    size_t mapped_ = 0;
    bool zeroed_ = false;
};

} // namespace brakmor
