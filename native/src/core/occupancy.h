#pragma once

#include "core/grid_facts.h"
#include "core/voxel_grid.h"

#include <cstdint>

namespace brakmor {

// Found without copying the grid.
OccupiedBox occupied_box(const VoxelGrid& grid);

// The bytes inside the occupied box as a grid of its own; the whole grid when it is empty or full.
VoxelGrid crop_to_occupied(const VoxelGrid& grid);

// Extents of the crop (count times voxel size), computed from the box alone.
struct Extents {
    double width_mm = 0.0, height_mm = 0.0, length_mm = 0.0;
};
Extents occupied_extents(const VoxelGrid& grid);

size_t count_filled(const VoxelGrid& grid);

// The occupied box and the count of non-empty voxels, found together in one pass over the grid (the
// facts a writer handed over are not looked at).
GridFacts grid_facts(const VoxelGrid& grid);
// The facts the grid's writer handed over, else grid_facts.
GridFacts known_or_scanned_facts(const VoxelGrid& grid);

Extents box_extents(const VoxelGrid& grid, const OccupiedBox& box);

struct MaterialStats {
    double volume_mm3 = 0.0;
    double fill_ratio = 0.0;
};
MaterialStats material_stats(const VoxelGrid& grid);
MaterialStats stats_from_count(const VoxelGrid& grid, size_t filled);

} // namespace brakmor
