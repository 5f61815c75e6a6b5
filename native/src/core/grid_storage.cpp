/*
 * Owns a grid's bytes either as a huge-page mapping or as a new[] array, chosen by size in the
 * constructor. mapped_ records which one was used, and release reads it to pick munmap or
 * delete[]. Moves hand over all three fields and leave the source empty, so only one owner ever
 * releases the bytes.
 */
#include "core/grid_storage.h"

#include "core/huge_pages.h"

#include <new>
#include <utility>

namespace brakmor {

size_t GridStorage::mapped_length(size_t bytes) {
    // Below one huge page, or where huge_mapping_length gives 0, the answer is 0 and a plain array
    // is used; 3 MiB gives 4 MiB.
    return bytes >= huge_page_bytes ? huge_mapping_length(bytes) : 0;
}

GridStorage::GridStorage(size_t bytes) {
    if (bytes == 0)
        return;
    if (mapped_length(bytes) != 0) {
        data_ = map_huge_pages(bytes);
        mapped_ = mapped_length(bytes);
        zeroed_ = true;
        return;
    }
    // new[] leaves the bytes unset, so zeroed_ stays false here.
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
    if (mapped_ != 0) {
        unmap_huge_pages(data_, mapped_);
        data_ = nullptr;
        mapped_ = 0;
        zeroed_ = false;
        return;
    }
    delete[] data_;
    data_ = nullptr;
}

} // namespace brakmor
