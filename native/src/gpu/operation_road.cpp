/*
 * Decides where one recorded operation runs and returns its grid with the execution mode.
 * dispatch_of turns each operation variant into a table: GPU function, CPU kernel, target counts
 * and, for sand core only, a combined CPU resample and kernel. compute_operation tries the GPU
 * function when a context is given; on GpuFailure it logs, resamples through Resampled (which
 * tries gpu_resample first) and runs the CPU kernel. Without a context it uses the combined path
 * when a resample is needed and one exists, else Resampled with the pool. metrics_op_code maps the
 * same variants to engine op codes.
 */
#include "gpu/operation_road.h"

#include "brakmor_engine.h"
#include "core/grid_pool.h"
#include "core/resample.h"
#include "kernels/mask_kernels.h"
#include "kernels/twist.h"

#include <cstdio>
#include <optional>
#include <string>

namespace brakmor {

namespace {

// The grid at the operation's counts; the source itself when it already has them.
class Resampled {
  public:
    // Only differing counts produce a new grid in owned_; otherwise grid_ points at source, which
    // must then outlive this object.
    Resampled(const VoxelGrid& source, uint32_t nx, uint32_t ny, uint32_t nz, gpu::GpuContext* gpu,
              GridPool* pool) {
        if (source.nx != nx || source.ny != ny || source.nz != nz)
            owned_ = resample(source, nx, ny, nz, gpu, pool);
        // grid_ is set after owned_ is filled, so it points either into this object's own optional
        // or at source.
        grid_ = owned_ ? &*owned_ : &source;
    }
    const VoxelGrid& get() const { return *grid_; }

  private:
    // The GPU resample first when there is a context; a failure is logged and the CPU one runs.
    static VoxelGrid resample(const VoxelGrid& source, uint32_t nx, uint32_t ny, uint32_t nz,
                              gpu::GpuContext* gpu, GridPool* pool) {
        // With no context the CPU resample runs directly.
        if (gpu != nullptr) {
            try {
                return gpu::gpu_resample(*gpu, source, nx, ny, nz);
            } catch (const gpu::GpuFailure& failure) {
                // The GPU failure is logged to stderr only; the CPU resample then runs with the
                // given pool.
                std::fprintf(stderr, "[GPU] fallback resample -> CPU: %s\n", failure.what());
            }
        }
        return resample_grid(source, nx, ny, nz, pool);
    }

    std::optional<VoxelGrid> owned_;
    const VoxelGrid* grid_ = nullptr;
};

// The function pointers come from captureless lambdas, so they take the RecipeOp again and read
// their arguments with std::get. word names the operation in the fallback log lines.
struct OpDispatch {
    const char* word; // in the fallback lines
    VoxelGrid (*on_gpu)(gpu::GpuContext&, const VoxelGrid&, const RecipeOp&);
    VoxelGrid (*on_cpu)(const VoxelGrid&, const RecipeOp&, GridPool*);
    uint32_t nx, ny, nz;
    // The CPU resample and kernel in one pass, where the kernel has one; null otherwise.
    VoxelGrid (*resampled_on_cpu)(const VoxelGrid&, const RecipeOp&, GridPool*) = nullptr;
};

// std::visit picks one overload per variant. Only SandCoreOp supplies resampled_on_cpu, so twist
// and bevel on the CPU always resample first and then run their kernel.
OpDispatch dispatch_of(const RecipeOp& op) {
    struct Visitor {
        OpDispatch operator()(const TwistOp& t) const {
            return {"twist",
                    [](gpu::GpuContext& c, const VoxelGrid& g, const RecipeOp& o) {
                        const auto& a = std::get<TwistOp>(o);
                        return gpu::gpu_twist(c, g, a.turns, a.nx, a.ny, a.nz);
                    },
                    [](const VoxelGrid& g, const RecipeOp& o, GridPool* pool) {
                        // twist_cpu takes only turns; the grid it gets is already at the
                        // operation's counts.
                        return twist_cpu(g, std::get<TwistOp>(o).turns, pool);
                    },
                    t.nx,
                    t.ny,
                    t.nz};
        }
        OpDispatch operator()(const SandCoreOp& s) const {
            return {"sand",
                    [](gpu::GpuContext& c, const VoxelGrid& g, const RecipeOp& o) {
                        const auto& a = std::get<SandCoreOp>(o);
                        return gpu::gpu_sand_core(c, g, a.core_x_mm, a.core_y_mm, a.nx, a.ny, a.nz);
                    },
                    [](const VoxelGrid& g, const RecipeOp& o, GridPool* pool) {
                        const auto& a = std::get<SandCoreOp>(o);
                        return sand_core_cpu(g, a.core_x_mm, a.core_y_mm, pool);
                    },
                    s.nx,
                    s.ny,
                    s.nz,
                    [](const VoxelGrid& g, const RecipeOp& o, GridPool* pool) {
                        const auto& a = std::get<SandCoreOp>(o);
                        return sand_core_resampled_cpu(g, a.nx, a.ny, a.nz, a.core_x_mm, a.core_y_mm, pool);
                    }};
        }
        OpDispatch operator()(const BevelOp& b) const {
            return {"bevel",
                    [](gpu::GpuContext& c, const VoxelGrid& g, const RecipeOp& o) {
                        const auto& a = std::get<BevelOp>(o);
                        return gpu::gpu_bevel(c, g, a.axis, a.side_a_thickness_mm, a.side_b_thickness_mm,
                                              a.nx, a.ny, a.nz);
                    },
                    [](const VoxelGrid& g, const RecipeOp& o, GridPool* pool) {
                        const auto& a = std::get<BevelOp>(o);
                        return bevel_cpu(g, a.axis, a.side_a_thickness_mm, a.side_b_thickness_mm, pool);
                    },
                    b.nx,
                    b.ny,
                    b.nz};
        }
    };
    return std::visit(Visitor{}, op);
}

} // namespace

// Maps each variant to its ENGINE_OP_* code by the same std::visit pattern as dispatch_of.
uint32_t metrics_op_code(const RecipeOp& op) {
    struct Visitor {
        uint32_t operator()(const TwistOp&) const { return ENGINE_OP_TWIST; }
        uint32_t operator()(const SandCoreOp&) const { return ENGINE_OP_SAND_CORE; }
        uint32_t operator()(const BevelOp&) const { return ENGINE_OP_BEVEL; }
    };
    return std::visit(Visitor{}, op);
}

// The returned exec_mode records the road taken: ENGINE_EXEC_GPU, ENGINE_EXEC_GPU_FALLBACK_CPU or
// ENGINE_EXEC_CPU.
OperationResult compute_operation(const VoxelGrid& source, const RecipeOp& op, gpu::GpuContext* gpu,
                                  OperationCaller caller, GridPool* pool) {
    const OpDispatch d = dispatch_of(op);
    if (gpu != nullptr) {
        // The GPU road keeps no released grids: its buffers and result need the room.
        if (pool != nullptr)
            pool->clear();
        // A GPU failure is where the GPU road ends: it is logged here and the CPU kernels run.
        try {
            // The GPU function resamples and applies the operation itself, so source goes in at
            // its own counts.
            return {d.on_gpu(*gpu, source, op), ENGINE_EXEC_GPU};
        } catch (const gpu::GpuFailure& failure) {
            // A replayed operation logs as, for example, "twist(recipe)"; a live one just "twist".
            const char* suffix = caller == OperationCaller::Replay ? "(recipe)" : "";
            // The reason goes to stdout, flushed at once, and a matching fallback line goes to
            // stderr.
            std::fprintf(stdout, "[GPU] %s%s fallback reason: %s\n", d.word, suffix, failure.what());
            std::fflush(stdout);
            std::fprintf(stderr, "[GPU] fallback %s%s -> CPU: %s\n", d.word, suffix, failure.what());
        }
        // The fallback passes gpu, so gpu_resample is tried once more before the CPU resample.
        // Neither the resample nor the kernel gets the pool, which was just cleared.
        const Resampled input(source, d.nx, d.ny, d.nz, gpu, nullptr);
        return {d.on_cpu(input.get(), op, nullptr), ENGINE_EXEC_GPU_FALLBACK_CPU};
    }
    // The combined CPU path is used only when the counts differ; at equal counts the plain kernel
    // runs on source directly.
    const bool resample = source.nx != d.nx || source.ny != d.ny || source.nz != d.nz;
    if (resample && d.resampled_on_cpu != nullptr)
        return {d.resampled_on_cpu(source, op, pool), ENGINE_EXEC_CPU};
    // Resampled gets no context here, so the resample is CPU only and draws its grid from pool.
    const Resampled input(source, d.nx, d.ny, d.nz, nullptr, pool);
    return {d.on_cpu(input.get(), op, pool), ENGINE_EXEC_CPU};
}

} // namespace brakmor
