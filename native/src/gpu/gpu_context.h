#pragma once

// What the GPU road keeps for the engine's life: the device, the two pipelines and the limits the
// kernels plan their chunks and slabs with.
#include "gpu/compute_layer.h"
#include "gpu/gpu_backend.h"
#include "gpu/gpu_params.h"
#include "kernels/twist.h"

#include <optional>
#include <span>
#include <string>

namespace brakmor::gpu {

struct KernelPipeline {
    compute::ShaderModule module;
    compute::BindGroupLayout layout;
    compute::PipelineLayout pipeline_layout;
    compute::ComputePipeline pipeline;
};

struct GpuContext {
    std::string adapter_name;
    std::string backend_name;
    compute::Device device;
    compute::Queue queue;
    KernelPipeline resample;
    KernelPipeline op;
    compute::Buffer empty_slices;
    uint64_t max_storage = 0;
    uint64_t usable_storage = 0;
    uint32_t max_dispatch = 0;
    uint32_t resample_chunk = 0;
    uint32_t op_chunk = 0;
    // Tests only: every kernel call fails with this text before touching the device.
    std::optional<std::string> injected_failure;
};

// Runs step; whatever it throws as a std::exception (a failing driver call, memory) comes out as
// GpuFailure with the same text, so the road falls back to the CPU for it. A grid too large to address
// stays what it is: the caller decides what it means.
template <class Step> decltype(auto) as_gpu_failure(Step&& step) {
    try {
        return step();
    } catch (const GpuFailure&) {
        throw;
    } catch (const GridTooLarge&) {
        throw;
    } catch (const std::exception& failure) {
        throw GpuFailure(failure.what());
    }
}

// The limits derived from a device's limits.
struct DerivedLimits {
    uint64_t max_storage = 0;
    uint64_t usable_storage = 0;
    uint32_t max_dispatch = 0;
    uint32_t chunk = 0;
};
DerivedLimits derive_limits(const compute::Limits& device);

// The "[GPU] init" line of a context, without the line end.
std::string init_line(const GpuContext& context);

// Tests only: smaller planning limits, so that chunks and slabs show on small grids.
void lower_limits_for_test(GpuContext& context, const DerivedLimits& limits);

// The workgroup grid of one chunk of count voxels.
struct Dispatch {
    uint32_t groups = 0;
    uint32_t gx = 0;
    uint32_t gy = 0;
    uint32_t stride = 0;
};
// The dispatch; throws GpuFailure when it needs more than max_dispatch groups in Y.
Dispatch plan_dispatch(uint32_t count, uint32_t max_dispatch);

// Runs one chunk: writes params, dispatches, copies to the readback buffer and copies count bytes of
// it to out. Throws GpuFailure.
struct ChunkBuffers {
    const compute::Buffer* params;
    const compute::Buffer* output;
    const compute::Buffer* readback;
    const compute::BindGroup* bind_group;
    const KernelPipeline* pipeline;
};
void run_chunk(GpuContext& context, const ChunkBuffers& buffers, std::span<const uint8_t> params,
               const Dispatch& dispatch, uint32_t count, uint8_t* out, bool op_kernel);

// The op shader over voxels with p's counts; writes nx*ny*nz bytes to out. Throws GpuFailure.
void gpu_run_op_kernel(GpuContext& context, std::span<const uint8_t> voxels, OpParams p,
                       std::span<const TwistSlice> slices, std::span<uint8_t> out);

} // namespace brakmor::gpu
