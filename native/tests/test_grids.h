#pragma once

#include "core/stack_recipe.h"
#include "core/voxel_grid.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace brakmor::test {

// A grid whose bytes follow a pattern with empty voxels among them, so resampling and kernels move
// recognisable values.
inline VoxelGrid patterned_grid(uint32_t nx, uint32_t ny, uint32_t nz, double w, double h, double l) {
    VoxelGrid g(nx, ny, nz, w, h, l);
    for (uint32_t z = 0; z < nz; ++z)
        for (uint32_t y = 0; y < ny; ++y)
            for (uint32_t x = 0; x < nx; ++x)
                g.at(x, y, z) = static_cast<uint8_t>((x * 7 + y * 13 + z * 3) % 9);
    return g;
}

inline VoxelGrid filled_grid(uint32_t nx, uint32_t ny, uint32_t nz, double w, double h, double l,
                             uint8_t id = 1) {
    VoxelGrid g(nx, ny, nz, w, h, l);
    for (uint8_t& b : g.voxels())
        b = id;
    return g;
}

// A 40 x 100 mm matrix stack of 2.5 mm cells.
inline StackRecipe matrix_recipe(uint32_t cols, uint32_t rows, std::vector<uint8_t> cells, uint32_t nx,
                                 uint32_t ny, uint32_t nz) {
    StackRecipe r;
    r.width_mm = 40;
    r.length_mm = 100;
    r.nx = nx;
    r.ny = ny;
    r.nz = nz;
    r.matrix_cols = cols;
    r.matrix_rows = rows;
    r.cell_thickness_mm = 2.5;
    r.cells = std::move(cells);
    return r;
}

// The centre of voxel i of n along an axis of extent mm, measured from the middle.
inline float voxel_centre(uint32_t i, uint32_t n, double extent) {
    const auto e = static_cast<float>(extent);
    return ((static_cast<float>(i) + 0.5f) / static_cast<float>(n)) * e - e * 0.5f;
}

inline bool same_voxels(const VoxelGrid& a, const VoxelGrid& b) {
    return a.nx == b.nx && a.ny == b.ny && a.nz == b.nz &&
           std::equal(a.voxels().begin(), a.voxels().end(), b.voxels().begin());
}

} // namespace brakmor::test
