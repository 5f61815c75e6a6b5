#pragma once

// The Vulkan objects behind compute_layer.h. Resources hold their device; a submission holds every
// resource it uses until its fence has signalled, so dropping a handle never frees memory the GPU
// may still touch.
#include "gpu/compute_layer.h"

#include <vulkan/vulkan.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace brakmor::compute {

std::string vk_result_name(VkResult result);

// Throws ComputeError "<call> falló: <result>" for anything but VK_SUCCESS.
inline void vk_check(VkResult result, const char* call) {
    if (result != VK_SUCCESS)
        throw ComputeError(std::string(call) + " falló: " + vk_result_name(result));
}

struct InstanceState {
    VkInstance instance = VK_NULL_HANDLE;
    ~InstanceState();
};

struct MapRequest {
    std::shared_ptr<BufferState> buffer;
    uint64_t offset = 0;
    uint64_t size = 0;
    uint64_t after_serial = 0; // the submission that must finish first
    MapCallback callback;
};

struct Submission {
    uint64_t serial = 0;
    VkFence fence = VK_NULL_HANDLE;
    std::vector<VkCommandBuffer> command_buffers;
    std::vector<std::shared_ptr<const void>> keep_alive;
};

struct PendingWrite {
    std::shared_ptr<BufferState> buffer;
    uint64_t offset = 0;
    std::vector<uint8_t> bytes;
};

struct DeviceState {
    std::shared_ptr<InstanceState> instance;
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    uint32_t queue_family = 0;
    VkCommandPool pool = VK_NULL_HANDLE;
    VkPhysicalDeviceMemoryProperties memory{};
    Limits limits;
    bool lost = false;

    std::mutex mutex; // mapping callbacks may be requested from any thread
    uint64_t next_serial = 1;
    uint64_t completed_serial = 0;
    std::deque<Submission> in_flight;
    std::vector<MapRequest> maps;
    std::vector<PendingWrite> writes;

    ~DeviceState();

    uint32_t memory_type(uint32_t allowed_bits, VkMemoryPropertyFlags required,
                         VkMemoryPropertyFlags preferred) const;
    VkCommandBuffer allocate_command_buffer();
    // Submits the command buffers with a fence and keeps the resources until it signals.
    uint64_t submit(std::vector<VkCommandBuffer> buffers,
                    std::vector<std::shared_ptr<const void>> keep_alive);
    // Retires finished submissions (waiting at most max_wait for the oldest) and runs due callbacks.
    void poll(std::chrono::nanoseconds max_wait);
    // At shutdown: true when every submission has finished.
    bool drain(std::chrono::nanoseconds max_wait);

  private:
    void retire_front();
    void fail_all_maps(std::string_view message);
};

struct BufferState {
    std::shared_ptr<DeviceState> device;
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    uint64_t size = 0;
    bool host_visible = false;
    bool host_coherent = false;
    const uint8_t* mapped = nullptr;
    uint64_t mapped_offset = 0;
    uint64_t mapped_size = 0;
    ~BufferState();
};

struct LayoutState {
    std::shared_ptr<DeviceState> device;
    VkDescriptorSetLayout layout = VK_NULL_HANDLE;
    std::vector<BindGroupLayoutEntry> entries;
    ~LayoutState();
};

struct PipelineLayoutState {
    std::shared_ptr<DeviceState> device;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    std::vector<std::shared_ptr<LayoutState>> sets;
    ~PipelineLayoutState();
};

struct ShaderModuleState {
    std::shared_ptr<DeviceState> device;
    VkShaderModule module = VK_NULL_HANDLE;
    ~ShaderModuleState();
};

struct PipelineState {
    std::shared_ptr<DeviceState> device;
    std::shared_ptr<PipelineLayoutState> layout;
    VkPipeline pipeline = VK_NULL_HANDLE;
    ~PipelineState();
};

struct BindGroupState {
    std::shared_ptr<DeviceState> device;
    std::shared_ptr<LayoutState> layout;
    std::vector<std::shared_ptr<BufferState>> buffers;
    VkDescriptorPool pool = VK_NULL_HANDLE;
    VkDescriptorSet set = VK_NULL_HANDLE;
    ~BindGroupState();
};

struct EncoderState {
    std::shared_ptr<DeviceState> device;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    std::shared_ptr<PipelineState> pipeline; // of the open pass
    std::vector<std::shared_ptr<const void>> keep_alive;
    bool in_pass = false;
    bool finished = false;
    bool submitted = false;
    ~EncoderState();
};

} // namespace brakmor::compute
