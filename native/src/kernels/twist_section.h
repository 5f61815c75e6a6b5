#pragma once

#include "core/voxel_grid.h"

#include <string_view>

namespace brakmor {

// The middle slice's occupied section as one "[Native] twistSection" line on standard error.
void log_twist_section(const VoxelGrid& grid, std::string_view label);

} // namespace brakmor
