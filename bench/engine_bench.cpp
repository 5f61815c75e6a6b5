// Engine benchmark, CPU road: the core operations on the grids of resolutions 55, 100 and 200, on one
// thread and on all threads. The yardstick is a parallel memcpy, into memory that is already mapped, of
// the bytes each case really writes, timed right after every call of the case so that both meet the
// machine in the same state (a copy into fresh memory, which pays its page faults, is a case of its
// own). Cases with a cache time their first call on a new state ("_first") as well as repeated calls;
// the mesh export runs on the untouched stack and on a twisted state. The forward session (create,
// twist, sand, bevel, the state shown between them) runs with fresh storage and with the engine's
// prepared storage. Before all that, the peak memory of one operation and of a forward session at
// resolution 200, each measured in a child process before anything else is allocated.
#include "api/engine_state.h"
#include "bench_billet.h"
#include "brakmor_engine.h"
#include "core/grid_pool.h"
#include "core/occupancy.h"
#include "core/resample.h"
#include "core/stopwatch.h"
#include "core/voxelize.h"
#include "gpu/operation_road.h"
#include "kernels/mask_kernels.h"
#include "kernels/twist.h"
#include "preview/preview_png.h"

#include "core/parallel.h"

#include <benchmark/benchmark.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/global_control.h>
#include <tbb/info.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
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

struct EngineFree {
    void operator()(Engine* e) const { engine_free(e); }
};
using EnginePtr = std::unique_ptr<Engine, EngineFree>;

// A new engine holding the matrix stack; storage preparation off unless asked for, since a benchmark
// engine kept for the whole run would hold a prepared grid besides its history.
EnginePtr new_matrix_engine(const Resolution& r, bool prepare_storage = false) {
    EnginePtr e(engine_new());
    e->prepare_storage = prepare_storage;
    const StackRecipe recipe = billet(r);
    if (!engine_create_stack_matrix(e.get(), recipe.width_mm, recipe.length_mm, recipe.matrix_cols,
                                    recipe.matrix_rows, recipe.cell_thickness_mm, recipe.cells.data(), r.nx,
                                    r.ny, r.nz))
        std::abort();
    return e;
}

// The twist the export and the forward session work on: two turns, as the smith often gives.
constexpr double export_twist_turns = 2.0;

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
        if (!slot)
            slot = new_matrix_engine(r);
        return slot.get();
    }
    // The next call of matrix_engine makes a new engine, whose state nothing has been asked of yet.
    void drop_matrix_engine(const Resolution& r) { engines_.erase(r.level); }

    // An engine whose current state is the stack twisted through the interface, as after the host's twist.
    Engine* twisted_engine(const Resolution& r) {
        auto& slot = twisted_engines_[r.level];
        if (!slot) {
            slot = new_matrix_engine(r);
            if (!engine_apply_twist(slot.get(), export_twist_turns, r.nx, r.ny, r.nz))
                std::abort();
        }
        return slot.get();
    }
    void drop_twisted_engine(const Resolution& r) { twisted_engines_.erase(r.level); }

    // The yardstick: copies the first bytes of the base grid into mapped memory on the threads allowed;
    // the seconds it took. threads grows to the number of threads that took part.
    double copy_seconds(const Resolution& r, size_t bytes, size_t& threads) {
        const VoxelGrid& g = base(r);
        uint8_t* out = mapped_destination(r).data();
        bytes = std::min(bytes, g.voxel_count());
        tbb::enumerable_thread_specific<char> took_part;
        const Stopwatch clock;
        parallel_for_blocks(bytes, [&](size_t b, size_t e) {
            took_part.local() = 1;
            std::memcpy(out + b, g.data() + b, e - b);
        });
        const double seconds = clock.elapsed_ms() / 1000.0;
        benchmark::DoNotOptimize(out);
        threads = std::max(threads, took_part.size());
        return seconds;
    }

    // Holds the storage of the grids the "_reused" cases let go of, as the engine's pool holds that of
    // released snapshots.
    GridPool& pool() { return pool_; }
    void release(VoxelGrid grid) { pool_.give_back(std::move(grid).take_storage()); }

  private:
    std::map<int, std::unique_ptr<VoxelGrid>> grids_, twisted_, destinations_;
    std::map<int, EnginePtr> engines_, twisted_engines_;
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

std::filesystem::path bench_export_dir() {
    return std::filesystem::temp_directory_path() / "brakmor_bench_meshes";
}

uint32_t ceil_div(uint32_t a, uint32_t b) {
    return a / b + (a % b != 0 ? 1 : 0);
}

// The grid the mesh export meshes: the occupied box of counts n sampled to at most max_dim voxels
// along each axis.
double export_grid_bytes(std::initializer_list<uint32_t> counts, uint32_t max_dim) {
    double bytes = 1.0;
    for (uint32_t n : counts) {
        const uint32_t step = std::max(ceil_div(n, max_dim), 1u);
        bytes *= std::max(ceil_div(n, step), 1u);
    }
    return bytes;
}

// The untouched matrix stack fills its grid.
double export_grid_bytes(const Resolution& r, uint32_t max_dim) {
    return export_grid_bytes({r.nx, r.ny, r.nz}, max_dim);
}

double twisted_export_grid_bytes(Fixtures& f, const Resolution& r) {
    // The engine keeps the box of its current state; scanning the grid again would cost a full pass.
    const OccupiedBox& box = f.twisted_engine(r)->current_facts().box;
    return export_grid_bytes({box.count_x(), box.count_y(), box.count_z()}, 1280);
}

// Into a folder of its own under dir, with new file names, as the host exports every state: a file
// written over pays for the truncation of the old one, which the host never asks for.
void export_meshes(Engine* e, const std::filesystem::path& dir) {
    const std::filesystem::path folder = dir / "call";
    char manifest[1 << 14];
    if (!engine_export_material_meshes(e, folder.string().c_str(), "bench", 1280, manifest, sizeof manifest))
        std::fprintf(stderr, "mesh export failed: %s\n", engine_last_error(e));
}

// Removes what export_meshes wrote, outside the timer.
void remove_exported(const std::filesystem::path& dir) {
    std::error_code ignored;
    std::filesystem::remove_all(dir / "call", ignored);
}

struct Case {
    const char* name;
    Operation run;
    Operation prepare = [](Fixtures&, const Resolution&) {}; // outside the timed loop
    Bytes bytes = grid_bytes;
    // Outside the timer before every iteration: a new state, so that nothing is cached from the last.
    Operation new_state = nullptr;
    // Bytes written that only a fixture knows (a twisted state's box), in place of bytes.
    std::function<double(Fixtures&, const Resolution&)> fixture_bytes = nullptr;
};

Case reused(const char* name, Operation run, Bytes bytes = grid_bytes) {
    return {name, run, run, bytes};
}

std::vector<Case> cases() {
    const auto preview_path = (std::filesystem::temp_directory_path() / "brakmor_bench_preview.png").string();
    const auto export_dir = bench_export_dir();
    return {
        {"memcpy_fresh",
         [](Fixtures& f, const Resolution& r) {
             const VoxelGrid& g = f.base(r);
             VoxelGrid out = VoxelGrid::for_overwrite(g.nx, g.ny, g.nz, g.width_mm, g.height_mm, g.length_mm);
             parallel_for_blocks(g.voxel_count(), [&](size_t b, size_t e) {
                 std::memcpy(out.data() + b, g.data() + b, e - b);
             });
             benchmark::DoNotOptimize(out.data());
         }},
        // The repeated cases export once before they are timed: the engine keeps the mesher's memory.
        {"mesh_export",
         [export_dir](Fixtures& f, const Resolution& r) { export_meshes(f.matrix_engine(r), export_dir); },
         [export_dir](Fixtures& f, const Resolution& r) {
             export_meshes(f.matrix_engine(r), export_dir);
             remove_exported(export_dir);
         },
         [](const Resolution& r) { return export_grid_bytes(r, 1280); }},
        {"mesh_export_first",
         [export_dir](Fixtures& f, const Resolution& r) { export_meshes(f.matrix_engine(r), export_dir); },
         [](Fixtures&, const Resolution&) {}, [](const Resolution& r) { return export_grid_bytes(r, 1280); },
         [](Fixtures& f, const Resolution& r) {
             f.drop_matrix_engine(r);
             f.matrix_engine(r);
         }},
        // The state after the host's twist: slanted faces everywhere, over a million at resolution 200.
        {"mesh_export_twisted",
         [export_dir](Fixtures& f, const Resolution& r) { export_meshes(f.twisted_engine(r), export_dir); },
         [export_dir](Fixtures& f, const Resolution& r) {
             export_meshes(f.twisted_engine(r), export_dir);
             remove_exported(export_dir);
         },
         grid_bytes, nullptr, twisted_export_grid_bytes},
        {"mesh_export_twisted_first",
         [export_dir](Fixtures& f, const Resolution& r) { export_meshes(f.twisted_engine(r), export_dir); },
         [](Fixtures&, const Resolution&) {}, grid_bytes,
         [](Fixtures& f, const Resolution& r) {
             f.drop_twisted_engine(r);
             f.twisted_engine(r);
         },
         twisted_export_grid_bytes},
        // A new twisted state in an engine that has exported before, as the host's twist leaves it: the
        // state's box is not known yet, the mesher's memory is.
        {"mesh_export_twisted_new_state",
         [export_dir](Fixtures& f, const Resolution& r) { export_meshes(f.twisted_engine(r), export_dir); },
         [export_dir](Fixtures& f, const Resolution& r) {
             export_meshes(f.twisted_engine(r), export_dir);
             remove_exported(export_dir);
         },
         grid_bytes,
         [](Fixtures& f, const Resolution& r) {
             Engine* e = f.twisted_engine(r);
             if (!engine_undo(e) || !engine_apply_twist(e, export_twist_turns, r.nx, r.ny, r.nz))
                 std::abort();
         },
         twisted_export_grid_bytes},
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
        // A sand core asked at nine tenths of the grid's counts, as the engine runs it on the CPU road.
        reused(
            "resample_sand_core_reused",
            [](Fixtures& f, const Resolution& r) {
                const SandCoreOp op{12.0, 4.0, r.nx * 9 / 10, r.ny * 9 / 10, r.nz * 9 / 10};
                f.release(compute_operation(f.base(r), op, nullptr, OperationCaller::Live, &f.pool()).grid);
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

// The forward session: a new engine, then create, twist, sand core and bevel with no undo between,
// each step followed by what the host does to show the state (preview image, mesh export) and a look
// at it. on_step(step, ms) is called right after each step, before the state is shown.
constexpr const char* session_steps[] = {"create", "twist", "sand", "bevel"};
constexpr auto session_look = std::chrono::seconds(1);

void forward_session(const Resolution& r, bool prepared, const std::function<void(int, double)>& on_step) {
    const auto dir = std::filesystem::temp_directory_path() / "brakmor_bench_session";
    const std::string png = (dir / "preview.png").string();
    std::filesystem::create_directories(dir);
    EnginePtr engine(engine_new());
    Engine* e = engine.get();
    e->prepare_storage = prepared;
    const StackRecipe recipe = billet(r);
    const std::function<bool()> steps[] = {
        [&] {
            return engine_create_stack_matrix(e, recipe.width_mm, recipe.length_mm, recipe.matrix_cols,
                                              recipe.matrix_rows, recipe.cell_thickness_mm,
                                              recipe.cells.data(), r.nx, r.ny, r.nz);
        },
        [&] { return engine_apply_twist(e, export_twist_turns, r.nx, r.ny, r.nz); },
        [&] { return engine_apply_sand_core(e, 12.0, 4.0, r.nx, r.ny, r.nz); },
        [&] { return engine_apply_bevel(e, 0, 3.0, 10.0, r.nx, r.ny, r.nz); },
    };
    for (int k = 0; k < 4; ++k) {
        const Stopwatch clock;
        if (!steps[k]())
            std::abort();
        on_step(k, clock.elapsed_ms());
        engine_render_preview_png(e, png.c_str());
        export_meshes(e, dir);
        std::this_thread::sleep_for(session_look);
        remove_exported(dir);
    }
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

// Collects each run's time and counters for the summary: every case's ratio to the copy timed beside
// it, and the forward sessions step by step.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                runs_[run.benchmark_name()] = {run.GetAdjustedRealTime(), run.counters};
    }

    void print_ratios() const {
        std::printf(
            "\nroad: CPU kernels (BRAKMOR_GPU=0); yardstick: parallel memcpy into mapped memory of the "
            "bytes each case writes, timed after every call; threads: those seen in the yardstick\n");
        std::printf("%-26s %5s %8s %10s %12s %12s %8s %12s\n", "operation", "res", "threads", "ms",
                    "bytes/grid", "memcpy ms", "ratio", "fresh ms");
        for (const auto& [name, run] : runs_) {
            const size_t slash = name.find('/');
            std::string op = name.substr(0, slash);
            if (op.starts_with("forward_session"))
                continue;
            std::string rest = name.substr(slash);
            // A case's own variant (the twist's turns) stays with its name, before the resolution.
            const size_t next = rest.find('/', 1);
            const std::string first =
                rest.substr(1, next == std::string::npos ? std::string::npos : next - 1);
            if (!std::all_of(first.begin(), first.end(),
                             [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)) != 0; })) {
                op += rest.substr(0, next);
                rest = next == std::string::npos ? std::string() : rest.substr(next);
            }
            int res = 0, threads = 0;
            std::sscanf(rest.c_str(), "/%d/%d", &res, &threads);
            const double fraction = counter(run, "fraction");
            const auto fresh = runs_.find("memcpy_fresh" + rest);
            std::printf("%-26s %5d %8.0f %10.2f %12.3f %12.2f %8.2f %12.2f\n", op.c_str(), res,
                        counter(run, "threads"), run.ms, fraction, counter(run, "memcpy_ms"),
                        counter(run, "ratio"), fresh == runs_.end() ? 0.0 : fresh->second.ms * fraction);
        }
        std::printf(
            "\nforward session (create, twist %.0f, sand, bevel; preview, mesh export and a %lld s look "
            "after each): ms of each step and its ratio to a copy of its grid\n",
            export_twist_turns, static_cast<long long>(session_look.count()));
        for (const auto& [name, run] : runs_) {
            if (!name.starts_with("forward_session"))
                continue;
            std::printf("%-34s threads %2.0f", name.c_str(), counter(run, "threads"));
            for (const char* step : session_steps)
                std::printf("  %s %8.1f (%5.2fx)", step, counter(run, std::string(step) + "_ms"),
                            counter(run, std::string(step) + "_ratio"));
            std::printf("  all %8.1f\n", run.ms);
        }
    }

  private:
    struct Timed {
        double ms;
        benchmark::UserCounters counters;
    };
    static double counter(const Timed& run, const std::string& key) {
        const auto it = run.counters.find(key);
        return it == run.counters.end() ? 0.0 : it->second.value;
    }

    std::map<std::string, Timed> runs_; // milliseconds (the benchmarks' unit), by name
};

// Peak resident memory of a child that runs work through the C interface, in grids of
// 512 x 640 x 2048 bytes.
void report_peak_memory(const char* what, const char* bound, const std::function<bool()>& work) {
    const Resolution& r = resolutions[2];
    const double grid_bytes = double(r.nx) * r.ny * r.nz;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        setenv("BRAKMOR_GPU", "0", 1);
        _exit(work() ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::printf("peak memory, %s: measurement failed\n", what);
        return;
    }
    const double peak = double(usage.ru_maxrss) * 1024.0;
    std::printf("peak memory, %s at resolution 200: %.0f MiB = %.2f grids (%s)\n", what,
                peak / (1024.0 * 1024.0), peak / grid_bytes, bound);
}

void report_peak_memory() {
    const Resolution& r = resolutions[2];
    std::printf("\n");
    report_peak_memory("create + twist", "history after the twist holds 2 grids", [&] {
        EnginePtr engine = new_matrix_engine(r);
        return engine_apply_twist(engine.get(), 5.0, r.nx, r.ny, r.nz);
    });
    report_peak_memory("forward session, prepared storage", "history 4 grids, at most 6 with the pool", [&] {
        forward_session(r, true, [](int, double) {});
        return true;
    });
}

// The yardstick is timed after every call; a case's time is its own calls' only.
void register_case(Fixtures& fixtures, const Case& c, const Resolution& r, int threads) {
    const std::string name =
        std::string(c.name) + "/" + std::to_string(r.level) + "/" + std::to_string(threads);
    auto* b = benchmark::RegisterBenchmark(name.c_str(), [&fixtures, c, r, threads](benchmark::State& state) {
        fixtures.base(r); // built outside the timed loop
        c.prepare(fixtures, r);
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        const auto bytes = static_cast<size_t>(c.fixture_bytes ? c.fixture_bytes(fixtures, r) : c.bytes(r));
        double case_seconds = 0.0, copy_seconds = 0.0;
        size_t seen = 0;
        for (auto _ : state) {
            if (c.new_state)
                c.new_state(fixtures, r); // the clock below does not see it
            const Stopwatch clock;
            c.run(fixtures, r);
            const double seconds = clock.elapsed_ms() / 1000.0;
            state.SetIterationTime(seconds);
            case_seconds += seconds;
            copy_seconds += fixtures.copy_seconds(r, bytes, seen);
            remove_exported(bench_export_dir());
        }
        const auto n = static_cast<double>(state.iterations());
        state.counters["memcpy_ms"] = copy_seconds * 1000.0 / n;
        state.counters["ratio"] = copy_seconds > 0 ? case_seconds / copy_seconds : 0.0;
        state.counters["threads"] = static_cast<double>(seen);
        state.counters["fraction"] = static_cast<double>(bytes) / grid_bytes(r);
    });
    b->Unit(benchmark::kMillisecond)->UseManualTime();
    if (r.level == 200)
        b->Iterations(5);
}

void register_forward_session(Fixtures& fixtures, const Resolution& r, int threads, bool prepared) {
    const std::string name = std::string(prepared ? "forward_session_prepared/" : "forward_session_fresh/") +
                             std::to_string(r.level) + "/" + std::to_string(threads);
    auto* b = benchmark::RegisterBenchmark(name.c_str(), [&fixtures, r, threads,
                                                          prepared](benchmark::State& state) {
        fixtures.base(r);
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        double step_ms[4] = {}, copy_ms[4] = {};
        size_t seen = 0;
        for (auto _ : state) {
            double total_ms = 0.0;
            forward_session(r, prepared, [&](int step, double ms) {
                total_ms += ms;
                step_ms[step] += ms;
                copy_ms[step] += 1000.0 * fixtures.copy_seconds(r, static_cast<size_t>(grid_bytes(r)), seen);
            });
            state.SetIterationTime(total_ms / 1000.0);
        }
        const auto n = static_cast<double>(state.iterations());
        for (int k = 0; k < 4; ++k) {
            state.counters[std::string(session_steps[k]) + "_ms"] = step_ms[k] / n;
            state.counters[std::string(session_steps[k]) + "_ratio"] = step_ms[k] / copy_ms[k];
        }
        state.counters["threads"] = static_cast<double>(seen);
    });
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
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
    for (const Case& c : cases())
        for (const Resolution& r : resolutions)
            for (int threads : thread_counts)
                register_case(fixtures, c, r, threads);
    for (const Resolution& r : resolutions)
        for (const bool prepared : {false, true})
            register_forward_session(fixtures, r, all, prepared);
    register_twist_cases(fixtures, all);
    // Measured first: a child forked later would count the parent's fixtures as its own.
    if (!listing)
        report_peak_memory();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (!listing)
        reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
