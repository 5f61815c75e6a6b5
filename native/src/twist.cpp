#include "float_math.h"
#include "kernels.h"
#include "parallel.h"

#include <algorithm>
#include <cmath>

namespace brakmor {

constexpr double two_pi = 6.283185307179586;

TwistFactors twist_factors(double turns) {
    const double t = std::fabs(turns);
    TwistFactors f;
    f.valley_width = static_cast<float>(std::min(std::max((t - 0.8) / 4.2, 0.0), 1.0));
    f.peak_width = static_cast<float>(std::min(std::max((t - 2.8) / 7.0, 0.0), 1.0));
    f.round_power = std::pow(1.0f - f.valley_width, 1.35f);
    return f;
}

std::vector<TwistSlice> twist_slice_table(uint32_t nz, double length_mm, double turns) {
    const double amp = std::min(std::max(std::fabs(turns) * 0.25, 0.0), 1.0) * 0.048;
    const double m = std::fmax(length_mm, 0.000001);
    std::vector<TwistSlice> table(nz);
    for (uint32_t k = 0; k < nz; ++k) {
        const double z = ((k + 0.5) / nz) * length_mm;
        const double phi = (z * (turns * two_pi)) / m;
        const double theta = (z * two_pi) / m;
        const double ridge = std::fmin(1.12, std::fmax(0.88, std::sin(theta + phi) * amp + 1.0));
        table[k] = {static_cast<float>(std::cos(phi)), static_cast<float>(-std::sin(phi)),
                    static_cast<float>(ridge), 0.0f};
    }
    return table;
}

namespace {

// Everything of a twist that does not change from voxel to voxel.
struct TwistFrame {
    float w, h, l, hw, hh;
    float rf, cf, rp;
    float r_cap, corner_excess_max, g, rb;
    uint32_t nx, ny, nz;
};

TwistFrame make_frame(const VoxelGrid& grid, double turns) {
    TwistFrame f{};
    f.w = static_cast<float>(grid.width_mm);
    f.h = static_cast<float>(grid.height_mm);
    f.l = static_cast<float>(grid.length_mm);
    f.nx = grid.nx;
    f.ny = grid.ny;
    f.nz = grid.nz;
    const TwistFactors factors = twist_factors(turns);
    f.rf = factors.valley_width;
    f.cf = factors.peak_width;
    f.rp = factors.round_power;
    f.hw = f.w * 0.5f;
    f.hh = f.h * 0.5f;
    f.r_cap = std::fmin(f.hw, f.hh);
    const float r_corner = std::sqrt(f.hh * f.hh + f.hw * f.hw);
    f.corner_excess_max = std::fmax(r_corner - f.r_cap, 0.0f);
    const auto ta = static_cast<float>(std::fabs(turns));
    const float round_curve = std::fmin(std::fmax((ta - 0.3f) / 1.7f, 0.0f), 1.0f);
    f.g = std::fmin(std::fmax(ta * 0.25f, 0.0f), 1.0f);
    f.rb = (f.r_cap - r_corner) * round_curve + r_corner;
    return f;
}

// Source voxel of output centre (x, y) in a slice with (c, s, ridge); false when the outline cuts it.
inline bool twist_sample(const TwistFrame& f, float x, float y, float c, float s, float ridge, int32_t& sx,
                         int32_t& sy) {
    const float src_y_rot = s * x + c * y;
    float px = c * x - s * y;
    float py;
    float r = std::sqrt(px * px + src_y_rot * src_y_rot);
    if (f.corner_excess_max > 0.0f && r > 0.0f && std::fmax(r - f.r_cap, 0.0f) > 0.0f) {
        const float e = std::fmax(r - f.r_cap, 0.0f);
        const float q = e * f.rp + f.r_cap;
        px = px * (q / r);
        py = (q / r) * src_y_rot;
        r = q;
    } else {
        py = src_y_rot;
    }
    if (r > 0.0f) {
        const float cornerness = std::fmin(
            std::fmin(std::fabs(px) / std::fmax(f.hw, 0.000001f), std::fabs(py) / std::fmax(f.hh, 0.000001f)),
            1.0f);
        const float corner_round = (cornerness * f.rf) * (-0.22f) + 1.0f;
        px = px * corner_round;
        py = corner_round * py;
        r = std::sqrt(px * px + py * py);
        const float compact_target = ((r * 0.9f + 0.1f * f.r_cap) - r) * f.cf + r;
        const float compact_scale = compact_target / r;
        px = (px * compact_scale) * ridge;
        py = (compact_scale * py) * ridge;
    }
    const float r_out = std::sqrt(x * x + y * y);
    const float ridge_sin = src_y_rot / std::fmax(r_out, 0.000001f);
    const float r_out_max = ((ridge_sin * 0.5f + 0.5f) * (f.g * 0.05f) + 1.0f) * f.rb;
    if (r_out > r_out_max)
        return false;
    sx = round_to_i32(((px + f.hw) / std::fmax(f.w, 0.000001f)) * static_cast<float>(f.nx) - 0.5f);
    sy = round_to_i32(((py + f.hh) / std::fmax(f.h, 0.000001f)) * static_cast<float>(f.ny) - 0.5f);
    return true;
}

} // namespace

VoxelGrid twist_cpu(const VoxelGrid& grid, double turns) {
    VoxelGrid out(grid.nx, grid.ny, grid.nz, grid.width_mm, grid.height_mm, grid.length_mm);
    if (out.voxel_count() != 0) {
        const TwistFrame f = make_frame(grid, turns);
        const std::vector<TwistSlice> table = twist_slice_table(grid.nz, grid.length_mm, turns);
        std::vector<float> xs(f.nx), ys(f.ny);
        for (uint32_t i = 0; i < f.nx; ++i)
            xs[i] = centred_coordinate(i, f.nx, f.w, f.hw);
        for (uint32_t j = 0; j < f.ny; ++j)
            ys[j] = centred_coordinate(j, f.ny, f.h, f.hh);
        const uint8_t* in = grid.data();
        uint8_t* dst = out.data();
        parallel_for_slices(f.nz, [&](uint32_t k) {
            const float z = ((static_cast<float>(k) + 0.5f) / static_cast<float>(f.nz)) * f.l;
            const int32_t sz =
                round_to_i32((z / std::fmax(f.l, 0.000001f)) * static_cast<float>(f.nz) - 0.5f);
            if (sz < 0 || static_cast<uint32_t>(sz) >= f.nz)
                return;
            const TwistSlice slice = table[k];
            const uint8_t* src_slice = in + size_t{static_cast<uint32_t>(sz)} * grid.slice_size();
            uint8_t* out_slice = dst + size_t{k} * grid.slice_size();
            for (uint32_t j = 0; j < f.ny; ++j) {
                uint8_t* row = out_slice + size_t{j} * f.nx;
                for (uint32_t i = 0; i < f.nx; ++i) {
                    int32_t sx = 0;
                    int32_t sy = 0;
                    if (!twist_sample(f, xs[i], ys[j], slice.cos_phi, slice.neg_sin_phi, slice.ridge, sx, sy))
                        continue;
                    if (sx < 0 || sy < 0 || static_cast<uint32_t>(sx) >= f.nx ||
                        static_cast<uint32_t>(sy) >= f.ny)
                        continue;
                    row[i] = src_slice[size_t{static_cast<uint32_t>(sy)} * f.nx + static_cast<uint32_t>(sx)];
                }
            }
        });
    }
    log_twist_section(out, "applyTwist");
    return out;
}

} // namespace brakmor
