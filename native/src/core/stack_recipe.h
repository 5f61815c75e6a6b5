#pragma once

#include <cstdint>
#include <vector>

namespace brakmor {

struct StackLayerRecipe {
    double thickness_mm = 0.0;
    uint8_t material_id = 0;

    bool operator==(const StackLayerRecipe&) const = default;
};

// The base stack of a history: a layer stack or a matrix stack (see voxelize_stack).
struct StackRecipe {
    double width_mm = 0.0;
    double length_mm = 0.0;
    uint32_t layers = 0;
    double layer_thickness_mm = 0.0;
    uint32_t nx = 0;
    uint32_t ny = 0;
    uint32_t nz = 0;
    std::vector<StackLayerRecipe> layer_defs;
    uint32_t matrix_cols = 0;
    uint32_t matrix_rows = 0;
    double cell_thickness_mm = 0.0;
    std::vector<uint8_t> cells; // row-major, row 0 the top of the stack

    bool operator==(const StackRecipe&) const = default;
};

} // namespace brakmor
