/*
 * Checks resample_grid at its edges: equal counts, an axis of one voxel, a halved count, and a
 * source with no voxels.
 */
#include "core/occupancy.h"
#include "core/resample.h"
#include "test_grids.h"

#include <gtest/gtest.h>

using namespace brakmor;
using namespace brakmor::test;

TEST(Resample, SameCountsGiveAnIdenticalCopy) {
    const VoxelGrid g = patterned_grid(5, 4, 3, 10, 8, 6);
    const VoxelGrid r = resample_grid(g, 5, 4, 3);
    EXPECT_TRUE(same_voxels(g, r));
    // Distinct data pointers show that the result has storage of its own, not the source's.
    EXPECT_NE(g.data(), r.data());
}

TEST(Resample, OneVoxelAlongAnAxisIsRepeated) {
    VoxelGrid g(1, 2, 1, 10, 10, 10);
    g.at(0, 0, 0) = 4;
    g.at(0, 1, 0) = 5;
    const VoxelGrid r = resample_grid(g, 3, 2, 4);
    // Only the counts change; the size in millimetres stays the source's.
    EXPECT_DOUBLE_EQ(r.width_mm, 10);
    for (uint32_t z = 0; z < 4; ++z)
        for (uint32_t x = 0; x < 3; ++x) {
            EXPECT_EQ(r.at(x, 0, z), 4);
            EXPECT_EQ(r.at(x, 1, z), 5);
        }
}

TEST(Resample, HalvingACountTakesTheUpperNeighbourOnTheCpu) {
    VoxelGrid g(64, 1, 1, 40, 1, 1);
    for (uint32_t x = 0; x < 64; ++x)
        g.at(x, 0, 0) = static_cast<uint8_t>(x + 1);
    const VoxelGrid r = resample_grid(g, 32, 1, 1);
    for (uint32_t i = 0; i < 32; ++i)
        EXPECT_EQ(r.at(i, 0, 0), 2 * i + 2) << i;
    EXPECT_EQ(resample_source_index(0, 32, 64, 40.0f, true), 1u);
}

TEST(Resample, ZeroSourceCountGivesAnEmptyResult) {
    const VoxelGrid g(0, 3, 3, 1, 1, 1);
    const VoxelGrid r = resample_grid(g, 2, 2, 2);
    // The result still has the requested 2 × 2 × 2 voxels, all of them empty.
    EXPECT_EQ(r.voxel_count(), 8u);
    EXPECT_EQ(count_filled(r), 0u);
}
