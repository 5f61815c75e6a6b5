#pragma once

#include <cstdint>
#include <vector>

namespace brakmor {

// Material 0 is empty space, so a layer or cell of a stack given 0 is made of material 1.
constexpr uint8_t stack_material_id(uint8_t id) {
    return id == 0 ? uint8_t{1} : id;
}

// The material of layer i of a stack given by its layer count: they alternate, starting with 2.
constexpr uint8_t alternating_layer_material(uint32_t i) {
    return i % 2 == 0 ? uint8_t{2} : uint8_t{1};
}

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
