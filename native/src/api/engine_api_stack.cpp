// engine_new, engine_free and the two stack creations.
#include "api/c_boundary.h"
#include "core/voxelize.h"
#include "document/document_limits.h"
#include "document/memory_need.h"
#include "document/recipe_json.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace brakmor;

static void init_gpu(Engine& engine) {
    const char* setting = std::getenv("BRAKMOR_GPU");
    if (setting != nullptr && std::strcmp(setting, "0") == 0)
        return;
    gpu::GpuSetup setup = gpu::create_gpu_context();
    if (!setup.context)
        return; // the reason is of no use to the caller
    engine.gpu = std::move(setup.context);
    engine.gpu_backend_name = std::move(setup.backend_name);
    engine.gpu_adapter_name = std::move(setup.adapter_name);
    engine.gpu_available = true;
    engine.gpu_enabled = true;
}

// Voxelizes a recipe within the document limits and makes it the base of a new history, so every base
// can be saved and opened again.
static void create_from_recipe(Engine& engine, StackRecipe recipe) {
    engine.end_grid_preparation();
    engine.ask_step_memory(grid_bytes(recipe.nx, recipe.ny, recipe.nz), false, stack_table_bytes(recipe));
    const Stopwatch clock;
    Snapshot grid = make_snapshot(voxelize_stack(recipe, engine.grid_pool.get()), engine.grid_pool);
    const double t = clock.elapsed_ms();
    // The document limits keep a stack's text well within the largest document.
    const uint64_t bytes = stack_bytes(recipe);
    auto base = std::make_optional(std::move(recipe));
    engine.history.set_base(grid);
    engine.base_recipe = std::move(base);
    engine.base_recipe_bytes = bytes;
    engine.last_metrics = OpMetrics{ENGINE_OP_CREATE_STACK,
                                    ENGINE_EXEC_CPU,
                                    grid->nx,
                                    grid->ny,
                                    grid->nz,
                                    0,
                                    grid->voxel_count(),
                                    0.0,
                                    t,
                                    0.0,
                                    t};
    engine.prepare_next_grid();
}

static bool positive_finite(double v) {
    return std::isfinite(v) && v > 0.0;
}

extern "C" {

Engine* engine_new(void) {
    return new_handle([] {
        auto engine = std::make_unique<Engine>();
        try {
            init_gpu(*engine);
        } catch (...) {
            // Without a device the engine runs on the CPU.
        }
        return engine;
    });
}

void engine_free(Engine* engine) {
    std::unique_ptr<Engine> owned(engine);
}

bool engine_create_stack_layers(Engine* engine, double width_mm, double length_mm, uint32_t layer_count,
                                const double* thicknesses_mm, const uint8_t* material_ids, uint32_t nx,
                                uint32_t ny, uint32_t nz) {
    return guarded_call(engine, [&](Engine& e) {
        // Infinite or NaN extents would make a grid no document can hold.
        if (material_ids == nullptr || thicknesses_mm == nullptr || !positive_finite(length_mm) ||
            !positive_finite(width_mm) || layer_count < 2 || nx == 0 || ny == 0 || nz == 0) {
            throw EngineError("parámetros inválidos para crear stack custom");
        }
        // The count says how much of the caller's memory is read: it is checked before it is.
        check_layer_count(layer_count, "del stack");
        StackRecipe recipe;
        recipe.layer_defs.reserve(layer_count);
        double sum = 0.0;
        for (uint32_t i = 0; i < layer_count; ++i) {
            const double t = thicknesses_mm[i];
            if (!positive_finite(t))
                throw EngineError("espesor de capa inválido");
            sum += t;
            recipe.layer_defs.push_back({t, stack_material_id(material_ids[i])});
        }
        if (!positive_finite(sum))
            throw EngineError("altura total inválida");
        recipe.width_mm = width_mm;
        recipe.length_mm = length_mm;
        recipe.layers = layer_count;
        recipe.layer_thickness_mm = sum / layer_count;
        recipe.nx = nx;
        recipe.ny = ny;
        recipe.nz = nz;
        check_stack_limits(recipe, "del stack");
        create_from_recipe(e, std::move(recipe));
    });
}

bool engine_create_stack_matrix(Engine* engine, double width_mm, double length_mm, uint32_t cols,
                                uint32_t rows, double cell_thickness_mm, const uint8_t* cells, uint32_t nx,
                                uint32_t ny, uint32_t nz) {
    return guarded_call(engine, [&](Engine& e) {
        if (!positive_finite(length_mm) || !positive_finite(width_mm) || cols < 2 || rows < 2 || nx == 0 ||
            ny == 0 || nz == 0 || !positive_finite(cell_thickness_mm) || cells == nullptr) {
            throw EngineError("parámetros inválidos para crear stack matricial");
        }
        StackRecipe recipe;
        recipe.width_mm = width_mm;
        recipe.length_mm = length_mm;
        recipe.nx = nx;
        recipe.ny = ny;
        recipe.nz = nz;
        recipe.matrix_cols = cols;
        recipe.matrix_rows = rows;
        recipe.cell_thickness_mm = cell_thickness_mm;
        // The counts say how much of the caller's memory is read: they are checked before it is.
        check_matrix_stack_limits(recipe, "del stack");
        recipe.cells.assign(cells, cells + size_t{cols} * rows);
        for (uint8_t& cell : recipe.cells)
            cell = stack_material_id(cell);
        create_from_recipe(e, std::move(recipe));
    });
}

} // extern "C"
