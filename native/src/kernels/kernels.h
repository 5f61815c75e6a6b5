#pragma once

#include "core/voxel_grid.h"

#include <string_view>
#include <vector>

namespace brakmor {

// One Z slice of a twist: cos phi, -sin phi, the ridge scale, 0.
struct TwistSlice {
    float cos_phi = 1.0f;
    float neg_sin_phi = 0.0f;
    float ridge = 1.0f;
    float zero = 0.0f;
};
static_assert(sizeof(TwistSlice) == 16);

// Shape factors of a twist of t turns, shared with the GPU parameters.
struct TwistFactors {
    float valley_width = 0.0f; // the corner rounding's strength
    float peak_width = 0.0f;   // the compaction's strength
    float round_power = 1.0f;
};
TwistFactors twist_factors(double turns);

// Slice k of nz of a twist, and the table of all of them (the GPU's parameters).
TwistSlice twist_slice(uint32_t k, uint32_t nz, double length_mm, double turns);
std::vector<TwistSlice> twist_slice_table(uint32_t nz, double length_mm, double turns);

// The three operations: a new grid with the input's counts and extents, its storage taken from pool
// when one is given.
VoxelGrid twist_cpu(const VoxelGrid& grid, double turns, GridPool* pool = nullptr);
VoxelGrid sand_core_cpu(const VoxelGrid& grid, double core_x_mm, double core_y_mm, GridPool* pool = nullptr);
// The same voxels as sand_core_cpu(resample_grid(source, nx, ny, nz), ...) in one pass, without the
// resampled grid.
VoxelGrid sand_core_resampled_cpu(const VoxelGrid& source, uint32_t nx, uint32_t ny, uint32_t nz,
                                  double core_x_mm, double core_y_mm, GridPool* pool = nullptr);
VoxelGrid bevel_cpu(const VoxelGrid& grid, uint32_t axis, double side_a_mm, double side_b_mm,
                    GridPool* pool = nullptr);

// The middle slice's occupied section as one "[Native] twistSection" line on standard error.
void log_twist_section(const VoxelGrid& grid, std::string_view label);

} // namespace brakmor
