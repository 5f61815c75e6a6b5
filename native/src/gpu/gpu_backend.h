#pragma once

#include "core/engine_error.h"
#include "core/voxel_grid.h"

#include <memory>
#include <string>

// The engine's GPU road. Without a usable device create_gpu_context yields no context and every
// operation runs on the CPU kernels.
namespace brakmor::gpu {

struct GpuContext;

struct GpuContextDeleter {
    void operator()(GpuContext* context) const noexcept;
};
using GpuContextPtr = std::unique_ptr<GpuContext, GpuContextDeleter>;

struct GpuSetup {
    GpuContextPtr context;    // null when no device could be prepared
    std::string backend_name; // set with a context
    std::string adapter_name; // set with a context
    std::string failure;      // why there is no context
};

GpuSetup create_gpu_context();

// Why the GPU could not produce a grid. Only the operation road catches it: it logs the text and runs
// the CPU kernels instead, so the caller never sees it.
class GpuFailure : public EngineError {
  public:
    using EngineError::EngineError;
};

// Each gives the grid or throws GpuFailure.
VoxelGrid gpu_resample(GpuContext& context, const VoxelGrid& grid, uint32_t nx, uint32_t ny, uint32_t nz);
VoxelGrid gpu_twist(GpuContext& context, const VoxelGrid& grid, double turns, uint32_t nx, uint32_t ny,
                    uint32_t nz);
VoxelGrid gpu_sand_core(GpuContext& context, const VoxelGrid& grid, double core_x_mm, double core_y_mm,
                        uint32_t nx, uint32_t ny, uint32_t nz);
VoxelGrid gpu_bevel(GpuContext& context, const VoxelGrid& grid, uint32_t axis, double side_a_mm,
                    double side_b_mm, uint32_t nx, uint32_t ny, uint32_t nz);

} // namespace brakmor::gpu
