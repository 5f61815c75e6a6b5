#pragma once

#include "core/voxel_grid.h"

#include <cstdint>

namespace brakmor {

// The smallest extent a twist divides by, so that a flat grid still gives finite numbers: the slice
// table divides in 64-bit, the voxels in 32-bit.
template <typename T> inline constexpr T twist_min_extent = T(0.000001);
// The ridges grow by this share of their full height a turn, to full height at 4 turns.
inline constexpr double twist_ridge_per_turn = 0.25;
// The helical ridges of the outline rise this share of the base radius at full ridge factor.
inline constexpr float twist_ridge_height = 0.05f;
// The corner rounding shrinks a centre on a corner's diagonal by this share at full valley width.
inline constexpr float twist_corner_round_depth = 0.22f;
// The compaction moves a radius towards this share of itself plus the rest of the inscribed radius.
inline constexpr float twist_compact_keep = 0.9f;
inline constexpr float twist_compact_cap_share = 0.1f;

// Everything of a twist that does not change from voxel to voxel, lengths in mm.
struct TwistFrame {
    float width, height, length, half_width, half_height;
    float valley_width;      // the corner rounding's strength
    float peak_width;        // the compaction's strength
    float round_power;       // the share of a corner's reach beyond r_cap that the pull keeps
    float r_cap;             // the inscribed radius: no corner is pulled within it
    float corner_excess_max; // how far the corners reach beyond r_cap
    float ridge_factor;      // the ridges' share of their full height
    float base_radius;       // the outline's radius between its ridges
    uint32_t nx, ny, nz;
};

TwistFrame make_twist_frame(const VoxelGrid& grid, double turns);

// Shape factors of a twist of t turns, shared with the GPU parameters.
struct TwistFactors {
    float valley_width = 0.0f; // the corner rounding's strength
    float peak_width = 0.0f;   // the compaction's strength
    float round_power = 1.0f;
};
TwistFactors twist_factors(double turns);

} // namespace brakmor
