#include "kernels/twist_frame.h"

#include <algorithm>
#include <cmath>

namespace brakmor {

// The factors grow linearly from a start over a span of turns: the corner rounding (valley width)
// from 0.8 turns, the compaction (peak width) from 2.8, the outline's rounding from 0.3.
constexpr double valley_start_turns = 0.8, valley_span_turns = 4.2;
constexpr double peak_start_turns = 2.8, peak_span_turns = 7.0;
constexpr float round_curve_start_turns = 0.3f, round_curve_span_turns = 1.7f;
// The corner pull's power falls with the valley width by this exponent.
constexpr float round_power_exponent = 1.35f;

TwistFactors twist_factors(double turns) {
    const double t = std::fabs(turns);
    TwistFactors f;
    f.valley_width =
        static_cast<float>(std::min(std::max((t - valley_start_turns) / valley_span_turns, 0.0), 1.0));
    f.peak_width = static_cast<float>(std::min(std::max((t - peak_start_turns) / peak_span_turns, 0.0), 1.0));
    f.round_power = std::pow(1.0f - f.valley_width, round_power_exponent);
    return f;
}

TwistFrame make_twist_frame(const VoxelGrid& grid, double turns) {
    TwistFrame f{};
    f.width = static_cast<float>(grid.width_mm);
    f.height = static_cast<float>(grid.height_mm);
    f.length = static_cast<float>(grid.length_mm);
    f.nx = grid.nx;
    f.ny = grid.ny;
    f.nz = grid.nz;
    const TwistFactors factors = twist_factors(turns);
    f.valley_width = factors.valley_width;
    f.peak_width = factors.peak_width;
    f.round_power = factors.round_power;
    f.half_width = f.width * 0.5f;
    f.half_height = f.height * 0.5f;
    f.r_cap = std::fmin(f.half_width, f.half_height);
    const float r_corner = std::sqrt(f.half_height * f.half_height + f.half_width * f.half_width);
    f.corner_excess_max = std::fmax(r_corner - f.r_cap, 0.0f);
    const auto ta = static_cast<float>(std::fabs(turns));
    const float round_curve =
        std::fmin(std::fmax((ta - round_curve_start_turns) / round_curve_span_turns, 0.0f), 1.0f);
    f.ridge_factor = std::fmin(std::fmax(ta * static_cast<float>(twist_ridge_per_turn), 0.0f), 1.0f);
    f.base_radius = (f.r_cap - r_corner) * round_curve + r_corner;
    return f;
}

} // namespace brakmor
