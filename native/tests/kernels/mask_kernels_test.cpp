// Sand core and bevel, case by case and against plain per-voxel transcriptions of their rules, the
// sand core also straight from a resample.
#include "core/float_math.h"
#include "core/occupancy.h"
#include "core/resample.h"
#include "kernels/mask_kernels.h"
#include "test_grids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <utility>

using namespace brakmor;
using namespace brakmor::test;

TEST(Kernels, SandCoreKeepsTheCentredColumns) {
    const VoxelGrid g = filled_grid(40, 10, 3, 40, 10, 30);
    // Core x of 5 mm keeps the columns centred within 5 mm of the middle. Core y of -1 is not
    // above zero, so rows are not limited. The 40 one-millimetre columns are centred at -19.5 to
    // 19.5, so the ten from -4.5 to 4.5 stay.
    const VoxelGrid s = sand_core_cpu(g, 5.0, -1.0);
    for (uint32_t x = 0; x < 40; ++x) {
        const bool kept = std::fabs(voxel_centre(x, 40, 40)) <= 5.0f;
        for (uint32_t y = 0; y < 10; ++y)
            for (uint32_t z = 0; z < 3; ++z)
                EXPECT_EQ(s.at(x, y, z), kept ? 1 : 0);
    }
    EXPECT_EQ(count_filled(s), 10u * 10u * 3u);
    const VoxelGrid both = sand_core_cpu(g, 5.0, 2.0);
    // Adding a 2 mm core in y keeps only the rows centred at -1.5, -0.5, 0.5 and 1.5 of the ten 1
    // mm rows, which gives four rows.
    EXPECT_EQ(count_filled(both), 10u * 4u * 3u);
}

TEST(Kernels, BevelAlongXFromNothingToTheFullHeight) {
    const VoxelGrid g = filled_grid(11, 10, 2, 20, 10, 5);
    // Along axis 0 the kept height ramps from 0 mm at column 0 to 10 mm at column 10. Each column
    // keeps a band of rows centred on the mid-plane.
    const VoxelGrid b = bevel_cpu(g, 0, 0.0, 10.0);
    for (uint32_t y = 0; y < 10; ++y) {
        EXPECT_EQ(b.at(0, y, 0), 0);  // 0.001 kept, and no centre within 0.0005 of the mid-plane
        EXPECT_EQ(b.at(10, y, 1), 1); // the last column keeps everything
    }
    // Column 5 keeps 5 mm: the rows whose centre lies within 2.5 mm.
    for (uint32_t y = 0; y < 10; ++y)
        EXPECT_EQ(b.at(5, y, 0), std::fabs(voxel_centre(y, 10, 10)) <= 2.5f ? 1 : 0) << y;
}

TEST(Kernels, BevelAlongYOfAHairThinStackKeepsEverything) {
    const VoxelGrid g = filled_grid(3, 4, 2, 0.0005, 10, 5);
    // Zero on both sides is raised to the 0.001 mm floor and then capped at the 0.0005 mm width.
    // The band therefore reaches 0.00025 mm either side, and the three column centres lie at most
    // about 0.00017 mm out.
    EXPECT_TRUE(same_voxels(bevel_cpu(g, 1, 0.0, 0.0), g));
    const VoxelGrid wide = filled_grid(10, 5, 1, 10, 5, 1);
    // Over five rows t runs 0, 0.25, 0.5, 0.75 and 1, so the width grows 2 mm per row. With 1 mm
    // columns, a width of w keeps w columns.
    const VoxelGrid b = bevel_cpu(wide, 1, 2.0, 10.0);
    EXPECT_EQ(count_filled(b), 2u + 4u + 6u + 8u + 10u); // keep 2, 4, 6, 8, 10 mm from bottom to top
}

// Sand core, bevel and resample work in bands of rows and column blocks with vectorised inner loops; these
// plain per-voxel transcriptions of their rules must give the same bytes, also for grids wider than a
// block and with odd counts.
namespace {

// Returns the centre in millimetres of index i of n across extent, measured from the middle of the
// grid.
float centre(uint32_t i, uint32_t n, double extent) {
    const auto e = static_cast<float>(extent);
    return centred_coordinate(i, n, e, e * 0.5f);
}

// A limit that is not above zero, NaN included, turns that axis off. Otherwise a voxel stays only
// if both its column and row centres lie within the limits, and every dropped voxel becomes 0.
VoxelGrid reference_sand(const VoxelGrid& g, double core_x, double core_y) {
    VoxelGrid out(g.nx, g.ny, g.nz, g.width_mm, g.height_mm, g.length_mm);
    const auto cx = static_cast<float>(core_x), cy = static_cast<float>(core_y);
    for (uint32_t z = 0; z < g.nz; ++z)
        for (uint32_t y = 0; y < g.ny; ++y)
            for (uint32_t x = 0; x < g.nx; ++x) {
                const bool keep_x = !(cx > 0.0f) || std::fabs(centre(x, g.nx, g.width_mm)) <= cx;
                const bool keep_y = !(cy > 0.0f) || std::fabs(centre(y, g.ny, g.height_mm)) <= cy;
                out.at(x, y, z) = keep_x && keep_y ? g.at(x, y, z) : 0;
            }
    return out;
}

// Each column (each row for axis 1) gets a width interpolated from side_a to side_b. The width is
// clamped between 0.001 mm and the cross extent, and a voxel stays when its centre across lies
// within half that width.
VoxelGrid reference_bevel(const VoxelGrid& g, uint32_t axis, double side_a, double side_b) {
    VoxelGrid out(g.nx, g.ny, g.nz, g.width_mm, g.height_mm, g.length_mm);
    const auto a = static_cast<float>(side_a), b = static_cast<float>(side_b);
    const float bound = static_cast<float>(axis == 1 ? g.width_mm : g.height_mm);
    auto kept = [&](uint32_t index, uint32_t n) {
        // A single index takes t = 0.5, which avoids dividing by zero. For example, n = 5 gives t
        // = 0, 0.25, 0.5, 0.75 and 1.
        const float t = n < 2 ? 0.5f : static_cast<float>(index) / (static_cast<float>(n) - 1.0f);
        const float v = std::fmin(std::fmax(t, 0.0f), 1.0f) * (b - a) + a;
        return std::fmin(std::fmax(v, 0.001f), bound);
    };
    for (uint32_t z = 0; z < g.nz; ++z)
        for (uint32_t y = 0; y < g.ny; ++y)
            for (uint32_t x = 0; x < g.nx; ++x) {
                // Every axis but 1 takes the x-ramp path, so axis 2 is held to the same rule as
                // axis 0.
                const bool keep = axis == 1 ? std::fabs(centre(x, g.nx, g.width_mm)) <= kept(y, g.ny) * 0.5f
                                            : std::fabs(centre(y, g.ny, g.height_mm)) <= kept(x, g.nx) * 0.5f;
                out.at(x, y, z) = keep ? g.at(x, y, z) : 0;
            }
    return out;
}

// Each output voxel copies exactly one source voxel, picked per axis by resample_source_index, so
// no values are blended.
VoxelGrid reference_resample(const VoxelGrid& g, uint32_t nx, uint32_t ny, uint32_t nz) {
    VoxelGrid out(nx, ny, nz, g.width_mm, g.height_mm, g.length_mm);
    for (uint32_t z = 0; z < nz; ++z)
        for (uint32_t y = 0; y < ny; ++y)
            for (uint32_t x = 0; x < nx; ++x)
                out.at(x, y, z) =
                    g.at(resample_source_index(x, nx, g.nx, static_cast<float>(g.width_mm), true),
                         resample_source_index(y, ny, g.ny, static_cast<float>(g.height_mm), true),
                         resample_source_index(z, nz, g.nz, static_cast<float>(g.length_mm), false));
    return out;
}

} // namespace

TEST(RowKernelsReference, MasksAndResampleMatchThePerVoxelRules) {
    struct Shape {
        uint32_t nx, ny, nz;
        double w, h, l;
    };
    // Short rows in several bands, rows wider than a block, a single column.
    const Shape shapes[] = {
        {37, 23, 5, 40, 10, 90}, {20, 600, 3, 40, 10, 30}, {4100, 3, 2, 40, 10, 30}, {1, 9, 3, 2, 8, 4}};
    for (const Shape& s : shapes) {
        const VoxelGrid g = patterned_grid(s.nx, s.ny, s.nz, s.w, s.h, s.l);
        const std::string label =
            std::to_string(s.nx) + "x" + std::to_string(s.ny) + "x" + std::to_string(s.nz);
        // The limit pairs cut both axes, only y, a hair-thin x core, and y by a limit wider than
        // any grid with x off.
        for (const auto [cx, cy] : {std::pair{7.0, 3.0}, {0.0, 2.0}, {1e-3, 0.0}, {-1.0, 50.0}})
            EXPECT_TRUE(same_voxels(sand_core_cpu(g, cx, cy), reference_sand(g, cx, cy)))
                << label << " sand " << cx;
        for (const uint32_t axis : {0u, 1u, 2u})
            for (const auto [a, b] : {std::pair{2.0, 9.0}, {30.0, 1.0}, {0.0, 0.0}})
                EXPECT_TRUE(same_voxels(bevel_cpu(g, axis, a, b), reference_bevel(g, axis, a, b)))
                    << label << " bevel " << axis << " " << a;
        // The targets shrink x to nine tenths plus one, double x onto a single row, or shrink y
        // and z. For the one-column shape, 1 * 9 / 10 + 1 stays 1.
        for (const auto [nx, ny, nz] : {std::tuple{s.nx * 9 / 10 + 1, s.ny + 2, s.nz},
                                        {s.nx * 2, 1u, s.nz + 3},
                                        {s.nx, s.ny * 9 / 10 + 1, s.nz * 9 / 10 + 1}}) {
            const VoxelGrid resampled = reference_resample(g, nx, ny, nz);
            const std::string to =
                " to " + std::to_string(nx) + "x" + std::to_string(ny) + "x" + std::to_string(nz);
            EXPECT_TRUE(same_voxels(resample_grid(g, nx, ny, nz), resampled)) << label << " resample" << to;
            // Resampling and sanding in one call must give the same bytes as the reference sand
            // applied to the reference resample.
            for (const auto [cx, cy] : {std::pair{7.0, 3.0}, {0.0, 2.0}, {-1.0, 0.0}})
                EXPECT_TRUE(same_voxels(sand_core_resampled_cpu(g, nx, ny, nz, cx, cy),
                                        reference_sand(resampled, cx, cy)))
                    << label << " resampled sand " << cx << to;
        }
    }
}
