#include "document/replay_capacity.h"

#include "core/engine_error.h"
#include "core/number_text.h"
#include "core/voxel_grid.h"
#include "core/voxelize.h"

#include <algorithm>
#include <string>
#include <variant>

namespace brakmor {

namespace {

uint64_t saturating_add(uint64_t a, uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

uint64_t saturating_mul(uint64_t a, uint64_t b) {
    uint64_t out = 0;
    return __builtin_mul_overflow(a, b, &out) ? UINT64_MAX : out;
}

struct Dims {
    uint32_t nx = 0, ny = 0, nz = 0;
    bool empty() const { return nx == 0 || ny == 0 || nz == 0; }
    bool operator==(const Dims&) const = default;
};

Dims dims_of(const RecipeOp& op) {
    return std::visit([](const auto& o) { return Dims{o.nx, o.ny, o.nz}; }, op);
}

// "24.8 GB", "512 MB": decimal units, as the system's own tools show memory.
std::string bytes_text(uint64_t bytes) {
    if (bytes >= 1'000'000'000)
        return fixed_decimals(static_cast<double>(bytes) / 1e9, 1) + " GB";
    return fixed_decimals(static_cast<double>(bytes) / 1e6, 0) + " MB";
}

std::string dims_text(const Dims& d) {
    return std::to_string(d.nx) + "x" + std::to_string(d.ny) + "x" + std::to_string(d.nz);
}

uint64_t stack_table_bytes(const StackRecipe& s) {
    if (uses_matrix_mode(s))
        return 4 * (uint64_t{s.matrix_cols} + 1);
    const uint64_t layers = s.layer_defs.empty() ? s.layers : s.layer_defs.size();
    return saturating_mul(layers, sizeof(StackLayerRecipe) + sizeof(double)); // the layers and their tops
}

// Tables of one step beside its grids. The kernels table their columns one block at a time on each
// worker's stack; what grows with the grid is the twist's outline span per row, which it keeps only
// while that is no larger than the grid. A grid with a zero count has none.
uint64_t step_table_bytes(const RecipeOp& op) {
    const Dims d = dims_of(op);
    if (d.empty() || !std::holds_alternative<TwistOp>(op))
        return 0;
    return 8 <= uint64_t{d.nx} * d.nz ? 8 * uint64_t{d.ny} : 0;
}

} // namespace

uint64_t replay_need_bytes(const ProjectRecipe& doc) {
    const StackRecipe& s = doc.stack;
    uint64_t snapshots = 0;
    uint64_t largest = 0;
    uint64_t tables = stack_table_bytes(s);
    auto add_grid = [&](const Dims& d) {
        const uint64_t count = saturating_mul(saturating_mul(d.nx, d.ny), d.nz);
        snapshots = saturating_add(snapshots, count);
        largest = std::max(largest, count);
    };
    add_grid({s.nx, s.ny, s.nz});
    for (const RecipeOp& op : doc.ops) {
        const Dims d = dims_of(op);
        add_grid(d);
        tables = std::max(tables, step_table_bytes(op));
    }
    return saturating_add(saturating_add(snapshots, saturating_mul(largest, 2)), tables);
}

void check_replay_capacity(const ProjectRecipe& doc, uint64_t available_bytes) {
    const StackRecipe& s = doc.stack;
    uint64_t total = 0;
    auto check_addressable = [&](const Dims& d) {
        size_t count = 0;
        if (!checked_voxel_count(d.nx, d.ny, d.nz, count) || count > UINT64_MAX - total)
            throw EngineError("la grilla " + dims_text(d) + " no cabe en memoria");
        total += count;
    };
    check_addressable({s.nx, s.ny, s.nz});
    for (const RecipeOp& op : doc.ops)
        check_addressable(dims_of(op));
    const uint64_t need = replay_need_bytes(doc);
    if (need > available_bytes)
        throw EngineError("reconstruir la historia necesita " + bytes_text(need - available_bytes) +
                          " más de los " + bytes_text(available_bytes) + " disponibles (" + bytes_text(need) +
                          " en total)");
}

} // namespace brakmor
