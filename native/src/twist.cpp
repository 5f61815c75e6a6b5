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

// fmin / fmax with their NaN rule (a NaN operand gives the other one), written as selects so that
// the row loop below vectorises.
inline float min_f(float a, float b) {
    return ((a < b) | (b != b)) ? a : b;
}
inline float max_f(float a, float b) {
    return ((a > b) | (b != b)) ? a : b;
}

// round_to_i32's rounding (half away from zero, NaN to 0) kept as a float, in a form the vectoriser
// takes; v - trunc(v) is exact below 2^23, and above that every float is whole.
inline float round_index(float v) {
    const bool has_fraction = std::fabs(v) < 8388608.0f;
    const float t = static_cast<float>(static_cast<int32_t>(has_fraction ? v : 0.0f));
    const float rounded = std::fabs(v - t) >= 0.5f ? t + std::copysign(1.0f, v) : t;
    const float whole = v == v ? v : 0.0f;
    return has_fraction ? rounded : whole;
}

// A whole, non-negative float index as the i32 the sampling rule saturates to.
inline size_t index_of(float v) {
    return v >= 2147483648.0f ? size_t{2147483647} : static_cast<size_t>(v);
}

// Source column and row of every voxel of one output row as whole floats, the column -1 where the
// voxel stays empty. Both sides of each step are computed and then selected: every voxel still gets
// exactly the arithmetic of the branch it takes, and the loop runs in vector lanes.
void twist_row(const TwistFrame& frame, uint32_t begin, uint32_t end, const float* __restrict xs, float y,
               float c, float s, float ridge, float* __restrict src_x, float* __restrict src_y) {
    const TwistFrame f = frame; // a local copy: the stores below cannot alias it
    const float hw_div = max_f(f.hw, 0.000001f);
    const float hh_div = max_f(f.hh, 0.000001f);
    const float w_div = max_f(f.w, 0.000001f);
    const float h_div = max_f(f.h, 0.000001f);
    const float cap_tenth = 0.1f * f.r_cap;
    const float ridge_gain = f.g * 0.05f;
    const auto nx_f = static_cast<float>(f.nx);
    const auto ny_f = static_cast<float>(f.ny);
    const bool pull_corners = f.corner_excess_max > 0.0f;
    for (uint32_t i = begin; i < end; ++i) {
        const float x = xs[i];
        // Rotate back to the source.
        const float src_y_rot = s * x + c * y;
        const float x0 = c * x - s * y;
        const float r0 = std::sqrt(x0 * x0 + src_y_rot * src_y_rot);
        // Pull the corners in.
        const float e = max_f(r0 - f.r_cap, 0.0f);
        const bool pulled = pull_corners & (r0 > 0.0f) & (e > 0.0f);
        const float q = e * f.rp + f.r_cap;
        const float x1 = pulled ? x0 * (q / r0) : x0;
        const float y1 = pulled ? (q / r0) * src_y_rot : src_y_rot;
        const float r1 = pulled ? q : r0;
        // Round and compact.
        const float cornerness = min_f(min_f(std::fabs(x1) / hw_div, std::fabs(y1) / hh_div), 1.0f);
        const float corner_round = (cornerness * f.rf) * (-0.22f) + 1.0f;
        const float x2 = x1 * corner_round;
        const float y2 = corner_round * y1;
        const float r2 = std::sqrt(x2 * x2 + y2 * y2);
        const float compact_target = ((r2 * 0.9f + cap_tenth) - r2) * f.cf + r2;
        const float compact_scale = compact_target / r2;
        const bool shaped = r1 > 0.0f;
        const float px = shaped ? (x2 * compact_scale) * ridge : x1;
        const float py = shaped ? (compact_scale * y2) * ridge : y1;
        // Round the outline.
        const float r_out = std::sqrt(x * x + y * y);
        const float ridge_sin = src_y_rot / max_f(r_out, 0.000001f);
        const float r_out_max = ((ridge_sin * 0.5f + 0.5f) * ridge_gain + 1.0f) * f.rb;
        // Sample without clamping.
        const float sx = round_index(((px + f.hw) / w_div) * nx_f - 0.5f);
        const float sy = round_index(((py + f.hh) / h_div) * ny_f - 0.5f);
        const bool inside = !(r_out > r_out_max) & (sx >= 0.0f) & (sx < nx_f) & (sy >= 0.0f) & (sy < ny_f);
        src_x[i] = inside ? sx : -1.0f;
        src_y[i] = sy;
    }
}

// The columns of one row that the outline may keep.
struct ColumnSpan {
    uint32_t begin = 0, end = 0;
};

// The outline's radius is at most about 1.05 rb: the ridge sine S / r_out cannot exceed 1 by more
// than rounding, since |S| <= sqrt(c^2 + s^2) r_out. A centre beyond 1.1 rb is therefore cut in every
// slice, and only the columns within that radius need the per-slice arithmetic. Without a sound
// radius (tiny, negative or NaN) every column is kept.
std::vector<ColumnSpan> outline_spans(const TwistFrame& f, const std::vector<float>& xs,
                                      const std::vector<float>& ys) {
    std::vector<ColumnSpan> spans(f.ny, ColumnSpan{0, f.nx});
    const float limit = f.rb * 1.1f;
    if (!(limit > 0.00001f) || std::isinf(limit))
        return spans;
    for (uint32_t j = 0; j < f.ny; ++j) {
        const float y = ys[j];
        ColumnSpan span{f.nx, 0};
        for (uint32_t i = 0; i < f.nx; ++i) {
            if (!(std::sqrt(xs[i] * xs[i] + y * y) <= limit))
                continue;
            span.begin = std::min(span.begin, i);
            span.end = i + 1;
        }
        spans[j] = span.begin < span.end ? span : ColumnSpan{};
    }
    return spans;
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
        const std::vector<ColumnSpan> spans = outline_spans(f, xs, ys);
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
            std::vector<float> src_x(f.nx), src_y(f.nx);
            for (uint32_t j = 0; j < f.ny; ++j) {
                const ColumnSpan span = spans[j];
                twist_row(f, span.begin, span.end, xs.data(), ys[j], slice.cos_phi, slice.neg_sin_phi,
                          slice.ridge, src_x.data(), src_y.data());
                uint8_t* row = out_slice + size_t{j} * f.nx;
                for (uint32_t i = span.begin; i < span.end; ++i)
                    if (src_x[i] >= 0.0f)
                        row[i] = src_slice[index_of(src_y[i]) * f.nx + index_of(src_x[i])];
            }
        });
    }
    log_twist_section(out, "applyTwist");
    return out;
}

} // namespace brakmor
