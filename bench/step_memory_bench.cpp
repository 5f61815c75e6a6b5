// Peak and kept memory of each step at Max against the grid it makes: create, then twist, sand core,
// bevel and twist again, each followed by the road the window takes after it (mesh export at the
// preview's size and the preview image). The process's resident set is read from the system.
#include "bench_billet.h"
#include "process_memory.h"

#include <brakmor_engine.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using brakmor::bench::Resolution;

struct EngineFree {
    void operator()(Engine* e) const { engine_free(e); }
};

// Starts a new peak from the resident set now (where the system allows it).
void reset_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void step_memory(benchmark::State& state, const Resolution r, uint32_t preview_max_dim) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "brakmor_step_memory_bench";
    std::filesystem::create_directories(dir);
    const std::string png = (dir / "preview.png").string();
    const brakmor::StackRecipe recipe = brakmor::bench::billet_recipe(r);
    const double grid_bytes = static_cast<double>(uint64_t{r.nx} * r.ny * r.nz);
    std::vector<char> manifest(1 << 16);
    double kept_growth = 0, peak_beyond = 0, steps = 0, refused = 0;
    for (auto _ : state) {
        std::unique_ptr<Engine, EngineFree> e(engine_new());
        const uint64_t start = process_status_bytes("VmRSS:");
        uint64_t before = start;
        auto road_after = [&] {
            engine_export_material_meshes(e.get(), dir.string().c_str(), "bench", preview_max_dim,
                                          manifest.data(), static_cast<uint32_t>(manifest.size()));
            engine_render_preview_png(e.get(), png.c_str());
        };
        auto measure = [&](bool ok) {
            if (!ok) {
                ++refused;
                return;
            }
            road_after();
            const uint64_t now = process_status_bytes("VmRSS:");
            const uint64_t peak = process_status_bytes("VmHWM:");
            kept_growth += static_cast<double>(now) - static_cast<double>(before);
            peak_beyond += static_cast<double>(peak) - static_cast<double>(before) - grid_bytes;
            steps += 1;
            before = now;
            reset_peak();
        };
        reset_peak();
        measure(engine_create_stack_matrix(e.get(), recipe.width_mm, recipe.length_mm, recipe.matrix_cols,
                                           recipe.matrix_rows, recipe.cell_thickness_mm, recipe.cells.data(),
                                           r.nx, r.ny, r.nz));
        measure(engine_apply_twist(e.get(), 2.0, r.nx, r.ny, r.nz));
        measure(engine_apply_sand_core(e.get(), 8.0, 8.0, r.nx, r.ny, r.nz));
        measure(engine_apply_bevel(e.get(), 0, 1.0, 1.0, r.nx, r.ny, r.nz));
        measure(engine_apply_twist(e.get(), 1.0, r.nx, r.ny, r.nz));
    }
    std::filesystem::remove_all(dir);
    const double mb = 1e6;
    state.counters["grid_MB"] = grid_bytes / mb;
    state.counters["kept_per_step_MB"] = steps > 0 ? kept_growth / steps / mb : 0;
    state.counters["peak_beyond_grid_MB"] = steps > 0 ? peak_beyond / steps / mb : 0;
    state.counters["refused"] = refused;
}

} // namespace

// Resolutions 55 and 200 (Max) with the preview's mesh size at each.
BENCHMARK_CAPTURE(step_memory, res55, brakmor::bench::resolutions[0], 303)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(step_memory, max, brakmor::bench::resolutions[2], 1280)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
