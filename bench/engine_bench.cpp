// Engine benchmark, CPU road: the core operations on the grids of resolutions 55, 100 and 200, on one
// thread and on all threads. The yardstick is a parallel memcpy of the grid into memory that is already
// mapped (a copy into fresh memory, which pays its page faults, is reported beside it), and each ratio
// is against a copy of the bytes the case really writes. Cases with a cache time their first call on a
// new state ("/first") as well as repeated calls. Then the peak memory of one operation at
// resolution 200, measured in a child process before anything else is allocated.
#include "bench_billet.h"
#include "brakmor_engine.h"
#include "core/grid_pool.h"
#include "core/occupancy.h"
#include "core/resample.h"
#include "core/voxelize.h"
#include "kernels/kernels.h"
#include "preview/preview_png.h"

#include "core/parallel.h"

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <tbb/info.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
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

    const VoxelGrid& twisted(const Resolution& r) {
        auto& slot = twisted_[r.level];
        if (!slot)
            slot = std::make_unique<VoxelGrid>(twist_cpu(base(r), 5.0));
        return *slot;
    }

    // A destination of the grid's size whose pages are mapped already.
    VoxelGrid& mapped_destination(const Resolution& r) {
        auto& slot = destinations_[r.level];
        if (!slot) {
            const VoxelGrid& g = base(r);
            slot = std::make_unique<VoxelGrid>(g.nx, g.ny, g.nz, g.width_mm, g.height_mm, g.length_mm);
            std::memset(slot->data(), 1, slot->voxel_count());
        }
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
    // The next call of matrix_engine makes a new engine, whose state nothing has been asked of yet.
    void drop_matrix_engine(const Resolution& r) { engines_.erase(r.level); }

    // Holds the storage of the grids the "_reused" cases let go of, as the engine's pool holds that of
    // released snapshots.
    GridPool& pool() { return pool_; }
    void release(VoxelGrid grid) { pool_.give_back(std::move(grid).take_storage()); }

  private:
    struct EngineFree {
        void operator()(Engine* e) const { engine_free(e); }
    };
    std::map<int, std::unique_ptr<VoxelGrid>> grids_, twisted_, destinations_;
    std::map<int, std::unique_ptr<Engine, EngineFree>> engines_;
    GridPool pool_;
};

using Operation = std::function<void(Fixtures&, const Resolution&)>;

// Bytes a case writes, for its ratio to a copy of as many bytes.
using Bytes = std::function<double(const Resolution&)>;

double grid_bytes(const Resolution& r) {
    return double(r.nx) * r.ny * r.nz;
}

// The volume, fill ratio and occupied size of a state, as the engine's queries find them.
std::pair<MaterialStats, Extents> statistics_of(const VoxelGrid& g) {
    const GridFacts facts = grid_facts(g);
    return {stats_from_count(g, facts.filled), box_extents(g, facts.box)};
}

// The resample cases go to nine tenths of each count.
double resampled_bytes(const Resolution& r) {
    return double(r.nx * 9 / 10) * (r.ny * 9 / 10) * (r.nz * 9 / 10);
}

uint32_t ceil_div(uint32_t a, uint32_t b) {
    return a / b + (a % b != 0 ? 1 : 0);
}

// The grid the mesh export meshes: the occupied box (the whole matrix stack) sampled to at most
// max_dim voxels along each axis.
double export_grid_bytes(const Resolution& r, uint32_t max_dim) {
    double bytes = 1.0;
    for (uint32_t n : {r.nx, r.ny, r.nz}) {
        const uint32_t step = std::max(ceil_div(n, max_dim), 1u);
        bytes *= std::max(ceil_div(n, step), 1u);
    }
    return bytes;
}

struct Case {
    const char* name;
    Operation run;
    Operation prepare = [](Fixtures&, const Resolution&) {}; // outside the timed loop
    Bytes bytes = grid_bytes;
    // Outside the timer before every iteration: a new state, so that nothing is cached from the last.
    Operation new_state = nullptr;
};

Case reused(const char* name, Operation run, Bytes bytes = grid_bytes) {
    return {name, run, run, bytes};
}

std::vector<Case> cases() {
    const auto preview_path = (std::filesystem::temp_directory_path() / "brakmor_bench_preview.png").string();
    const auto export_dir = (std::filesystem::temp_directory_path() / "brakmor_bench_meshes").string();
    return {
        {"memcpy",
         [](Fixtures& f, const Resolution& r) {
             const VoxelGrid& g = f.base(r);
             uint8_t* out = f.mapped_destination(r).data();
             parallel_for_blocks(g.voxel_count(),
                                 [&](size_t b, size_t e) { std::memcpy(out + b, g.data() + b, e - b); });
             benchmark::DoNotOptimize(out);
         },
         [](Fixtures& f, const Resolution& r) { f.mapped_destination(r); }},
        {"memcpy_fresh",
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
         [](Fixtures& f, const Resolution& r) { f.matrix_engine(r); },
         [](const Resolution& r) { return export_grid_bytes(r, 1280); }},
        {"mesh_export_first",
         [export_dir](Fixtures& f, const Resolution& r) {
             char manifest[1 << 14];
             engine_export_material_meshes(f.matrix_engine(r), export_dir.c_str(), "bench", 1280, manifest,
                                           sizeof manifest);
         },
         [](Fixtures&, const Resolution&) {}, [](const Resolution& r) { return export_grid_bytes(r, 1280); },
         [](Fixtures& f, const Resolution& r) {
             f.drop_matrix_engine(r);
             f.matrix_engine(r);
         }},
        {"create_stack",
         [](Fixtures&, const Resolution& r) { benchmark::DoNotOptimize(voxelize_stack(billet(r)).data()); }},
        {"resample",
         [](Fixtures& f, const Resolution& r) {
             benchmark::DoNotOptimize(
                 resample_grid(f.base(r), r.nx * 9 / 10, r.ny * 9 / 10, r.nz * 9 / 10).data());
         },
         [](Fixtures&, const Resolution&) {}, resampled_bytes},
        // The same operations writing into the storage of a released grid of their size; a first call
        // outside the timer leaves one in the pool.
        reused("create_stack_reused",
               [](Fixtures& f, const Resolution& r) { f.release(voxelize_stack(billet(r), &f.pool())); }),
        reused(
            "resample_reused",
            [](Fixtures& f, const Resolution& r) {
                f.release(resample_grid(f.base(r), r.nx * 9 / 10, r.ny * 9 / 10, r.nz * 9 / 10, &f.pool()));
            },
            resampled_bytes),
        reused("sand_core_reused",
               [](Fixtures& f, const Resolution& r) {
                   f.release(sand_core_cpu(f.base(r), 12.0, 4.0, &f.pool()));
               }),
        reused("bevel_reused",
               [](Fixtures& f, const Resolution& r) {
                   f.release(bevel_cpu(f.base(r), 0, 3.0, 10.0, &f.pool()));
               }),
        reused("twist_5_reused",
               [](Fixtures& f, const Resolution& r) { f.release(twist_cpu(f.base(r), 5.0, &f.pool())); }),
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
        // Statistics read the grid and write nothing: the ratio is to a copy of the grid they read. The
        // engine answers the volume and the occupied size of a new state from one pass (grid_facts).
        {"statistics",
         [](Fixtures& f, const Resolution& r) { benchmark::DoNotOptimize(statistics_of(f.base(r))); }},
        {"statistics_twisted",
         [](Fixtures& f, const Resolution& r) { benchmark::DoNotOptimize(statistics_of(f.twisted(r))); },
         [](Fixtures& f, const Resolution& r) { f.twisted(r); }},
        {"preview_png",
         [preview_path](Fixtures& f, const Resolution& r) {
             try {
                 write_preview_png(render_preview(f.base(r)), preview_path);
             } catch (const EngineError& failure) {
                 std::fprintf(stderr, "preview failed: %s\n", failure.what());
             }
         }},
    };
}

// The twist at the turn counts that cut differently (0.5: nothing cut; 1: the rounded outline; 2 and 5:
// the ridged inscribed circle) at resolution 200, into pooled storage. Each iteration times the twist
// and then a parallel memcpy of the bytes it writes into mapped memory, so both see the same load on
// the machine; the ratio is the median of the iterations' ratios. "threads" counts the workers the
// copy really ran on under the same limit.
const double twist_turns[] = {0.5, 1.0, 2.0, 5.0};

void register_twist_cases(Fixtures& fixtures, int threads) {
    const Resolution& r = resolutions[2];
    for (const double turns : twist_turns) {
        const std::string name = "twist_interleaved/" + std::to_string(turns).substr(0, 3) + "turns/" +
                                 std::to_string(r.level) + "/" + std::to_string(threads);
        auto* b = benchmark::RegisterBenchmark(
            name.c_str(), [&fixtures, r, turns, threads](benchmark::State& state) {
                const VoxelGrid& g = fixtures.base(r);
                VoxelGrid& destination = fixtures.mapped_destination(r);
                fixtures.release(twist_cpu(g, turns, &fixtures.pool())); // leaves a grid in the pool
                tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
                std::vector<double> ratios;
                double twist_s = 0.0, copy_s = 0.0;
                std::mutex seen_mutex;
                std::set<std::thread::id> seen;
                for (auto _ : state) {
                    const auto t0 = std::chrono::steady_clock::now();
                    VoxelGrid out = twist_cpu(g, turns, &fixtures.pool());
                    const auto t1 = std::chrono::steady_clock::now();
                    benchmark::DoNotOptimize(out.data());
                    fixtures.release(std::move(out));
                    const auto t2 = std::chrono::steady_clock::now();
                    parallel_for_blocks(g.voxel_count(), [&](size_t b, size_t e) {
                        std::memcpy(destination.data() + b, g.data() + b, e - b);
                        const std::lock_guard lock(seen_mutex);
                        seen.insert(std::this_thread::get_id());
                    });
                    const auto t3 = std::chrono::steady_clock::now();
                    benchmark::DoNotOptimize(destination.data());
                    const double twist = std::chrono::duration<double>(t1 - t0).count();
                    const double copy = std::chrono::duration<double>(t3 - t2).count();
                    state.SetIterationTime(twist);
                    twist_s += twist;
                    copy_s += copy;
                    ratios.push_back(twist / copy);
                }
                std::sort(ratios.begin(), ratios.end());
                const double n = static_cast<double>(ratios.size());
                state.counters["memcpy_ms"] = copy_s / n * 1000.0;
                state.counters["ratio"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
                state.counters["ratio_of_means"] = twist_s / copy_s;
                state.counters["threads"] = static_cast<double>(seen.size());
            });
        b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
    }
}

// Collects real times so the summary can give each operation's ratio to a copy of the bytes it writes
// into mapped memory, beside the copy into fresh memory.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    explicit RatioReporter(std::map<std::string, double> fractions) : fractions_(std::move(fractions)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }

    void print_ratios() const {
        std::printf("\nroad: CPU kernels (BRAKMOR_GPU=0); yardstick: parallel memcpy into mapped memory, "
                    "scaled to the bytes each case writes\n");
        std::printf("%-19s %5s %8s %10s %12s %12s %8s %12s\n", "operation", "res", "threads", "ms",
                    "bytes/grid", "memcpy ms", "ratio", "fresh ms");
        for (const auto& [name, ms] : seconds_) {
            const size_t slash = name.find('/');
            const std::string op = name.substr(0, slash);
            const std::string rest = name.substr(slash);
            const auto memcpy_it = seconds_.find("memcpy" + rest);
            const auto fresh_it = seconds_.find("memcpy_fresh" + rest);
            if (op == "memcpy" || op == "memcpy_fresh" || memcpy_it == seconds_.end())
                continue;
            int res = 0, threads = 0;
            std::sscanf(rest.c_str(), "/%d/%d", &res, &threads);
            const double fraction = fractions_.at(op + "/" + std::to_string(res));
            const double yardstick = memcpy_it->second * fraction;
            std::printf("%-19s %5d %8d %10.2f %12.3f %12.2f %8.2f %12.2f\n", op.c_str(), res, threads, ms,
                        fraction, yardstick, ms / yardstick,
                        fresh_it == seconds_.end() ? 0.0 : fresh_it->second * fraction);
        }
    }

  private:
    std::map<std::string, double> fractions_; // bytes written / grid bytes, by "name/res"
    std::map<std::string, double> seconds_;   // milliseconds (the benchmarks' unit), by name
};

// Peak resident memory of a child that creates the resolution-200 stack and twists it once through
// the C interface, in grids of 512 x 640 x 2048 bytes.
void report_peak_memory() {
    const Resolution& r = resolutions[2];
    const double grid_bytes = double(r.nx) * r.ny * r.nz;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        setenv("BRAKMOR_GPU", "0", 1);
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
    // The CPU road, whatever the machine has: gpu_bench measures the GPU road.
    setenv("BRAKMOR_GPU", "0", 1);
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strncmp(argv[i], "--benchmark_list_tests", 22) == 0;
    benchmark::Initialize(&argc, argv);
    Fixtures fixtures;
    const int all = tbb::info::default_concurrency();
    std::vector<int> thread_counts = {1};
    if (all > 1)
        thread_counts.push_back(all);
    std::map<std::string, double> fractions;
    for (const Case& c : cases()) {
        for (const Resolution& r : resolutions) {
            fractions[std::string(c.name) + "/" + std::to_string(r.level)] = c.bytes(r) / grid_bytes(r);
            for (int threads : thread_counts) {
                const std::string name =
                    std::string(c.name) + "/" + std::to_string(r.level) + "/" + std::to_string(threads);
                auto* b = benchmark::RegisterBenchmark(
                    name.c_str(), [&fixtures, c, r, threads](benchmark::State& state) {
                        fixtures.base(r); // built outside the timed loop
                        c.prepare(fixtures, r);
                        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
                        for (auto _ : state) {
                            if (c.new_state) {
                                state.PauseTiming();
                                c.new_state(fixtures, r);
                                state.ResumeTiming();
                            }
                            c.run(fixtures, r);
                        }
                    });
                b->Unit(benchmark::kMillisecond)->UseRealTime();
                if (r.level == 200)
                    b->Iterations(threads == 1 ? 1 : 3);
            }
        }
    }
    register_twist_cases(fixtures, all);
    // Measured first: a child forked later would count the parent's fixtures as its own.
    if (!listing)
        report_peak_memory();
    RatioReporter reporter(std::move(fractions));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (!listing)
        reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
