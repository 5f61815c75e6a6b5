/*
 * Checks that the twist at zero turns, the sand core with no limits and a bevel keeping the full
 * 10 mm at both ends all return their input unchanged, extents included.
 */
#include "kernels/mask_kernels.h"
#include "kernels/twist.h"
#include "test_grids.h"

#include <gtest/gtest.h>

using namespace brakmor;
using namespace brakmor::test;

TEST(Kernels, IdentityCases) {
    const VoxelGrid g = patterned_grid(16, 8, 12, 40, 10, 60);
    EXPECT_TRUE(same_voxels(twist_cpu(g, 0.0), g));
    EXPECT_TRUE(same_voxels(sand_core_cpu(g, 0.0, 0.0), g));
    EXPECT_TRUE(same_voxels(bevel_cpu(g, 0, 10.0, 10.0), g));
    const VoxelGrid t = twist_cpu(g, 0.0);
    EXPECT_EQ(t.width_mm, g.width_mm);
    EXPECT_EQ(t.length_mm, g.length_mm);
}
