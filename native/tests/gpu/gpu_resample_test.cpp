// The GPU resample against the CPU one on a real Vulkan device (Mesa's software device in CI).
#include "core/resample.h"
#include "gpu_fixture.h"
#include "test_grids.h"

#include <gtest/gtest.h>

using namespace brakmor;
using namespace brakmor::test;

TEST_F(GpuTest, ResampleMatchesCpu) {
    const VoxelGrid src = odd_source();
    for (const Counts& t : targets)
        EXPECT_TRUE(
            same(gpu::gpu_resample(gpu(), src, t.nx, t.ny, t.nz), resample_grid(src, t.nx, t.ny, t.nz)))
            << t.nx << "x" << t.ny << "x" << t.nz;
}

TEST_F(GpuTest, HalvingRoundsTiesToEvenOnGpuAndAwayFromZeroOnCpu) {
    VoxelGrid src(64, 3, 3, 40.0, 6.0, 6.0);
    for (uint32_t z = 0; z < 3; ++z)
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 0; x < 64; ++x)
                src.at(x, y, z) = static_cast<uint8_t>(x + 1);
    const VoxelGrid g = gpu::gpu_resample(gpu(), src, 32, 3, 3);
    const VoxelGrid c = resample_grid(src, 32, 3, 3);
    for (uint32_t i = 0; i < 32; ++i) {
        EXPECT_EQ(g.at(i, 1, 1), 2 * i + 1) << i; // source voxel 2i
        EXPECT_EQ(c.at(i, 1, 1), 2 * i + 2) << i; // source voxel 2i + 1
    }
}
