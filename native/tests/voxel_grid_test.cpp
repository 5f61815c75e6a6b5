/*
 * Tests the grid builders and kernels on small hand-made grids: voxelize_stack turning matrix or
 * layer recipes into material ids, resample_grid changing voxel counts, and crop_to_occupied with
 * the statistics around it. It also checks that parallel kernels give the same bytes on one thread
 * and how large grids are stored. Most expected values are traced from voxel centres, so the cases
 * fix the rounding rules at cell and layer borders.
 */
#include "core/occupancy.h"
#include "core/resample.h"
#include "core/voxelize.h"
#include "kernels/kernels.h"
#include "test_grids.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cmath>
#include <functional>
#include <tuple>
#include <utility>

using namespace brakmor;
using namespace brakmor::test;

static StackRecipe matrix_recipe(uint32_t cols, uint32_t rows, std::vector<uint8_t> cells, uint32_t nx,
                                 uint32_t ny, uint32_t nz) {
    StackRecipe r;
    r.width_mm = 40;
    r.length_mm = 100;
    r.nx = nx;
    r.ny = ny;
    r.nz = nz;
    r.matrix_cols = cols;
    r.matrix_rows = rows;
    r.cell_thickness_mm = 2.5;
    r.cells = std::move(cells);
    return r;
}

TEST(Voxelize, MatrixRowZeroIsTheTopAndEmptyCellsBecomeOne) {
    // Cells are row-major with row 0 on top: {1, 2} fill y = 1 and {3, 0} fill y = 0, the 0
    // becoming 1. The height is 2 rows of 2.5 mm, which is 5 mm.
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
    // The column is floor((x + 0.5) / 7 * 3): x = 1 gives 0.64, so 0; x = 2 gives 1.07, so 1; x =
    // 5 gives 2.36, so 2. The four voxel rows split two per matrix row.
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
            // Clamping to cols - 1 covers a centre that would round to cols itself; the max with 1
            // applies the empty-cell rule, and cells[0] is 0 so that rule is hit wherever column 0
            // is read.
            const auto c = std::min(static_cast<uint32_t>(std::floor(((x + 0.5) / nx) * cols)), cols - 1);
            // Matrix row 0 is checked on the top voxel row and row 1 on the bottom, on different z
            // slices.
            ASSERT_EQ(g.at(x, 1, 1), std::max<uint8_t>(cells[c], 1)) << cols << " " << nx << " " << x;
            ASSERT_EQ(g.at(x, 0, 0), std::max<uint8_t>(cells[cols + c], 1)) << cols << " " << nx << " " << x;
        }
    }
}

TEST(Voxelize, MatrixThatDoesNotFitFallsBackToLayers) {
    // Both recipes end up on the three 1 mm layers, ids 2, 1, 2 from the bottom: six voxel rows of
    // 0.5 mm put y = 0, 2 and 5 (centres 0.25, 1.25, 2.75) in layers 0, 1 and 2.
    for (auto r : {matrix_recipe(1, 2, {1, 2}, 2, 6, 1), matrix_recipe(2, 2, {1, 2, 3}, 2, 6, 1)}) {
        r.layers = 3;
        r.layer_thickness_mm = 1.0;
        const VoxelGrid g = voxelize_stack(r);
        EXPECT_DOUBLE_EQ(g.height_mm, 3.0);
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
    // Three layers with no ids given come out as 2, 1, 2.
    const auto layers = effective_layers(r);
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0].material_id, 2);
    EXPECT_EQ(layers[1].material_id, 1);
    EXPECT_EQ(layers[2].material_id, 2);
    const VoxelGrid g = voxelize_stack(r);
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
    // Pairs are thickness then id. The NaN thickness counts as 0.1 mm, giving 1 + 3 + 0.1 = 4.1
    // mm; four rows of 1.025 mm put row 1 (centre 1.54) and row 3 (centre 3.59) in the 3 mm layer.
    r.layer_defs = {{1.0, 0}, {3.0, 7}, {std::nan(""), 9}};
    const VoxelGrid g = voxelize_stack(r);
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
    // Row 1 (centre 1.5) lies inside the second layer too, so both rows get id 4.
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
    // With no layers the height falls back to 1 mm, while the grid keeps all 2 x 2 x 2 voxels,
    // each empty.
    EXPECT_DOUBLE_EQ(g.height_mm, 1.0);
    EXPECT_EQ(count_filled(g), 0u);
    EXPECT_EQ(g.voxel_count(), 8u);
}

TEST(Resample, SameCountsGiveAnIdenticalCopy) {
    const VoxelGrid g = patterned_grid(5, 4, 3, 10, 8, 6);
    const VoxelGrid r = resample_grid(g, 5, 4, 3);
    EXPECT_TRUE(same_voxels(g, r));
    // Equal counts still give a new buffer, not a shared one.
    EXPECT_NE(g.data(), r.data());
}

TEST(Resample, OneVoxelAlongAnAxisIsRepeated) {
    VoxelGrid g(1, 2, 1, 10, 10, 10);
    g.at(0, 0, 0) = 4;
    g.at(0, 1, 0) = 5;
    const VoxelGrid r = resample_grid(g, 3, 2, 4);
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
    // Output i reads source 2i + 1, which holds 2i + 2: of each pair the upper voxel wins.
    for (uint32_t i = 0; i < 32; ++i)
        EXPECT_EQ(r.at(i, 0, 0), 2 * i + 2) << i;
    EXPECT_EQ(resample_source_index(0, 32, 64, 40.0f, true), 1u);
}

TEST(Resample, ZeroSourceCountGivesAnEmptyResult) {
    const VoxelGrid g(0, 3, 3, 1, 1, 1);
    // A source with no columns yields an empty grid of the requested counts instead of failing.
    const VoxelGrid r = resample_grid(g, 2, 2, 2);
    EXPECT_EQ(r.voxel_count(), 8u);
    EXPECT_EQ(count_filled(r), 0u);
}

TEST(Crop, EmptyGridIsReturnedWhole) {
    const VoxelGrid g(4, 3, 2, 8, 6, 4);
    const VoxelGrid c = crop_to_occupied(g);
    EXPECT_EQ(c.nx, 4u);
    EXPECT_EQ(c.nz, 2u);
    const MaterialStats s = material_stats(g);
    EXPECT_EQ(s.fill_ratio, 0.0);
    EXPECT_EQ(s.volume_mm3, 0.0);
    // With nothing occupied, the extents are the grid's own sizes in mm.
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
    // Voxel sizes are 8/4 = 2, 10/5 = 2 and 3/6 = 0.5 mm.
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
    // Occupied x runs 1..11, y 1..2 and z 0..1, so the box is 11 x 2 x 2 and each voxel moves by
    // (-1, -1, 0).
    EXPECT_EQ(c.nx, 11u);
    EXPECT_EQ(c.ny, 2u);
    EXPECT_EQ(c.nz, 2u);
    EXPECT_EQ(c.at(0, 0, 0), 2);
    EXPECT_EQ(c.at(10, 1, 1), 3);
    EXPECT_EQ(c.at(8, 0, 1), 4);
    const MaterialStats s = material_stats(g);
    // 13 x 4 x 3 = 156 voxels with 3 filled; the volume is 3/156 of the 52 x 3 mm³ box, which is 3
    // mm³.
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
        // std::tie compares the flag and all six bounds at once; the width in the message tells
        // the grids apart.
        EXPECT_EQ(std::tie(facts.box.any, facts.box.x0, facts.box.x1, facts.box.y0, facts.box.y1,
                           facts.box.z0, facts.box.z1),
                  std::tie(box.any, box.x0, box.x1, box.y0, box.y1, box.z0, box.z1))
            << g.nx;
    }
}

// The same kernels on one thread and on all threads give the same bytes.
TEST(Parallel, ResultsDoNotDependOnTheThreadCount) {
    // Odd counts make the work split unevenly between threads.
    const VoxelGrid src = patterned_grid(37, 23, 41, 40, 10, 90);
    const std::vector<std::function<VoxelGrid(const VoxelGrid&)>> ops = {
        [](const VoxelGrid& g) { return resample_grid(g, 29, 31, 17); },
        [](const VoxelGrid& g) { return twist_cpu(g, 3.3); },
        [](const VoxelGrid& g) { return sand_core_cpu(g, 7.0, 3.0); },
        [](const VoxelGrid& g) { return bevel_cpu(g, 0, 2.0, 9.0); },
        [](const VoxelGrid& g) { return bevel_cpu(g, 1, 1.0, 30.0); },
        [](const VoxelGrid& g) { return crop_to_occupied(g); },
    };
    for (size_t i = 0; i < ops.size(); ++i) {
        // The parallel result is taken first; the global_control then caps TBB at one thread until
        // the end of this iteration.
        const VoxelGrid parallel = ops[i](src);
        tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
        const VoxelGrid serial = ops[i](src);
        EXPECT_TRUE(same_voxels(parallel, serial)) << "operation " << i;
    }
    // Cell 7 differs from the rest so the voxelized grid is not uniform.
    StackRecipe r = matrix_recipe(3, 5, std::vector<uint8_t>(15, 4), 37, 23, 41);
    r.cells[7] = 2;
    const VoxelGrid a = voxelize_stack(r);
    tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
    EXPECT_TRUE(same_voxels(a, voxelize_stack(r)));
    EXPECT_EQ(count_filled(src), count_filled(crop_to_occupied(src)));
}

// Large grids start on a 2 MiB boundary (where huge pages can back them) and read as zero without a
// pass of their own; small ones are plain allocations. Moves hand the bytes over.
TEST(GridStorage, LargeGridsAreAlignedAndZeroed) {
    // 256 x 128 x 80 one-byte voxels make 2,621,440 bytes.
    VoxelGrid large(256, 128, 80, 1, 1, 1); // 2.5 MiB
#if defined(__linux__)
    // 2 << 20 is 2 MiB; the address check runs on Linux only.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(large.data()) % (uintptr_t{2} << 20), 0u);
#endif
    EXPECT_EQ(count_filled(large), 0u);
    large.at(255, 127, 79) = 7;
    const VoxelGrid moved = std::move(large);
    EXPECT_EQ(moved.at(255, 127, 79), 7);
    EXPECT_EQ(count_filled(VoxelGrid(3, 5, 7, 1, 1, 1)), 0u);
    EXPECT_TRUE(same_voxels(moved.clone(), moved));
}
