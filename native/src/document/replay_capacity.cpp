/*
 * Estimates and checks the memory needed to rebuild a document's history. replay_need_bytes counts
 * one snapshot for the base stack and one for each operation, then adds two working grids of the
 * largest and the largest table need. check_replay_capacity first rejects any grid whose voxel
 * count cannot be addressed, or whose running voxel total would overflow, and only then compares
 * that estimate with the available bytes.
 */
#include "document/replay_capacity.h"

#include "core/engine_error.h"
#include "core/number_text.h"
#include "core/voxel_grid.h"
#include "core/voxelize.h"
#include "document/memory_need.h"

#include <algorithm>
#include <string>
#include <variant>

namespace brakmor {

namespace {

struct Dims {
    uint32_t nx = 0, ny = 0, nz = 0;
    bool operator==(const Dims&) const = default;
};

// Every operation alternative must have nx, ny and nz members, since the visitor reads them from
// whichever alternative op holds.
Dims dims_of(const RecipeOp& op) {
    return std::visit([](const auto& o) { return Dims{o.nx, o.ny, o.nz}; }, op);
}

std::string dims_text(const Dims& d) {
    return std::to_string(d.nx) + "x" + std::to_string(d.ny) + "x" + std::to_string(d.nz);
}

} // namespace

uint64_t replay_need_bytes(const ProjectRecipe& doc) {
    const StackRecipe& s = doc.stack;
    uint64_t snapshots = 0;
    uint64_t largest = 0;
    uint64_t tables = stack_table_bytes(s);
    auto add_grid = [&](const Dims& d) {
        const uint64_t count = grid_bytes(d.nx, d.ny, d.nz);
        snapshots = saturating_add(snapshots, count);
        largest = std::max(largest, count);
    };
    add_grid({s.nx, s.ny, s.nz});
    for (const RecipeOp& op : doc.ops) {
        const Dims d = dims_of(op);
        add_grid(d);
        // Tables are not summed: only the largest of the stack's tables and each step's tables is
        // counted.
        tables = std::max(tables, step_table_bytes(op));
    }
    // Any step may resample: two working grids of the largest.
    return saturating_add(saturating_add(snapshots, working_grids_bytes(largest, true)), tables);
}

void check_replay_capacity(const ProjectRecipe& doc, uint64_t available_bytes) {
    const StackRecipe& s = doc.stack;
    uint64_t total = 0;
    auto check_addressable = [&](const Dims& d) {
        size_t count = 0;
        // The test count > UINT64_MAX - total catches the running voxel total overflowing before
        // it is added.
        if (!checked_voxel_count(d.nx, d.ny, d.nz, count) || count > UINT64_MAX - total)
            throw EngineError("la grilla " + dims_text(d) + " no cabe en memoria");
        total += count;
    };
    check_addressable({s.nx, s.ny, s.nz});
    for (const RecipeOp& op : doc.ops)
        check_addressable(dims_of(op));
    // The byte estimate runs only after every grid has passed the addressability check.
    const uint64_t need = replay_need_bytes(doc);
    if (need > available_bytes)
        throw EngineError("reconstruir la historia necesita " + memory_text(need - available_bytes) +
                          " más de los " + memory_text(available_bytes) + " disponibles (" +
                          memory_text(need) + " en total)");
}

} // namespace brakmor
