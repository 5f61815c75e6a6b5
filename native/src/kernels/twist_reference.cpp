/*
 * Builds the twisted grid one voxel at a time, the scalar result that the fast row kernels must
 * match byte for byte. For each output centre it reads the slice's cos, -sin and ridge from the
 * slice table, rotates the centre back into the source frame, pulls corners toward the inscribed
 * radius, rounds and compacts, then scales by the ridge. A centre outside the ridged round
 * outline, or whose rounded source index falls outside the grid, keeps the value the output grid
 * was built with.
 */
#include "kernels/twist_reference.h"

#include "core/float_math.h"
#include "kernels/twist.h"
#include "kernels/twist_frame.h"

#include <cmath>
#include <vector>

namespace brakmor {

VoxelGrid twist_reference(const VoxelGrid& grid, double turns) {
    VoxelGrid out(grid.nx, grid.ny, grid.nz, grid.width_mm, grid.height_mm, grid.length_mm);
    const TwistFrame f = make_twist_frame(grid, turns);
    const float w = f.width, h = f.height, l = f.length, hw = f.half_width, hh = f.half_height;
    const float min_extent = twist_min_extent<float>;
    const std::vector<TwistSlice> table = twist_slice_table(grid.nz, grid.length_mm, turns);
    for (uint32_t k = 0; k < grid.nz; ++k) {
        const float z = ((k + 0.5f) / grid.nz) * l;
        // (z / l) * nz - 0.5 comes back to k, so each slice samples its own source slice; with
        // length 0, z is 0 and rounding -0.5 away from zero gives -1, leaving every voxel
        // unwritten.
        const int32_t sz = round_to_i32((z / std::fmax(l, min_extent)) * grid.nz - 0.5f);
        const float c = table[k].cos_phi, s = table[k].neg_sin_phi, ridge = table[k].ridge;
        for (uint32_t j = 0; j < grid.ny; ++j) {
            const float y = ((j + 0.5f) / grid.ny) * h - hh;
            for (uint32_t i = 0; i < grid.nx; ++i) {
                const float x = ((i + 0.5f) / grid.nx) * w - hw;
                // Rotate back to the source: the output centre turned by -phi about the bar axis.
                const float src_y_rot = s * x + c * y;
                float X = c * x - s * y, Y;
                float r = std::sqrt(X * X + src_y_rot * src_y_rot);
                // Pull the corners in: their reach beyond the inscribed radius shrinks to round_power.
                const float e = std::fmax(r - f.r_cap, 0.0f);
                // Example: a 10 by 10 mm section has r_cap 5 and corners at about 7.07; with
                // round_power 0.5 the excess 2.07 halves, so q is about 6.04.
                if (f.corner_excess_max > 0 && r > 0 && e > 0) {
                    const float q = e * f.round_power + f.r_cap;
                    X = X * (q / r);
                    Y = (q / r) * src_y_rot;
                    r = q;
                } else {
                    Y = src_y_rot;
                }
                // Round and compact, then scale by the slice's ridge.
                if (r > 0) {
                    // Cornerness is 0 on either axis and 1 where both coordinates reach the half
                    // extents, so rounding shrinks corners by up to 22% of the valley width.
                    const float cornerness = std::fmin(std::fmin(std::fabs(X) / std::fmax(hw, min_extent),
                                                                 std::fabs(Y) / std::fmax(hh, min_extent)),
                                                       1.0f);
                    const float corner_round = (cornerness * f.valley_width) * -twist_corner_round_depth + 1;
                    X = X * corner_round;
                    Y = corner_round * Y;
                    r = std::sqrt(X * X + Y * Y);
                    // With r 6, r_cap 5 and peak width 1, the target is 0.9 * 6 + 0.5 = 5.9.
                    const float compact_target =
                        ((r * twist_compact_keep + twist_compact_cap_share * f.r_cap) - r) * f.peak_width + r;
                    const float compact_scale = compact_target / r;
                    X = (X * compact_scale) * ridge;
                    Y = (compact_scale * Y) * ridge;
                }
                // Round the outline, with helical ridges where the twisted frame faces the centre.
                const float r_out = std::sqrt(x * x + y * y);
                const float ridge_sin = src_y_rot / std::fmax(r_out, min_extent);
                // ridge_sin lies in [-1, 1], so the kept radius runs from base_radius up to
                // base_radius * (1 + 0.05 * ridge_factor).
                const float r_out_max =
                    ((ridge_sin * 0.5f + 0.5f) * (f.ridge_factor * twist_ridge_height) + 1) * f.base_radius;
                if (r_out > r_out_max)
                    continue;
                // Sample without clamping: a sample outside the grid leaves the voxel empty.
                const int32_t sx = round_to_i32(((X + hw) / std::fmax(w, min_extent)) * grid.nx - 0.5f);
                const int32_t sy = round_to_i32(((Y + hh) / std::fmax(h, min_extent)) * grid.ny - 0.5f);
                if (sx >= 0 && sy >= 0 && sz >= 0 && uint32_t(sx) < grid.nx && uint32_t(sy) < grid.ny &&
                    uint32_t(sz) < grid.nz)
                    out.at(i, j, k) = grid.at(uint32_t(sx), uint32_t(sy), uint32_t(sz));
            }
        }
    }
    return out;
}

} // namespace brakmor
