// Builds without a GPU layer: no context is ever made, so the kernels below are never reached.
#include "gpu_backend.h"

namespace brakmor::gpu {

struct GpuContext {};

void GpuContextDeleter::operator()(GpuContext* context) const noexcept {
    std::default_delete<GpuContext>()(context);
}

GpuSetup create_gpu_context() {
    GpuSetup setup;
    setup.failure = "motor compilado sin GPU";
    return setup;
}

static GpuGridResult unavailable() {
    return {std::nullopt, "motor compilado sin GPU"};
}

GpuGridResult gpu_resample(GpuContext&, const VoxelGrid&, uint32_t, uint32_t, uint32_t) {
    return unavailable();
}
GpuGridResult gpu_twist(GpuContext&, const VoxelGrid&, double, uint32_t, uint32_t, uint32_t) {
    return unavailable();
}
GpuGridResult gpu_sand_core(GpuContext&, const VoxelGrid&, double, double, uint32_t, uint32_t, uint32_t) {
    return unavailable();
}
GpuGridResult gpu_bevel(GpuContext&, const VoxelGrid&, uint32_t, double, double, uint32_t, uint32_t,
                        uint32_t) {
    return unavailable();
}

} // namespace brakmor::gpu
