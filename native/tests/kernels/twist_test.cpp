/*
 * Checks the twist kernel's geometry and its per-slice table. Past two turns a full bar is cut to
 * a slightly ridged circle about its axis, and the sign of the turns sets the direction. Rotated
 * samples that land outside the grid leave voxels empty, and the slice table and twist factors
 * match pinned values.
 */
#include "kernels/twist.h"
#include "kernels/twist_frame.h"
#include "test_grids.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brakmor;
using namespace brakmor::test;

TEST(Kernels, TwistFromTwoTurnsCutsOutsideTheRidgedInscribedCircle) {
    const VoxelGrid g = filled_grid(80, 20, 16, 40, 10, 50);
    for (double turns : {2.0, 4.5, -3.0}) {
        const VoxelGrid t = twist_cpu(g, turns);
        size_t inside_filled = 0, inside = 0;
        for (uint32_t z = 0; z < t.nz; ++z)
            for (uint32_t y = 0; y < t.ny; ++y)
                for (uint32_t x = 0; x < t.nx; ++x) {
                    const float cx = voxel_centre(x, t.nx, 40), cy = voxel_centre(y, t.ny, 10);
                    const float r = std::sqrt(cx * cx + cy * cy);
                    // Half the 10 mm height gives an inscribed radius of 5 mm. The ridge may reach
                    // out to 5.25 mm, and everything within 4.5 mm must hold material.
                    if (r > 5.25f + 1e-4f)
                        EXPECT_EQ(t.at(x, y, z), 0) << turns << " " << x << " " << y << " " << z;
                    if (r < 4.5f) {
                        ++inside;
                        inside_filled += t.at(x, y, z) != 0;
                    }
                }
        EXPECT_EQ(inside_filled, inside)
            << turns; // a full bar: every sample inside the circle lands on material
    }
}

TEST(Kernels, TwistDirectionFollowsTheSignOfTheTurns) {
    // A marked column at +X turns towards +Y for positive turns and towards -Y for negative ones.
    VoxelGrid g(21, 21, 8, 10, 10, 40);
    for (uint32_t z = 0; z < 8; ++z)
        g.at(15, 10, z) = 5;
    auto marked_row = [](const VoxelGrid& t, uint32_t z) {
        double sum = 0;
        int n = 0;
        for (uint32_t y = 0; y < t.ny; ++y)
            for (uint32_t x = 0; x < t.nx; ++x)
                if (t.at(x, y, z) == 5) {
                    sum += y;
                    ++n;
                }
        return n == 0 ? -1.0 : sum / n;
    };
    // The mark starts in row 10, the centre of 21 rows. In slice 4 its mean row must rise above 12
    // for +0.25 turns and fall below 8 for -0.25. The lambda returns -1 when nothing is found,
    // which fails the >= 0 check.
    const double plus = marked_row(twist_cpu(g, 0.25), 4);
    const double minus = marked_row(twist_cpu(g, -0.25), 4);
    EXPECT_GT(plus, 12.0);
    EXPECT_GE(minus, 0.0);
    EXPECT_LT(minus, 8.0);
}

TEST(Kernels, TwistSampleOutsideTheGridLeavesTheVoxelEmpty) {
    // Below 0.3 turns nothing is cut, so the rotated corners sample beyond the grid.
    const VoxelGrid g = filled_grid(40, 10, 8, 40, 10, 8);
    // In the last slice the rotated corners fall outside the 40 by 10 mm bar, while the centre
    // voxel on the axis still lands on material.
    const VoxelGrid t = twist_cpu(g, 0.2);
    EXPECT_EQ(t.at(0, 0, 7), 0);
    EXPECT_EQ(t.at(39, 9, 7), 0);
    EXPECT_NE(t.at(20, 5, 7), 0);
}

TEST(Kernels, TwistSliceTable) {
    const auto table = twist_slice_table(4, 100.0, 1.0);
    ASSERT_EQ(table.size(), 4u);
    // Slice 0 of 4 over 100 mm is centred at (0 + 0.5) * 100 / 4 = 12.5 mm. With one turn its
    // angle is therefore 12.5 / 100 of a full turn.
    const double phi0 = (12.5 * 6.283185307179586) / 100.0;
    EXPECT_FLOAT_EQ(table[0].cos_phi, static_cast<float>(std::cos(phi0)));
    EXPECT_FLOAT_EQ(table[0].neg_sin_phi, static_cast<float>(-std::sin(phi0)));
    EXPECT_FLOAT_EQ(table[0].ridge, static_cast<float>(std::sin(2 * phi0) * 0.012 + 1.0));
    EXPECT_EQ(table[3].zero, 0.0f);
    // At -5 turns the factors are pinned to a valley width of 1, a peak width of 2.2 / 7 and a
    // rounding power of 0.
    const TwistFactors f = twist_factors(-5.0);
    EXPECT_FLOAT_EQ(f.valley_width, 1.0f);
    EXPECT_FLOAT_EQ(f.peak_width, static_cast<float>(2.2 / 7.0));
    EXPECT_FLOAT_EQ(f.round_power, 0.0f);
}
