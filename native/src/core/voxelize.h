#pragma once

#include "core/stack_recipe.h"
#include "core/voxel_grid.h"

#include <vector>

namespace brakmor {

// The layers a layer-mode stack is built from, bottom first.
std::vector<StackLayerRecipe> effective_layers(const StackRecipe& recipe);

// Matrix mode when both matrix counts exceed 1 and cells holds exactly cols * rows entries.
bool uses_matrix_mode(const StackRecipe& recipe);

// The base grid of a stack at the recipe's nx, ny, nz, its storage taken from pool when one is given.
VoxelGrid voxelize_stack(const StackRecipe& recipe, GridPool* pool = nullptr);

} // namespace brakmor
