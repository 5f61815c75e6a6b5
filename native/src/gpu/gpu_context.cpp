// Device set-up: adapter, device, the two pipelines, the planning limits and the init line.
#include "gpu/gpu_context.h"

#include "gpu/shader_code.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace brakmor::gpu {

namespace {

// BackendKind::Undefined, and any other value, falls to "Unknown".
std::string backend_name_of(compute::BackendKind kind) {
    switch (kind) {
    case compute::BackendKind::Vulkan:
        return "Vulkan";
    case compute::BackendKind::Metal:
        return "Metal";
    case compute::BackendKind::D3D12:
        return "DX12";
    case compute::BackendKind::OpenGL:
        return "OpenGL";
    case compute::BackendKind::WebGPU:
        return "WebGPU";
    default:
        return "Unknown";
    }
}

// Labels are built from name, for example "brakmor-gpu-op-shader". The single layout makes bind
// group 0 the only group, and the shader entry point must be "main".
KernelPipeline make_pipeline(compute::Device& device, std::string_view name, std::span<const uint32_t> spirv,
                             std::span<const compute::BindGroupLayoutEntry> entries) {
    const std::string base = "brakmor-gpu-" + std::string(name);
    KernelPipeline k;
    k.module = device.create_shader_module(base + "-shader", spirv);
    k.layout = device.create_bind_group_layout(base + "-bgl", entries);
    k.pipeline_layout = device.create_pipeline_layout(base + "-pl", std::span(&k.layout, 1));
    k.pipeline = device.create_compute_pipeline(base + "-pipeline", k.pipeline_layout, k.module, "main");
    return k;
}

// Exactly "1" lets a software device stand in for a GPU (CI tests the GPU road on one).
compute::SoftwareAdapters software_setting() {
    // Only the exact text "1" allows a software device; "true" or "yes" still refuse it.
    const char* value = std::getenv("BRAKMOR_GPU_ALLOW_SOFTWARE");
    return value != nullptr && std::strcmp(value, "1") == 0 ? compute::SoftwareAdapters::Allowed
                                                            : compute::SoftwareAdapters::Refused;
}

// Returns null only when no adapter is found. Failing driver calls throw instead, and
// create_gpu_context catches them.
std::unique_ptr<GpuContext> make_context() {
    compute::Instance instance = compute::Instance::create();
    std::optional<compute::Adapter> adapter =
        instance.request_adapter(compute::PowerPreference::HighPerformance, software_setting());
    if (!adapter)
        return nullptr;
    auto context = std::make_unique<GpuContext>();
    const compute::AdapterInfo info = adapter->info();
    context->adapter_name = info.name;
    context->backend_name = backend_name_of(info.backend);
    // The default Limits are requested, and the device lowers them to what it supports.
    context->device = adapter->request_device("brakmor-gpu-device", compute::Limits{});
    context->queue = context->device.queue();

    const DerivedLimits limits = derive_limits(context->device.limits());
    context->max_dispatch = limits.max_dispatch;
    context->max_storage = limits.max_storage;
    context->usable_storage = limits.usable_storage;
    context->resample_chunk = limits.chunk;
    context->op_chunk = limits.chunk;

    // Each entry is {binding, read_only}: binding 1 is the only writable storage buffer, and the
    // op layout adds a fourth read-only binding.
    const std::array<compute::BindGroupLayoutEntry, 3> resample_entries{{{0, true}, {1, false}, {2, true}}};
    const std::array<compute::BindGroupLayoutEntry, 4> op_entries{
        {{0, true}, {1, false}, {2, true}, {3, true}}};
    context->resample = make_pipeline(context->device, "resample", resample_shader_spirv(), resample_entries);
    context->op = make_pipeline(context->device, "op", op_shader_spirv(), op_entries);

    // The four floats fill exactly 16 bytes, and padded_size equals that length, so the buffer has
    // no zero tail.
    const std::array<float, 4> empty{0.0f, 1.0f, 1.0f, 0.0f};
    std::array<uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), empty.data(), bytes.size());
    context->empty_slices = context->device.create_buffer_init("brakmor-gpu-empty-slices",
                                                               compute::usage::storage, bytes, bytes.size());
    return context;
}

} // namespace

DerivedLimits derive_limits(const compute::Limits& device) {
    DerivedLimits d;
    // Clamped to at least 1, so a device that reports 0 cannot cause a zero-width dispatch in
    // plan_dispatch.
    d.max_dispatch = std::max(device.max_compute_workgroups_per_dimension, 1u);
    d.max_storage =
        std::max<uint64_t>(std::min(device.max_buffer_size, device.max_storage_buffer_binding_size), 4);
    // 85 percent, rounded, with a floor of 4 MiB; the default limits give min(268435456,
    // 134217728) = 134217728, then 114085068.8, which rounds to 114085069.
    d.usable_storage = std::max<uint64_t>(
        static_cast<uint64_t>(std::round(static_cast<double>(d.max_storage) * 0.85)), 4194304);
    // side * side * 1024 matches plan_dispatch's 4 * 256 per group. Keeping chunk below it keeps
    // groups at or below side squared, so gy never exceeds max_dispatch. With the default limits
    // the chunk is 114085069.
    const uint64_t side = std::min<uint64_t>(d.max_dispatch, 65535);
    d.chunk = static_cast<uint32_t>(
        std::min({std::max<uint64_t>(d.usable_storage, 1), side * side * 1024, uint64_t{4294967295}}));
    return d;
}

std::string init_line(const GpuContext& c) {
    return "[GPU] init adapter=\"" + c.adapter_name + "\" backend=" + c.backend_name +
           " maxDispatch=" + std::to_string(c.max_dispatch) + " maxStorage=" + std::to_string(c.max_storage) +
           " usableStorage=" + std::to_string(c.usable_storage) +
           " resampleChunk=" + std::to_string(c.resample_chunk) + " opChunk=" + std::to_string(c.op_chunk);
}

// Overwrites the same five fields make_context set, so tests can force small chunks; the pipelines
// and buffers are left as they were.
void lower_limits_for_test(GpuContext& context, const DerivedLimits& limits) {
    context.max_dispatch = limits.max_dispatch;
    context.max_storage = limits.max_storage;
    context.usable_storage = limits.usable_storage;
    context.resample_chunk = limits.chunk;
    context.op_chunk = limits.chunk;
}

// Defined here, where GpuContext is complete, so that the header's GpuContextPtr works with an
// incomplete type.
void GpuContextDeleter::operator()(GpuContext* context) const noexcept {
    std::default_delete<GpuContext>()(context);
}

GpuSetup create_gpu_context() {
    GpuSetup setup;
    const char* setting = std::getenv("BRAKMOR_GPU");
    // Only the exact value "0" turns the GPU off; unset or any other value tries a device.
    if (setting != nullptr && std::strcmp(setting, "0") == 0) {
        setup.failure = "BRAKMOR_GPU=0";
        return setup;
    }
    try {
        std::unique_ptr<GpuContext> context = make_context();
        if (!context) {
            setup.failure = "sin adaptador GPU";
            return setup;
        }
        // The init line is printed only after the device, both pipelines and the buffer have been
        // built.
        std::fprintf(stdout, "%s\n", init_line(*context).c_str());
        std::fflush(stdout);
        setup.backend_name = context->backend_name;
        setup.adapter_name = context->adapter_name;
        // Ownership moves from the default-deleter unique_ptr to GpuContextPtr without a second
        // delete.
        setup.context.reset(context.release());
    } catch (const std::exception& e) {
        // Any std::exception from set-up, ComputeError included, becomes the failure text, and
        // setup.context stays null.
        setup.failure = e.what();
    }
    return setup;
}

} // namespace brakmor::gpu
