#pragma once

#include "kernels/twist_rows.h"

namespace brakmor {

class GridPool;

// The twist on the given build, which must run here; twist_cpu uses the best one.
VoxelGrid twist_cpu_with(const VoxelGrid& grid, double turns, TwistBuild build, GridPool* pool = nullptr);

} // namespace brakmor
