/*
 * Nearest-neighbour resampling of a voxel grid to new counts, keeping its size in millimetres.
 * resample_grid tries the GPU first when a context is given and logs any failure. Otherwise it
 * clones a grid whose counts already match, or falls back to the CPU path. The CPU path maps each
 * output index on each axis to a source index once with resample_source_index, then copies bytes
 * slice by slice in parallel.
 */
#include "resample.h"

#include "float_math.h"
#include "gpu/gpu_backend.h"
#include "parallel.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace brakmor {

// Maps the centre of output cell i to a source cell. With n_out = 4 and n_in = 2, i = 1 gives pos
// 0.375, so 0.375 * 2 - 0.5 = 0.25, which rounds to 0; i = 2 gives 1.25 - 0.5 = 0.75, which rounds
// to 1. A source of fewer than 2 cells always gives 0.
uint32_t resample_source_index(uint32_t i, uint32_t n_out, uint32_t n_in, float extent, bool centred) {
    if (n_in < 2)
        return 0;
    const float pos = (static_cast<float>(i) + 0.5f) / static_cast<float>(n_out);
    float u;
    if (centred) {
        const float half = extent * 0.5f;
        // Zero extent gives u = 0 through the 1e-6 divisor. That yields -0.5, which rounds to -1
        // and is raised to 0 below.
        u = ((pos * extent - half) + half) / std::fmax(extent, 0.000001f);
    } else {
        u = (pos * extent) / std::fmax(extent, 0.000001f);
    }
    const float n = static_cast<float>(n_in);
    const int32_t index = round_to_i32(clamp_keep_nan(u, 0.0f, 1.0f) * n - 0.5f);
    // Negative indices go to 0 and large ones to n_in - 1, so the result is always a valid source
    // index when n_in >= 2.
    if (index < 0)
        return 0;
    return std::min(static_cast<uint32_t>(index), n_in - 1);
}

static std::vector<uint32_t> index_table(uint32_t n_out, uint32_t n_in, double extent, bool centred) {
    std::vector<uint32_t> table(n_out);
    for (uint32_t i = 0; i < n_out; ++i)
        table[i] = resample_source_index(i, n_out, n_in, static_cast<float>(extent), centred);
    return table;
}

static VoxelGrid resample_cpu(const VoxelGrid& src, uint32_t nx, uint32_t ny, uint32_t nz) {
    // An empty source has no byte to copy, so the output is built with the plain constructor
    // rather than for_overwrite.
    if (src.has_zero_count())
        return VoxelGrid(nx, ny, nz, src.width_mm, src.height_mm, src.length_mm);
    // Every output byte takes a source byte.
    VoxelGrid out = VoxelGrid::for_overwrite(nx, ny, nz, src.width_mm, src.height_mm, src.length_mm);
    if (out.voxel_count() == 0)
        return out;

    // Each axis depends on its own index only, so the per-axis source indices are tabled once.
    const std::vector<uint32_t> xs = index_table(nx, src.nx, src.width_mm, true);
    const std::vector<uint32_t> ys = index_table(ny, src.ny, src.height_mm, true);
    // X and Y use the centred form, Z the form measured from zero.
    const std::vector<uint32_t> zs = index_table(nz, src.nz, src.length_mm, false);
    const uint8_t* in = src.data();
    uint8_t* dst = out.data();
    parallel_for_slices(nz, [&](uint32_t k) {
        for (uint32_t j = 0; j < ny; ++j) {
            // Grids are laid out as (z * ny + y) * nx + x.
            const uint8_t* src_row = in + (size_t{zs[k]} * src.ny + ys[j]) * src.nx;
            uint8_t* row = dst + (size_t{k} * ny + j) * nx;
            for (uint32_t i = 0; i < nx; ++i)
                row[i] = src_row[xs[i]];
        }
    });
    return out;
}

VoxelGrid resample_grid(const VoxelGrid& grid, uint32_t nx, uint32_t ny, uint32_t nz, gpu::GpuContext* gpu) {
    if (gpu != nullptr) {
        gpu::GpuGridResult result = gpu::gpu_resample(*gpu, grid, nx, ny, nz);
        if (result.grid)
            return std::move(*result.grid);
        std::fprintf(stderr, "[GPU] fallback resample -> CPU: %s\n", result.error.c_str());
    }
    // Matching counts are cloned without resampling; this check runs only after the GPU is not
    // given or has failed.
    if (grid.nx == nx && grid.ny == ny && grid.nz == nz)
        return grid.clone();
    return resample_cpu(grid, nx, ny, nz);
}

} // namespace brakmor
