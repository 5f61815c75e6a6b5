/*
 * Three operation records, each holding its parameters and the grid counts it ran at, kept
 * together as one variant. The defaulted == compares every field.
 */
#pragma once

#include <cstdint>
#include <variant>

namespace brakmor {

// One recorded operation with the grid size it ran at.
struct TwistOp {
    double turns = 0.0;
    uint32_t nx = 0, ny = 0, nz = 0;
    bool operator==(const TwistOp&) const = default;
};

struct BevelOp {
    uint32_t axis = 0;
    double side_a_thickness_mm = 0.0;
    double side_b_thickness_mm = 0.0;
    uint32_t nx = 0, ny = 0, nz = 0;
    bool operator==(const BevelOp&) const = default;
};

struct SandCoreOp {
    double core_x_mm = 0.0;
    double core_y_mm = 0.0;
    uint32_t nx = 0, ny = 0, nz = 0;
    bool operator==(const SandCoreOp&) const = default;
};

using RecipeOp = std::variant<TwistOp, BevelOp, SandCoreOp>;

} // namespace brakmor
