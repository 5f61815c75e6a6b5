#pragma once

#include "core/voxel_grid.h"

namespace brakmor {

// The twist voxel by voxel, each step with its own branch, in the order that defines the result:
// rotate the output centre back to the source, pull the corners in, round and compact, cut the
// outline, sample without clamping. The fast twist evaluates the same floats in vector lanes and
// leaves out steps that cannot change a voxel; it must give exactly these bytes. Slow: for tests.
VoxelGrid twist_reference(const VoxelGrid& grid, double turns);

} // namespace brakmor
