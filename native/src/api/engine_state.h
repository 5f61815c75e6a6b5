#pragma once

#include "brakmor_engine.h"
#include "core/grid_pool.h"
#include "core/history.h"
#include "core/occupancy.h"
#include "core/stack_recipe.h"
#include "core/storage_preparation.h"
#include "document/available_memory.h"
#include "gpu/gpu_backend.h"
#include "mesh/mesh_scratch.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The handle behind the C interface. It owns the history, the pool of released grid storage, the base
// stack, the metrics, the GPU context, the mesh export's kept memory and the last error text.
struct Engine {
    std::optional<brakmor::StackRecipe> base_recipe;
    // The bytes the base stack takes in the saved document; the history keeps those of the operations.
    uint64_t base_recipe_bytes = 0;
    // Keeps the storage of snapshots the history lets go of, for the next grid of their size.
    brakmor::GridPoolPtr grid_pool = std::make_shared<brakmor::GridPool>();
    brakmor::History history;
    OpMetrics last_metrics{};
    std::optional<std::string> last_error;
    std::string gpu_backend_name = "CPU";
    std::string gpu_adapter_name = "Sin GPU compatible";
    brakmor::gpu::GpuContextPtr gpu;
    bool gpu_available = false;
    bool gpu_enabled = false;

    void clear_error() { last_error.reset(); }
    // NUL bytes become spaces so the stored text is never cut short.
    void set_error(std::string_view message);
    void set_error_formatted(std::string_view prefix, std::string_view cause);

    // Box and filled count of the current grid, kept for the snapshot they were found in: a preview
    // refresh asks for statistics, dimensions and meshes of one state, and each would scan it again.
    // A snapshot whose writer handed them over is not scanned at all.
    const brakmor::GridFacts& current_facts();

    // The context an operation may use right now, or null.
    brakmor::gpu::GpuContext* active_gpu() const { return gpu_enabled && gpu ? gpu.get() : nullptr; }

    // What the process may still take, asked before every grid is made; a test gives its own reading.
    brakmor::AvailableMemory available_memory;
    std::function<uint64_t()> memory_headroom = [this] { return available_memory.bytes(); };
    // Refuses a step that makes a grid of grid bytes (resampling its source first, or on the GPU, with
    // tables beside) when it and the road after it would not fit: before anything is allocated.
    void ask_step_memory(uint64_t grid, bool two_grids, uint64_t tables) const;

    // Storage for the next grid, the size of the current one, made ready while the user looks at the
    // current state, when memory allows a step into it; the GPU road keeps no grids. Every entry point that
    // makes grids ends a running preparation first, so that it and the grids being made stay within the
    // pool's two grids.
    void prepare_next_grid();
    void end_grid_preparation() noexcept { preparation_.finish(); }
    // Off for the benchmarks' fresh-storage sessions.
    bool prepare_storage = true;
    // Kept between mesh exports, so that a repeated export finds its memory mapped.
    brakmor::MeshScratch mesh_scratch;

  private:
    std::weak_ptr<const brakmor::VoxelGrid> facts_grid_;
    brakmor::GridFacts facts_;
    // Last: its thread is joined before the pool and the history go.
    brakmor::StoragePreparation preparation_{grid_pool};
};
