#pragma once

#include "core/voxel_grid.h"

#include <cstdint>

namespace brakmor {

class GridPool;

// The smallest extent a twist divides by, so that a flat grid still gives finite floats.
inline constexpr float twist_min_extent = 0.000001f;
// The helical ridges of the outline rise this share of the base radius at full ridge factor.
inline constexpr float twist_ridge_height = 0.05f;
// The corner rounding shrinks a centre on a corner's diagonal by this share at full round factor.
inline constexpr float twist_corner_round_depth = 0.22f;
// The compaction moves a radius towards this share of itself plus the rest of the inscribed radius.
inline constexpr float twist_compact_keep = 0.9f;
inline constexpr float twist_compact_cap_share = 0.1f;

// Everything of a twist that does not change from voxel to voxel, lengths in mm.
struct TwistFrame {
    float width, height, length, half_width, half_height;
    float round_factor;      // the corner rounding's strength (the valley width)
    float compact_factor;    // the compaction's strength (the peak width)
    float round_power;       // the share of a corner's reach beyond r_cap that the pull keeps
    float r_cap;             // the inscribed radius: no corner is pulled within it
    float corner_excess_max; // how far the corners reach beyond r_cap
    float ridge_factor;      // the ridges' share of their full height
    float base_radius;       // the outline's radius between its ridges
    uint32_t nx, ny, nz;
};

TwistFrame make_twist_frame(const VoxelGrid& grid, double turns);

// Source column and row of count voxels of one output row at the centres xs, the column -1 (and the
// row 0) where the voxel stays empty. The variants leave out steps that cannot change a voxel where
// they are used: the corner pull inside the inscribed radius, the outline test inside the outline's
// smallest radius, the rounding when round_factor is 0 and the compaction when compact_factor is 0.
using TwistRowFn = void (*)(const TwistFrame& f, uint32_t count, const float* xs, float y, float c, float s,
                            float ridge, int32_t* src_col, int32_t* src_row);

// The row variants of one build for one frame, by [corner pull][outline test].
struct TwistRows {
    TwistRowFn fn[2][2];
};

// dst[i] = the byte at column src_col[i] and row src_row[i] of the source slice at src (nx bytes a
// row), or 0 where src_col[i] is -1.
using TwistGatherFn = void (*)(const uint8_t* src, size_t readable_before, size_t nx, const int32_t* src_col,
                               const int32_t* src_row, uint8_t* dst, uint32_t count);

// The instruction sets the rows are built for, chosen at run time.
enum class TwistBuild { portable, avx2, avx512 };
bool twist_build_runs(TwistBuild build);
TwistBuild best_twist_build();

// round / compact: whether the frame needs those steps (false only where leaving them out gives the
// same floats).
TwistRows twist_rows(TwistBuild build, bool round, bool compact);

// The AVX-512 build reads the sample's byte as the last of 4 (or, near the slice's start, within the
// first 4): it needs readable_before = min(3, bytes of the grid before src), a grid of at least 4 bytes
// and a slice of fewer than 2^31 bytes; without them (wide false) it gathers byte by byte.
TwistGatherFn twist_gather(TwistBuild build, bool wide);

// The twist on the given build, which must run here; twist_cpu uses the best one.
VoxelGrid twist_cpu_with(const VoxelGrid& grid, double turns, TwistBuild build, GridPool* pool = nullptr);

} // namespace brakmor
