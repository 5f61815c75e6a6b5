#pragma once

#include "kernels/twist_rows.h"

#include <cstdint>
#include <vector>

namespace brakmor {

class GridPool;

// One Z slice of a twist: cos phi, -sin phi, the ridge scale, 0.
struct TwistSlice {
    float cos_phi = 1.0f;
    float neg_sin_phi = 0.0f;
    float ridge = 1.0f;
    float zero = 0.0f;
};
static_assert(sizeof(TwistSlice) == 16);

// Slice k of nz of a twist, and the table of all of them (the GPU's parameters).
TwistSlice twist_slice(uint32_t k, uint32_t nz, double length_mm, double turns);
std::vector<TwistSlice> twist_slice_table(uint32_t nz, double length_mm, double turns);

// The twist: a new grid with the input's counts and extents, its storage taken from pool when one is
// given.
VoxelGrid twist_cpu(const VoxelGrid& grid, double turns, GridPool* pool = nullptr);
// The twist on the given build, which must run here; twist_cpu uses the best one.
VoxelGrid twist_cpu_with(const VoxelGrid& grid, double turns, TwistBuild build, GridPool* pool = nullptr);

} // namespace brakmor
