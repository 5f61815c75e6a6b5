#pragma once

#include "kernels/twist_frame.h"

#include <cstddef>
#include <cstdint>

namespace brakmor {

// Source column and row of count voxels of one output row at the centres xs, the column -1 (and the
// row 0) where the voxel stays empty. The variants leave out steps that cannot change a voxel where
// they are used: the corner pull inside the inscribed radius, the outline test inside the outline's
// smallest radius, the rounding when valley_width is 0 and the compaction when peak_width is 0.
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

} // namespace brakmor
