#pragma once

#include "core/voxel_grid.h"

namespace brakmor {

// The grid at the requested counts with the same physical size (nearest source voxel), its storage
// taken from pool when one is given.
VoxelGrid resample_grid(const VoxelGrid& grid, uint32_t nx, uint32_t ny, uint32_t nz,
                        GridPool* pool = nullptr);

// CPU source index along one axis for output index i of n_out, over a source of n_in voxels.
uint32_t resample_source_index(uint32_t i, uint32_t n_out, uint32_t n_in, float extent, bool centred);

} // namespace brakmor
