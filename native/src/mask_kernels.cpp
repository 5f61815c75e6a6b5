// Sand core and bevel: both keep a set of (x, y) positions over the whole length, so each is one
// slice mask applied to every Z slice.
#include "float_math.h"
#include "kernels.h"
#include "parallel.h"

#include <cmath>
#include <vector>

namespace brakmor {

// Clears, in every Z slice, each voxel whose mask byte is 0x00 and keeps it where the byte is
// 0xFF. The mask must hold at least slice_size bytes, laid out like one slice.
static VoxelGrid apply_slice_mask(const VoxelGrid& grid, const std::vector<uint8_t>& mask) {
    // Every byte is written below.
    VoxelGrid out =
        VoxelGrid::for_overwrite(grid.nx, grid.ny, grid.nz, grid.width_mm, grid.height_mm, grid.length_mm);
    // An empty grid returns before any data pointer is used.
    if (out.voxel_count() == 0)
        return out;
    const size_t n = grid.slice_size();
    const uint8_t* in = grid.data();
    uint8_t* dst = out.data();
    const uint8_t* m = mask.data();
    // Each task writes only its own slice, so the slices need no ordering.
    parallel_for_slices(grid.nz, [&](uint32_t k) {
        const uint8_t* src = in + size_t{k} * n;
        uint8_t* row = dst + size_t{k} * n;
        for (size_t i = 0; i < n; ++i)
            row[i] = src[i] & m[i];
    });
    return out;
}

// The float coordinate that centred_coordinate gives for each of the n indices over extent_mm.
static std::vector<float> centres(uint32_t n, double extent_mm) {
    const auto extent = static_cast<float>(extent_mm);
    const float half = extent * 0.5f;
    std::vector<float> c(n);
    for (uint32_t i = 0; i < n; ++i)
        c[i] = centred_coordinate(i, n, extent, half);
    return c;
}

VoxelGrid sand_core_cpu(const VoxelGrid& grid, double core_x_mm, double core_y_mm) {
    const auto cx = static_cast<float>(core_x_mm);
    const auto cy = static_cast<float>(core_y_mm);
    const std::vector<float> xs = centres(grid.nx, grid.width_mm);
    const std::vector<float> ys = centres(grid.ny, grid.height_mm);
    std::vector<uint8_t> mask(grid.slice_size());
    for (uint32_t j = 0; j < grid.ny; ++j) {
        // A core size of zero, negative or NaN keeps every row, so that axis is not cut. Otherwise
        // cy is a half-width, and rows with |y| ≤ cy are kept.
        const bool keep_y = !(cy > 0.0f) || std::fabs(ys[j]) <= cy;
        for (uint32_t i = 0; i < grid.nx; ++i) {
            const bool keep_x = !(cx > 0.0f) || std::fabs(xs[i]) <= cx;
            mask[size_t{j} * grid.nx + i] = keep_x && keep_y ? 0xFF : 0x00;
        }
    }
    return apply_slice_mask(grid, mask);
}

// The kept band's thickness changes linearly from side_a to side_b across one axis. With axis 1 it
// is an X band whose width depends on row j; otherwise it is a Y band whose height depends on
// column i.
VoxelGrid bevel_cpu(const VoxelGrid& grid, uint32_t axis, double side_a_mm, double side_b_mm) {
    const auto a = static_cast<float>(side_a_mm);
    const auto b = static_cast<float>(side_b_mm);
    const float d = b - a;
    const auto w = static_cast<float>(grid.width_mm);
    const auto h = static_cast<float>(grid.height_mm);
    const float bound = axis == 1 ? w : h;
    auto kept_thickness = [&](uint32_t index, uint32_t n) {
        // With n 5, a 2 and b 6, index 2 gives t 0.5 and a thickness of 4 mm. A single row or
        // column takes the midpoint.
        const float t = n < 2 ? 0.5f : static_cast<float>(index) / (static_cast<float>(n) - 1.0f);
        const float v = std::fmin(std::fmax(t, 0.0f), 1.0f) * d + a;
        // The thickness is clamped between 0.001 and the grid's extent on the axis being cut.
        return std::fmin(std::fmax(v, 0.001f), bound);
    };
    const std::vector<float> xs = centres(grid.nx, grid.width_mm);
    const std::vector<float> ys = centres(grid.ny, grid.height_mm);
    std::vector<float> keep(axis == 1 ? grid.ny : grid.nx);
    for (uint32_t i = 0; i < keep.size(); ++i)
        keep[i] = kept_thickness(i, static_cast<uint32_t>(keep.size()));

    std::vector<uint8_t> mask(grid.slice_size());
    for (uint32_t j = 0; j < grid.ny; ++j) {
        for (uint32_t i = 0; i < grid.nx; ++i) {
            const bool kept =
                axis == 1 ? std::fabs(xs[i]) <= keep[j] * 0.5f : std::fabs(ys[j]) <= keep[i] * 0.5f;
            mask[size_t{j} * grid.nx + i] = kept ? 0xFF : 0x00;
        }
    }
    return apply_slice_mask(grid, mask);
}

} // namespace brakmor
