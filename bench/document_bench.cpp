// Loading project documents and exporting per-material meshes at the host's resolutions, on one thread
// and on all of them. Every run writes its documents anew into a folder of its own.
#include "api/engine_state.h"
#include "brakmor_engine.h"
#include "core/occupancy.h"
#include "core/parallel.h"
#include "document/recipe_json.h"

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <tbb/info.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace {

struct Dims {
    uint32_t nx, ny, nz;
};

// The host's grid for resolution 55 and 200.
Dims grid_for(int resolution) {
    return resolution >= 200 ? Dims{512, 640, 2048} : Dims{142, 178, 570};
}

struct EngineDeleter {
    void operator()(Engine* e) const { engine_free(e); }
};
using EnginePtr = std::unique_ptr<Engine, EngineDeleter>;

// A folder for this run only, removed when the program ends: nothing is left from an earlier run.
class RunFolder {
  public:
    RunFolder()
        : path_(std::filesystem::temp_directory_path() /
                ("brakmor_document_bench_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~RunFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

const std::filesystem::path& bench_folder() {
    static const RunFolder folder;
    return folder.path();
}

// A 6-material matrix billet of 40 x 150 mm.
EnginePtr six_material_billet(Dims d) {
    EnginePtr e(engine_new());
    std::vector<uint8_t> cells(6 * 8);
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = static_cast<uint8_t>(1 + (i * 7 + i / 6) % 6);
    if (!engine_create_stack_matrix(e.get(), 40.0, 150.0, 6, 8, 3.0, cells.data(), d.nx, d.ny, d.nz))
        std::abort();
    return e;
}

// op pushed as if applied, with no grid work.
void push_op(Engine& e, const brakmor::RecipeOp& op) {
    e.history.push(e.history.current(), op, brakmor::op_bytes(op));
}

// A document of five operations at the resolution's grid, written once in this run.
std::string five_operation_document(int resolution) {
    const std::string path = (bench_folder() / ("five_ops_" + std::to_string(resolution) + ".kelm")).string();
    if (std::filesystem::exists(path))
        return path;
    const Dims d = grid_for(resolution);
    EnginePtr e = six_material_billet({8, 8, 8});
    // Recorded at the target grid; the small base keeps the writing cheap, the replay does the work.
    auto& recipe = *e->base_recipe;
    recipe.nx = d.nx;
    recipe.ny = d.ny;
    recipe.nz = d.nz;
    push_op(*e, brakmor::TwistOp{2.5, d.nx, d.ny, d.nz});
    push_op(*e, brakmor::SandCoreOp{15.0, 9.0, d.nx, d.ny, d.nz});
    push_op(*e, brakmor::BevelOp{0, 4.0, 12.0, d.nx, d.ny, d.nz});
    push_op(*e, brakmor::TwistOp{1.0, d.nx, d.ny, d.nz});
    push_op(*e, brakmor::SandCoreOp{12.0, 0.0, d.nx, d.ny, d.nz});
    if (!engine_save_recipe(e.get(), path.c_str()))
        std::abort();
    return path;
}

// A twisted 6-material billet per resolution, built once and kept for every case.
Engine* twisted_billet(int resolution) {
    static std::map<int, EnginePtr> billets;
    auto& slot = billets[resolution];
    if (!slot) {
        const Dims d = grid_for(resolution);
        slot = six_material_billet(d);
        if (!engine_apply_twist(slot.get(), 2.0, d.nx, d.ny, d.nz))
            std::abort();
    }
    return slot.get();
}

// 0 asks for every thread the scheduler has.
int thread_count(int64_t arg) {
    const int all = tbb::info::default_concurrency();
    return arg == 0 ? all : std::min(static_cast<int>(arg), all);
}

void BM_LoadDocument(benchmark::State& state) {
    const int resolution = static_cast<int>(state.range(0));
    const std::string path = five_operation_document(resolution);
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, thread_count(state.range(1)));
    for (auto _ : state) {
        EnginePtr e(engine_new());
        if (!engine_load_recipe(e.get(), path.c_str()))
            state.SkipWithError(engine_last_error(e.get()));
        benchmark::ClobberMemory();
    }
    const Dims d = grid_for(resolution);
    state.counters["voxels"] = static_cast<double>(d.nx) * d.ny * d.nz;
    state.counters["threads"] = thread_count(state.range(1));
}
BENCHMARK(BM_LoadDocument)
    ->ArgNames({"res", "threads"})
    ->Args({55, 0})
    ->Args({200, 1})
    ->Args({200, 0})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_MeshExport(benchmark::State& state) {
    const int resolution = static_cast<int>(state.range(0));
    const auto max_dim = static_cast<uint32_t>(state.range(1));
    Engine* e = twisted_billet(resolution);
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, thread_count(state.range(2)));
    // New files every time, as the host writes them: a file written over pays for its truncation.
    const std::filesystem::path dir = bench_folder() / "meshes";
    std::vector<char> manifest(1 << 16);
    for (auto _ : state) {
        if (!engine_export_material_meshes(e, dir.string().c_str(), "bench", max_dim, manifest.data(),
                                           static_cast<uint32_t>(manifest.size())))
            state.SkipWithError(engine_last_error(e));
        state.PauseTiming();
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
    }
    state.counters["threads"] = thread_count(state.range(2));
}
BENCHMARK(BM_MeshExport)
    ->ArgNames({"res", "maxDim", "threads"})
    ->Args({55, 303, 1})
    ->Args({55, 303, 0})
    ->Args({200, 303, 1})
    ->Args({200, 303, 0})
    ->Args({200, 1280, 1})
    ->Args({200, 1280, 0})
    ->MinTime(1.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The yardstick: copying as many bytes as the export grid holds, on all threads.
void BM_MemcpyExportGrid(benchmark::State& state) {
    const int resolution = static_cast<int>(state.range(0));
    const auto limit = std::max<uint32_t>(static_cast<uint32_t>(state.range(1)), 8);
    const brakmor::VoxelGrid& grid = *twisted_billet(resolution)->history.current();
    const brakmor::OccupiedBox box = brakmor::occupied_box(grid);
    auto out_count = [limit](uint32_t n) {
        const uint32_t s = std::max((n + limit - 1) / limit, 1u);
        return size_t{(n + s - 1) / s};
    };
    const size_t bytes = out_count(box.count_x()) * out_count(box.count_y()) * out_count(box.count_z());
    std::vector<uint8_t> src(bytes, 1), dst(bytes);
    for (auto _ : state) {
        brakmor::parallel_for_blocks(bytes, [&](size_t begin, size_t end) {
            std::memcpy(dst.data() + begin, src.data() + begin, end - begin);
        });
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MemcpyExportGrid)
    ->ArgNames({"res", "maxDim"})
    ->Args({55, 303})
    ->Args({200, 303})
    ->Args({200, 1280})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
