#pragma once

// A small compute-only GPU layer shaped like WebGPU (instance, adapter, device, queue, buffers,
// bind groups, compute pipelines, command encoders, asynchronous read mapping, poll), implemented on
// Vulkan. Every failing driver call throws ComputeError with the call and its result in the text.
#include "core/engine_error.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brakmor::compute {

class ComputeError : public EngineError {
  public:
    using EngineError::EngineError;
};

enum class BackendKind { Undefined, Vulkan, Metal, D3D12, OpenGL, WebGPU };
enum class PowerPreference { LowPower, HighPerformance };

struct Limits {
    uint64_t max_buffer_size = 268435456;
    uint64_t max_storage_buffer_binding_size = 134217728;
    uint32_t max_compute_workgroups_per_dimension = 65535;
};

struct AdapterInfo {
    std::string name;
    BackendKind backend = BackendKind::Undefined;
};

// A device of type CPU (a software rasterizer) is slower than the engine's own CPU kernels, so it is
// only taken when asked for.
enum class SoftwareAdapters { Refused, Allowed };

namespace usage {
constexpr uint32_t map_read = 0x0001;
constexpr uint32_t copy_src = 0x0004;
constexpr uint32_t copy_dst = 0x0008;
constexpr uint32_t storage = 0x0080;
} // namespace usage

enum class MapStatus { Success, Error };
using MapCallback = std::function<void(MapStatus, std::string_view message)>;

struct InstanceState;
struct DeviceState;
struct BufferState;
struct LayoutState;
struct PipelineLayoutState;
struct ShaderModuleState;
struct PipelineState;
struct BindGroupState;
struct EncoderState;

class Buffer {
  public:
    uint64_t size() const;
    // Read mapping of [offset, offset + size): the callback runs once, from a later poll.
    void map_async_read(uint64_t offset, uint64_t size, MapCallback callback);
    // Valid between a successful mapping and unmap().
    std::span<const uint8_t> mapped_range(uint64_t offset, uint64_t size) const;
    void unmap();

    std::shared_ptr<BufferState> state;
};

struct BindGroupLayoutEntry {
    uint32_t binding = 0;
    bool read_only = true; // storage buffer, compute stage, no dynamic offset
};

class BindGroupLayout {
  public:
    std::shared_ptr<LayoutState> state;
};

class PipelineLayout {
  public:
    std::shared_ptr<PipelineLayoutState> state;
};

class ShaderModule {
  public:
    std::shared_ptr<ShaderModuleState> state;
};

class ComputePipeline {
  public:
    std::shared_ptr<PipelineState> state;
};

struct BindGroupEntry {
    uint32_t binding = 0;
    const Buffer* buffer = nullptr; // whole buffer
};

class BindGroup {
  public:
    std::shared_ptr<BindGroupState> state;
};

class CommandBuffer {
  public:
    std::shared_ptr<EncoderState> state;
};

class ComputePass {
  public:
    void set_pipeline(const ComputePipeline& pipeline);
    void set_bind_group(uint32_t index, const BindGroup& group);
    void dispatch_workgroups(uint32_t x, uint32_t y, uint32_t z);
    void end();

    std::shared_ptr<EncoderState> state;
};

class CommandEncoder {
  public:
    ComputePass begin_compute_pass(std::string_view label);
    void copy_buffer_to_buffer(const Buffer& source, uint64_t source_offset, const Buffer& destination,
                               uint64_t destination_offset, uint64_t size);
    CommandBuffer finish();

    std::shared_ptr<EncoderState> state;
};

class Queue {
  public:
    // Ordered before the next submission's commands.
    void write_buffer(const Buffer& buffer, uint64_t offset, std::span<const uint8_t> bytes);
    void submit(CommandBuffer commands);

    std::shared_ptr<DeviceState> state;
};

class Device {
  public:
    Device() = default;
    Device(Device&&) noexcept = default;
    Device& operator=(Device&&) noexcept = default;
    // Waits for the device's work; work that never finishes keeps its resources alive.
    ~Device();

    const Limits& limits() const;
    Queue queue() const;

    Buffer create_buffer(std::string_view label, uint64_t size, uint32_t usage);
    // A buffer of padded_size bytes that starts with contents and holds zeros after them.
    Buffer create_buffer_init(std::string_view label, uint32_t usage, std::span<const uint8_t> contents,
                              uint64_t padded_size);
    ShaderModule create_shader_module(std::string_view label, std::span<const uint32_t> spirv);
    BindGroupLayout create_bind_group_layout(std::string_view label,
                                             std::span<const BindGroupLayoutEntry> entries);
    PipelineLayout create_pipeline_layout(std::string_view label, std::span<const BindGroupLayout> layouts);
    ComputePipeline create_compute_pipeline(std::string_view label, const PipelineLayout& layout,
                                            const ShaderModule& module, const char* entry_point);
    BindGroup create_bind_group(std::string_view label, const BindGroupLayout& layout,
                                std::span<const BindGroupEntry> entries);
    CommandEncoder create_command_encoder(std::string_view label);

    // Retires finished work and runs due mapping callbacks; waits at most max_wait for submitted work.
    void poll(std::chrono::nanoseconds max_wait);

    std::shared_ptr<DeviceState> state;
};

class Adapter {
  public:
    AdapterInfo info() const;
    // Limits are the requested ones lowered to what the device supports.
    Device request_device(std::string_view label, const Limits& required);

    std::shared_ptr<InstanceState> instance;
    uint64_t physical_device = 0; // VkPhysicalDevice
    uint32_t queue_family = 0;
};

class Instance {
  public:
    static Instance create();
    // The first usable device in the preference's type order, or none.
    std::optional<Adapter> request_adapter(PowerPreference preference,
                                           SoftwareAdapters software = SoftwareAdapters::Refused) const;

    std::shared_ptr<InstanceState> state;
};

} // namespace brakmor::compute
