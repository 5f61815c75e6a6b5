// Buffers, shader modules, layouts, pipelines and bind groups.
#include "gpu/vulkan_state.h"

#include <algorithm>
#include <cstring>

namespace brakmor::compute {

namespace {

// map_read has no Vulkan usage bit of its own and affects only the memory type that create_buffer
// picks.
VkBufferUsageFlags vk_usage(uint32_t flags) {
    VkBufferUsageFlags out = 0;
    if (flags & usage::storage)
        out |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    // Queue writes are recorded as buffer updates, uploads as copies: both need the transfer target.
    if (flags & (usage::copy_dst | usage::storage))
        out |= VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    if (flags & usage::copy_src)
        out |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    return out;
}

std::shared_ptr<BufferState> make_buffer(const std::shared_ptr<DeviceState>& device, uint64_t size,
                                         VkBufferUsageFlags vk_flags, VkMemoryPropertyFlags required,
                                         VkMemoryPropertyFlags preferred) {
    // Checked against the device limits, which are already clamped to what was requested.
    if (size > device->limits.max_buffer_size)
        throw ComputeError("buffer de " + std::to_string(size) + " bytes excede el limite del dispositivo");
    auto state = std::make_shared<BufferState>();
    state->device = device;
    state->size = size;
    VkBufferCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    // Vulkan rejects zero-sized buffers, so at least 4 bytes are created; state->size keeps the
    // requested size, which Buffer::size reports.
    info.size = std::max<uint64_t>(size, 4);
    info.usage = vk_flags;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    vk_check(vkCreateBuffer(device->device, &info, nullptr, &state->buffer), "vkCreateBuffer");

    VkMemoryRequirements req{};
    vkGetBufferMemoryRequirements(device->device, state->buffer, &req);
    const uint32_t type = device->memory_type(req.memoryTypeBits, required, preferred);
    const VkMemoryPropertyFlags props = device->memory.memoryTypes[type].propertyFlags;
    // These flags record the memory type that was actually chosen, which can differ from the
    // preferred one, and fill_mapped uses them to decide whether to flush.
    state->host_visible = (props & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) != 0;
    state->host_coherent = (props & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) != 0;
    VkMemoryAllocateInfo alloc{};
    alloc.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    // The allocation uses the driver's reported size, which can be larger than info.size because
    // of alignment.
    alloc.allocationSize = req.size;
    alloc.memoryTypeIndex = type;
    vk_check(vkAllocateMemory(device->device, &alloc, nullptr, &state->memory), "vkAllocateMemory");
    vk_check(vkBindBufferMemory(device->device, state->buffer, state->memory, 0), "vkBindBufferMemory");
    return state;
}

// Writes contents and zero padding through a host mapping of the whole buffer.
void fill_mapped(const BufferState& buffer, std::span<const uint8_t> contents, uint64_t padded_size) {
    // Precondition: contents.size() <= padded_size, or the memset length underflows;
    // create_buffer_init checks this before calling.
    const VkDevice device = buffer.device->device;
    void* ptr = nullptr;
    vk_check(vkMapMemory(device, buffer.memory, 0, VK_WHOLE_SIZE, 0, &ptr), "vkMapMemory");
    auto* bytes = static_cast<uint8_t*>(ptr);
    if (!contents.empty())
        std::memcpy(bytes, contents.data(), contents.size());
    std::memset(bytes + contents.size(), 0, padded_size - contents.size());
    VkResult flushed = VK_SUCCESS;
    if (!buffer.host_coherent) {
        VkMappedMemoryRange range{};
        range.sType = VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE;
        range.memory = buffer.memory;
        range.size = VK_WHOLE_SIZE;
        flushed = vkFlushMappedMemoryRanges(device, 1, &range);
    }
    // The memory is unmapped before the flush result is checked, so a failed flush does not leave
    // the memory mapped when vk_check reports the error.
    vkUnmapMemory(device, buffer.memory);
    vk_check(flushed, "vkFlushMappedMemoryRanges");
}

} // namespace

uint32_t DeviceState::memory_type(uint32_t allowed_bits, VkMemoryPropertyFlags required,
                                  VkMemoryPropertyFlags preferred) const {
    // Searches in two passes, first for required plus preferred flags and then for required alone,
    // each time returning the lowest allowed index; for example, a request for host-visible,
    // coherent and cached memory falls back to the first host-visible coherent type when no cached
    // one exists.
    for (const VkMemoryPropertyFlags want : {required | preferred, required}) {
        for (uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
            if ((allowed_bits & (1u << i)) != 0 && (memory.memoryTypes[i].propertyFlags & want) == want)
                return i;
        }
    }
    throw ComputeError("sin tipo de memoria adecuado");
}

BufferState::~BufferState() {
    // Each buffer holds the device state, so the VkDevice is still valid here even if the Device
    // object is gone.
    const VkDevice vk = device->device;
    if (mapped != nullptr)
        vkUnmapMemory(vk, memory);
    if (buffer != VK_NULL_HANDLE)
        vkDestroyBuffer(vk, buffer, nullptr);
    if (memory != VK_NULL_HANDLE)
        vkFreeMemory(vk, memory, nullptr);
}

LayoutState::~LayoutState() {
    vkDestroyDescriptorSetLayout(device->device, layout, nullptr);
}
PipelineLayoutState::~PipelineLayoutState() {
    vkDestroyPipelineLayout(device->device, layout, nullptr);
}
ShaderModuleState::~ShaderModuleState() {
    vkDestroyShaderModule(device->device, module, nullptr);
}
PipelineState::~PipelineState() {
    vkDestroyPipeline(device->device, pipeline, nullptr);
}
BindGroupState::~BindGroupState() {
    vkDestroyDescriptorPool(device->device, pool, nullptr);
}

uint64_t Buffer::size() const {
    return state->size;
}

// Readback buffers must be host-visible and coherent, with cached memory preferred for faster CPU
// reads; all other buffers accept any type and prefer device-local memory.
Buffer Device::create_buffer(std::string_view, uint64_t size, uint32_t flags) {
    if (flags & usage::map_read)
        return Buffer{make_buffer(state, size, vk_usage(flags),
                                  VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                                  VK_MEMORY_PROPERTY_HOST_CACHED_BIT)};
    return Buffer{make_buffer(state, size, vk_usage(flags), 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT)};
}

Buffer Device::create_buffer_init(std::string_view label, uint32_t flags, std::span<const uint8_t> contents,
                                  uint64_t padded_size) {
    if (contents.size() > padded_size)
        throw ComputeError("contenido mayor que el buffer");
    // Memory the GPU reads fast and the host can write is used directly (integrated GPUs, software
    // devices, resizable BAR); otherwise the bytes go through a staging buffer.
    const VkMemoryPropertyFlags direct =
        VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    // Nothing is required here, so the allocation succeeds with any allowed type; host_visible
    // then tells which of the two paths to take.
    auto target = make_buffer(state, padded_size, vk_usage(flags), 0, direct);
    if (target->host_visible) {
        fill_mapped(*target, contents, padded_size);
        return Buffer{std::move(target)};
    }
    // map_read forces host-visible coherent memory, and copy_src makes the staging buffer a valid
    // copy source.
    Buffer staging = create_buffer(label, padded_size, usage::map_read | usage::copy_src);
    fill_mapped(*staging.state, contents, padded_size);
    CommandEncoder encoder = create_command_encoder(label);
    encoder.copy_buffer_to_buffer(staging, 0, Buffer{target}, 0, padded_size);
    // The submission is not waited on here; the copy is recorded on the queue before any later
    // work this device submits.
    queue().submit(encoder.finish());
    return Buffer{std::move(target)};
}

ShaderModule Device::create_shader_module(std::string_view, std::span<const uint32_t> spirv) {
    auto module = std::make_shared<ShaderModuleState>();
    module->device = state;
    VkShaderModuleCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    // codeSize is counted in bytes, and taking a span of 32-bit words keeps it a multiple of 4.
    info.codeSize = spirv.size_bytes();
    info.pCode = spirv.data();
    vk_check(vkCreateShaderModule(state->device, &info, nullptr, &module->module), "vkCreateShaderModule");
    return ShaderModule{std::move(module)};
}

BindGroupLayout Device::create_bind_group_layout(std::string_view,
                                                 std::span<const BindGroupLayoutEntry> entries) {
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    // Every entry becomes a single storage-buffer binding that only the compute stage can see; the
    // entries themselves are copied into the layout state.
    for (const BindGroupLayoutEntry& e : entries) {
        VkDescriptorSetLayoutBinding b{};
        b.binding = e.binding;
        b.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
        b.descriptorCount = 1;
        b.stageFlags = VK_SHADER_STAGE_COMPUTE_BIT;
        bindings.push_back(b);
    }
    auto layout = std::make_shared<LayoutState>();
    layout->device = state;
    layout->entries.assign(entries.begin(), entries.end());
    VkDescriptorSetLayoutCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    info.bindingCount = static_cast<uint32_t>(bindings.size());
    info.pBindings = bindings.data();
    vk_check(vkCreateDescriptorSetLayout(state->device, &info, nullptr, &layout->layout),
             "vkCreateDescriptorSetLayout");
    return BindGroupLayout{std::move(layout)};
}

PipelineLayout Device::create_pipeline_layout(std::string_view, std::span<const BindGroupLayout> layouts) {
    auto layout = std::make_shared<PipelineLayoutState>();
    layout->device = state;
    std::vector<VkDescriptorSetLayout> sets;
    for (const BindGroupLayout& l : layouts) {
        sets.push_back(l.state->layout);
        // The pipeline layout keeps each set layout's state alive for as long as the pipeline
        // layout exists.
        layout->sets.push_back(l.state);
    }
    VkPipelineLayoutCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    info.setLayoutCount = static_cast<uint32_t>(sets.size());
    info.pSetLayouts = sets.data();
    vk_check(vkCreatePipelineLayout(state->device, &info, nullptr, &layout->layout),
             "vkCreatePipelineLayout");
    return PipelineLayout{std::move(layout)};
}

ComputePipeline Device::create_compute_pipeline(std::string_view, const PipelineLayout& layout,
                                                const ShaderModule& module, const char* entry_point) {
    auto pipeline = std::make_shared<PipelineState>();
    pipeline->device = state;
    // Holding the layout state keeps the pipeline layout, and the set layouts it holds, alive with
    // the pipeline.
    pipeline->layout = layout.state;
    VkComputePipelineCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
    info.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    info.stage.module = module.state->module;
    info.stage.pName = entry_point;
    info.layout = layout.state->layout;
    vk_check(vkCreateComputePipelines(state->device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline->pipeline),
             "vkCreateComputePipelines");
    return ComputePipeline{std::move(pipeline)};
}

BindGroup Device::create_bind_group(std::string_view, const BindGroupLayout& layout,
                                    std::span<const BindGroupEntry> entries) {
    auto group = std::make_shared<BindGroupState>();
    group->device = state;
    group->layout = layout.state;
    // Each bind group gets its own pool, sized for exactly one set and one descriptor per entry,
    // and destroying that pool in the destructor frees the set.
    VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, static_cast<uint32_t>(entries.size())};
    VkDescriptorPoolCreateInfo pool_info{};
    pool_info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    pool_info.maxSets = 1;
    pool_info.poolSizeCount = 1;
    pool_info.pPoolSizes = &size;
    vk_check(vkCreateDescriptorPool(state->device, &pool_info, nullptr, &group->pool),
             "vkCreateDescriptorPool");
    VkDescriptorSetAllocateInfo alloc{};
    alloc.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
    alloc.descriptorPool = group->pool;
    alloc.descriptorSetCount = 1;
    alloc.pSetLayouts = &layout.state->layout;
    vk_check(vkAllocateDescriptorSets(state->device, &alloc, &group->set), "vkAllocateDescriptorSets");

    // Both vectors are sized up front so that the pBufferInfo pointers into infos stay valid until
    // vkUpdateDescriptorSets.
    std::vector<VkDescriptorBufferInfo> infos(entries.size());
    std::vector<VkWriteDescriptorSet> writes(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const Buffer& buffer = *entries[i].buffer;
        // The range matches the 4-byte minimum that make_buffer uses, so a zero-sized buffer binds
        // 4 bytes; it is then checked against the clamped binding limit.
        const uint64_t range = std::max<uint64_t>(buffer.size(), 4);
        if (range > state->limits.max_storage_buffer_binding_size)
            throw ComputeError("binding de " + std::to_string(range) +
                               " bytes excede el limite del dispositivo");
        infos[i] = {buffer.state->buffer, 0, range};
        writes[i] = {};
        writes[i].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        writes[i].dstSet = group->set;
        writes[i].dstBinding = entries[i].binding;
        writes[i].descriptorCount = 1;
        writes[i].descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
        writes[i].pBufferInfo = &infos[i];
        // The group holds each bound buffer's state, so the buffers outlive the descriptor set
        // that refers to them.
        group->buffers.push_back(buffer.state);
    }
    vkUpdateDescriptorSets(state->device, static_cast<uint32_t>(writes.size()), writes.data(), 0, nullptr);
    return BindGroup{std::move(group)};
}

} // namespace brakmor::compute
