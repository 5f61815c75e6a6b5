#include "kernels/twist_reach.h"

#include <algorithm>
#include <cmath>

namespace brakmor {

namespace {

// Room for the floats: each step rounds by a unit in the last place, far below these.
constexpr double scale_room = 0.0001;
constexpr double extent_room = 0.0001;

// The x for which a * x + b lies within [-reach, reach], as [lo, hi] (lo > hi: none).
std::pair<double, double> within(double a, double b, double reach) {
    if (a == 0.0)
        return std::fabs(b) <= reach ? std::pair{-INFINITY, INFINITY} : std::pair{INFINITY, -INFINITY};
    const double u = (-reach - b) / a, v = (reach - b) / a;
    return {std::fmin(u, v), std::fmax(u, v)};
}

} // namespace

TwistReach::TwistReach(const TwistFrame& f, float kept_radius) {
    const double round_power = f.round_power, valley_width = f.valley_width, peak_width = f.peak_width;
    if (!(round_power >= 0.0 && round_power <= 1.0 && valley_width >= 0.0 && valley_width <= 1.0 &&
          peak_width >= 0.0 && peak_width <= 1.0) ||
        f.nx == 0 || f.ny == 0)
        return;
    // The corner pull keeps round_power of a radius's excess over r_cap, so it scales a centre by
    // round_power + (1 - round_power) r_cap / r, least at the corners' radius; the rounding by at
    // least 1 - depth * valley width; the compaction by at least 1 - cap share * peak width.
    const double hw = f.half_width, hh = f.half_height;
    const double r_corner = std::sqrt(hw * hw + hh * hh) * (1.0 + scale_room);
    const double pull =
        f.corner_excess_max > 0.0f ? round_power + (1.0 - round_power) * f.r_cap / r_corner : 1.0;
    const double round = 1.0 - double{twist_corner_round_depth} * valley_width;
    const double compact = 1.0 - double{twist_compact_cap_share} * peak_width;
    least_scale_ = std::min(pull, 1.0) * round * compact * (1.0 - scale_room);
    if (!(least_scale_ > 0.0 && std::isfinite(r_corner) && r_corner > 0.0)) {
        least_scale_ = 0.0;
        return;
    }
    const double room = extent_room * (double{f.width} + f.height);
    reach_x_ = hw + double{f.width} / f.nx + room;
    reach_y_ = hh + double{f.height} / f.ny + room;
    kept_radius_ = double{kept_radius} * (1.0 + scale_room);
    half_width_ = hw;
    voxel_width_ = double{f.width} / f.nx;
    nx_ = f.nx;
}

void TwistReach::enter_slice(float cos_phi, float neg_sin_phi, float ridge) {
    cos_ = cos_phi;
    sin_ = neg_sin_phi;
    // Not shaped (a centre on the axis), a centre keeps its place unscaled: it is inside anyway.
    const double scale = std::fmin(least_scale_ * ridge, least_scale_);
    slice_reach_x_ = scale > 0.0 ? reach_x_ / scale : INFINITY;
    slice_reach_y_ = scale > 0.0 ? reach_y_ / scale : INFINITY;
    // A rotation keeps a centre's radius: where the box holds the kept circle, it cuts nothing the
    // outline keeps.
    slice_narrows_ = !(kept_radius_ <= std::fmin(slice_reach_x_, slice_reach_y_));
}

std::pair<uint32_t, uint32_t> TwistReach::columns(float y) const {
    if (!(least_scale_ > 0.0) || !slice_narrows_ || !std::isfinite(slice_reach_x_) ||
        !std::isfinite(slice_reach_y_))
        return {0, UINT32_MAX};
    // The rotation as the rows compute it: X = c x - s y, S = s x + c y.
    const auto [x0, x1] = within(cos_, -sin_ * y, slice_reach_x_);
    const auto [s0, s1] = within(sin_, cos_ * y, slice_reach_y_);
    const double lo = std::fmax(x0, s0), hi = std::fmin(x1, s1);
    if (!(lo <= hi))
        return {0, 0};
    // x(i) = (i + 1/2) voxel width - half width, a column of room on either side.
    const auto column = [this](double x) {
        return std::clamp((x + half_width_) / voxel_width_ - 0.5, -2.0, static_cast<double>(nx_) + 2.0);
    };
    const double first = std::floor(column(lo)) - 1.0, last = std::ceil(column(hi)) + 2.0;
    const auto b = static_cast<uint32_t>(std::clamp(first, 0.0, static_cast<double>(nx_)));
    const auto e = static_cast<uint32_t>(std::clamp(last, 0.0, static_cast<double>(nx_)));
    return b < e ? std::pair{b, e} : std::pair{0u, 0u};
}

} // namespace brakmor
