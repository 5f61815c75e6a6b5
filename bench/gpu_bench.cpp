// Each operation on the GPU road and on the CPU road at the interface's resolutions 55, 100 and 200,
// in one run, with the GPU/CPU time ratio printed at the end. Runs on the machine's Vulkan device.
#include "bench_billet.h"
#include "core/voxelize.h"
#include "gpu/gpu_context.h"
#include "gpu/operation_road.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>

using namespace brakmor;

namespace {

using bench::Resolution;
using bench::resolutions;

// Creates the GPU context on the first call only and keeps it for the whole run; a null result is
// what run treats as having no Vulkan device.
gpu::GpuContext* device() {
    static gpu::GpuContextPtr context = gpu::create_gpu_context().context;
    return context.get();
}

// The benchmark billet, voxelized once per resolution.
const VoxelGrid& billet(const Resolution& r) {
    // Each resolution level is voxelized on its first request and then reused by the GPU and CPU
    // runs alike, so voxelizing stays out of every timed loop.
    static std::map<int, std::unique_ptr<VoxelGrid>> grids;
    auto& slot = grids[r.level];
    if (!slot)
        slot = std::make_unique<VoxelGrid>(voxelize_stack(bench::billet_recipe(r)));
    return *slot;
}

// Any name other than "twist" or "sand" gives the bevel; each operation takes the resolution's nx,
// ny and nz.
RecipeOp operation(const std::string& name, const Resolution& r) {
    if (name == "twist")
        return TwistOp{3.0, r.nx, r.ny, r.nz};
    if (name == "sand")
        return SandCoreOp{14.0, 3.5, r.nx, r.ny, r.nz};
    return BevelOp{0, 2.0, 10.0, r.nx, r.ny, r.nz};
}

void run(benchmark::State& state, std::string op_name, Resolution r, bool on_gpu) {
    // CPU runs pass a null context, which is how compute_operation is given the CPU road.
    gpu::GpuContext* gpu = on_gpu ? device() : nullptr;
    if (on_gpu && gpu == nullptr) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    const VoxelGrid& source = billet(r);
    const RecipeOp op = operation(op_name, r);
    for (auto _ : state) {
        OperationResult result = compute_operation(source, op, gpu);
        benchmark::DoNotOptimize(result.grid.data());
        // Only exec_mode 2 counts as the GPU road; a GPU run that reports any other mode is marked
        // as an error, so it is also left out of the closing table.
        if (on_gpu && result.exec_mode != 2)
            state.SkipWithError("the GPU road fell back to the CPU");
    }
    // Items per run are iterations times voxels, so the reported rate is voxels per second.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(source.voxel_count()));
}

// Console output plus a closing table of GPU time / CPU time per operation and resolution.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Only runs without an error are stored, keyed by their full benchmark name; a later run
        // with the same name replaces the earlier time.
        for (const Run& run : runs)
            if (!run.error_occurred)
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (gpu::GpuContext* gpu = device())
            std::printf("\nGPU device: %s (%s)\n", gpu->adapter_name.c_str(), gpu->backend_name.c_str());
        std::printf("%-8s %5s %12s %12s %8s\n", "op", "res", "gpu_ms", "cpu_ms", "gpu/cpu");
        for (const char* op : {"twist", "sand", "bevel"})
            for (const Resolution& r : resolutions) {
                const std::string base = std::string(op) + "/" + std::to_string(r.level);
                // The "/iterations:1/real_time" suffixes come from the Iterations(1) and
                // UseRealTime() calls in main and must stay in step with them.
                const auto g = times_.find(base + "/gpu/iterations:1/real_time");
                const auto c = times_.find(base + "/cpu/iterations:1/real_time");
                // A pair missing either side, such as a skipped GPU run, prints no row.
                if (g == times_.end() || c == times_.end())
                    continue;
                // A ratio below 1 means the GPU road was faster; for example, 20.0 ms on the GPU
                // against 80.0 ms on the CPU prints 0.25.
                std::printf("%-8s %5d %12.1f %12.1f %8.2f\n", op, r.level, g->second, c->second,
                            g->second / c->second);
            }
    }

  private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv) {
    // The GPU road is measured on whatever device there is, Mesa's software one included.
    setenv("BRAKMOR_GPU_ALLOW_SOFTWARE", "1", 1);
    for (const char* op : {"twist", "sand", "bevel"})
        for (const Resolution& r : resolutions)
            for (bool on_gpu : {true, false}) {
                const std::string name =
                    std::string(op) + "/" + std::to_string(r.level) + (on_gpu ? "/gpu" : "/cpu");
                benchmark::RegisterBenchmark(name.c_str(), run, std::string(op), r, on_gpu)
                    ->Iterations(1)
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond);
            }
    // Every benchmark is registered before Initialize, so the command line's filter flags can
    // choose among them.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
