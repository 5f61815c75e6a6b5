#pragma once

#include "core/voxel_grid.h"

#include <cstdint>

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

inline bool same_voxels(const VoxelGrid& a, const VoxelGrid& b) {
    return a.nx == b.nx && a.ny == b.ny && a.nz == b.nz &&
           std::equal(a.voxels().begin(), a.voxels().end(), b.voxels().begin());
}

} // namespace brakmor::test
