// The op shader over a grid in Z slabs that fit one storage binding, each in chunks of op_chunk voxels.
#include "gpu/gpu_context.h"
#include "gpu/gpu_limits_text.h"
#include "kernels/twist.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace brakmor::gpu {

namespace {

// Uploads the parameter record, the slice table and one output/readback pair once. It then walks
// the grid in Z slabs, uploading each slab's input voxels and running chunks of op_chunk voxels
// over it. Each chunk's bytes go straight into out at the chunk's global voxel index. plane is
// nx*ny and total is plane*nz, both checked by the caller.
void run_slabs(GpuContext& c, std::span<const uint8_t> voxels, OpParams p, std::span<const TwistSlice> slices,
               std::span<uint8_t> out, uint64_t plane, uint64_t total) {
    // Output and readback hold one chunk, not the grid, and are at least 4 bytes: op_chunk 1000
    // with total 10 gives packed_size(10) = 12 bytes.
    const uint64_t out_bytes = std::max<uint64_t>(packed_size(std::min<uint64_t>(c.op_chunk, total)), 4);
    if (out_bytes > c.max_storage)
        throw GpuFailure(too_large_for_gpu("output op", out_bytes, c.max_storage));

    compute::Device& d = c.device;
    const compute::Buffer output =
        d.create_buffer("brakmor-gpu-op-out", out_bytes, compute::usage::storage | compute::usage::copy_src);
    // The per-chunk fields are zeroed only for the initial upload; every chunk rewrites them
    // before its dispatch.
    p.start_voxel = 0;
    p.voxel_count = 0;
    p.dispatch_stride = 0;
    p.input_z_offset = 0;
    p.input_nz = std::max(p.nz, 1u);
    std::array<uint8_t, sizeof(OpParams)> bytes;
    std::memcpy(bytes.data(), &p, sizeof p);
    const compute::Buffer params = d.create_buffer_init(
        "brakmor-gpu-op-params", compute::usage::storage | compute::usage::copy_dst, bytes, bytes.size());
    // Binding 3 needs a buffer even for operations without a slice table, so the context's
    // empty_slices buffer is bound in its place.
    std::optional<compute::Buffer> slice_buffer;
    if (!slices.empty()) {
        const std::span<const uint8_t> table(reinterpret_cast<const uint8_t*>(slices.data()),
                                             slices.size_bytes());
        slice_buffer =
            d.create_buffer_init("brakmor-gpu-op-slices", compute::usage::storage, table, table.size());
    }
    const compute::Buffer& slice_binding = slice_buffer ? *slice_buffer : c.empty_slices;
    const compute::Buffer readback = d.create_buffer("brakmor-gpu-op-readback", out_bytes,
                                                     compute::usage::map_read | compute::usage::copy_dst);

    const uint64_t nz = p.nz;
    // A slab is as many whole XY planes as fit in usable_storage, at least one and at most nz. For
    // example, plane 1000, usable_storage 4500 and nz 10 give 4 planes per slab and 3 slabs of 4,
    // 4 and 2 planes.
    const uint64_t max_slab_nz = std::min<uint64_t>(nz, std::max<uint64_t>(c.usable_storage / plane, 1));
    const uint64_t slab_count = (nz + max_slab_nz - 1) / max_slab_nz;
    if (slab_count > 1)
        std::fprintf(stderr,
                     "[GPU] op kernel opCode=%u split into %llu slabs (maxSlabNz=%llu totalNz=%llu)\n",
                     p.op_code, static_cast<unsigned long long>(slab_count),
                     static_cast<unsigned long long>(max_slab_nz), static_cast<unsigned long long>(nz));

    // Each slab gets its own input buffer and bind group; output, readback, params and slices are
    // shared by all slabs.
    for (uint64_t z0 = 0; z0 < nz; z0 += max_slab_nz) {
        const uint64_t slab_nz = std::min(max_slab_nz, nz - z0);
        const uint64_t slab_voxels = plane * slab_nz;
        const uint64_t slab_bytes = packed_size(slab_voxels);
        // The caller bounds plane only by usable_storage; the slab's packed bytes are checked
        // against max_storage here.
        if (slab_bytes > c.max_storage)
            throw GpuFailure(too_large_for_gpu("input op slab", slab_bytes, c.max_storage));
        const compute::Buffer input =
            d.create_buffer_init("brakmor-gpu-op-in", compute::usage::storage,
                                 voxels.subspan(plane * z0, slab_voxels), slab_bytes);
        const std::array<compute::BindGroupEntry, 4> entries{
            {{0, &input}, {1, &output}, {2, &params}, {3, &slice_binding}}};
        const compute::BindGroup group = d.create_bind_group("brakmor-gpu-op-bg", c.op.layout, entries);
        const ChunkBuffers buffers{&params, &output, &readback, &group, &c.op};
        for (uint64_t g = 0; g < slab_voxels;) {
            const auto count = static_cast<uint32_t>(std::min<uint64_t>(c.op_chunk, slab_voxels - g));
            const Dispatch dispatch = plan_dispatch(count, c.max_dispatch);
            // start_voxel is the chunk's index in the whole grid, while input_z_offset and
            // input_nz tell the shader which planes the bound slab holds. The u32 casts hold
            // because the caller capped plane*nz at 0xFFFFFFFF.
            p.start_voxel = static_cast<uint32_t>(plane * z0 + g);
            p.voxel_count = count;
            p.input_z_offset = static_cast<uint32_t>(z0);
            p.input_nz = static_cast<uint32_t>(slab_nz);
            p.dispatch_stride = dispatch.stride;
            // The record is recopied for every chunk because run_chunk writes these bytes into
            // params before that chunk's dispatch.
            std::memcpy(bytes.data(), &p, sizeof p);
            // true selects the op kernel in run_chunk.
            run_chunk(c, buffers, bytes, dispatch, count, out.data() + plane * z0 + g, true);
            g += count;
        }
    }
}

} // namespace

// Every check runs before any device work, and each one throws GpuFailure so the caller can fall
// back to the CPU. The injected test failure comes first, so it fires even on grids the other
// checks would reject.
void gpu_run_op_kernel(GpuContext& c, std::span<const uint8_t> voxels, OpParams p,
                       std::span<const TwistSlice> slices, std::span<uint8_t> out) {
    if (c.injected_failure)
        throw GpuFailure(*c.injected_failure);
    const uint64_t plane = uint64_t{p.nx} * p.ny;
    // start_voxel and voxel_count in the record are 32-bit, so neither the plane nor the whole
    // grid may exceed u32.
    if (plane > 0xFFFFFFFFull || plane * p.nz > 0xFFFFFFFFull)
        throw GpuFailure("op GPU inválida: voxel_count excede u32");
    const uint64_t total = plane * p.nz;
    if (voxels.size() < total)
        throw GpuFailure("op GPU inválida: input voxels insuficiente " + std::to_string(voxels.size()) +
                         " < " + std::to_string(total));
    // plane is the divisor of the slab size in run_slabs, so an empty XY plane is rejected here.
    if (plane == 0)
        throw GpuFailure("op GPU inválida: plano XY vacío");
    // A slab is at least one plane, so a plane larger than usable_storage could never fit.
    if (plane > c.usable_storage)
        throw GpuFailure("op GPU inválida: plano " + std::to_string(plane) +
                         " voxels excede limite de slab " + std::to_string(c.usable_storage));
    if (out.size() < total)
        throw GpuFailure("op GPU inválida: salida insuficiente");
    // total is zero only when nz is zero; nothing runs and out is left untouched. as_gpu_failure
    // turns any std::exception from the device work into GpuFailure.
    if (total != 0)
        as_gpu_failure([&] { run_slabs(c, voxels, p, slices, out, plane, total); });
}

} // namespace brakmor::gpu
