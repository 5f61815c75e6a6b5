#pragma once

#include "core/recipe_op.h"
#include "core/stack_recipe.h"

#include <array>

#include <cstdint>
#include <string>

namespace brakmor {

// What making grids holds: the one home of the arithmetic that the document replay and every live step
// ask with. All of it saturates at UINT64_MAX.

uint64_t saturating_add(uint64_t a, uint64_t b);
uint64_t saturating_mul(uint64_t a, uint64_t b);
uint64_t grid_bytes(uint32_t nx, uint32_t ny, uint32_t nz);

// The grids a step works in: the one it makes and, when it resamples its source first, the resampled one.
uint64_t working_grids_bytes(uint64_t grid, bool resamples);

// Tables of one step beside its grids. The kernels table their columns one block at a time on each
// worker's stack; what grows with the grid is the twist's outline span per row, which it keeps only
// while that is no larger than the grid. A grid with a zero count has none.
uint64_t step_table_bytes(const RecipeOp& op);

// The tables of voxelizing a stack: the matrix's column edges, or the layers and their tops.
uint64_t stack_table_bytes(const StackRecipe& s);

// What the road after a step takes beside the grids: the mesh export's scratch and sampled view, the
// preview image, and the window's copies of the meshes it reads.
uint64_t road_after_bytes(uint64_t grid);

// A live step making a grid of grid bytes. reusable is what the engine keeps of released grids, which
// the step takes (or frees) before it maps anything new.
struct StepMemory {
    uint64_t grid = 0;
    bool resamples = false;
    uint64_t tables = 0;
    uint64_t reusable = 0;
};
uint64_t step_need_bytes(const StepMemory& step);

// Throws EngineError saying what the step needs and what is free when need does not fit in headroom.
void check_step_memory(uint64_t need, uint64_t headroom);

// "24.8 GB", "512 MB": decimal units, as the system's own tools show memory.
std::string memory_text(uint64_t bytes);

} // namespace brakmor
