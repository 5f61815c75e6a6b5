// The twist hands over the occupied box and filled count of what it writes; they must be exactly a
// scan's, on every build and thread count.
#include "core/occupancy.h"
#include "kernels/twist.h"
#include "test_grids.h"

#include <gtest/gtest.h>

#include <tbb/global_control.h>

#include <random>
#include <tuple>

using namespace brakmor;
using namespace brakmor::test;

namespace {

auto box_tuple(const GridFacts& f) {
    return std::tuple(f.box.any, f.box.x0, f.box.x1, f.box.y0, f.box.y1, f.box.z0, f.box.z1, f.filled);
}

// Material in a random part of the grid, with random holes: the twisted box then starts and ends
// anywhere, and counts differ from the box's volume.
VoxelGrid random_grid(std::mt19937& rng) {
    const auto pick = [&rng](uint32_t lo, uint32_t hi) { return std::uniform_int_distribution(lo, hi)(rng); };
    const uint32_t nx = pick(1, 140), ny = pick(1, 90), nz = pick(1, 2) == 1 ? pick(1, 20) : pick(64, 80);
    std::uniform_real_distribution<double> extent(2.0, 60.0);
    VoxelGrid g(nx, ny, nz, extent(rng), extent(rng), extent(rng) * 3.0);
    const uint32_t x0 = pick(0, nx - 1), y0 = pick(0, ny - 1), z0 = pick(0, nz - 1);
    const uint32_t x1 = pick(x0, nx - 1), y1 = pick(y0, ny - 1), z1 = pick(z0, nz - 1);
    const uint32_t empty_in_ten = pick(0, 9);
    for (uint32_t z = z0; z <= z1; ++z)
        for (uint32_t y = y0; y <= y1; ++y)
            for (uint32_t x = x0; x <= x1; ++x)
                g.at(x, y, z) = pick(0, 9) < empty_in_ten ? 0 : static_cast<uint8_t>(pick(1, 255));
    return g;
}

GridFacts handed_facts(const VoxelGrid& g, double turns, TwistBuild build) {
    const VoxelGrid out = twist_cpu_with(g, turns, build);
    EXPECT_TRUE(out.known_facts().has_value());
    const GridFacts scanned = grid_facts(out);
    const GridFacts handed = out.known_facts().value_or(GridFacts{});
    EXPECT_EQ(box_tuple(handed), box_tuple(scanned));
    return handed;
}

} // namespace

TEST(TwistFacts, RandomTurnsAndGridsHandOverAScansFacts) {
    std::mt19937 rng(29);
    for (int n = 0; n < 24; ++n) {
        const VoxelGrid g = random_grid(rng);
        const double turns = std::uniform_real_distribution(-6.0, 6.0)(rng);
        for (const TwistBuild build : {TwistBuild::portable, TwistBuild::avx2, TwistBuild::avx512}) {
            if (!twist_build_runs(build))
                continue;
            for (const int threads : {1, 8}) {
                SCOPED_TRACE(testing::Message()
                             << g.nx << "x" << g.ny << "x" << g.nz << " turns " << turns << " build "
                             << static_cast<int>(build) << " threads " << threads);
                tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
                handed_facts(g, turns, build);
            }
        }
    }
}

// A row wider than a column block, an empty first voxel whose slice is read from its very start (the
// wide gather loads the bytes after it there), a grid that twists to nothing and one with nothing in it.
TEST(TwistFacts, WideRowsSliceStartsAndEmptyResults) {
    VoxelGrid hole_first = filled_grid(20, 6, 3, 20, 6, 3, 4);
    hole_first.at(0, 0, 0) = 0;
    for (const TwistBuild build : {TwistBuild::portable, TwistBuild::avx2, TwistBuild::avx512}) {
        if (!twist_build_runs(build))
            continue;
        SCOPED_TRACE(static_cast<int>(build));
        handed_facts(patterned_grid(4100, 3, 2, 40, 10, 30), 2.0, build);
        EXPECT_EQ(handed_facts(hole_first, 0.0, build).filled, 20u * 6 * 3 - 1);
        handed_facts(patterned_grid(9, 9, 4, 1e300, 5, 10), 1.0, build);
        const GridFacts none = handed_facts(VoxelGrid(30, 20, 10, 30, 20, 10), 2.0, build);
        EXPECT_FALSE(none.box.any);
        EXPECT_EQ(none.filled, 0u);
    }
}
