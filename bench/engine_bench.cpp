// Engine benchmark: the core operations on the grids of resolutions 55, 100 and 200, on one thread and
// on all threads, each beside a parallel memcpy of a grid of the same size; then the peak memory of one
// operation at resolution 200, measured in a child process before anything else is allocated.
#include "bench_billet.h"
#include "brakmor_engine.h"
#include "kernels.h"
#include "occupancy.h"
#include "preview_png.h"
#include "resample.h"
#include "voxelize.h"

#include "parallel.h"

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <tbb/info.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace brakmor;

using bench::Resolution;
using bench::resolutions;

StackRecipe billet(const Resolution& r) {
    return bench::billet_recipe(r);
}

// One base grid per resolution, made on first use and kept for the whole run.
class Fixtures {
  public:
    const VoxelGrid& base(const Resolution& r) {
        auto& slot = grids_[r.level];
        if (!slot)
            slot = std::make_unique<VoxelGrid>(voxelize_stack(billet(r)));
        return *slot;
    }

    // An engine holding the freshly created matrix stack, as the host has it after a create.
    Engine* matrix_engine(const Resolution& r) {
        auto& slot = engines_[r.level];
        if (!slot) {
            slot.reset(engine_new());
            const StackRecipe recipe = billet(r);
            engine_create_stack_matrix(slot.get(), recipe.width_mm, recipe.length_mm, recipe.matrix_cols,
                                       recipe.matrix_rows, recipe.cell_thickness_mm, recipe.cells.data(),
                                       r.nx, r.ny, r.nz);
        }
        return slot.get();
    }

  private:
    struct EngineFree {
        void operator()(Engine* e) const { engine_free(e); }
    };
    std::map<int, std::unique_ptr<VoxelGrid>> grids_;
    std::map<int, std::unique_ptr<Engine, EngineFree>> engines_;
};

using Operation = std::function<void(Fixtures&, const Resolution&)>;

struct Case {
    const char* name;
    Operation run;
    Operation prepare = [](Fixtures&, const Resolution&) {}; // outside the timed loop
};

std::vector<Case> cases() {
    const auto preview_path = (std::filesystem::temp_directory_path() / "brakmor_bench_preview.png").string();
    const auto export_dir = (std::filesystem::temp_directory_path() / "brakmor_bench_meshes").string();
    return {
        {"memcpy",
         [](Fixtures& f, const Resolution& r) {
             const VoxelGrid& g = f.base(r);
             VoxelGrid out = VoxelGrid::for_overwrite(g.nx, g.ny, g.nz, g.width_mm, g.height_mm, g.length_mm);
             parallel_for_blocks(g.voxel_count(), [&](size_t b, size_t e) {
                 std::memcpy(out.data() + b, g.data() + b, e - b);
             });
             benchmark::DoNotOptimize(out.data());
         }},
        {"mesh_export",
         [export_dir](Fixtures& f, const Resolution& r) {
             char manifest[1 << 14];
             engine_export_material_meshes(f.matrix_engine(r), export_dir.c_str(), "bench", 1280, manifest,
                                           sizeof manifest);
         },
         [](Fixtures& f, const Resolution& r) { f.matrix_engine(r); }},
        {"create_stack",
         [](Fixtures&, const Resolution& r) { benchmark::DoNotOptimize(voxelize_stack(billet(r)).data()); }},
        {"resample",
         [](Fixtures& f, const Resolution& r) {
             benchmark::DoNotOptimize(
                 resample_grid(f.base(r), r.nx * 9 / 10, r.ny * 9 / 10, r.nz * 9 / 10).data());
         }},
        {"twist_5", [](Fixtures& f,
                       const Resolution& r) { benchmark::DoNotOptimize(twist_cpu(f.base(r), 5.0).data()); }},
        {"sand_core",
         [](Fixtures& f, const Resolution& r) {
             benchmark::DoNotOptimize(sand_core_cpu(f.base(r), 12.0, 4.0).data());
         }},
        {"bevel",
         [](Fixtures& f, const Resolution& r) {
             benchmark::DoNotOptimize(bevel_cpu(f.base(r), 0, 3.0, 10.0).data());
         }},
        {"statistics",
         [](Fixtures& f, const Resolution& r) {
             const VoxelGrid& g = f.base(r);
             benchmark::DoNotOptimize(material_stats(g));
             benchmark::DoNotOptimize(occupied_extents(g));
         }},
        {"preview_png",
         [preview_path](Fixtures& f, const Resolution& r) {
             PreviewImage image;
             std::string reason;
             if (!render_preview(f.base(r), image, reason) || !write_preview_png(image, preview_path, reason))
                 std::fprintf(stderr, "preview failed: %s\n", reason.c_str());
         }},
    };
}

// Collects real times so the summary can give each operation's ratio to the memcpy of its grid.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }

    void print_ratios() const {
        std::printf("\n%-14s %5s %8s %12s %12s %10s\n", "operation", "res", "threads", "ms", "memcpy ms",
                    "ratio");
        for (const auto& [name, ms] : seconds_) {
            const size_t slash = name.find('/');
            const std::string rest = name.substr(slash);
            const auto memcpy_it = seconds_.find("memcpy" + rest);
            if (name.rfind("memcpy", 0) == 0 || memcpy_it == seconds_.end())
                continue;
            int res = 0, threads = 0;
            std::sscanf(rest.c_str(), "/%d/%d", &res, &threads);
            std::printf("%-14s %5d %8d %12.2f %12.2f %10.2f\n", name.substr(0, slash).c_str(), res, threads,
                        ms, memcpy_it->second, ms / memcpy_it->second);
        }
    }

  private:
    std::map<std::string, double> seconds_; // milliseconds (the benchmarks' unit), by name
};

// Peak resident memory of a child that creates the resolution-200 stack and twists it once through
// the C interface, in grids of 512 x 640 x 2048 bytes.
void report_peak_memory() {
    const Resolution& r = resolutions[2];
    const double grid_bytes = double(r.nx) * r.ny * r.nz;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        Engine* engine = engine_new();
        const StackRecipe recipe = billet(r);
        bool ok = engine_create_stack_matrix(engine, recipe.width_mm, recipe.length_mm, recipe.matrix_cols,
                                             recipe.matrix_rows, recipe.cell_thickness_mm,
                                             recipe.cells.data(), r.nx, r.ny, r.nz);
        ok = ok && engine_apply_twist(engine, 5.0, r.nx, r.ny, r.nz);
        engine_free(engine);
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::printf("peak memory: measurement failed\n");
        return;
    }
    const double peak = double(usage.ru_maxrss) * 1024.0;
    std::printf("\npeak memory, create + twist at resolution 200: %.0f MiB = %.2f grids "
                "(history after the twist holds 2 grids)\n",
                peak / (1024.0 * 1024.0), peak / grid_bytes);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Fixtures fixtures;
    const int all = tbb::info::default_concurrency();
    std::vector<int> thread_counts = {1};
    if (all > 1)
        thread_counts.push_back(all);
    for (const Case& c : cases()) {
        for (const Resolution& r : resolutions) {
            for (int threads : thread_counts) {
                const std::string name =
                    std::string(c.name) + "/" + std::to_string(r.level) + "/" + std::to_string(threads);
                auto* b = benchmark::RegisterBenchmark(
                    name.c_str(), [&fixtures, c, r, threads](benchmark::State& state) {
                        fixtures.base(r); // built outside the timed loop
                        c.prepare(fixtures, r);
                        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
                        for (auto _ : state)
                            c.run(fixtures, r);
                    });
                b->Unit(benchmark::kMillisecond)->UseRealTime();
                if (r.level == 200)
                    b->Iterations(threads == 1 ? 1 : 3);
            }
        }
    }
    // Measured first: a child forked later would count the parent's fixtures as its own.
    report_peak_memory();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
