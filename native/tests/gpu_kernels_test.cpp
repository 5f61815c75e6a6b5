// The GPU road against the CPU reference on a real Vulkan device (Mesa's software device in CI).
#include "core/resample.h"
#include "gpu_fixture.h"
#include "kernels/kernels.h"
#include "test_grids.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brakmor;
using namespace brakmor::test;

namespace {

// Odd source counts: no resample position lands exactly on a half, so both roads pick the same voxel.
VoxelGrid odd_source() {
    // 15 x 11 x 21 voxels over 40 x 22 x 80 mm: 3465 voxels.
    return patterned_grid(15, 11, 21, 40.0, 22.0, 80.0);
}

struct Counts {
    uint32_t nx, ny, nz;
};
// A quarter turn of a slice maps the centre column onto the mid-plane of Y; with an even ny that
// sample is an exact half, so twisted targets with a centre column keep ny odd.
const Counts targets[] = {{15, 11, 21}, {13, 9, 17}, {24, 20, 31}, {7, 1, 5}, {1, 7, 3}};

// Extents are compared first; when voxels differ, the count covers only indices both grids have,
// so a length mismatch is not counted on its own.
testing::AssertionResult same(const VoxelGrid& g, const VoxelGrid& cpu) {
    if (g.width_mm != cpu.width_mm || g.height_mm != cpu.height_mm || g.length_mm != cpu.length_mm)
        return testing::AssertionFailure() << "extents differ";
    if (!same_voxels(g, cpu)) {
        size_t diff = 0;
        for (size_t i = 0; i < std::min(g.voxel_count(), cpu.voxel_count()); ++i)
            diff += g.voxels()[i] != cpu.voxels()[i];
        return testing::AssertionFailure() << diff << " voxels differ";
    }
    return testing::AssertionSuccess();
}

// The GpuFailure text of a call, or "" when it succeeds.
template <class Call> std::string failure_of(Call&& call) {
    // Only GpuFailure is caught; any other exception leaves the test as it would without
    // failure_of.
    try {
        call();
    } catch (const gpu::GpuFailure& failure) {
        return failure.what();
    }
    return "";
}

} // namespace

// Default limits: max_dispatch 65535 and max_storage 134217728 (128 MiB), with usable storage 85 %
// of it.
TEST(GpuLimits, DerivedFromDeviceLimits) {
    const gpu::DerivedLimits d = gpu::derive_limits(compute::Limits{});
    EXPECT_EQ(d.max_dispatch, 65535u);
    EXPECT_EQ(d.max_storage, 134217728u);
    // 0.85 x 134217728 = 114085068.8, rounded to 114085069.
    EXPECT_EQ(d.usable_storage, 114085069u); // round(0.85 * 134217728)
    // With 65535 groups a side, the chunk is bound only by usable storage.
    EXPECT_EQ(d.chunk, 114085069u);

    // Storage 1000 lies far below the floor, so usable storage is lifted to 4 MiB.
    const gpu::DerivedLimits small = gpu::derive_limits({1000, 2000, 3});
    EXPECT_EQ(small.max_storage, 1000u);
    EXPECT_EQ(small.usable_storage, 4194304u); // the floor
    // With max_dispatch 3, 3 x 3 groups of 1024 give 9216.
    EXPECT_EQ(small.chunk, 9u * 1024u);        // a chunk never needs more than 3 x 3 groups
    // Zero limits are clamped up: one group a side and 4 bytes of storage.
    EXPECT_EQ(gpu::derive_limits({0, 0, 0}).max_dispatch, 1u);
    EXPECT_EQ(gpu::derive_limits({0, 0, 0}).max_storage, 4u);
}

TEST(GpuDispatch, GeometryAndRefusal) {
    // 5 items fit in one group; the stride is one group of 256.
    const gpu::Dispatch one = gpu::plan_dispatch(5, 65535);
    EXPECT_EQ(one.groups, 1u);
    EXPECT_EQ(one.gx, 1u);
    EXPECT_EQ(one.gy, 1u);
    EXPECT_EQ(one.stride, 256u);
    // 4097 items make 5 groups; at most 3 across, they become 3 x 2, and the stride is 3 x 256 =
    // 768.
    const gpu::Dispatch two_d = gpu::plan_dispatch(4 * 1024 + 1, 3);
    EXPECT_EQ(two_d.groups, 5u);
    EXPECT_EQ(two_d.gx, 3u);
    EXPECT_EQ(two_d.gy, 2u);
    EXPECT_EQ(two_d.stride, 768u);
    // 5000 items also make 5 groups; with 1 across they need 5 rows, above the limit of 1, so
    // planning throws with this text.
    EXPECT_EQ(failure_of([] { gpu::plan_dispatch(5000, 1); }),
              "dispatch inválido: total_groups=5 gx=1 gy=5 max_dispatch_x=1");
}

// The line captured by GpuTest::SetUp must match the context's fields exactly, in this order.
TEST_F(GpuTest, InitLineReportsTheDeviceAndItsLimits) {
    const std::string expected = "[GPU] init adapter=\"" + gpu().adapter_name +
                                 "\" backend=Vulkan maxDispatch=" + std::to_string(gpu().max_dispatch) +
                                 " maxStorage=" + std::to_string(gpu().max_storage) +
                                 " usableStorage=" + std::to_string(gpu().usable_storage) +
                                 " resampleChunk=" + std::to_string(gpu().resample_chunk) +
                                 " opChunk=" + std::to_string(gpu().op_chunk) + "\n";
    EXPECT_EQ(init_output, expected);
    EXPECT_EQ(gpu().backend_name, "Vulkan");
    EXPECT_FALSE(gpu().adapter_name.empty());
    // Any device that meets the defaults reports exactly them.
    EXPECT_LE(gpu().max_dispatch, 65535u);
    EXPECT_LE(gpu().max_storage, 134217728u);
    // The context's usable storage and op chunk are the ones derive_limits gives for the device's
    // own limits.
    const gpu::DerivedLimits d = gpu::derive_limits(gpu().device.limits());
    EXPECT_EQ(gpu().usable_storage, d.usable_storage);
    EXPECT_EQ(gpu().op_chunk, d.chunk);
}

// Targets include grids larger and smaller than the source and a single-voxel Y or X.
TEST_F(GpuTest, ResampleMatchesCpu) {
    const VoxelGrid src = odd_source();
    for (const Counts& t : targets)
        EXPECT_TRUE(
            same(gpu::gpu_resample(gpu(), src, t.nx, t.ny, t.nz), resample_grid(src, t.nx, t.ny, t.nz)))
            << t.nx << "x" << t.ny << "x" << t.nz;
}

// 64 voxels along X halved to 32, with Y and Z unchanged; each sample falls exactly between source
// voxels 2i and 2i + 1.
TEST_F(GpuTest, HalvingRoundsTiesToEvenOnGpuAndAwayFromZeroOnCpu) {
    VoxelGrid src(64, 3, 3, 40.0, 6.0, 6.0);
    for (uint32_t z = 0; z < 3; ++z)
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 0; x < 64; ++x)
                src.at(x, y, z) = static_cast<uint8_t>(x + 1);
    const VoxelGrid g = gpu::gpu_resample(gpu(), src, 32, 3, 3);
    const VoxelGrid c = resample_grid(src, 32, 3, 3);
    for (uint32_t i = 0; i < 32; ++i) {
        // For i = 3 the GPU gives 7 (voxel 6) and the CPU gives 8 (voxel 7).
        EXPECT_EQ(g.at(i, 1, 1), 2 * i + 1) << i; // source voxel 2i
        EXPECT_EQ(c.at(i, 1, 1), 2 * i + 2) << i; // source voxel 2i + 1
    }
}

// The GPU ops take the source and target counts and resample themselves; the CPU ops get the grid
// resample_grid already made at those counts.
TEST_F(GpuTest, OperationsMatchCpu) {
    const VoxelGrid src = odd_source();
    for (const Counts& t : targets) {
        const VoxelGrid in = resample_grid(src, t.nx, t.ny, t.nz);
        // Zero, half, whole, negative and large turn counts.
        for (double turns : {0.0, 0.5, 2.5, -3.0, 7.0})
            EXPECT_TRUE(same(gpu::gpu_twist(gpu(), src, turns, t.nx, t.ny, t.nz), twist_cpu(in, turns)))
                << "twist " << turns << " at " << t.nx << "x" << t.ny << "x" << t.nz;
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

// 17 x 13 x 19 = 4199 voxels, 221 to a slice. Lowered limits force small chunks, a 2-D dispatch
// grid or Z slabs, and the results must still match the CPU.
TEST_F(GpuTest, ChunksSlabsAndTwoDimensionalDispatch) {
    const VoxelGrid src = odd_source();
    const VoxelGrid in = resample_grid(src, 17, 13, 19); // 4199 voxels, 221 a slice
    struct Case {
        uint64_t usable;
        uint32_t chunk, max_dispatch;
        const char* notice; // slab notice of the twist, or "" when it runs as one slab
    };
    const Case cases[] = {
        {1u << 22, 10, 65535, ""}, // 10-voxel chunks: the last word of each holds two voxels
        {1u << 22, 4096, 2, ""},   // 4 groups as a 2 x 2 grid
        {221u * 5, 221u * 5, 65535, "[GPU] op kernel opCode=1 split into 4 slabs (maxSlabNz=5 totalNz=19)\n"},
        {221u * 3, 77, 65535, "[GPU] op kernel opCode=1 split into 7 slabs (maxSlabNz=3 totalNz=19)\n"},
    };
    for (const Case& c : cases) {
        // Limits stay on the context until the next call replaces them; max_storage keeps the
        // device's value.
        lower(c.usable, c.chunk, c.max_dispatch);
        EXPECT_TRUE(same(gpu::gpu_resample(gpu(), src, 17, 13, 19), in)) << c.chunk;
        // Only the twist's notice is checked; an empty notice means nothing was written to stderr.
        testing::internal::CaptureStderr();
        const VoxelGrid twisted = gpu::gpu_twist(gpu(), src, 2.5, 17, 13, 19);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.notice);
        EXPECT_TRUE(same(twisted, twist_cpu(in, 2.5))) << c.chunk;
        EXPECT_TRUE(same(gpu::gpu_bevel(gpu(), src, 1, 1.0, 30.0, 17, 13, 19), bevel_cpu(in, 1, 1.0, 30.0)));
        EXPECT_TRUE(same(gpu::gpu_sand_core(gpu(), src, 6.0, 3.0, 17, 13, 19), sand_core_cpu(in, 6.0, 3.0)));
    }
}

TEST_F(GpuTest, RefusalsAndTheirTexts) {
    // 3465 voxels packed four to a word take 867 words, 3468 bytes.
    const VoxelGrid src = odd_source(); // 3465 voxels, 3468 packed bytes
    EXPECT_EQ(failure_of([&] { gpu::gpu_resample(gpu(), src, 0, 4, 4); }),
              "resample GPU inválido: dimensiones cero");
    // 65536 x 65536 x 2 = 2^33 voxels, past what 32 bits can count.
    EXPECT_EQ(failure_of([&] { gpu::gpu_resample(gpu(), src, 65536, 65536, 2); }),
              "resample GPU inválido: voxel_count excede u32");

    // max_storage set to 1000 is below the 3468 input bytes.
    gpu::lower_limits_for_test(gpu(), {1000, 1u << 22, 65535, 1000});
    EXPECT_EQ(failure_of([&] { gpu::gpu_resample(gpu(), src, 9, 9, 9); }),
              "input resample demasiado grande para GPU: 3468 bytes > limite 1000 bytes");
    // Same counts are refused nothing: the source is handed back as a copy.
    EXPECT_TRUE(same(gpu::gpu_resample(gpu(), src, 15, 11, 21), src)); // same counts: a copy

    // Even a 9 x 9 x 1 target is refused, since the input is measured, not the output.
    gpu::lower_limits_for_test(gpu(), {100, 1u << 22, 65535, 1000});
    EXPECT_EQ(failure_of([&] { gpu::gpu_resample(gpu(), src, 9, 9, 1); }),
              "input resample demasiado grande para GPU: 3468 bytes > limite 100 bytes");
    gpu::lower_limits_for_test(gpu(), {134217728, 1u << 22, 65535, 1000});
    // A refusal yields non-empty text, so "" means the twist ran.
    EXPECT_EQ(failure_of([&] { gpu::gpu_twist(gpu(), src, 1.0, 15, 11, 21); }), "");

    // One XY plane of 15 x 11 = 165 voxels exceeds the 100 allowed a slab.
    gpu::lower_limits_for_test(gpu(), {134217728, 100, 65535, 1000});
    EXPECT_EQ(failure_of([&] { gpu::gpu_sand_core(gpu(), src, 1.0, 1.0, 15, 11, 21); }),
              "op GPU inválida: plano 165 voxels excede limite de slab 100");
    // With the plane inside the slab limit, the refusal moves to the output size against
    // max_storage 400.
    gpu::lower_limits_for_test(gpu(), {400, 200, 65535, 1000});
    EXPECT_EQ(failure_of([&] { gpu::gpu_sand_core(gpu(), src, 1.0, 1.0, 15, 11, 21); }),
              "output op demasiado grande para GPU: 1000 bytes > limite 400 bytes");

    std::vector<uint8_t> out(10);
    gpu::OpParams p;
    p.nx = p.ny = p.nz = 3;
    p.op_code = gpu::op_sand_core;
    // A 3 x 3 x 3 op needs 27 input voxels, but only 5 bytes are passed.
    EXPECT_EQ(failure_of([&] { gpu::gpu_run_op_kernel(gpu(), std::span(out).first(5), p, {}, out); }),
              "op GPU inválida: input voxels insuficiente 5 < 27");
    // With ny 0 the voxel count is 0, so the input size cannot refuse it and the empty plane is
    // named instead.
    p.ny = 0;
    EXPECT_EQ(failure_of([&] { gpu::gpu_run_op_kernel(gpu(), out, p, {}, out); }),
              "op GPU inválida: plano XY vacío");
}
