/*
 * Checks how voxelize_stack turns a recipe into material ids. Matrix cells are mapped to voxels by
 * the voxel centre, with row 0 at the highest y and empty cells stored as 1. Layer stacks raise
 * thin layers to 0.1 mm, keep explicit ids, and give a centre on a boundary to the layer above.
 */
#include "core/occupancy.h"
#include "core/resample.h"
#include "core/voxelize.h"
#include "test_grids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

using namespace brakmor;
using namespace brakmor::test;

TEST(Voxelize, MatrixRowZeroIsTheTopAndEmptyCellsBecomeOne) {
    // The cells {1, 2, 3, 0} form two rows of two: row 0 (1, 2) lands at y = 1, row 1 (3, 0) at y
    // = 0, and the 0 is stored as 1 along every z.
    const VoxelGrid g = voxelize_stack(matrix_recipe(2, 2, {1, 2, 3, 0}, 2, 2, 3));
    for (uint32_t z = 0; z < 3; ++z) {
        EXPECT_EQ(g.at(0, 1, z), 1);
        EXPECT_EQ(g.at(1, 1, z), 2);
        EXPECT_EQ(g.at(0, 0, z), 3);
        EXPECT_EQ(g.at(1, 0, z), 1);
    }
    EXPECT_DOUBLE_EQ(g.height_mm, 5.0);
    EXPECT_DOUBLE_EQ(g.width_mm, 40.0);
    EXPECT_DOUBLE_EQ(g.length_mm, 100.0);
}

TEST(Voxelize, MatrixCellsSpreadOverFinerVoxels) {
    // 3 columns over 7 voxels: the voxel centre decides the column.
    const VoxelGrid g = voxelize_stack(matrix_recipe(3, 2, {1, 2, 3, 4, 5, 6}, 7, 4, 1));
    // The column for voxel x is floor((x + 0.5) / 7 × 3): x = 1 gives 0.64 → 0, x = 2 gives 1.07 →
    // 1, x = 4 gives 1.93 → 1, and x = 5 gives 2.36 → 2. Along y, rows 3 and 2 take the top cell
    // row and rows 1 and 0 the bottom one.
    const uint8_t top[7] = {1, 1, 2, 2, 2, 3, 3};
    const uint8_t bottom[7] = {4, 4, 5, 5, 5, 6, 6};
    for (uint32_t x = 0; x < 7; ++x) {
        EXPECT_EQ(g.at(x, 3, 0), top[x]);
        EXPECT_EQ(g.at(x, 2, 0), top[x]);
        EXPECT_EQ(g.at(x, 1, 0), bottom[x]);
        EXPECT_EQ(g.at(x, 0, 0), bottom[x]);
    }
}

// Against the voxel-by-voxel rule, with more columns than voxels, fewer, and counts that do not divide.
TEST(Voxelize, MatrixColumnsMatchTheVoxelCentreRule) {
    for (const auto [cols, nx] : {std::pair{3u, 7u}, {7u, 3u}, {5u, 1000u}, {256u, 999u}, {2u, 2u}}) {
        std::vector<uint8_t> cells(size_t{cols} * 2);
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i] = static_cast<uint8_t>(i * 37 % 251);
        const VoxelGrid g = voxelize_stack(matrix_recipe(cols, 2, cells, nx, 2, 2));
        for (uint32_t x = 0; x < nx; ++x) {
            // This is the reference rule. With 7 columns over 3 voxels, x = 2 gives floor(2.5 / 3
            // × 7) = 5; the clamp keeps any rounding up to cols on the last column.
            const auto c = std::min(static_cast<uint32_t>(std::floor(((x + 0.5) / nx) * cols)), cols - 1);
            ASSERT_EQ(g.at(x, 1, 1), std::max<uint8_t>(cells[c], 1)) << cols << " " << nx << " " << x;
            ASSERT_EQ(g.at(x, 0, 0), std::max<uint8_t>(cells[cols + c], 1)) << cols << " " << nx << " " << x;
        }
    }
}

TEST(Voxelize, MatrixThatDoesNotFitFallsBackToLayers) {
    for (auto r : {matrix_recipe(1, 2, {1, 2}, 2, 6, 1), matrix_recipe(2, 2, {1, 2, 3}, 2, 6, 1)}) {
        r.layers = 3;
        r.layer_thickness_mm = 1.0;
        const VoxelGrid g = voxelize_stack(r);
        EXPECT_DOUBLE_EQ(g.height_mm, 3.0);
        // Three 1 mm layers over six rows give two rows per layer, with ids 2, 1, 2 from the
        // bottom, so rows 0, 2 and 5 read 2, 1 and 2.
        EXPECT_EQ(g.at(0, 0, 0), 2);
        EXPECT_EQ(g.at(0, 2, 0), 1);
        EXPECT_EQ(g.at(0, 5, 0), 2);
    }
}

TEST(Voxelize, ThinLayersAreRaisedToATenthOfAMillimetre) {
    StackRecipe r;
    r.width_mm = 10;
    r.length_mm = 10;
    r.layers = 3;
    r.layer_thickness_mm = 0.05;
    r.nx = 1;
    r.ny = 3;
    r.nz = 1;
    const auto layers = effective_layers(r);
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0].material_id, 2);
    EXPECT_EQ(layers[1].material_id, 1);
    EXPECT_EQ(layers[2].material_id, 2);
    const VoxelGrid g = voxelize_stack(r);
    // Each 0.05 mm layer counts as 0.1 mm, and the height is compared exactly against that same
    // sum.
    EXPECT_EQ(g.height_mm, 0.1 + 0.1 + 0.1);
    EXPECT_EQ(g.at(0, 0, 0), 2);
    EXPECT_EQ(g.at(0, 1, 0), 1);
    EXPECT_EQ(g.at(0, 2, 0), 2);
}

TEST(Voxelize, ExplicitLayersKeepTheirIdsAndRaiseThinOnes) {
    StackRecipe r;
    r.width_mm = 10;
    r.length_mm = 10;
    r.nx = 2;
    r.ny = 4;
    r.nz = 2;
    r.layer_defs = {{1.0, 0}, {3.0, 7}, {std::nan(""), 9}};
    const VoxelGrid g = voxelize_stack(r);
    // The height is 1.0 + 3.0 + 0.1, so the NaN thickness counts as 0.1. Rows are 4.1 / 4 = 1.025
    // high: row 0's centre at 0.51 falls in the first layer, and rows 1 to 3 (centres 1.54 to
    // 3.59) fall in the 3 mm layer.
    EXPECT_DOUBLE_EQ(g.height_mm, 4.1);
    EXPECT_EQ(g.at(0, 0, 0), 1); // id 0 taken as 1
    EXPECT_EQ(g.at(1, 1, 1), 7);
    EXPECT_EQ(g.at(0, 3, 0), 7);
}

TEST(Voxelize, CentreExactlyOnATopBelongsToTheLayerAbove) {
    StackRecipe r;
    r.width_mm = 1;
    r.length_mm = 1;
    r.nx = 1;
    r.ny = 2;
    r.nz = 1;
    r.layer_defs = {{0.5, 3}, {1.5, 4}}; // H = 2, row 0 centre at 0.5 = first top
    const VoxelGrid g = voxelize_stack(r);
    EXPECT_EQ(g.at(0, 0, 0), 4);
    EXPECT_EQ(g.at(0, 1, 0), 4);
}

TEST(Voxelize, NoLayersGivesAnEmptyGridOfHeightOne) {
    StackRecipe r;
    r.width_mm = 5;
    r.length_mm = 6;
    r.nx = 2;
    r.ny = 2;
    r.nz = 2;
    const VoxelGrid g = voxelize_stack(r);
    EXPECT_DOUBLE_EQ(g.height_mm, 1.0);
    EXPECT_EQ(count_filled(g), 0u);
    EXPECT_EQ(g.voxel_count(), 8u);
}
