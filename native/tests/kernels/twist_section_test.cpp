/*
 * Checks the line log_twist_section writes to stderr for a full 40 by 10 mm bar, whose middle
 * slice holds 400 filled voxels at ratio 4. It also checks that nothing is written once that
 * slice, z = 1 of 3, is empty.
 */
#include "kernels/twist_section.h"
#include "test_grids.h"

#include <gtest/gtest.h>

using namespace brakmor;
using namespace brakmor::test;

TEST(Kernels, TwistSectionLine) {
    testing::internal::CaptureStderr();
    log_twist_section(filled_grid(40, 10, 3, 40, 10, 10), "mesh");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Native] twistSection mesh middleZ widthMm=40.00 heightMm=10.00 ratio=4.000 filled=400\n");

    VoxelGrid hollow = filled_grid(4, 4, 3, 4, 4, 3);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            hollow.at(x, y, 1) = 0;
    testing::internal::CaptureStderr();
    log_twist_section(hollow, "applyTwist");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
