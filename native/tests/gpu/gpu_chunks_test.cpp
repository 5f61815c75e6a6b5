// The GPU dispatch plan and the chunked, slabbed runs it drives, against the CPU reference on a real
// Vulkan device (Mesa's software device in CI).
#include "core/resample.h"
#include "gpu_fixture.h"
#include "kernels/mask_kernels.h"
#include "kernels/twist.h"
#include "test_grids.h"

#include <gtest/gtest.h>

using namespace brakmor;
using namespace brakmor::test;

TEST(GpuDispatch, GeometryAndRefusal) {
    const gpu::Dispatch one = gpu::plan_dispatch(5, 65535);
    EXPECT_EQ(one.groups, 1u);
    EXPECT_EQ(one.gx, 1u);
    EXPECT_EQ(one.gy, 1u);
    EXPECT_EQ(one.stride, 256u);
    const gpu::Dispatch two_d = gpu::plan_dispatch(4 * 1024 + 1, 3);
    EXPECT_EQ(two_d.groups, 5u);
    EXPECT_EQ(two_d.gx, 3u);
    EXPECT_EQ(two_d.gy, 2u);
    EXPECT_EQ(two_d.stride, 768u);
    EXPECT_EQ(failure_of([] { gpu::plan_dispatch(5000, 1); }),
              "dispatch inválido: total_groups=5 gx=1 gy=5 max_dispatch_x=1");
}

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
        lower(c.usable, c.chunk, c.max_dispatch);
        EXPECT_TRUE(same(gpu::gpu_resample(gpu(), src, 17, 13, 19), in)) << c.chunk;
        testing::internal::CaptureStderr();
        const VoxelGrid twisted = gpu::gpu_twist(gpu(), src, 2.5, 17, 13, 19);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.notice);
        EXPECT_TRUE(same(twisted, twist_cpu(in, 2.5))) << c.chunk;
        EXPECT_TRUE(same(gpu::gpu_bevel(gpu(), src, 1, 1.0, 30.0, 17, 13, 19), bevel_cpu(in, 1, 1.0, 30.0)));
        EXPECT_TRUE(same(gpu::gpu_sand_core(gpu(), src, 6.0, 3.0, 17, 13, 19), sand_core_cpu(in, 6.0, 3.0)));
    }
}
