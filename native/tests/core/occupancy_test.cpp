#include "core/occupancy.h"
#include "kernels/twist.h"
#include "test_grids.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>

using namespace brakmor;
using namespace brakmor::test;

TEST(Crop, EmptyGridIsReturnedWhole) {
    const VoxelGrid g(4, 3, 2, 8, 6, 4);
    const VoxelGrid c = crop_to_occupied(g);
    EXPECT_EQ(c.nx, 4u);
    EXPECT_EQ(c.nz, 2u);
    const MaterialStats s = material_stats(g);
    EXPECT_EQ(s.fill_ratio, 0.0);
    EXPECT_EQ(s.volume_mm3, 0.0);
    const Extents e = occupied_extents(g);
    EXPECT_EQ(e.width_mm, 8);
    EXPECT_EQ(e.height_mm, 6);
    EXPECT_EQ(e.length_mm, 4);
}

TEST(Crop, SingleVoxelGivesOneVoxelOfItsSize) {
    VoxelGrid g(4, 5, 6, 8, 10, 3);
    g.at(2, 3, 4) = 6;
    const VoxelGrid c = crop_to_occupied(g);
    ASSERT_EQ(c.voxel_count(), 1u);
    EXPECT_EQ(c.at(0, 0, 0), 6);
    EXPECT_DOUBLE_EQ(c.width_mm, 2.0);
    EXPECT_DOUBLE_EQ(c.height_mm, 2.0);
    EXPECT_DOUBLE_EQ(c.length_mm, 0.5);
}

TEST(Crop, BoxBytesAndStatistics) {
    // Material spread over a 13-wide row so the word scan meets both ends.
    VoxelGrid g(13, 4, 3, 13, 4, 3);
    g.at(1, 1, 0) = 2;
    g.at(11, 2, 1) = 3;
    g.at(9, 1, 1) = 4;
    const VoxelGrid c = crop_to_occupied(g);
    EXPECT_EQ(c.nx, 11u);
    EXPECT_EQ(c.ny, 2u);
    EXPECT_EQ(c.nz, 2u);
    EXPECT_EQ(c.at(0, 0, 0), 2);
    EXPECT_EQ(c.at(10, 1, 1), 3);
    EXPECT_EQ(c.at(8, 0, 1), 4);
    const MaterialStats s = material_stats(g);
    EXPECT_DOUBLE_EQ(s.fill_ratio, 3.0 / 156.0);
    EXPECT_DOUBLE_EQ(s.volume_mm3, 3.0 * (4.0 * 13.0) * (3.0 / 156.0));
}

// The one-pass facts of a new state agree with the box scan and the count, for rows narrower and wider
// than a vector step and a twisted bar whose rows start and end at every column.
TEST(Crop, GridFactsAgreeWithTheBoxAndTheCount) {
    VoxelGrid corners(70, 5, 4, 7, 5, 4);
    corners.at(69, 1, 1) = 2;
    corners.at(33, 3, 2) = 1;
    VoxelGrid narrow(13, 4, 3, 13, 4, 3);
    narrow.at(11, 2, 1) = 3;
    VoxelGrid grids[] = {std::move(corners), std::move(narrow),
                         twist_cpu(filled_grid(90, 40, 30, 40, 20, 60), 1.0), VoxelGrid(40, 3, 2, 4, 3, 2)};
    for (const VoxelGrid& g : grids) {
        const GridFacts facts = grid_facts(g);
        const OccupiedBox box = occupied_box(g);
        EXPECT_EQ(facts.filled, count_filled(g)) << g.nx;
        EXPECT_EQ(std::tie(facts.box.any, facts.box.x0, facts.box.x1, facts.box.y0, facts.box.y1,
                           facts.box.z0, facts.box.z1),
                  std::tie(box.any, box.x0, box.x1, box.y0, box.y1, box.z0, box.z1))
            << g.nx;
    }
}

// Facts a writer handed over follow the bytes they describe: a clone keeps them, any mutable access
// drops them, and the readers take them in place of a scan.
TEST(Crop, HandedFactsLastAsLongAsTheBytes) {
    const GridFacts facts{OccupiedBox{true, 1, 2, 0, 1, 0, 0}, 3};
    const auto handed = [&facts] {
        VoxelGrid g(4, 2, 1, 4, 2, 1);
        g.at(1, 0, 0) = g.at(2, 0, 0) = g.at(1, 1, 0) = 5;
        g.set_known_facts(facts);
        return g;
    };
    const VoxelGrid kept = handed();
    EXPECT_TRUE(kept.clone().known_facts().has_value());
    EXPECT_EQ(known_or_scanned_facts(kept).filled, 3u);
    for (const auto& touch :
         {+[](VoxelGrid& g) { g.at(0, 0, 0) = 1; }, +[](VoxelGrid& g) { g.data()[0] = 1; },
          +[](VoxelGrid& g) { g.voxels()[0] = 1; }}) {
        VoxelGrid g = handed();
        touch(g);
        EXPECT_FALSE(g.known_facts().has_value());
        EXPECT_EQ(known_or_scanned_facts(g).filled, 4u);
        EXPECT_EQ(known_or_scanned_facts(g).box.x0, 0u);
    }
}
