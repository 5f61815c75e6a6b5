#include "api/engine_state.h"

#include "document/memory_need.h"

#include <algorithm>
#include <type_traits>

// memory_headroom reads through the handle it belongs to.
static_assert(!std::is_copy_constructible_v<Engine> && !std::is_move_constructible_v<Engine>);

void Engine::set_error(std::string_view message) {
    try {
        std::string text(message);
        std::replace(text.begin(), text.end(), '\0', ' ');
        last_error = std::move(text);
    } catch (...) {
        last_error.reset();
    }
}

void Engine::set_error_formatted(std::string_view prefix, std::string_view cause) {
    try {
        std::string text(prefix);
        text.append(cause);
        set_error(text);
    } catch (...) {
        last_error.reset();
    }
}

const brakmor::GridFacts& Engine::current_facts() {
    const brakmor::Snapshot& grid = history.current();
    // A weak reference: a freed snapshot can never match a new grid at the same address.
    const bool same =
        !facts_grid_.expired() && !facts_grid_.owner_before(grid) && !grid.owner_before(facts_grid_);
    if (!same) {
        facts_ = brakmor::known_or_scanned_facts(*grid);
        facts_grid_ = grid;
    }
    return facts_;
}

void Engine::ask_step_memory(uint64_t grid, bool two_grids, uint64_t tables) const {
    const brakmor::StepMemory step{grid, two_grids, tables, grid_pool->kept_bytes()};
    brakmor::check_step_memory(brakmor::step_need_bytes(step), memory_headroom());
}

void Engine::prepare_next_grid() {
    if (!prepare_storage || active_gpu() != nullptr || !history.has_current())
        return;
    // Storage the next step could not run in would only take memory from the window. The system is
    // asked only where there is storage to make.
    const uint64_t grid = history.current()->voxel_count();
    if (preparation_.needed(grid) &&
        brakmor::step_need_bytes({grid, false, 0, grid_pool->kept_bytes()}) <= memory_headroom())
        preparation_.start(grid);
}
