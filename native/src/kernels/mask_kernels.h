#pragma once

#include "core/voxel_grid.h"

#include <cstdint>

namespace brakmor {

// Sand core and bevel: a new grid with the input's counts and extents, its storage taken from pool
// when one is given.
VoxelGrid sand_core_cpu(const VoxelGrid& grid, double core_x_mm, double core_y_mm, GridPool* pool = nullptr);
// The same voxels as sand_core_cpu(resample_grid(source, nx, ny, nz), ...) in one pass, without the
// resampled grid.
VoxelGrid sand_core_resampled_cpu(const VoxelGrid& source, uint32_t nx, uint32_t ny, uint32_t nz,
                                  double core_x_mm, double core_y_mm, GridPool* pool = nullptr);
VoxelGrid bevel_cpu(const VoxelGrid& grid, uint32_t axis, double side_a_mm, double side_b_mm,
                    GridPool* pool = nullptr);

} // namespace brakmor
