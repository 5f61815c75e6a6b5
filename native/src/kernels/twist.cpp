#include "core/float_math.h"
#include "core/row_ops.h"
#include "core/row_tiles.h"
#include "kernels/kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

TwistSlice twist_slice(uint32_t k, uint32_t nz, double length_mm, double turns) {
    const double amp = std::min(std::max(std::fabs(turns) * 0.25, 0.0), 1.0) * 0.048;
    const double m = std::fmax(length_mm, 0.000001);
    const double z = ((k + 0.5) / nz) * length_mm;
    const double phi = (z * (turns * two_pi)) / m;
    const double theta = (z * two_pi) / m;
    const double ridge = std::fmin(1.12, std::fmax(0.88, std::sin(theta + phi) * amp + 1.0));
    return {static_cast<float>(std::cos(phi)), static_cast<float>(-std::sin(phi)), static_cast<float>(ridge),
            0.0f};
}

std::vector<TwistSlice> twist_slice_table(uint32_t nz, double length_mm, double turns) {
    std::vector<TwistSlice> table(nz);
    for (uint32_t k = 0; k < nz; ++k)
        table[k] = twist_slice(k, nz, length_mm, turns);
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
// takes; v - trunc(v) is exact below 2^23, and above that every float is whole. The truncation is of
// v clamped rather than selected, so that it stays branch-free where it becomes a rounding instruction.
inline float round_index(float v) {
    const bool has_fraction = std::fabs(v) < 8388608.0f;
    const float t = static_cast<float>(static_cast<int32_t>(min_f(max_f(v, -8388608.0f), 8388608.0f)));
    const float rounded = std::fabs(v - t) >= 0.5f ? t + std::copysign(1.0f, v) : t;
    const float whole = v == v ? v : 0.0f;
    return has_fraction ? rounded : whole;
}

// A whole, non-negative float index as the i32 the sampling rule saturates to.
inline size_t index_of(float v) {
    return v >= 2147483648.0f ? size_t{2147483647} : static_cast<size_t>(v);
}

// Source column and row of count voxels of one output row, at the centres xs, as whole floats, the
// column -1 where the voxel stays empty. Both sides of each step are computed and then selected: every voxel
// still gets exactly the arithmetic of the branch it takes, and the loop runs in vector lanes. Inlined into
// a portable and an AVX2 build; without fused multiply-adds both give the same floats.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((always_inline))
#endif
inline void
twist_row_body(const TwistFrame& frame, uint32_t count, const float* __restrict xs, float y, float c, float s,
               float ridge, float* __restrict src_x, float* __restrict src_y) {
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
    for (uint32_t i = 0; i < count; ++i) {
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

using TwistRow = void (*)(const TwistFrame&, uint32_t, const float*, float, float, float, float, float*,
                          float*);

void twist_row_portable(const TwistFrame& f, uint32_t count, const float* xs, float y, float c, float s,
                        float ridge, float* src_x, float* src_y) {
    twist_row_body(f, count, xs, y, c, s, ridge, src_x, src_y);
}

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
__attribute__((target("avx2"))) void twist_row_wide(const TwistFrame& f, uint32_t count, const float* xs,
                                                    float y, float c, float s, float ridge, float* src_x,
                                                    float* src_y) {
    twist_row_body(f, count, xs, y, c, s, ridge, src_x, src_y);
}
#endif

// The AVX2 build where the machine has it (the byte loops' choice).
TwistRow best_twist_row() {
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
    if (best_row_ops().wide)
        return twist_row_wide;
#endif
    return twist_row_portable;
}

// The columns of one row that the outline may keep.
struct ColumnSpan {
    uint32_t begin = 0, end = 0;
};

// The outline's radius is at most about 1.05 rb: the ridge sine S / r_out cannot exceed 1 by more
// than rounding, since |S| <= sqrt(c^2 + s^2) r_out. A centre beyond 1.1 rb is therefore cut in every
// slice, and only the columns within that radius need the per-slice arithmetic. Without a sound
// radius (tiny, negative or NaN) every column is kept, and so it is when the table would outgrow the
// grid itself (a grid of far more rows than voxels per row).
std::vector<ColumnSpan> outline_spans(const TwistFrame& f) {
    const float limit = f.rb * 1.1f;
    if (!(limit > 0.00001f) || std::isinf(limit) || sizeof(ColumnSpan) > size_t{f.nx} * f.nz)
        return {};
    std::vector<ColumnSpan> spans(f.ny);
    for (uint32_t j = 0; j < f.ny; ++j) {
        const float y = centred_coordinate(j, f.ny, f.h, f.hh);
        ColumnSpan span{f.nx, 0};
        for (uint32_t i = 0; i < f.nx; ++i) {
            const float x = centred_coordinate(i, f.nx, f.w, f.hw);
            if (!(std::sqrt(x * x + y * y) <= limit))
                continue;
            span.begin = std::min(span.begin, i);
            span.end = i + 1;
        }
        spans[j] = span.begin < span.end ? span : ColumnSpan{};
    }
    return spans;
}

// Twists the row pieces of one chunk, keeping the current block's column centres and the current
// slice's rotation.
class TwistWorker {
  public:
    TwistWorker(const TwistFrame& f, const VoxelGrid& in, VoxelGrid& out,
                const std::vector<ColumnSpan>& spans, double turns)
        : f_(f), in_(in.data()), out_(out.data()), spans_(spans), turns_(turns), length_mm_(in.length_mm),
          twist_row_(best_twist_row()) {}

    void tile(const RowTile& t) {
        for_each_row(t, [this](const RowPiece& p) { row(p); });
    }

  private:
    void row(const RowPiece& p) {
        const size_t slice_size = size_t{f_.nx} * f_.ny;
        uint8_t* const row = out_ + size_t{p.z} * slice_size + size_t{p.y} * f_.nx;
        if (p.z != slice_z_)
            enter_slice(p.z);
        const ColumnSpan span = spans_.empty() ? ColumnSpan{0, f_.nx} : spans_[p.y];
        const uint32_t b = std::clamp(span.begin, p.x0, p.x1);
        const uint32_t e = std::clamp(span.end, b, p.x1);
        if (source_ == nullptr || b == e) {
            std::memset(row + p.x0, 0, p.x1 - p.x0);
            return;
        }
        if (p.x0 != block_x0_)
            enter_block(p.x0, p.x1);
        std::memset(row + p.x0, 0, b - p.x0);
        const float y = centred_coordinate(p.y, f_.ny, f_.h, f_.hh);
        const uint8_t* const src = source_;
        const size_t nx = f_.nx;
        constexpr uint32_t lanes = 1024;
        float src_x[lanes], src_y[lanes];
        for (uint32_t i0 = b; i0 < e; i0 += lanes) {
            const uint32_t count = std::min(lanes, e - i0);
            twist_row_(f_, count, xs_ + (i0 - p.x0), y, slice_.cos_phi, slice_.neg_sin_phi, slice_.ridge,
                       src_x, src_y);
            uint8_t* const dst = row + i0;
            for (uint32_t i = 0; i < count; ++i)
                dst[i] = src_x[i] >= 0.0f ? src[index_of(src_y[i]) * nx + index_of(src_x[i])] : uint8_t{0};
        }
        std::memset(row + e, 0, p.x1 - e);
    }

    void enter_slice(uint32_t k) {
        slice_z_ = k;
        const float z = ((static_cast<float>(k) + 0.5f) / static_cast<float>(f_.nz)) * f_.l;
        const int32_t sz = round_to_i32((z / std::fmax(f_.l, 0.000001f)) * static_cast<float>(f_.nz) - 0.5f);
        source_ = sz < 0 || static_cast<uint32_t>(sz) >= f_.nz
                      ? nullptr
                      : in_ + size_t{static_cast<uint32_t>(sz)} * f_.nx * f_.ny;
        slice_ = twist_slice(k, f_.nz, length_mm_, turns_);
    }
    void enter_block(uint32_t x0, uint32_t x1) {
        block_x0_ = x0;
        for (uint32_t i = x0; i < x1; ++i)
            xs_[i - x0] = centred_coordinate(i, f_.nx, f_.w, f_.hw);
    }

    const TwistFrame& f_;
    const uint8_t* in_;
    uint8_t* out_;
    const std::vector<ColumnSpan>& spans_;
    double turns_, length_mm_;
    TwistRow twist_row_;
    uint32_t slice_z_ = UINT32_MAX, block_x0_ = UINT32_MAX;
    const uint8_t* source_ = nullptr;
    TwistSlice slice_;
    float xs_[row_block];
};

} // namespace

VoxelGrid twist_cpu(const VoxelGrid& grid, double turns, GridPool* pool) {
    // Every byte is written below: the kept voxels from the source, the rest 0.
    VoxelGrid out = VoxelGrid::for_overwrite(grid.nx, grid.ny, grid.nz, grid.width_mm, grid.height_mm,
                                             grid.length_mm, pool);
    if (out.voxel_count() != 0) {
        const TwistFrame f = make_frame(grid, turns);
        const std::vector<ColumnSpan> spans = outline_spans(f);
        parallel_for_row_tiles(f.nx, f.ny, f.nz, [&] { return TwistWorker(f, grid, out, spans, turns); });
    }
    // Every CPU twist, replays included, logs its section here; a live twist logs it once more at the
    // entry point, whichever road ran (run_operation in api/engine_api_operations.cpp).
    log_twist_section(out, "applyTwist");
    return out;
}

} // namespace brakmor
