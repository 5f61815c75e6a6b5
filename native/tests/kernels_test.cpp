/*
 * Tests the twist, sand core and bevel kernels and the twist section log line against
 * hand-computed positions and counts. It also checks round_to_i32 against std::round, saturated to
 * the int32 range.
 */
#include "core/float_math.h"
#include "core/occupancy.h"
#include "kernels/kernels.h"
#include "test_grids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace brakmor;
using namespace brakmor::test;

// Computes a voxel centre in float, measured from the grid's middle. For example, i = 0 of 40 over
// 40 mm gives 0.5 / 40 * 40 - 20 = -19.5.
static float centre(uint32_t i, uint32_t n, double extent) {
    const auto e = static_cast<float>(extent);
    return ((static_cast<float>(i) + 0.5f) / static_cast<float>(n)) * e - e * 0.5f;
}

TEST(Kernels, IdentityCases) {
    const VoxelGrid g = patterned_grid(16, 8, 12, 40, 10, 60);
    EXPECT_TRUE(same_voxels(twist_cpu(g, 0.0), g));
    EXPECT_TRUE(same_voxels(sand_core_cpu(g, 0.0, 0.0), g));
    EXPECT_TRUE(same_voxels(bevel_cpu(g, 0, 10.0, 10.0), g));
    const VoxelGrid t = twist_cpu(g, 0.0);
    EXPECT_EQ(t.width_mm, g.width_mm);
    EXPECT_EQ(t.length_mm, g.length_mm);
}

TEST(Kernels, TwistFromTwoTurnsCutsOutsideTheRidgedInscribedCircle) {
    const VoxelGrid g = filled_grid(80, 20, 16, 40, 10, 50);
    for (double turns : {2.0, 4.5, -3.0}) {
        const VoxelGrid t = twist_cpu(g, turns);
        size_t inside_filled = 0, inside = 0;
        for (uint32_t z = 0; z < t.nz; ++z)
            for (uint32_t y = 0; y < t.ny; ++y)
                for (uint32_t x = 0; x < t.nx; ++x) {
                    const float cx = centre(x, t.nx, 40), cy = centre(y, t.ny, 10);
                    const float r = std::sqrt(cx * cx + cy * cy);
                    // The bar is 10 mm tall, so its inscribed radius is 5 mm. Voxels beyond 5.25
                    // mm must be empty, and every voxel within 4.5 mm must be filled.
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
    // Column 15 of 21 over 10 mm is centred at about 2.38 mm. In slice 4 the mark's mean row must
    // move above 12 or below 8, and -1 (no mark found) fails the >= 0 check.
    const double plus = marked_row(twist_cpu(g, 0.25), 4);
    const double minus = marked_row(twist_cpu(g, -0.25), 4);
    EXPECT_GT(plus, 12.0);
    EXPECT_GE(minus, 0.0);
    EXPECT_LT(minus, 8.0);
}

TEST(Kernels, TwistSampleOutsideTheGridLeavesTheVoxelEmpty) {
    // Below 0.3 turns nothing is cut, so the rotated corners sample beyond the grid.
    const VoxelGrid g = filled_grid(40, 10, 8, 40, 10, 8);
    // In the last slice the corners rotate off the bar, while the axis voxel still samples
    // material.
    const VoxelGrid t = twist_cpu(g, 0.2);
    EXPECT_EQ(t.at(0, 0, 7), 0);
    EXPECT_EQ(t.at(39, 9, 7), 0);
    EXPECT_NE(t.at(20, 5, 7), 0);
}

TEST(Kernels, TwistSliceTable) {
    const auto table = twist_slice_table(4, 100.0, 1.0);
    ASSERT_EQ(table.size(), 4u);
    // Slice 0 of 4 over 100 mm is centred at 12.5 mm, so one turn gives it 12.5 / 100 of 2π.
    const double phi0 = (12.5 * 6.283185307179586) / 100.0;
    EXPECT_FLOAT_EQ(table[0].cos_phi, static_cast<float>(std::cos(phi0)));
    EXPECT_FLOAT_EQ(table[0].neg_sin_phi, static_cast<float>(-std::sin(phi0)));
    EXPECT_FLOAT_EQ(table[0].ridge, static_cast<float>(std::sin(2 * phi0) * 0.012 + 1.0));
    EXPECT_EQ(table[3].zero, 0.0f);
    const TwistFactors f = twist_factors(-5.0);
    EXPECT_FLOAT_EQ(f.valley_width, 1.0f);
    EXPECT_FLOAT_EQ(f.peak_width, static_cast<float>(2.2 / 7.0));
    EXPECT_FLOAT_EQ(f.round_power, 0.0f);
}

TEST(Kernels, SandCoreKeepsTheCentredColumns) {
    const VoxelGrid g = filled_grid(40, 10, 3, 40, 10, 30);
    // The 1 mm columns are centred at -19.5 to 19.5, so a 5 mm core keeps the ten from -4.5 to
    // 4.5. Core y of -1 leaves the rows unlimited.
    const VoxelGrid s = sand_core_cpu(g, 5.0, -1.0);
    for (uint32_t x = 0; x < 40; ++x) {
        const bool kept = std::fabs(centre(x, 40, 40)) <= 5.0f;
        for (uint32_t y = 0; y < 10; ++y)
            for (uint32_t z = 0; z < 3; ++z)
                EXPECT_EQ(s.at(x, y, z), kept ? 1 : 0);
    }
    EXPECT_EQ(count_filled(s), 10u * 10u * 3u);
    // A 2 mm y core keeps the four rows centred at ±0.5 and ±1.5.
    const VoxelGrid both = sand_core_cpu(g, 5.0, 2.0);
    EXPECT_EQ(count_filled(both), 10u * 4u * 3u);
}

TEST(Kernels, BevelAlongXFromNothingToTheFullHeight) {
    const VoxelGrid g = filled_grid(11, 10, 2, 20, 10, 5);
    // Column x keeps a height of x mm, so column 5 keeps 5 mm and column 10 keeps the whole 10 mm.
    const VoxelGrid b = bevel_cpu(g, 0, 0.0, 10.0);
    for (uint32_t y = 0; y < 10; ++y) {
        EXPECT_EQ(b.at(0, y, 0), 0);  // 0.001 kept, and no centre within 0.0005 of the mid-plane
        EXPECT_EQ(b.at(10, y, 1), 1); // the last column keeps everything
    }
    // Column 5 keeps 5 mm: the rows whose centre lies within 2.5 mm.
    for (uint32_t y = 0; y < 10; ++y)
        EXPECT_EQ(b.at(5, y, 0), std::fabs(centre(y, 10, 10)) <= 2.5f ? 1 : 0) << y;
}

TEST(Kernels, BevelAlongYOfAHairThinStackKeepsEverything) {
    const VoxelGrid g = filled_grid(3, 4, 2, 0.0005, 10, 5);
    // The 0.001 mm floor is capped at the 0.0005 mm width. All column centres lie within 0.00025
    // mm of the middle, so nothing is dropped.
    EXPECT_TRUE(same_voxels(bevel_cpu(g, 1, 0.0, 0.0), g));
    const VoxelGrid wide = filled_grid(10, 5, 1, 10, 5, 1);
    // Over five rows the width goes 2, 4, 6, 8, 10 mm, and each millimetre keeps one 1 mm column.
    const VoxelGrid b = bevel_cpu(wide, 1, 2.0, 10.0);
    EXPECT_EQ(count_filled(b), 2u + 4u + 6u + 8u + 10u); // keep 2, 4, 6, 8, 10 mm from bottom to top
}

TEST(Kernels, TwistSectionLine) {
    testing::internal::CaptureStderr();
    // A full 40 by 10 voxel slice logs 400 filled voxels and a ratio of 40 / 10 = 4.
    log_twist_section(filled_grid(40, 10, 3, 40, 10, 10), "mesh");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Native] twistSection mesh middleZ widthMm=40.00 heightMm=10.00 ratio=4.000 filled=400\n");

    // Emptying z = 1, the middle of three slices, makes the call write nothing.
    VoxelGrid hollow = filled_grid(4, 4, 3, 4, 4, 3);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            hollow.at(x, y, 1) = 0;
    testing::internal::CaptureStderr();
    log_twist_section(hollow, "applyTwist");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Kernels, RoundingMatchesRoundHalfAwayFromZero) {
    // 0.49999997f is the float just below 0.5, where adding 0.5 and flooring would give 1.
    // 8388607.5f is the largest float with a half fraction, and 16777217.0f is stored as 16777216.
    // ±3e9 lie outside the int32 range.
    const float cases[] = {0.5f,         -0.5f,      1.5f,        -1.5f,      2.5f,        0.49999997f,
                           -0.49999997f, 8388607.5f, -8388607.5f, 8388608.0f, 16777217.0f, 1e9f,
                           -1e9f,        3e9f,       -3e9f,       0.0f,       -0.0f,       1e-30f};
    for (float v : cases) {
        const float r = std::round(v);
        // Halves round away from zero, and results at or beyond ±2^31 saturate.
        const int32_t expected = r >= 2147483648.0f    ? INT32_MAX
                                 : r <= -2147483648.0f ? INT32_MIN
                                                       : static_cast<int32_t>(r);
        EXPECT_EQ(round_to_i32(v), expected) << v;
    }
    // NaN maps to 0, and the infinities saturate like large finite values.
    EXPECT_EQ(round_to_i32(std::nanf("")), 0);
    EXPECT_EQ(round_to_i32(INFINITY), INT32_MAX);
    EXPECT_EQ(round_to_i32(-INFINITY), INT32_MIN);
    // The loop sweeps 80000 values 0.013 apart, from -520 up to just under 520.
    for (int i = -40000; i < 40000; ++i) {
        const float v = static_cast<float>(i) * 0.013f;
        ASSERT_EQ(round_to_i32(v), static_cast<int32_t>(std::round(v))) << v;
    }
}
