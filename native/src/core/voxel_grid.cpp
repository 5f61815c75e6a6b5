/*
 * Allocates, copies and releases the byte storage of voxel grids. allocate checks that nx * ny *
 * nz fits in size_t and under PTRDIFF_MAX, then takes storage from a pool or maps its own. It
 * zeroes that storage in parallel only when asked to and when the storage is not already zero. The
 * zero-filling constructor, for_overwrite and clone all go through it; clone then copies the bytes
 * in parallel blocks and carries the known facts over.
 */
#include "core/voxel_grid.h"

#include "core/grid_pool.h"
#include "core/parallel.h"

#include <cstring>
#include <utility>

namespace brakmor {

bool checked_voxel_count(uint32_t nx, uint32_t ny, uint32_t nz, size_t& out) {
    size_t xy = 0;
    // Even the product of two 32-bit counts can overflow a 32-bit size_t, so both multiplications
    // are checked.
    if (__builtin_mul_overflow(size_t{nx}, size_t{ny}, &xy))
        return false;
    return !__builtin_mul_overflow(xy, size_t{nz}, &out);
}

void VoxelGrid::allocate(bool zeroed, GridPool* pool) {
    if (!checked_voxel_count(nx, ny, nz, size_) || size_ > size_t{PTRDIFF_MAX})
        throw GridTooLarge();
    if (size_ == 0)
        return;
    bytes_ = pool != nullptr ? pool->take(size_) : GridStorage(size_);
    if (!zeroed || bytes_.zeroed())
        return;
    // Zeroed in parallel slabs so a large grid costs a fraction of one pass.
    parallel_for_blocks(
        size_, [p = bytes_.data()](size_t begin, size_t end) { std::memset(p + begin, 0, end - begin); });
}

VoxelGrid::VoxelGrid(uint32_t nx_, uint32_t ny_, uint32_t nz_, double w, double h, double l)
    : nx(nx_), ny(ny_), nz(nz_), width_mm(w), height_mm(h), length_mm(l) {
    allocate(true, nullptr);
}

VoxelGrid VoxelGrid::for_overwrite(uint32_t nx, uint32_t ny, uint32_t nz, double w, double h, double l,
                                   GridPool* pool) {
    VoxelGrid grid;
    grid.nx = nx;
    grid.ny = ny;
    grid.nz = nz;
    grid.width_mm = w;
    grid.height_mm = h;
    grid.length_mm = l;
    grid.allocate(false, pool);
    return grid;
}

VoxelGrid VoxelGrid::clone(GridPool* pool) const {
    VoxelGrid copy = for_overwrite(nx, ny, nz, width_mm, height_mm, length_mm, pool);
    if (size_ != 0)
        parallel_for_blocks(size_, [src = bytes_.data(), dst = copy.bytes_.data()](size_t begin, size_t end) {
            std::memcpy(dst + begin, src + begin, end - begin);
        });
    copy.facts_ = facts_;
    return copy;
}

GridStorage VoxelGrid::take_storage() && noexcept {
    nx = ny = nz = 0;
    size_ = 0;
    // The facts are dropped with the bytes, so a grid left without voxels never reports the old
    // occupied box.
    facts_.reset();
    return std::move(bytes_);
}

} // namespace brakmor
