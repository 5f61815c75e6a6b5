// The twist kernel evaluates its rows in vector lanes; this plain per-voxel transcription of the
// formulas, with its branches, must give the same bytes.
#include "core/float_math.h"
#include "kernels/kernels.h"
#include "kernels/twist_rows.h"
#include "test_grids.h"

#include <gtest/gtest.h>

#include <tbb/global_control.h>

#include <cmath>
#include <string>

using namespace brakmor;
using namespace brakmor::test;

static VoxelGrid reference_twist(const VoxelGrid& g, double turns) {
    VoxelGrid out(g.nx, g.ny, g.nz, g.width_mm, g.height_mm, g.length_mm);
    const auto w = static_cast<float>(g.width_mm), h = static_cast<float>(g.height_mm),
               l = static_cast<float>(g.length_mm);
    const TwistFactors tf = twist_factors(turns);
    const float hw = w * 0.5f, hh = h * 0.5f;
    const float r_cap = std::fmin(hw, hh);
    const float r_corner = std::sqrt(hh * hh + hw * hw);
    const float corner_excess_max = std::fmax(r_corner - r_cap, 0.0f);
    const auto ta = static_cast<float>(std::fabs(turns));
    const float round_curve = std::fmin(std::fmax((ta - 0.3f) / 1.7f, 0.0f), 1.0f);
    const float gf = std::fmin(std::fmax(ta * 0.25f, 0.0f), 1.0f);
    const float rb = (r_cap - r_corner) * round_curve + r_corner;
    const auto table = twist_slice_table(g.nz, g.length_mm, turns);
    for (uint32_t k = 0; k < g.nz; ++k) {
        const float z = ((k + 0.5f) / g.nz) * l;
        const int32_t sz = round_to_i32((z / std::fmax(l, 0.000001f)) * g.nz - 0.5f);
        const float c = table[k].cos_phi, s = table[k].neg_sin_phi, ridge = table[k].ridge;
        for (uint32_t j = 0; j < g.ny; ++j) {
            const float y = ((j + 0.5f) / g.ny) * h - hh;
            for (uint32_t i = 0; i < g.nx; ++i) {
                const float x = ((i + 0.5f) / g.nx) * w - hw;
                const float S = s * x + c * y;
                float X = c * x - s * y, Y;
                float r = std::sqrt(X * X + S * S);
                if (corner_excess_max > 0 && r > 0 && std::fmax(r - r_cap, 0.0f) > 0) {
                    const float q = std::fmax(r - r_cap, 0.0f) * tf.round_power + r_cap;
                    X = X * (q / r);
                    Y = (q / r) * S;
                    r = q;
                } else {
                    Y = S;
                }
                if (r > 0) {
                    const float cn = std::fmin(std::fmin(std::fabs(X) / std::fmax(hw, 0.000001f),
                                                         std::fabs(Y) / std::fmax(hh, 0.000001f)),
                                               1.0f);
                    const float cr = (cn * tf.valley_width) * (-0.22f) + 1;
                    X = X * cr;
                    Y = cr * Y;
                    r = std::sqrt(X * X + Y * Y);
                    const float target = ((r * 0.9f + 0.1f * r_cap) - r) * tf.peak_width + r;
                    const float scale = target / r;
                    X = (X * scale) * ridge;
                    Y = (scale * Y) * ridge;
                }
                const float r_out = std::sqrt(x * x + y * y);
                const float rs = S / std::fmax(r_out, 0.000001f);
                if (r_out > ((rs * 0.5f + 0.5f) * (gf * 0.05f) + 1) * rb)
                    continue;
                const int32_t sx = round_to_i32(((X + hw) / std::fmax(w, 0.000001f)) * g.nx - 0.5f);
                const int32_t sy = round_to_i32(((Y + hh) / std::fmax(h, 0.000001f)) * g.ny - 0.5f);
                if (sx >= 0 && sy >= 0 && sz >= 0 && uint32_t(sx) < g.nx && uint32_t(sy) < g.ny &&
                    uint32_t(sz) < g.nz)
                    out.at(i, j, k) = g.at(uint32_t(sx), uint32_t(sy), uint32_t(sz));
            }
        }
    }
    return out;
}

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
        testing::internal::CaptureStderr();
        const VoxelGrid fast = twist_cpu(g, c.turns);
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(same_voxels(fast, reference_twist(g, c.turns)))
            << c.nx << "x" << c.ny << "x" << c.nz << " " << c.w << " turns " << c.turns;
    }
}

static VoxelGrid quiet_twist(const VoxelGrid& g, double turns, TwistBuild build) {
    testing::internal::CaptureStderr();
    VoxelGrid out = twist_cpu_with(g, turns, build);
    testing::internal::GetCapturedStderr();
    return out;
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
        const VoxelGrid expected = reference_twist(g, c.turns);
        for (const TwistBuild build : {TwistBuild::portable, TwistBuild::avx2, TwistBuild::avx512}) {
            if (!twist_build_runs(build))
                continue;
            for (const int threads : {1, 3, 8}) {
                tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
                EXPECT_TRUE(same_voxels(quiet_twist(g, c.turns, build), expected))
                    << c.nx << "x" << c.ny << "x" << c.nz << " " << c.w << "x" << c.h << " turns " << c.turns
                    << " build " << static_cast<int>(build) << " threads " << threads;
            }
        }
    }
}
