#pragma once

#include "core/voxel_grid.h"

#include <cstddef>
#include <cstdint>

namespace brakmor {

// Read-only access to a box of a grid without copying it: the crop of a grid is the grid's own bytes
// seen through its row and slice strides.
struct GridView {
    const uint8_t* origin = nullptr; // voxel (0, 0, 0) of the box
    uint32_t nx = 0, ny = 0, nz = 0;
    size_t row_stride = 0;
    size_t slice_stride = 0;
    double width_mm = 0.0, height_mm = 0.0, length_mm = 0.0;

    static GridView whole(const VoxelGrid& g) {
        return {g.data(), g.nx, g.ny, g.nz, g.nx, g.slice_size(), g.width_mm, g.height_mm, g.length_mm};
    }
    const uint8_t* row(uint32_t y, uint32_t z) const { return origin + z * slice_stride + y * row_stride; }
    uint8_t at(uint32_t x, uint32_t y, uint32_t z) const { return row(y, z)[x]; }
    bool has_zero_count() const { return nx == 0 || ny == 0 || nz == 0; }
};

} // namespace brakmor
