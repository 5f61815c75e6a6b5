#include "document/memory_need.h"

#include "core/engine_error.h"
#include "core/number_text.h"
#include "core/voxelize.h"

#include <algorithm>
#include <variant>

namespace brakmor {

uint64_t saturating_add(uint64_t a, uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

uint64_t saturating_mul(uint64_t a, uint64_t b) {
    uint64_t out = 0;
    return __builtin_mul_overflow(a, b, &out) ? UINT64_MAX : out;
}

uint64_t grid_bytes(uint32_t nx, uint32_t ny, uint32_t nz) {
    return saturating_mul(saturating_mul(nx, ny), nz);
}

uint64_t working_grids_bytes(uint64_t grid, bool resamples) {
    return saturating_mul(grid, resamples ? 2 : 1);
}

uint64_t step_table_bytes(const RecipeOp& op) {
    const auto [nx, ny, nz] = std::visit([](const auto& o) { return std::array{o.nx, o.ny, o.nz}; }, op);
    if (nx == 0 || ny == 0 || nz == 0 || !std::holds_alternative<TwistOp>(op))
        return 0;
    return 8 <= uint64_t{nx} * nz ? 8 * uint64_t{ny} : 0;
}

uint64_t stack_table_bytes(const StackRecipe& s) {
    if (uses_matrix_mode(s))
        return 4 * (uint64_t{s.matrix_cols} + 1);
    const uint64_t layers = s.layer_defs.empty() ? s.layers : s.layer_defs.size();
    return saturating_mul(layers, sizeof(StackLayerRecipe) + sizeof(double));
}

// Measured at Max (a 671 MB grid, meshes of at most 1280 a side): the engine's export and image keep
// about 40 MB beyond the grid; the window's decoded meshes fill its mesh cache (256 MiB) over the first
// steps, after which the window grows by about a grid a step. A quarter of the grid and a fixed part
// cover the road's peak at every resolution.
uint64_t road_after_bytes(uint64_t grid) {
    constexpr uint64_t fixed = 48ull << 20;
    return saturating_add(grid / 4, fixed);
}

uint64_t step_need_bytes(const StepMemory& step) {
    const uint64_t working = working_grids_bytes(step.grid, step.resamples);
    const uint64_t fresh = working - std::min(working, step.reusable);
    return saturating_add(saturating_add(fresh, step.tables), road_after_bytes(step.grid));
}

void check_step_memory(uint64_t need, uint64_t headroom) {
    if (need <= headroom)
        return;
    throw EngineError("no hay memoria suficiente para otro paso a esta resolución: necesita unos " +
                      memory_text(need) + " y hay " + memory_text(headroom) +
                      " libres; guarda el proyecto o elige una resolución más baja");
}

std::string memory_text(uint64_t bytes) {
    if (bytes >= 1'000'000'000)
        return fixed_decimals(static_cast<double>(bytes) / 1e9, 1) + " GB";
    return fixed_decimals(static_cast<double>(bytes) / 1e6, 0) + " MB";
}

} // namespace brakmor
