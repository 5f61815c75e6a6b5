#pragma once

#include "kernels/twist_frame.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace brakmor {

// Where a twisted slice can hold anything at all. Every step after the rotation scales a centre
// along its own ray, by at least a factor the frame bounds, and the source outline is a box about
// the axis: a centre whose rotated position, scaled by that least factor, lies outside the box
// (widened by a voxel) samples outside the grid and stays empty whatever the exact floats are. At few
// turns that is much of each slice.
class TwistReach {
  public:
    // A reach that narrows nothing, for frames whose floats are not known to be finite.
    TwistReach() = default;
    // For the centres within kept_radius of the axis, the only ones the twist evaluates.
    TwistReach(const TwistFrame& f, float kept_radius);

    void enter_slice(float cos_phi, float neg_sin_phi, float ridge);

    // The columns [first, last) of the row at centre y outside which the slice stays empty;
    // [0, UINT32_MAX) where it narrows nothing.
    std::pair<uint32_t, uint32_t> columns(float y) const;

  private:
    double least_scale_ = 0.0; // 0: narrows nothing
    double reach_x_ = 0.0, reach_y_ = 0.0;
    double cos_ = 1.0, sin_ = 0.0;
    double half_width_ = 0.0, voxel_width_ = 1.0;
    double kept_radius_ = INFINITY;
    double slice_reach_x_ = 0.0, slice_reach_y_ = 0.0;
    bool slice_narrows_ = false; // whether the box cuts the kept circle in this slice
    uint32_t nx_ = 0;
};

} // namespace brakmor
