#pragma once

#include "operations/grid_size.h"
#include "operations/parameter_limits.h"

// The voxel resolution of the next stack, held to its limits; the parts that size a grid read it.
class VoxelResolution {
  public:
    int value() const { return value_; }
    // False when the value, once held to its limits, is the one kept.
    bool set(int value) {
        const int v = clampedTo(value, limits::resolution);
        if (v == value_)
            return false;
        value_ = v;
        return true;
    }

  private:
    int value_ = defaultResolution;
};
