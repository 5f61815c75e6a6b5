// Resampling on the GPU, in chunks of the context's resample_chunk voxels.
#include "gpu/gpu_context.h"
#include "gpu/gpu_limits_text.h"

#include <array>
#include <cstring>

namespace brakmor::gpu {

namespace {

// Uploads the whole input grid once, allocates a one-chunk output and readback and binds all
// three. It then walks the output grid in resample_chunk pieces, each run through run_chunk into
// out at its start index. There is no slab split here, so the whole input must fit one storage
// buffer, which gpu_resample checks.
void resample_chunks(GpuContext& c, const VoxelGrid& grid, VoxelGrid& out) {
    const uint64_t total = out.voxel_count();
    const uint64_t in_bytes = packed_size(grid.voxel_count());
    // One chunk's bytes, at least 4; resample_chunk 1000 with total 6 gives packed_size(6) = 8.
    const uint64_t out_bytes =
        std::max<uint64_t>(packed_size(std::min<uint64_t>(c.resample_chunk, total)), 4);
    if (out_bytes > c.max_storage)
        throw GpuFailure(too_large_for_gpu("output resample", out_bytes, c.max_storage));

    compute::Device& d = c.device;
    // The input buffer is at least 4 bytes, so an empty input grid still gets a buffer.
    const compute::Buffer input = d.create_buffer_init("brakmor-gpu-resample-in", compute::usage::storage,
                                                       grid.voxels(), std::max<uint64_t>(in_bytes, 4));
    const compute::Buffer output = d.create_buffer("brakmor-gpu-resample-out", out_bytes,
                                                   compute::usage::storage | compute::usage::copy_src);
    // The params buffer is created empty; run_chunk writes each chunk's record into it before
    // dispatching.
    const compute::Buffer params = d.create_buffer("brakmor-gpu-resample-params", sizeof(ResampleParams),
                                                   compute::usage::storage | compute::usage::copy_dst);
    const compute::Buffer readback = d.create_buffer("brakmor-gpu-resample-readback", out_bytes,
                                                     compute::usage::map_read | compute::usage::copy_dst);
    const std::array<compute::BindGroupEntry, 3> entries{{{0, &input}, {1, &output}, {2, &params}}};
    const compute::BindGroup group =
        d.create_bind_group("brakmor-gpu-resample-bg", c.resample.layout, entries);

    ResampleParams p;
    p.in_nx = grid.nx;
    p.in_ny = grid.ny;
    p.in_nz = grid.nz;
    p.out_nx = out.nx;
    p.out_ny = out.ny;
    p.out_nz = out.nz;
    p.in_width = static_cast<float>(grid.width_mm);
    p.in_height = static_cast<float>(grid.height_mm);
    p.in_length = static_cast<float>(grid.length_mm);
    const ChunkBuffers buffers{&params, &output, &readback, &group, &c.resample};
    // For total 2500 and resample_chunk 1000, chunks start at 0, 1000 and 2000 with counts 1000,
    // 1000 and 500.
    for (uint64_t start = 0; start < total;) {
        const auto count = static_cast<uint32_t>(std::min<uint64_t>(c.resample_chunk, total - start));
        const Dispatch dispatch = plan_dispatch(count, c.max_dispatch);
        p.start_voxel = static_cast<uint32_t>(start);
        p.voxel_count = count;
        p.dispatch_stride = dispatch.stride;
        std::array<uint8_t, sizeof(ResampleParams)> bytes;
        std::memcpy(bytes.data(), &p, sizeof p);
        // false selects the resample kernel in run_chunk.
        run_chunk(c, buffers, bytes, dispatch, count, out.data() + start, false);
        start += count;
    }
}

} // namespace

// A grid already at the requested counts is cloned before the injected-failure check, so such
// calls succeed even in failure tests. Every other rejection throws GpuFailure before any device
// work.
VoxelGrid gpu_resample(GpuContext& c, const VoxelGrid& grid, uint32_t nx, uint32_t ny, uint32_t nz) {
    if (grid.nx == nx && grid.ny == ny && grid.nz == nz)
        return grid.clone();
    if (c.injected_failure)
        throw GpuFailure(*c.injected_failure);
    if (nx == 0 || ny == 0 || nz == 0)
        throw GpuFailure("resample GPU inválido: dimensiones cero");
    const uint64_t in_bytes = packed_size(grid.voxel_count());
    if (in_bytes > c.max_storage)
        throw GpuFailure(too_large_for_gpu("input resample", in_bytes, c.max_storage));
    const uint64_t plane = uint64_t{nx} * ny;
    // The chunk record's start_voxel and voxel_count are 32-bit, so the output grid may not exceed
    // u32 voxels.
    if (plane > 0xFFFFFFFFull || plane * nz > 0xFFFFFFFFull)
        throw GpuFailure("resample GPU inválido: voxel_count excede u32");
    try {
        return as_gpu_failure([&] {
            VoxelGrid out(nx, ny, nz, grid.width_mm, grid.height_mm, grid.length_mm);
            resample_chunks(c, grid, out);
            return out;
        });
    } catch (const GridTooLarge&) {
        throw GpuFailure("resample GPU inválido: voxel_count excede u32");
    }
}

} // namespace brakmor::gpu
