// Twist, sand core and bevel on the GPU: resample, then the op shader with the operation's record.
#include "gpu/gpu_context.h"
#include "kernels/twist.h"
#include "kernels/twist_frame.h"

namespace brakmor::gpu {

namespace {

OpParams base_params(const VoxelGrid& g, uint32_t op_code) {
    OpParams p;
    p.nx = g.nx;
    p.ny = g.ny;
    p.nz = g.nz;
    p.op_code = op_code;
    p.in_width = p.out_width = static_cast<float>(g.width_mm);
    p.in_height = p.out_height = static_cast<float>(g.height_mm);
    p.in_length = p.out_length = static_cast<float>(g.length_mm);
    return p;
}

VoxelGrid run_on_resampled(GpuContext& c, const VoxelGrid& grid, uint32_t nx, uint32_t ny, uint32_t nz,
                           uint32_t op_code, auto&& fill) {
    // A grid already at the requested counts is its own resample: no copy of it is made.
    std::optional<VoxelGrid> resampled;
    const bool same_counts = grid.nx == nx && grid.ny == ny && grid.nz == nz;
    if (!same_counts)
        resampled = gpu_resample(c, grid, nx, ny, nz);
    const VoxelGrid& input = same_counts ? grid : *resampled;
    OpParams p = base_params(input, op_code);
    std::vector<TwistSlice> slices = fill(p, input);
    return as_gpu_failure([&] {
        VoxelGrid out(input.nx, input.ny, input.nz, input.width_mm, input.height_mm, input.length_mm);
        gpu_run_op_kernel(c, input.voxels(), p, slices, out.voxels());
        return out;
    });
}

} // namespace

VoxelGrid gpu_twist(GpuContext& c, const VoxelGrid& grid, double turns, uint32_t nx, uint32_t ny,
                    uint32_t nz) {
    // The slice table is one storage buffer; beyond the device's limit the CPU road takes the twist
    // before the table is ever built.
    if (uint64_t{nz} * sizeof(TwistSlice) > c.max_storage)
        throw GpuFailure("twist GPU inválido: la tabla de cortes excede el almacenamiento del dispositivo");
    return run_on_resampled(c, grid, nx, ny, nz, op_twist, [&](OpParams& p, const VoxelGrid& input) {
        const TwistFactors f = twist_factors(turns);
        p.slices_len = input.nz;
        p.turns = static_cast<float>(turns);
        p.valley_width = f.valley_width;
        p.peak_width = f.peak_width;
        p.round_power = f.round_power;
        return twist_slice_table(input.nz, input.length_mm, turns);
    });
}

VoxelGrid gpu_sand_core(GpuContext& c, const VoxelGrid& grid, double core_x_mm, double core_y_mm, uint32_t nx,
                        uint32_t ny, uint32_t nz) {
    return run_on_resampled(c, grid, nx, ny, nz, op_sand_core, [&](OpParams& p, const VoxelGrid&) {
        p.core_x = static_cast<float>(core_x_mm);
        p.core_y = static_cast<float>(core_y_mm);
        return std::vector<TwistSlice>{};
    });
}

VoxelGrid gpu_bevel(GpuContext& c, const VoxelGrid& grid, uint32_t axis, double side_a_mm, double side_b_mm,
                    uint32_t nx, uint32_t ny, uint32_t nz) {
    return run_on_resampled(c, grid, nx, ny, nz, op_bevel, [&](OpParams& p, const VoxelGrid&) {
        p.axis = axis;
        p.bevel_a = static_cast<float>(side_a_mm);
        p.bevel_b = static_cast<float>(side_b_mm);
        return std::vector<TwistSlice>{};
    });
}

} // namespace brakmor::gpu
