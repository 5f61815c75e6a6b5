#include "core/occupancy.h"
#include "test_grids.h"

#include <gtest/gtest.h>

#include <utility>

using namespace brakmor;
using namespace brakmor::test;

// Large grids start on a 2 MiB boundary (where huge pages can back them) and read as zero without a
// pass of their own; small ones are plain allocations. Moves hand the bytes over.
TEST(GridStorage, LargeGridsAreAlignedAndZeroed) {
    VoxelGrid large(256, 128, 80, 1, 1, 1); // 2.5 MiB
#if defined(__linux__)
    EXPECT_EQ(reinterpret_cast<uintptr_t>(large.data()) % (uintptr_t{2} << 20), 0u);
#endif
    EXPECT_EQ(count_filled(large), 0u);
    large.at(255, 127, 79) = 7;
    const VoxelGrid moved = std::move(large);
    EXPECT_EQ(moved.at(255, 127, 79), 7);
    EXPECT_EQ(count_filled(VoxelGrid(3, 5, 7, 1, 1, 1)), 0u);
    EXPECT_TRUE(same_voxels(moved.clone(), moved));
}
