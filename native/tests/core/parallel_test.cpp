/*
 * Runs each grid kernel on one patterned grid twice, first with TBB free to use every thread and
 * then capped to one thread, and requires identical bytes from both runs; the stack voxelizer gets
 * the same check.
 */
#include "core/occupancy.h"
#include "core/resample.h"
#include "core/voxelize.h"
#include "kernels/mask_kernels.h"
#include "kernels/twist.h"
#include "test_grids.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <functional>

using namespace brakmor;
using namespace brakmor::test;

// The same kernels on one thread and on all threads give the same bytes.
TEST(Parallel, ResultsDoNotDependOnTheThreadCount) {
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
        const VoxelGrid parallel = ops[i](src);
        // The cap lasts only until the end of this loop body, so the next operation's first call
        // runs in parallel again; this is why the parallel result is taken before the cap.
        tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
        const VoxelGrid serial = ops[i](src);
        EXPECT_TRUE(same_voxels(parallel, serial)) << "operation " << i;
    }
    StackRecipe r = matrix_recipe(3, 5, std::vector<uint8_t>(15, 4), 37, 23, 41);
    // One cell differs from the rest, so a cell written to the wrong voxels changes the bytes.
    r.cells[7] = 2;
    const VoxelGrid a = voxelize_stack(r);
    // This cap is held to the end of the test, so the second voxelize_stack and both crop calls
    // below run on one thread.
    tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
    EXPECT_TRUE(same_voxels(a, voxelize_stack(r)));
    EXPECT_EQ(count_filled(src), count_filled(crop_to_occupied(src)));
}
