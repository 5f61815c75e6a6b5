// Twist, sand core and bevel on the GPU against the CPU kernels, and the texts of the GPU refusals.
#include "core/resample.h"
#include "gpu_fixture.h"
#include "kernels/mask_kernels.h"
#include "kernels/twist.h"
#include "test_grids.h"

#include <gtest/gtest.h>

using namespace brakmor;
using namespace brakmor::test;

// The CPU reference resamples first and then applies the kernel. The GPU call receives the raw
// source with the target counts, so it must resample and operate in one run and still match voxel
// for voxel.
TEST_F(GpuTest, OperationsMatchCpu) {
    const VoxelGrid src = odd_source();
    for (const Counts& t : targets) {
        const VoxelGrid in = resample_grid(src, t.nx, t.ny, t.nz);
        // The turns include zero, negative values and several full turns.
        for (double turns : {0.0, 0.5, 2.5, -3.0, 7.0})
            EXPECT_TRUE(same(gpu::gpu_twist(gpu(), src, turns, t.nx, t.ny, t.nz), twist_cpu(in, turns)))
                << "twist " << turns << " at " << t.nx << "x" << t.ny << "x" << t.nz;
        // The core offsets include the origin and negative coordinates.
        for (auto [cx, cy] : {std::pair{0.0, 0.0}, {5.0, -1.0}, {12.3, 4.4}, {-2.0, 7.0}})
            EXPECT_TRUE(
                same(gpu::gpu_sand_core(gpu(), src, cx, cy, t.nx, t.ny, t.nz), sand_core_cpu(in, cx, cy)))
                << "sand " << cx << " " << cy;
        for (uint32_t axis : {0u, 1u})
            for (auto [a, b] : {std::pair{0.0, 22.0}, {3.3, 9.1}, {22.0, 22.0}, {0.0, 40.0}})
                EXPECT_TRUE(
                    same(gpu::gpu_bevel(gpu(), src, axis, a, b, t.nx, t.ny, t.nz), bevel_cpu(in, axis, a, b)))
                    << "bevel " << axis << " " << a << " " << b;
    }
}

TEST_F(GpuTest, RefusalsAndTheirTexts) {
    const VoxelGrid src = odd_source(); // 3465 voxels, 3468 packed bytes
    EXPECT_EQ(failure_of([&] { gpu::gpu_resample(gpu(), src, 0, 4, 4); }),
              "resample GPU inválido: dimensiones cero");
    EXPECT_EQ(failure_of([&] { gpu::gpu_resample(gpu(), src, 65536, 65536, 2); }),
              "resample GPU inválido: voxel_count excede u32");

    // The first value is reported as the byte limit and the second as the slab voxel limit, as the
    // texts below show.
    gpu::lower_limits_for_test(gpu(), {1000, 1u << 22, 65535, 1000});
    EXPECT_EQ(failure_of([&] { gpu::gpu_resample(gpu(), src, 9, 9, 9); }),
              "input resample demasiado grande para GPU: 3468 bytes > limite 1000 bytes");
    // Equal counts return a copy, so the 1000-byte input limit does not refuse the call.
    EXPECT_TRUE(same(gpu::gpu_resample(gpu(), src, 15, 11, 21), src)); // same counts: a copy

    gpu::lower_limits_for_test(gpu(), {100, 1u << 22, 65535, 1000});
    EXPECT_EQ(failure_of([&] { gpu::gpu_resample(gpu(), src, 9, 9, 1); }),
              "input resample demasiado grande para GPU: 3468 bytes > limite 100 bytes");
    gpu::lower_limits_for_test(gpu(), {134217728, 1u << 22, 65535, 1000});
    // An empty text means the call threw nothing.
    EXPECT_EQ(failure_of([&] { gpu::gpu_twist(gpu(), src, 1.0, 15, 11, 21); }), "");

    gpu::lower_limits_for_test(gpu(), {134217728, 100, 65535, 1000});
    // A 15 by 11 plane is 165 voxels, which cannot fit a 100-voxel slab.
    EXPECT_EQ(failure_of([&] { gpu::gpu_sand_core(gpu(), src, 1.0, 1.0, 15, 11, 21); }),
              "op GPU inválida: plano 165 voxels excede limite de slab 100");
    gpu::lower_limits_for_test(gpu(), {400, 200, 65535, 1000});
    // With a 200-voxel slab the plane fits, so the output byte limit is the check that refuses the
    // call.
    EXPECT_EQ(failure_of([&] { gpu::gpu_sand_core(gpu(), src, 1.0, 1.0, 15, 11, 21); }),
              "output op demasiado grande para GPU: 1000 bytes > limite 400 bytes");

    std::vector<uint8_t> out(10);
    gpu::OpParams p;
    p.nx = p.ny = p.nz = 3;
    p.op_code = gpu::op_sand_core;
    // The 5-voxel input span is checked against 3 × 3 × 3 = 27 voxels.
    EXPECT_EQ(failure_of([&] { gpu::gpu_run_op_kernel(gpu(), std::span(out).first(5), p, {}, out); }),
              "op GPU inválida: input voxels insuficiente 5 < 27");
    p.ny = 0;
    EXPECT_EQ(failure_of([&] { gpu::gpu_run_op_kernel(gpu(), out, p, {}, out); }),
              "op GPU inválida: plano XY vacío");
}
