#pragma once

#include "core/stack_recipe.h"

#include <cstdint>

// The grids of the interface's resolutions 55, 100 and 200, and the billet the benchmarks work on.
namespace brakmor::bench {

struct Resolution {
    int level;
    uint32_t nx, ny, nz;
};
inline constexpr Resolution resolutions[] = {
    {55, 142, 178, 570}, {100, 240, 300, 959}, {200, 512, 640, 2048}};

// Six materials in a 6 x 8 matrix of 40 x 200 mm, as a smith would paint a billet.
inline StackRecipe billet_recipe(const Resolution& r) {
    StackRecipe recipe;
    recipe.width_mm = 40.0;
    recipe.length_mm = 200.0;
    recipe.nx = r.nx;
    recipe.ny = r.ny;
    recipe.nz = r.nz;
    recipe.matrix_cols = 6;
    recipe.matrix_rows = 8;
    recipe.cell_thickness_mm = 1.5;
    for (uint32_t i = 0; i < 48; ++i)
        recipe.cells.push_back(static_cast<uint8_t>(1 + (i * 5 + i / 6) % 6));
    return recipe;
}

} // namespace brakmor::bench
