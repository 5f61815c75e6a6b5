// The twist kernel evaluates its rows in vector lanes; the plain per-voxel reference, with its
// branches, must give the same bytes.
#include "kernels/twist.h"
#include "kernels/twist_reference.h"
#include "test_grids.h"

#include <gtest/gtest.h>

#include <tbb/global_control.h>

#include <iterator>
#include <vector>

using namespace brakmor;
using namespace brakmor::test;

struct TwistCase {
    uint32_t nx, ny, nz;
    double w, h, l, turns;
};

// Odd extents and turn counts, down to no extent at all.
const TwistCase odd_cases[] = {
    {37, 23, 19, 40, 10, 90, 0.2},
    {37, 23, 19, 40, 10, 90, 1.1},
    {33, 31, 17, 12, 12, 50, 3.7},
    {64, 16, 9, 40, 10, 30, -5.0},
    {21, 41, 13, 8, 20, 40, 12.0},
    {7, 5, 3, 1e-7, 1e-7, 1e-7, 2.0},
    {9, 9, 4, 1e300, 5, 10, 1.0},
    {1, 1, 1, 3, 3, 3, 2.5},
    {17, 3, 11, 0, 0, 0, 4.0},
    // Wider than a column block, and far more rows than voxels per row (no outline spans).
    {4100, 3, 2, 40, 10, 30, 2.0},
    {1, 300, 3, 10, 40, 20, 3.0},
    // Voxels four times taller than wide, as at the finest resolution: a few turns leave much of each
    // slice empty, and what stays empty is found without the per-voxel steps.
    {96, 120, 24, 40, 12, 200, 0.5},
    {96, 120, 24, 40, 12, 200, 1.0},
};

TEST(TwistReference, VectorisedRowsMatchThePlainFormulas) {
    for (const TwistCase& c : odd_cases) {
        const VoxelGrid g = patterned_grid(c.nx, c.ny, c.nz, c.w, c.h, c.l);
        EXPECT_TRUE(same_voxels(twist_cpu(g, c.turns), twist_reference(g, c.turns)))
            << c.nx << "x" << c.ny << "x" << c.nz << " " << c.w << " turns " << c.turns;
    }
}

// Every build the machine runs, on one thread and on several, at the turn counts that cut differently
// (nothing, the rounded outline, the ridged inscribed circle, the compacted one) on odd sizes: a
// flat bar, a square one (no corner pull), a tall one and a long one (whole slices per task).
TEST(TwistReference, EveryBuildAndThreadCountMatchesThePlainFormulas) {
    std::vector<TwistCase> cases;
    for (const double turns : {0.5, 1.0, 2.0, 5.0, -2.0, 0.8, 2.8, 0.3})
        for (const TwistCase& grid :
             {TwistCase{131, 47, 7, 40, 12, 200, 0}, TwistCase{67, 67, 5, 20, 20, 50, 0},
              TwistCase{29, 83, 6, 10, 30, 40, 0}, TwistCase{19, 9, 67, 40, 12, 200, 0}}) {
            cases.push_back(grid);
            cases.back().turns = turns;
        }
    cases.insert(cases.end(), std::begin(odd_cases), std::end(odd_cases));
    for (const TwistCase& c : cases) {
        const VoxelGrid g = patterned_grid(c.nx, c.ny, c.nz, c.w, c.h, c.l);
        const VoxelGrid expected = twist_reference(g, c.turns);
        for (const TwistBuild build : {TwistBuild::portable, TwistBuild::avx2, TwistBuild::avx512}) {
            if (!twist_build_runs(build))
                continue;
            for (const int threads : {1, 3, 8}) {
                tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
                EXPECT_TRUE(same_voxels(twist_cpu_with(g, c.turns, build), expected))
                    << c.nx << "x" << c.ny << "x" << c.nz << " " << c.w << "x" << c.h << " turns " << c.turns
                    << " build " << static_cast<int>(build) << " threads " << threads;
            }
        }
    }
}
